/*
 * Runs the Options panel: FindSections binds each section's controls through a Section, which
 * hides and nulls the controls of any section the panel file lacks in part, and records which
 * sections are whole. Open fills the remaining fields, taking the plain options from the station
 * and the Modbus and publishing settings from the file at m_path. Save checks every present
 * section before it writes anything. It then writes the station options, then the publishing
 * settings, then the Modbus settings, and stops at the first failure. Hidden sections keep their
 * previous values throughout.
 */
#include "ui/options_panel.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHostAddress>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <algorithm>
#include <climits>
#include <filesystem>
#include <functional>
#include <optional>
#include <vector>

#include "config/config_file.h"
#include "config/inifile/ini_store.h"
#include "config/station_options.h"
#include "core/station_files.h"
#include "plant/plant_settings.h"
#include "publish/publish_settings.h"
#include "ui/popups.h"
#include "ui/toolkit.h"

namespace vantorel::ui {

namespace {

// The controls of one section of the panel: either all of them are there, or the section is left
// out: what there is of it is hidden and its fields are cleared, so nothing reads half a section.
class Section {
  public:
    // Keeps a reference, so a Section must not outlive the Controls it was given; in FindSections
    // both are locals of the same call.
    explicit Section(const Controls& controls) : m_controls(controls) {}

    template <class T>
    void Bind(T*& field, const char* name) {
        // `field` is the panel's own member pointer, so the lambda below can later reset that
        // member to nullptr if the section turns out incomplete.
        field = m_controls.Find<T>(QString::fromLatin1(name));
        if (field) {
            m_found.push_back(field);
            m_clear.emplace_back([&field] { field = nullptr; });
        } else {
            m_missing << QString::fromLatin1(name);
        }
    }
    // True when the section is complete; otherwise hides its box (when the file has it) and what
    // was found of it.
    bool Finish(const char* box) {
        // A complete section is left exactly as found, and its pointers stay set.
        if (m_missing.isEmpty()) {
            return true;
        }
        // The box is optional: a panel file without it only has its found controls hidden.
        if (auto* frame = m_controls.Find<QWidget>(QString::fromLatin1(box))) {
            frame->hide();
        }
        for (QWidget* control : m_found) {
            SetVisible(control, false);
        }
        // Runs after hiding, so the member pointers become nullptr and Open and Save skip this
        // section's controls.
        for (const auto& clear : m_clear) {
            clear();
        }
        return false;
    }
    // For example "pubUser, pubQos" when those two controls are missing.
    [[nodiscard]] QString Missing() const { return m_missing.join(QStringLiteral(", ")); }

  private:
    const Controls& m_controls;
    std::vector<QWidget*> m_found;
    std::vector<std::function<void()>> m_clear;
    QStringList m_missing;
};

bool IsAddress(const QString& text) {
    // True only for text that parses as an IPv4 or IPv6 address; a host name is not resolved and
    // fails.
    return QHostAddress().setAddress(text);
}

// The Modbus section's fields as settings; nullopt and the reason for an address that is none. The
// address fields are checked whether or not the server is on, as the server reads them at start.
std::optional<plant::ModbusSettings> ModbusFromFields(const OptionsPanel::Modbus& f, const std::string& path,
                                                      std::string* error) {
    // Items the panel does not show keep what the file holds.
    plant::ModbusSettings m = plant::LoadModbusSettings(path, nullptr);
    m.enabled = f.enabled->isChecked();
    const QString address = f.listenAddress->text().trimmed();
    // An empty field means the loopback address, which then passes the check below.
    m.listenAddress = address.isEmpty() ? std::string("127.0.0.1") : address.toStdString();
    if (!IsAddress(QString::fromStdString(m.listenAddress))) {
        *error = "the listen address \"" + m.listenAddress + "\" is not an IP address";
        GiveFocusBack(f.listenAddress);
        return std::nullopt;
    }
    m.port = f.port->value();
    // Index 1 is low word first; any other index, including -1 for an empty combo box, means high
    // word first.
    m.wordOrder = f.wordOrder->currentIndex() == 1 ? plant::WordOrder::LowFirst : plant::WordOrder::HighFirst;
    m.maxClients = f.maxClients->value();
    m.allowControl = f.allowControl->isChecked();
    m.controlClients.clear();
    for (const QString& part : f.controlClients->text().split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const QString client = part.trimmed();
        if (client.isEmpty()) {
            continue;
        }
        // The first bad entry stops the whole conversion, so no partial client list is returned.
        if (!IsAddress(client)) {
            *error = "the control client \"" + client.toStdString() + "\" is not an IP address";
            GiveFocusBack(f.controlClients);
            return std::nullopt;
        }
        m.controlClients.push_back(client.toStdString());
    }
    return m;
}

}  // namespace

// Without a panel, only one Lacking line is recorded, no sections are looked up, and m_available
// stays false, so Open does nothing.
OptionsPanel::OptionsPanel(station::Station& st, QWidget* panel, std::string path, QWidget* owner)
    : m_st(st), m_path(std::move(path)), m_panel(panel) {
    if (!m_panel) {
        m_lacking << QStringLiteral(
            "Configure > Options… (the configuration panel file has no Options panel, panel6); the options "
            "in Station.cfg still apply");
        return;
    }
    FindSections();
    // Connected whenever the button was found, even if no section is whole; Open never shows the
    // panel then.
    if (save) {
        connect(save, &QPushButton::clicked, this, &OptionsPanel::Save);
    }
    // Registered even when it cannot be opened, so the window owns it like every other panel.
    RegisterPopup(m_panel, owner, [] { RemovePopup(0); });
}

void OptionsPanel::FindSections() {
    const Controls controls(m_panel);
    QStringList lacking;
    int complete = 0;
    // Counts the whole sections and collects one Lacking line for each incomplete one, naming its
    // missing controls.
    const auto finish = [&](Section& section, const char* box, const char* title) {
        if (section.Finish(box)) {
            ++complete;
            return true;
        }
        lacking << QStringLiteral("the %1 section of the Options panel (no %2)")
                       .arg(QString::fromLatin1(title), section.Missing());
        return false;
    };
    Section reconnectSection(controls);
    reconnectSection.Bind(reconnect, "optionReconnect");
    finish(reconnectSection, "optionsReconnectSection", "Reconnect");
    Section runLogSection(controls);
    runLogSection.Bind(runLog, "optionRunLog");
    finish(runLogSection, "optionsRunLogSection", "Run log");
    Section capabilitySection(controls);
    capabilitySection.Bind(capability, "optionCapability");
    finish(capabilitySection, "optionsCapabilitySection", "Capability");
    Section publishSection(controls);
    publishSection.Bind(publishing.enabled, "optionPublish");
    publishSection.Bind(publishing.url, "pubBrokerUrl");
    publishSection.Bind(publishing.clientId, "pubClientId");
    publishSection.Bind(publishing.user, "pubUser");
    publishSection.Bind(publishing.password, "pubPassword");
    publishSection.Bind(publishing.caFile, "pubCaFile");
    publishSection.Bind(publishing.topicPrefix, "pubTopicPrefix");
    publishSection.Bind(publishing.stationName, "pubStationName");
    publishSection.Bind(publishing.qos, "pubQos");
    publishSection.Bind(publishing.queueLimit, "pubQueueLimit");
    // Publishing, Control charts and Modbus keep flags because Open and Save use several of their
    // controls together; the single-box sections are checked by their pointers instead.
    m_hasPublishing = finish(publishSection, "optionsPublishSection", "Publishing");
    Section chartsSection(controls);
    chartsSection.Bind(charts.enabled, "optionControlCharts");
    chartsSection.Bind(charts.baseline, "optionControlBaseline");
    chartsSection.Bind(charts.ruleSet, "optionControlRuleSet");
    static const char* const kRuleBoxes[8] = {"optionRule1", "optionRule2", "optionRule3", "optionRule4",
                                              "optionRule5", "optionRule6", "optionRule7", "optionRule8"};
    for (int k = 0; k < 8; ++k) {
        // Rule box k holds rule k + 1, so kRuleBoxes[0] is rule 1.
        chartsSection.Bind(charts.rule[k], kRuleBoxes[k]);
    }
    m_hasCharts = finish(chartsSection, "optionsControlChartsSection", "Control charts");
    Section modbusSection(controls);
    modbusSection.Bind(modbus.enabled, "optionModbus");
    modbusSection.Bind(modbus.listenAddress, "modbusListenAddress");
    modbusSection.Bind(modbus.port, "modbusPort");
    modbusSection.Bind(modbus.wordOrder, "modbusWordOrder");
    modbusSection.Bind(modbus.maxClients, "modbusMaxClients");
    modbusSection.Bind(modbus.allowControl, "modbusAllowControl");
    modbusSection.Bind(modbus.controlClients, "modbusControlClients");
    m_hasModbus = finish(modbusSection, "optionsModbusSection", "Modbus server");

    save = controls.Find<QPushButton>(QStringLiteral("optionsSave"));
    // Usable only with a Save button and at least one whole section.
    m_available = save != nullptr && complete > 0;
    if (!m_available) {
        // The two cases give a single line that replaces all the per-section lines.
        m_lacking << (save ? QStringLiteral(
                                 "Configure > Options… (the Options panel holds none of its sections)")
                           : QStringLiteral("Configure > Options… (the Options panel has no Save button, "
                                            "optionsSave); the options in Station.cfg still apply"));
        return;
    }
    // Section lines are added only when the panel can be opened.
    m_lacking << lacking;
    if (publishing.password) {
        // The broker password is never shown, also when the file left the echo mode out.
        publishing.password->setEchoMode(QLineEdit::Password);
    }
    if (m_hasCharts) {
        // The limits the file allows, also when the panel file says otherwise.
        charts.baseline->setRange(stats::kMinBaseline, stats::kMaxBaseline);
        // Relabels the rule boxes whenever the chosen family changes.
        connect(charts.ruleSet, qOverload<int>(&QComboBox::currentIndexChanged), this,
                [this](int family) { ShowRuleSet(family); });
    }
}

void OptionsPanel::ShowRuleSet(int family) {
    // Index 1 is Western Electric; every other index is Nelson.
    const stats::RuleFamily f = family == 1 ? stats::RuleFamily::WesternElectric : stats::RuleFamily::Nelson;
    for (int k = 0; k < 8; ++k) {
        QCheckBox* box = charts.rule[k];
        // Boxes beyond the family's rule count are hidden and keep their old labels.
        const bool inSet = k < stats::RuleCount(f);
        if (inSet) {
            const std::string_view what = stats::RuleDescription(f, k + 1);
            // For example "N3: " followed by the rule's description, or "WE2: …" for Western
            // Electric.
            box->setText(QStringLiteral("%1%2: %3")
                             .arg(f == stats::RuleFamily::Nelson ? QStringLiteral("N") : QStringLiteral("WE"))
                             .arg(k + 1)
                             .arg(QString::fromUtf8(what.data(), static_cast<int>(what.size()))));
        }
        box->setVisible(inSet);
    }
}

void OptionsPanel::Open() {
    // Not usable: the panel is never shown.
    if (!m_available) {
        return;
    }
    // A nullptr here means FindSections found this section incomplete.
    if (reconnect) {
        SetCtrlVal(reconnect, m_st.options.reconnect ? 1 : 0);
    }
    if (runLog) {
        SetCtrlVal(runLog, m_st.options.runLog ? 1 : 0);
    }
    if (capability) {
        SetCtrlVal(capability, m_st.options.capability ? 1 : 0);
    }
    if (m_hasCharts) {
        SetCtrlVal(charts.enabled, m_st.options.controlCharts ? 1 : 0);
        SetCtrlVal(charts.baseline, m_st.options.controlBaseline);
        const stats::RuleSet set =
            stats::ParseRuleSet(m_st.options.controlRules).set.value_or(stats::RuleSet{});
        const int family = set.family == stats::RuleFamily::WesternElectric ? 1 : 0;
        // The family is set before the rule boxes so ShowRuleSet labels and shows the right boxes.
        SetCtrlVal(charts.ruleSet, family);
        ShowRuleSet(family);
        for (int k = 0; k < 8; ++k) {
            // Bit k of the mask checks box k; for example, mask 5 checks rules 1 and 3.
            SetCtrlVal(charts.rule[k], (set.rules & (1U << k)) != 0 ? 1 : 0);
        }
    }
    if (m_hasModbus) {
        // What the file holds; an item that does not convert shows its default.
        const plant::ModbusSettings m = plant::LoadModbusSettings(m_path, nullptr);
        SetCtrlVal(modbus.enabled, m.enabled ? 1 : 0);
        SetCtrlVal(modbus.listenAddress, m.listenAddress);
        SetCtrlVal(modbus.port, m.port);
        SetCtrlVal(modbus.wordOrder, m.wordOrder == plant::WordOrder::LowFirst ? 1 : 0);
        SetCtrlVal(modbus.maxClients, m.maxClients);
        SetCtrlVal(modbus.allowControl, m.allowControl ? 1 : 0);
        std::string clients;
        for (const std::string& client : m.controlClients) {
            // Joined with ", ", which ModbusFromFields splits back on commas and trims.
            clients += (clients.empty() ? "" : ", ") + client;
        }
        SetCtrlVal(modbus.controlClients, clients);
    }
    if (m_hasPublishing) {
        // What the file holds, not what is in force: the environment's credentials stay out of it.
        const publish::PublishSettings s = publish::LoadPublishSettings(m_path, nullptr);
        const Publishing& p = publishing;
        SetCtrlVal(p.enabled, s.enabled ? 1 : 0);
        SetCtrlVal(p.url, s.url);
        SetCtrlVal(p.clientId, s.clientId);
        SetCtrlVal(p.user, s.user);
        SetCtrlVal(p.password, s.password);
        SetCtrlVal(p.caFile, s.caFile);
        SetCtrlVal(p.topicPrefix, s.topicPrefix);
        SetCtrlVal(p.stationName, s.stationName);
        SetCtrlVal(p.qos, s.qos);
        // The spin box holds an int, so larger limits show as INT_MAX.
        SetCtrlVal(p.queueLimit, static_cast<int>(std::min<std::size_t>(s.queueLimit, INT_MAX)));
    }
    InstallPopup(m_panel);
}

void OptionsPanel::Save() {
    // A section the panel file lacks keeps what the station has.
    config::StationOptions options = m_st.options;
    if (reconnect) {
        options.reconnect = reconnect->isChecked();
    }
    if (runLog) {
        options.runLog = runLog->isChecked();
    }
    if (capability) {
        options.capability = capability->isChecked();
    }
    std::optional<publish::PublishSettings> settings;
    if (m_hasPublishing) {
        const Publishing& p = publishing;
        publish::PublishSettings s;
        s.enabled = p.enabled->isChecked();
        s.url = TextOf(p.url);
        s.clientId = TextOf(p.clientId);
        s.user = TextOf(p.user);
        s.password = TextOf(p.password);
        s.caFile = TextOf(p.caFile);
        s.topicPrefix = TextOf(p.topicPrefix);
        s.stationName = TextOf(p.stationName);
        // Only indices 0 and 1 are kept; any other index is clamped into that range.
        s.qos = std::clamp(p.qos->currentIndex(), 0, 1);
        // A queue limit below 1 is raised to 1.
        s.queueLimit = static_cast<std::size_t>(std::max(1, p.queueLimit->value()));
        std::string error;
        // The URL is checked only when publishing is switched on; when it is off, an unusable URL
        // is still saved.
        if (s.enabled && !publish::ParseBrokerUrl(s.url, &error)) {
            MessagePopup("ATTENTION!", "Publishing cannot be turned on: " + error + ".");
            GiveFocusBack(p.url);
            return;
        }
        settings = s;
    }
    if (m_hasCharts) {
        stats::RuleSet set;
        set.family = charts.ruleSet->currentIndex() == 1 ? stats::RuleFamily::WesternElectric
                                                         : stats::RuleFamily::Nelson;
        set.rules = 0;
        // Only the rules shown for the family count; a checked box that is hidden is ignored.
        for (int k = 0; k < stats::RuleCount(set.family); ++k) {
            if (charts.rule[k]->isChecked()) {
                // Rule k + 1 sets bit k, so rules 1 and 3 give 0b101.
                set.rules |= static_cast<stats::RuleMask>(1U << k);
            }
        }
        if (set.rules == 0) {
            // A set without rules is no set: the file could not be read back.
            MessagePopup("ATTENTION!", "Choose at least one run rule for the control charts.");
            charts.rule[0]->setFocus(Qt::OtherFocusReason);
            return;
        }
        options.controlCharts = charts.enabled->isChecked();
        options.controlBaseline = charts.baseline->value();
        options.controlRules = stats::RuleSetText(set);
    }
    std::optional<plant::ModbusSettings> server;
    if (m_hasModbus) {
        std::string error;
        // The file's other Modbus items are reloaded inside ModbusFromFields, which also moves
        // focus to the bad field.
        server = ModbusFromFields(modbus, m_path, &error);
        if (!server) {
            MessagePopup("ATTENTION!", "The Modbus server settings cannot be saved: " + error + ".");
            return;
        }
    }
    // Every check above has passed by now, so a rejected field never leaves a partial write.
    const int result = config::SaveStationOptions(m_path, options);
    if (result != 0) {
        MessagePopup("ATTENTION!", "The options could not be saved to\n" + m_path + ":\n" +
                                       config::SaveErrorText(result) + ".");
        return;
    }
    // The station takes the new options only after the file write succeeded.
    m_st.options = options;
    if (settings) {
        // By now the options are already written and in force; a failure here leaves the panel
        // open, with the Modbus settings not yet saved.
        const int written = publish::SavePublishSettings(*settings, m_path);
        if (written != 0) {
            MessagePopup("ATTENTION!", "The publishing settings could not be saved to\n" + m_path + ":\n" +
                                           config::SaveErrorText(written) + ".");
            return;
        }
    }
    if (server) {
        const int written = plant::SaveModbusSettings(*server, m_path);
        if (written != 0) {
            MessagePopup("ATTENTION!", "The Modbus server settings could not be saved to\n" + m_path + ":\n" +
                                           config::SaveErrorText(written) + ".");
            return;
        }
    }
    // Closes the panel only when every write succeeded.
    RemovePopup(0);
}

}  // namespace vantorel::ui
