// The Options panel (Configure > Options…): the station's own options, kept in "Station.cfg" in the
// station directory rather than in a configuration file, one section each: Reconnect, Run log,
// Capability, Control charts (baseline and run rules), Publishing with its broker settings and the
// Modbus server. The panel is panel 6 of the configuration panel file. Save writes the file; the
// options take effect at the next Start, the publishing and Modbus settings when the station
// starts next. Closing the panel without Save leaves everything as it was.
//
// A panel file edited before a section existed may lack its controls: that section is hidden and
// Save leaves its settings as they are in the file. Without the panel, or without its Save button,
// there is nothing to open; Lacking() says what is left out.
#pragma once

#include <QObject>
#include <QStringList>
#include <string>

#include "station/station.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QWidget;

namespace vantorel::ui {

class OptionsPanel : public QObject {
    Q_OBJECT
  public:
    // `panel` is the loaded Options panel or nullptr when the file holds none; `path` is the
    // options file. The panel becomes a pop-up of `owner`.
    OptionsPanel(station::Station& st, QWidget* panel, std::string path, QWidget* owner);

    [[nodiscard]] QWidget* Panel() const { return m_panel; }
    // The panel can be opened: it exists, with its Save button and at least one section.
    [[nodiscard]] bool Available() const { return m_available; }
    // One line per feature an older panel file leaves out; empty when the panel is complete.
    [[nodiscard]] const QStringList& Lacking() const { return m_lacking; }
    // Puts the station's options and the file's publishing settings into the fields and shows the
    // panel.
    void Open();
    // Takes the fields, writes the file and closes the panel; a broker URL that cannot be used
    // (publishing on) or a failed write says why and leaves the panel open.
    void Save();

    QCheckBox* reconnect = nullptr;
    QCheckBox* runLog = nullptr;
    QCheckBox* capability = nullptr;
    struct ControlCharts {
        QCheckBox* enabled = nullptr;
        QSpinBox* baseline = nullptr;
        QComboBox* ruleSet = nullptr;  // 0 Nelson, 1 Western Electric
        QCheckBox* rule[8] = {};       // rule k + 1 of the set; the set's rules are shown, the rest hidden
    } charts;
    struct Modbus {
        QCheckBox* enabled = nullptr;
        QLineEdit* listenAddress = nullptr;
        QSpinBox* port = nullptr;
        QComboBox* wordOrder = nullptr;  // 0 high word first, 1 low word first
        QSpinBox* maxClients = nullptr;
        QCheckBox* allowControl = nullptr;
        QLineEdit* controlClients = nullptr;  // addresses separated by commas
    } modbus;
    struct Publishing {
        QCheckBox* enabled = nullptr;
        QLineEdit* url = nullptr;
        QLineEdit* clientId = nullptr;
        QLineEdit* user = nullptr;
        QLineEdit* password = nullptr;
        QLineEdit* caFile = nullptr;
        QLineEdit* topicPrefix = nullptr;
        QLineEdit* stationName = nullptr;
        QComboBox* qos = nullptr;
        QSpinBox* queueLimit = nullptr;
    } publishing;
    QPushButton* save = nullptr;

  private:
    void FindSections();
    // Names the rule boxes after the rules of the chosen set and shows only those.
    void ShowRuleSet(int family);

    station::Station& m_st;
    std::string m_path;
    QWidget* m_panel;
    bool m_available = false;
    bool m_hasPublishing = false;
    bool m_hasCharts = false;
    bool m_hasModbus = false;
    QStringList m_lacking;
};

}  // namespace vantorel::ui
