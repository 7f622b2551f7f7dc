// The sensor configuration panel: one row of fields per slot, kept in the working configuration, and
// everything that depends on them: which controls of a slot are shown here, on its display group and
// on the main window; the names, set values, tolerances and link settings the displays show; whether
// the displays' set value and tolerance are operable; and whether the Reset buttons can be used.
#pragma once

#include <QObject>
#include <array>

#include "station/station.h"
#include "ui/toolkit.h"

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QLineEdit;
class QPushButton;
class QSpinBox;

namespace vantorel::ui {

class SlotDisplay;

struct SensorConfigRow {
    QCheckBox* enable = nullptr;
    QLineEdit* name = nullptr;
    QCheckBox* fixSetValue = nullptr;
    QCheckBox* fixTolerance = nullptr;
    QCheckBox* resetEnable = nullptr;
    QDoubleSpinBox* setValue = nullptr;
    QDoubleSpinBox* tolerance = nullptr;
    QComboBox* protocol = nullptr;
    QSpinBox* comPort = nullptr;
    QComboBox* baudrate = nullptr;
    QLineEdit* ipAddress = nullptr;
    QLineEdit* tcpPort = nullptr;
    QPushButton* select = nullptr;  // the row's control without a setting
};

class SensorConfigPanel : public QObject {
    Q_OBJECT
  public:
    using Displays = std::array<SlotDisplay*, core::kSlotCount + 1>;  // [1..8]

    SensorConfigPanel(station::Station& st, QWidget* panel, const Displays& displays);

    [[nodiscard]] bool Ok() const { return m_ok; }
    [[nodiscard]] QWidget* Panel() const { return m_panel; }
    [[nodiscard]] const SensorConfigRow& Row(int slot) const { return m_rows[slot]; }

    // Puts the working configuration into the fields (after a load).
    void ShowFields();
    // Puts slot N's five link settings into its fields (after the connection test's Accept).
    void ShowLinkFields(int slot);

    void EnableSensor(int slot);
    void InsNameSensors();
    void FixSetvalueSensors();
    void FixTolSensors();
    void EnaResetSensors();
    void SetvalueSensors();
    void TolSensors();
    void SetComProtSensors();
    void VisibleComProtSensors();

  signals:
    // A slot's select button: test its connection on the connection test panel.
    void selectConnection(int slot);

  private:
    void Bind(int slot, Controls& c);
    void NameCommitted(int slot);

    station::Station& m_st;
    QWidget* m_panel;
    Displays m_displays;
    std::array<SensorConfigRow, core::kSlotCount + 1> m_rows{};
    std::array<bool, core::kSlotCount + 1> m_nameEdited{};
    bool m_ok = false;
};

// The message for a name or product parameter with a sign that cannot be part of a file name.
inline constexpr const char* kForbiddenSignsMessage = "Don't use the signs / \\ : . * ? \" < > |";

}  // namespace vantorel::ui
