// The files the station keeps in its station directory, each named here and nowhere else. Operators,
// scripts and older stations find these files by name, so a name never changes.
#pragma once

namespace vantorel::core {

// The configuration loaded at start (File > Save as start-up file writes it).
inline constexpr const char* kStartupFile = "StartupFile.cfg";
// The connection test's last ten server addresses.
inline constexpr const char* kAddressHistoryFile = "IPComboBox.ini";
// The password and the protection state.
inline constexpr const char* kPasswordFile = "pwprt.zip";
// COM port numbers mapped to devices, written by hand.
inline constexpr const char* kComPortMapFile = "ComPorts.cfg";
// The station's own options and its publishing settings.
inline constexpr const char* kStationOptionsFile = "Station.cfg";
// Control limits the operator froze, per slot, with the sensor name and set value they belong to.
inline constexpr const char* kFrozenLimitsFile = "ControlLimits.cfg";
// The publishing settings of older stations, folded into the station options once, and the name
// the folded file is kept under.
inline constexpr const char* kOldPublishFile = "Publish.cfg";
inline constexpr const char* kFoldedPublishFile = "Publish.cfg.folded";
// The pictures of the two display pages that the monitoring report prints.
inline constexpr const char* kPage1Image = "Page1Screenshot.bmp";
inline constexpr const char* kPage2Image = "Page2Screenshot.bmp";

}  // namespace vantorel::core
