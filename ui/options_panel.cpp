#include "ui/options_panel.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <algorithm>
#include <climits>
#include <functional>
#include <optional>
#include <vector>

#include "config/config_file.h"
#include "config/station_options.h"
#include "core/station_files.h"
#include "publish/publish_settings.h"
#include "ui/popups.h"
#include "ui/toolkit.h"

namespace vantorel::ui {

namespace {

// The controls of one section of the panel: either all of them are there, or the section is left
// out: what there is of it is hidden and its fields are cleared, so nothing reads half a section.
class Section {
  public:
    explicit Section(const Controls& controls) : m_controls(controls) {}

    template <class T>
    void Bind(T*& field, const char* name) {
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
        if (m_missing.isEmpty()) {
            return true;
        }
        if (auto* frame = m_controls.Find<QWidget>(QString::fromLatin1(box))) {
            frame->hide();
        }
        for (QWidget* control : m_found) {
            SetVisible(control, false);
        }
        for (const auto& clear : m_clear) {
            clear();
        }
        return false;
    }
    [[nodiscard]] QString Missing() const { return m_missing.join(QStringLiteral(", ")); }

  private:
    const Controls& m_controls;
    std::vector<QWidget*> m_found;
    std::vector<std::function<void()>> m_clear;
    QStringList m_missing;
};

}  // namespace

OptionsPanel::OptionsPanel(station::Station& st, QWidget* panel, std::string path, QWidget* owner)
    : m_st(st), m_path(std::move(path)), m_panel(panel) {
    if (!m_panel) {
        m_lacking << QStringLiteral(
            "Configure > Options… (the configuration panel file has no Options panel, panel6); the options "
            "in Station.cfg still apply");
        return;
    }
    FindSections();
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
    m_hasPublishing = finish(publishSection, "optionsPublishSection", "Publishing");

    save = controls.Find<QPushButton>(QStringLiteral("optionsSave"));
    m_available = save != nullptr && complete > 0;
    if (!m_available) {
        m_lacking << (save ? QStringLiteral(
                                 "Configure > Options… (the Options panel holds none of its sections)")
                           : QStringLiteral("Configure > Options… (the Options panel has no Save button, "
                                            "optionsSave); the options in Station.cfg still apply"));
        return;
    }
    m_lacking << lacking;
    if (publishing.password) {
        // The broker password is never shown, also when the file left the echo mode out.
        publishing.password->setEchoMode(QLineEdit::Password);
    }
}

void OptionsPanel::Open() {
    if (!m_available) {
        return;
    }
    if (reconnect) {
        SetCtrlVal(reconnect, m_st.options.reconnect ? 1 : 0);
    }
    if (runLog) {
        SetCtrlVal(runLog, m_st.options.runLog ? 1 : 0);
    }
    if (capability) {
        SetCtrlVal(capability, m_st.options.capability ? 1 : 0);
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
        s.qos = std::clamp(p.qos->currentIndex(), 0, 1);
        s.queueLimit = static_cast<std::size_t>(std::max(1, p.queueLimit->value()));
        std::string error;
        if (s.enabled && !publish::ParseBrokerUrl(s.url, &error)) {
            MessagePopup("ATTENTION!", "Publishing cannot be turned on: " + error + ".");
            GiveFocusBack(p.url);
            return;
        }
        settings = s;
    }
    const int result = config::SaveStationOptions(m_path, options);
    if (result != 0) {
        MessagePopup("ATTENTION!", "The options could not be saved to\n" + m_path + ":\n" +
                                       config::SaveErrorText(result) + ".");
        return;
    }
    m_st.options = options;
    if (settings) {
        const int written = publish::SavePublishSettings(*settings, m_path);
        if (written != 0) {
            MessagePopup("ATTENTION!", "The publishing settings could not be saved to\n" + m_path + ":\n" +
                                           config::SaveErrorText(written) + ".");
            return;
        }
    }
    RemovePopup(0);
}

}  // namespace vantorel::ui
