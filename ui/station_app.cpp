/*
 * Builds the station program and takes it down again. Load reads the panel files in a fixed order
 * and builds the StationWindow over them. InitAll then runs the start-up and reports what it
 * found. StartPublishing and StartPlant each wrap the current m_station.view in a further view and
 * add that view to the run's outputs, so the view ends as the Modbus view around the publishing
 * view around the window. Discard undoes this from the outside in. Run commands from a Modbus
 * client go through RemoteCommand, which obeys the same menu state as the operator's Run menu.
 */
#include "ui/station_app.h"

#include <QApplication>
#include <QCoreApplication>
#include <QStatusBar>
#include <QTimer>
#include <cstdio>

#include "config/station_options.h"
#include "publish/publishing_setup.h"
#include "recording/record_vars.h"
#include "ui/accessibility.h"
#include "ui/popups.h"
#include "ui/toolkit.h"

namespace vantorel::ui {

StationApp::StationApp(const QString& programDir)
    : m_run(std::make_unique<recording::RunControl>(m_station)) {
    SetProgramDir(programDir);
}

StationApp::StationApp(const core::StationDirs& dirs, bool prepareStationDir)
    : m_prepareStationDir(prepareStationDir), m_run(std::make_unique<recording::RunControl>(m_station)) {
    SetStationDirs(dirs);
}

StationApp::~StationApp() {
    Discard();
}

void StationApp::Discard() {
    // Cleared before the wrappers are destroyed, so the station keeps no pointer to a view that is
    // about to go.
    m_station.view = nullptr;
    if (m_plant) {
        m_run->Outputs().Remove(m_plant.get());
        m_plant.reset();
    }
    if (m_publishing) {
        m_run->Outputs().Remove(m_publishing.get());
        m_publishing->Finish(2000);
        m_publishing.reset();
    }
    // The window owns every panel: the main panel is its centre, the others are its pop-ups.
    m_window.reset();
    DiscardPanelCache();
    // The panel pointers would point at deleted widgets once the window is gone, so they are
    // reset.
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
    // A window from an earlier Load is dropped before its panels are replaced.
    m_window.reset();
    // The order matters: the two display panels are loaded as children of mainpanel, so mainpanel
    // must come before them in this array.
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
            std::fprintf(stderr, "vantorel: cannot load panel %d of %s from %s: %s\n", step.number, step.file,
                         qPrintable(PanelDir()), qPrintable(LastPanelError()));
            // `loaded` holds only top-level panels. The children go with mainpanel, so deleting
            // them here as well would delete them twice.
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
    // Newer than the first panel files: a file edited before it existed goes without it.
    m_panels.optionspanel = LoadPanel(nullptr, QString::fromLatin1(kConfResource), kOptionsPanel);
    // A missing options panel is not an error; optionspanel stays nullptr and the window is built
    // without it.
    if (m_panels.optionspanel) {
        loaded.push_back(m_panels.optionspanel);
    }
    m_window = std::make_unique<StationWindow>(m_station, *m_run, m_panels);
    // The window reports which controls it could not find; the names go to stderr and Load fails
    // with -1.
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
    NameAccessibleControls(m_panels);
    // The password panels stay hidden pop-ups of the window; they are discarded with it.
    m_station.view = m_window.get();
    // InitAll must come first: it fills m_startup, and StartPublishing and StartPlant read their
    // settings and problems from it.
    InitAll();
    StartPublishing();
    StartPlant();
    return 0;
}

void StationApp::ReportLackingFeatures() {
    const QStringList lacking = m_window->LackingFeatures();
    // Nothing is written or shown when the panel files leave nothing out.
    if (lacking.isEmpty()) {
        return;
    }
    std::fprintf(stderr, "vantorel: the panel files in %s lack controls; left out: %s\n",
                 qPrintable(PanelDir()), qPrintable(lacking.join(QStringLiteral("; "))));
    std::string text = "The panel files in " + PanelDir().toStdString() +
                       " are older than this station or were edited, and lack some of its controls. "
                       "These features are left out:";
    for (const QString& line : lacking) {
        text += "\n- " + line.toStdString();
    }
    text += "\nEverything else works as usual.";
    m_window->Message("ATTENTION!", text);
}

void StationApp::StartPublishing() {
    std::string problem = m_startup.publishProblem;
    const publish::PublishSettings& settings = m_startup.publishing;
    StatusLine* line = &m_window->Status();
    // The dropped-count text loses its leading "publishing: " prefix, so it follows the link state
    // as one field, for example the link state, a comma, then the dropped count.
    const auto show = [line](const std::string&, const publish::PublisherStatus& status) {
        std::string text = publish::LinkStateText(status);
        if (status.dropped > 0) {
            text += ", " + publish::DroppedText(status.dropped).substr(std::string("publishing: ").size());
        }
        line->ShowPublishing(QString::fromStdString(text));
    };
    // `problem` starts with the start-up's publishing problem; whatever it holds after the call
    // goes to stderr and the status line.
    m_publishing = publish::StartPublishing(m_station, *m_window, settings, show, &problem);
    if (!problem.empty()) {
        std::fprintf(stderr, "vantorel: publishing: %s\n", problem.c_str());
        line->ShowPublishing(QString::fromStdString("publishing: " + problem));
    }
    if (m_publishing) {
        // The publishing view now wraps the window and becomes the station's view.
        m_station.view = m_publishing.get();
        m_run->Outputs().Add(m_publishing.get());
    }
}

void StationApp::StartPlant() {
    std::string problem;
    const plant::ModbusSettings settings = plant::LoadModbusSettings(m_startup.optionsFile, &problem);
    if (!problem.empty()) {
        std::fprintf(stderr, "vantorel: modbus: %s: %s\n", m_startup.optionsFile.c_str(), problem.c_str());
        // Cleared so that a settings problem is not reported a second time as a start problem
        // below.
        problem.clear();
    }
    // *m_station.view is the publishing view when publishing started, else the window; the Modbus
    // view wraps whichever it is.
    m_plant = plant::StartPlant(m_station, *m_station.view, settings, &problem);
    if (!problem.empty()) {
        // Said once; the station records as it would without the server.
        std::fprintf(stderr, "vantorel: modbus: %s\n", problem.c_str());
        m_window->Status().ShowNotice(QString::fromStdString("modbus: " + problem));
    }
    if (m_plant) {
        std::fprintf(stderr, "vantorel: modbus: serving on %s:%u\n", settings.listenAddress.c_str(),
                     static_cast<unsigned>(m_plant->Server().Port()));
        m_station.view = m_plant.get();
        m_run->Outputs().Add(m_plant.get());
        m_plant->SetControlNotice([this](const std::string& text) {
            std::fprintf(stderr, "vantorel: %s\n", text.c_str());
            m_window->Status().ShowNotice(QString::fromStdString(text));
        });
        // Run commands from clients are routed through RemoteCommand, so they obey the same menu
        // state as the operator.
        m_plant->SetRunCommander([this](plant::RunCommand command) { return RemoteCommand(command); });
    }
}

QString StationApp::RemoteStartRefusal() const {
    // An open modal window or pop-up would wait for someone at the station, so a remote Start is
    // refused.
    if (QApplication::activeModalWidget() != nullptr || QApplication::activePopupWidget() != nullptr) {
        return QStringLiteral("a window is open at the station");
    }
    if (recording::AsksRunTimeParameters(m_station.config.product)) {
        return QStringLiteral("run-time parameters must be typed at the station");
    }
    return {};
}

uint8_t StationApp::RemoteCommand(plant::RunCommand command) {
    static constexpr int kItems[] = {kItemStart, kItemPause, kItemContinue, kItemStop};
    // Indexes kItems by the command's value, so the enum must list Start, Pause, Continue and Stop
    // in that order.
    const int item = kItems[static_cast<int>(command)];
    // The menu item's own state decides, as it does for the operator: a dimmed item refuses.
    if (IsMenuDimmed(m_window->Menus().Item(item)) ||
        (command == plant::RunCommand::Start && m_run->Active())) {
        // A Start is also refused while a run is active, even when its menu item is not dimmed.
        return plant::kServerFailure;
    }
    // Pause, Continue and Stop run their menu item at once and answer 0.
    if (command != plant::RunCommand::Start) {
        m_window->OnMenu(kMenuRun, item);
        return 0;
    }
    if (const QString why = RemoteStartRefusal(); !why.isEmpty()) {
        m_window->Status().ShowNotice(QStringLiteral("Modbus Start refused: ") + why);
        return plant::kServerFailure;
    }
    // Begun once the client has its answer: the preparation may show messages of its own.
    QTimer::singleShot(0, m_window.get(), [this] {
        if (m_run->Active() || IsMenuDimmed(m_window->Menus().Item(kItemStart))) {
            return;
        }
        if (const QString why = RemoteStartRefusal(); !why.isEmpty()) {
            m_window->Status().ShowNotice(QStringLiteral("Modbus Start refused: ") + why);
            return;
        }
        m_plant->StartFromClient([this] { m_window->OnMenu(kMenuRun, kItemStart); });
    });
    return 0;
}

void StationApp::InitAll() {
    startup::StartupRequest request;
    request.stationDir = ProgramDir();
    request.prepareStationDir = m_prepareStationDir;
    // The start-up report is kept: StartPublishing, StartPlant and the messages below read it.
    m_startup = startup::StartStation(m_station, request);

    m_window->ConnectionTest().InitIpComboBox();
    m_window->Password().InitPasswordPanel(m_window->Menus());
    m_window->ShowConfiguration();
    // A damaged options file and a frozen-limits problem each get their own message.
    if (m_startup.options.damaged) {
        m_window->Message("ATTENTION!",
                          config::DamagedOptionsText(m_startup.optionsFile, m_startup.options.problem));
    }
    if (!m_startup.frozenLimitsProblem.empty()) {
        m_window->Message("ATTENTION!", m_startup.frozenLimitsProblem);
    }
    ReportLackingFeatures();
}

int StationApp::Run() {
    m_window->GetPanels().sens1234panel->show();
    m_window->show();
    // The event loop's result is ignored; Run always returns 0.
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

int StationMain(const core::StationDirs& dirs) {
    // The first start of an installed station creates its station directory.
    StationApp app(dirs, true);
    if (app.Load() != 0) {
        return -1;
    }
    const QString& problem = app.Startup().stationDirProblem;
    // The problem is only reported; the station still runs with the directory it has.
    if (!problem.isEmpty()) {
        std::fprintf(stderr, "vantorel: station directory: %s\n", qPrintable(problem));
        MessagePopup("ATTENTION!", "The station directory cannot be used:\n" + problem.toStdString() +
                                       "\nThe start-up file, the address history and other files the "
                                       "station keeps cannot be saved. Choose another directory with "
                                       "--station-dir or VANTOREL_STATION_DIR.");
    }
    return app.Run();
}

}  // namespace vantorel::ui
