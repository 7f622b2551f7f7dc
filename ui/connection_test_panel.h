// The connection test panel: tries link settings on the test link (index 0) with one identification
// request, keeps the server address history, and hands the settings to the slot whose select button
// opened it. Every control explains itself on a right-click.
#pragma once

#include <QObject>
#include <string>
#include <vector>

#include "station/station.h"

class QComboBox;
class QLineEdit;
class QPushButton;
class QSpinBox;

namespace vantorel::ui {

class SensorConfigPanel;

struct ConnectionTestControls {
    QLineEdit* target = nullptr;  // "SENSOR N": the slot that Accept configures
    QComboBox* protocol = nullptr;
    QSpinBox* comPort = nullptr;
    QComboBox* baudrate = nullptr;
    QComboBox* address = nullptr;
    QLineEdit* tcpPort = nullptr;
    QPushButton* tryButton = nullptr;
    QPushButton* accept = nullptr;
    QLineEdit* reply = nullptr;
};

class ConnectionTestPanel : public QObject {
    Q_OBJECT
  public:
    ConnectionTestPanel(station::Station& st, QWidget* panel, SensorConfigPanel& sensors);

    [[nodiscard]] bool Ok() const { return m_ok; }
    [[nodiscard]] QWidget* Panel() const { return m_panel; }

    // Loads the address history from the program directory.
    void InitIpComboBox();
    // Shows the fields that fit the protocol ring.
    void InitConfConnectPanel();
    // Opens the panel for a slot ("SENSOR N" in the target field).
    void OpenFor(int slot);
    void ConfTryToConnect();
    void AssignConSetToSensor();
    // The address typed or chosen is committed (Return, a pick from the list, or a test with it):
    // it goes to the top of the history.
    void StoreAddress();
    void ShowReply(const std::string& text);

    [[nodiscard]] const std::vector<std::string>& History() const { return m_history; }
    [[nodiscard]] const ConnectionTestControls& C() const { return m_c; }

  private:
    void ReadWorkingSet();
    void AddHelp(QWidget* control, const char* text);
    void ShowHistory();

    station::Station& m_st;
    QWidget* m_panel;
    SensorConfigPanel& m_sensors;
    ConnectionTestControls m_c;
    std::vector<std::string> m_history;
    std::string m_historyPath;
    bool m_storing = false;
    bool m_ok = false;
};

// The help texts of the panel's controls.
inline constexpr const char* InfoEditCommunicationProtocol = " Select RS232 or TCP/IP Interface. ";
inline constexpr const char* InfoEditConnect = " Select a serial COM-PORT.";
inline constexpr const char* InfoEditSelectBaudrate =
    "Select the Baudrate for data transfer. \n\nAttention! Sensor and user surface \nmust work with the same "
    "Baudrate. ";
inline constexpr const char* InfoStringIpAdress = " Select a Server by name or IP address.";
inline constexpr const char* InfoStringPortNumber = " Select a port number.";
inline constexpr const char* InfoButtonTryToConnect = " Try to connect sensor.";
inline constexpr const char* InfoButtonAccept = " Accept settings and close panel.";
inline constexpr const char* InfoDispStatus = " Displays serial interface status messages.";

}  // namespace vantorel::ui
