// The station program: loads the panels from the program directory, sets the shared state and the
// working configuration to their start values (the start-up file if there is one), shows the main
// window and runs the event loop until the main window is closed.
#pragma once

#include <QString>
#include <memory>

#include "core/station_dir.h"
#include "plant/plant_view.h"
#include "publish/publishing_view.h"
#include "recording/run_control.h"
#include "startup/station_startup.h"
#include "station/station.h"
#include "ui/main_window.h"

namespace vantorel::ui {

inline constexpr const char* kMainResource = "VantorelV46.ui";
inline constexpr const char* kConfResource = "VantorelConfV46.ui";
inline constexpr const char* kPasswordResource = "VantorelPWCtrlV46.ui";
// The Options panel's number in the configuration panel file.
inline constexpr int kOptionsPanel = 6;

class StationApp {
  public:
    // Everything in one directory: panels, start-up file, history.
    explicit StationApp(const QString& programDir);
    // Panels from dirs.panelDir; the station's own files in dirs.stationDir, which Load creates
    // when it is missing if `prepareStationDir` says so (see Startup() for a problem with it).
    explicit StationApp(const core::StationDirs& dirs, bool prepareStationDir = false);
    ~StationApp();
    StationApp(const StationApp&) = delete;
    StationApp& operator=(const StationApp&) = delete;

    // Loads the panels and runs InitAll. 0, or -1 when a panel resource is missing or damaged.
    int Load();
    // Shows the main window with the display of slots 1 to 4 and runs the event loop until the
    // main window is closed. Returns 0.
    int Run();

    [[nodiscard]] StationWindow& Window() { return *m_window; }
    [[nodiscard]] station::Station& Station() { return m_station; }
    [[nodiscard]] recording::RunControl& Runs() { return *m_run; }

    // What the start found: the station directory, the options, the publishing settings.
    [[nodiscard]] const startup::StartupReport& Startup() const { return m_startup; }

    // The publishing view around the window, or nullptr when publishing is off.
    [[nodiscard]] publish::PublishingView* Publishing() { return m_publishing.get(); }
    // The Modbus server's view, or nullptr when it is off or could not listen.
    [[nodiscard]] plant::PlantView* Plant() { return m_plant.get(); }

  private:
    void InitAll();
    // Says once, in a message and on stderr, which features the panel files leave out.
    void ReportLackingFeatures();
    void Discard();
    // Wraps the window's view in a publishing view when the publishing settings turn it on.
    void StartPublishing();
    // Wraps the view in the Modbus server's when the [Modbus] settings turn it on.
    void StartPlant();
    // A run command from a Modbus client (coils 0-3), as the Run menu's item would do it.
    uint8_t RemoteCommand(plant::RunCommand command);
    // Why a Start from a client cannot go ahead now (nobody would be there to answer), or empty.
    [[nodiscard]] QString RemoteStartRefusal() const;

    station::Station m_station;
    bool m_prepareStationDir = false;
    startup::StartupReport m_startup;
    std::unique_ptr<recording::RunControl> m_run;
    Panels m_panels;
    std::unique_ptr<StationWindow> m_window;
    std::unique_ptr<publish::PublishingView> m_publishing;
    std::unique_ptr<plant::PlantView> m_plant;
};

// The whole program for a program directory: -1 when the panels cannot be loaded, else 0.
int StationMain(const QString& programDir);
// The same with the directories chosen at start. A station directory that cannot be created or
// written is reported (stderr and a message) before the main window shows; the station still runs.
int StationMain(const core::StationDirs& dirs);

}  // namespace vantorel::ui
