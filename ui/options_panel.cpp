#include "ui/options_panel.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "config/config_file.h"
#include "config/station_options.h"
#include "core/station_files.h"
#include "ui/popups.h"
#include "ui/toolkit.h"

namespace vantorel::ui {

OptionsPanel::OptionsPanel(core::Station& st, std::string path, QWidget* owner)
    : m_st(st), m_path(std::move(path)), m_panel(new QWidget()) {
    m_panel->setObjectName(QStringLiteral("optionspanel"));
    m_panel->setWindowTitle(QStringLiteral("Station Options"));
    auto* layout = new QVBoxLayout(m_panel);
    reconnect = new QCheckBox(QStringLiteral("&Reconnect sensors that drop during a run"), m_panel);
    reconnect->setObjectName(QStringLiteral("optionReconnect"));
    runLog = new QCheckBox(QStringLiteral("Write a run &log beside the output files"), m_panel);
    runLog->setObjectName(QStringLiteral("optionRunLog"));
    capability = new QCheckBox(QStringLiteral("Show &capability (Cp, Cpk)"), m_panel);
    capability->setObjectName(QStringLiteral("optionCapability"));
    auto* note = new QLabel(QStringLiteral("Saved in %1; applies at the next Start.")
                                .arg(QString::fromStdString(core::kStationOptionsFile)),
                            m_panel);
    save = new QPushButton(QStringLiteral("&Save"), m_panel);
    save->setObjectName(QStringLiteral("optionsSave"));
    layout->addWidget(reconnect);
    layout->addWidget(runLog);
    layout->addWidget(capability);
    layout->addWidget(note);
    auto* buttons = new QHBoxLayout();
    buttons->addStretch();
    buttons->addWidget(save);
    layout->addLayout(buttons);
    connect(save, &QPushButton::clicked, this, &OptionsPanel::Save);
    RegisterPopup(m_panel, owner, [] { RemovePopup(0); });
}

void OptionsPanel::Open() {
    SetCtrlVal(reconnect, m_st.options.reconnect ? 1 : 0);
    SetCtrlVal(runLog, m_st.options.runLog ? 1 : 0);
    SetCtrlVal(capability, m_st.options.capability ? 1 : 0);
    InstallPopup(m_panel);
}

void OptionsPanel::Save() {
    config::StationOptions options;
    options.reconnect = reconnect->isChecked();
    options.runLog = runLog->isChecked();
    options.capability = capability->isChecked();
    const int result = config::SaveStationOptions(m_path, options);
    if (result != 0) {
        MessagePopup("ATTENTION!", "The options could not be saved to\n" + m_path + ":\n" +
                                       config::SaveErrorText(result) + ".");
        return;
    }
    m_st.options = options;
    RemovePopup(0);
}

}  // namespace vantorel::ui
