#include "ui/station_app.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <cstdio>

#include "config/config_file.h"
#include "sensorlink/com_port_map.h"
#include "ui/toolkit.h"

namespace vantorel::ui {

StationApp::StationApp(const QString& programDir)
    : m_run(std::make_unique<recording::RunControl>(m_station)) {
    SetProgramDir(programDir);
}

StationApp::~StationApp() {
    Discard();
}

void StationApp::Discard() {
    m_station.view = nullptr;
    // The window owns every panel: the main panel is its centre, the others are its pop-ups.
    m_window.reset();
    DiscardPanelCache();
    m_panels = Panels{};
}

int StationApp::Load() {
    // The main panel first; the two display panels are its children.
    struct Step {
        QWidget** handle;
        bool child;
        const char* file;
        int number;
    };
    m_window.reset();
    const Step steps[] = {
        {&m_panels.mainpanel, false, kMainResource, 1},
        {&m_panels.sens1234panel, true, kMainResource, 2},
        {&m_panels.sens5678panel, true, kMainResource, 3},
        {&m_panels.sensconfpanel, false, kConfResource, 5},
        {&m_panels.prodparaconfpanel, false, kConfResource, 3},
        {&m_panels.outputpathconfpanel, false, kConfResource, 2},
        {&m_panels.recordconfpanel, false, kConfResource, 4},
        {&m_panels.comconfpanel, false, kConfResource, 1},
        {&m_panels.passwordpanel, false, kPasswordResource, 2},
        {&m_panels.changepwpanel, false, kPasswordResource, 1},
    };
    std::vector<QWidget*> loaded;
    for (const Step& step : steps) {
        QWidget* panel =
            LoadPanel(step.child ? m_panels.mainpanel : nullptr, QString::fromLatin1(step.file), step.number);
        if (!panel) {
            std::fprintf(stderr, "vantorel: cannot load panel %d of %s from %s\n", step.number, step.file,
                         qPrintable(ProgramDir()));
            for (QWidget* w : loaded) {
                delete w;
            }
            m_panels = Panels{};
            DiscardPanelCache();
            return -1;
        }
        if (!step.child) {
            loaded.push_back(panel);
        }
        *step.handle = panel;
    }
    m_window = std::make_unique<StationWindow>(m_station, *m_run, m_panels);
    if (!m_window->Ok()) {
        std::fprintf(stderr, "vantorel: the panel resources lack controls: %s\n",
                     qPrintable(m_window->MissingControls().join(QStringLiteral(", "))));
        m_window.reset();
        for (QWidget* w : loaded) {
            delete w;
        }
        m_panels = Panels{};
        DiscardPanelCache();
        return -1;
    }
    // The password panels stay hidden pop-ups of the window; they are discarded with it.
    m_station.view = m_window.get();
    InitAll();
    return 0;
}

void StationApp::InitAll() {
    core::SharedState& s = m_station.s();
    core::InitSharedState(s);
    s.proj_dir = QDir::toNativeSeparators(ProgramDir()).toStdString();

    sensorlink::ComPortMap ports;
    ports.Load(ProgramFile(QString::fromLatin1(sensorlink::kComPortMapFile)).toStdString());
    m_station.serial.SetPortMap(ports);

    m_window->ConnectionTest().InitIpComboBox();
    m_window->Password().InitPasswordPanel(m_window->Menus());

    const QString startup = ProgramFile(QString::fromLatin1(kStartupFile));
    s.file_name = QDir::toNativeSeparators(startup).toStdString();
    if (QFileInfo(startup).isFile()) {
        config::LoadConfigurationFileFromDisk(s, m_station.config);
    }
    m_window->ShowConfiguration();
}

int StationApp::Run() {
    m_window->GetPanels().sens1234panel->show();
    m_window->show();
    QCoreApplication::exec();
    return 0;
}

int StationMain(const QString& programDir) {
    StationApp app(programDir);
    if (app.Load() != 0) {
        return -1;
    }
    return app.Run();
}

}  // namespace vantorel::ui
