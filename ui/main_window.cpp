/*
 * StationWindow builds the station's main window from the loaded panels: one SlotDisplay per slot,
 * the configuration, output, product, record, connection and password panels, the menu bar, the
 * status line and the options panel. Menu choices arrive through OnMenu and go to a handler per
 * menu. Run replies reach the window through the Show* methods: the slot models take them at once,
 * while painting is gathered by the single-shot m_repaint timer into at most one pass per
 * kRepaintMs. Run status changes dim menus, and the menus' earlier state is saved when a run
 * begins and put back once it is idle. Control chart windows are made on first request per slot
 * and follow the password lock. Closing sets m_ending, asks the run to quit, and ends the event
 * loop either at once or when the run's ended signal comes.
 */
#include "ui/main_window.h"

#include <QAction>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QMenuBar>
#include <QProcess>
#include <QStatusBar>
#include <QVBoxLayout>
#include <algorithm>

#include "config/after_load.h"
#include "config/config_file.h"
#include "core/station_files.h"
#include "recording/output_files.h"
#include "sensorlink/tcp_link.h"
#include "ui/about.h"
#include "ui/popups.h"
#include "ui/print_menu.h"
#include "ui/strip_chart.h"
#include "ui/toolkit.h"

namespace vantorel::ui {

// When any control or panel is missing, this returns before the central widget, menus, status line
// and options are made: m_ok is false and m_menus, m_status and m_options stay null, which
// PaintStatus and LackingFeatures check for.
StationWindow::StationWindow(station::Station& st, recording::RunControl& run, const Panels& panels)
    : m_st(st), m_run(run), m_panels(panels) {
    setObjectName(QStringLiteral("stationWindow"));
    setWindowTitle(QStringLiteral("Vantorel Station"));

    Controls main(panels.mainpanel);
    Controls page1(panels.sens1234panel);
    Controls page2(panels.sens5678panel);
    auto* area = main.Get<QWidget>(QStringLiteral("displayArea"));
    // Slots run from 1 to kSlotCount; slots 1 to 4 take their controls from the first sensor page,
    // the rest from the second, and each also gets the main panel's controls.
    for (int n = 1; n <= core::kSlotCount; ++n) {
        m_slots[n] = std::make_unique<SlotDisplay>(st, n, n <= 4 ? page1 : page2, main);
        // Each display passes its own slot number with the signal, so a single lambda serves every
        // slot.
        connect(m_slots[n].get(), &SlotDisplay::resetClicked, this, [this](int slot) { m_run.Reset(slot); });
        connect(m_slots[n].get(), &SlotDisplay::bandEdited, this,
                [this](int slot, double setValue, double tolerance) {
                    m_run.Outputs().ChangeBand(slot, setValue, tolerance);
                });
    }
    // This is the other half of closeEvent: when a close came while a run was active, the event
    // loop ends here, after the run's final status has been shown.
    connect(&m_run, &recording::RunControl::ended, this, [this] {
        ShowRunStatus(m_run.Status());
        if (m_ending) {
            QCoreApplication::quit();
        }
    });
    // Filled from index 1, like m_slots, so its indices are slot numbers.
    SensorConfigPanel::Displays displays{};
    for (int n = 1; n <= core::kSlotCount; ++n) {
        displays[n] = m_slots[n].get();
    }
    m_sensors = std::make_unique<SensorConfigPanel>(st, panels.sensconfpanel, displays);
    m_output = std::make_unique<OutputPanel>(st, panels.outputpathconfpanel);
    m_product = std::make_unique<ProductPanel>(st, panels.prodparaconfpanel, *m_output);
    m_record = std::make_unique<RecordPanel>(st, panels.recordconfpanel);
    m_connection = std::make_unique<ConnectionTestPanel>(st, panels.comconfpanel, *m_sensors);
    m_password = std::make_unique<PasswordPanels>(panels.passwordpanel, panels.changepwpanel);

    // m_ok needs four things: no control reported missing by the three Controls or the password
    // panels, the display area found, and every panel's own Ok.
    for (const Controls* c : {&main, &page1, &page2}) {
        m_missing << c->Missing();
    }
    m_missing << m_password->Missing();
    m_ok = m_missing.isEmpty() && area && m_sensors->Ok() && m_output->Ok() && m_product->Ok() &&
           m_record->Ok() && m_connection->Ok() && m_password->Ok();
    if (!m_ok) {
        return;
    }

    // The display panels are children of the main panel, in its display area, one shown at a time.
    setCentralWidget(panels.mainpanel);
    panels.mainpanel->show();
    // The layout makes the area the pages' parent. Both pages start hidden, and the View menu
    // shows one at a time.
    area->layout()->addWidget(panels.sens1234panel);
    area->layout()->addWidget(panels.sens5678panel);
    panels.sens1234panel->hide();
    panels.sens5678panel->hide();

    m_menus = std::make_unique<StationMenuBar>(menuBar(), [this](int menu, int item) { OnMenu(menu, item); });
    // No run is active yet, so Pause, Continue and Stop start dimmed until ShowRunStatus sets
    // them.
    for (int item : {kItemPause, kItemContinue, kItemStop}) {
        SetMenuDimmed(m_menus->Item(item), true);
    }
    m_status = std::make_unique<StatusLine>(statusBar());
    m_options = std::make_unique<OptionsPanel>(
        st, panels.optionspanel, ProgramFile(QString::fromLatin1(core::kStationOptionsFile)).toStdString(),
        this);
    // The Options item shows only when the options panel reports itself available.
    m_menus->Item(kItemOptions)->setVisible(m_options->Available());
    // Only the chart windows already open get the change here; a window opened later reads the
    // lock in OpenControlChart.
    connect(m_password.get(), &PasswordPanels::lockChanged, this, [this](bool locked) {
        for (const auto& window : m_chartWindows) {
            if (window) {
                window->SetLocked(locked);
            }
        }
    });
    connect(m_sensors.get(), &SensorConfigPanel::selectConnection, this,
            [this](int slot) { m_connection->OpenFor(slot); });
    RegisterPopups();
    // Single shot, and ScheduleRepaint starts it only while it is not running, so at most one
    // paint pass is ever pending.
    m_repaint.setSingleShot(true);
    connect(&m_repaint, &QTimer::timeout, this, &StationWindow::PaintSlots);
    resize(1280, 800);
}

StationWindow::~StationWindow() = default;

// Builds the list of display features the loaded panels lack, each naming the slots without it. Cp
// and Cpk have their own wording; the other features go through lackingOn.
QStringList StationWindow::LackingFeatures() const {
    QStringList lacking;
    QStringList numbers;
    for (int n = 1; n <= core::kSlotCount; ++n) {
        if (m_slots[n] && !m_slots[n]->HasCapability()) {
            numbers << QString::number(n);
        }
    }
    if (!numbers.isEmpty()) {
        lacking << (numbers.size() == 1 ? QStringLiteral("Cp and Cpk on the display of sensor %1")
                                        : QStringLiteral("Cp and Cpk on the displays of sensors %1"))
                           .arg(numbers.join(QStringLiteral(", "))) +
                       QStringLiteral(" (no fields slot<n>Cp and slot<n>Cpk)");
    }
    // Features of later versions of the display groups, each said once for the slots that lack it.
    const auto lackingOn = [&](bool (SlotDisplay::*has)() const, const char* what, const char* controls) {
        QStringList lackingSlots;
        for (int n = 1; n <= core::kSlotCount; ++n) {
            // A call through the member pointer, so one loop serves every feature test.
            if (m_slots[n] && !((*m_slots[n]).*has)()) {
                lackingSlots << QString::number(n);
            }
        }
        if (!lackingSlots.isEmpty()) {
            // %2 fills both "display" and "sensor". For example, slots 2 and 5 lacking Pp give "Pp
            // and Ppk on the displays of sensors 2, 5 (no fields slot<n>Pp and slot<n>Ppk)", while
            // slot 2 alone gives the singular.
            lacking << QStringLiteral("%1 on the display%2 of sensor%2 %3 (no %4)")
                           .arg(QString::fromUtf8(what),
                                lackingSlots.size() == 1 ? QString() : QStringLiteral("s"),
                                lackingSlots.join(QStringLiteral(", ")), QString::fromUtf8(controls));
        }
    };
    lackingOn(&SlotDisplay::HasPerformance, "Pp and Ppk", "fields slot<n>Pp and slot<n>Ppk");
    lackingOn(&SlotDisplay::HasControlLamp, "The out-of-control lamp", "label slot<n>Control");
    // m_options is null when the constructor returned early.
    if (m_options) {
        lacking << m_options->Lacking();
    }
    return lacking;
}

void StationWindow::RegisterPopups() {
    // Closing the product parameter panel also ends the TCP conversations
    // (ConfigPanelClosed(true)); the other configuration panels close without that.
    RegisterPopup(m_panels.sensconfpanel, this, [this] { ConfigPanelClosed(false); });
    RegisterPopup(m_panels.prodparaconfpanel, this, [this] { ConfigPanelClosed(true); });
    RegisterPopup(m_panels.outputpathconfpanel, this, [this] { ConfigPanelClosed(false); });
    RegisterPopup(m_panels.recordconfpanel, this, [this] { ConfigPanelClosed(false); });
    // Closing the connection test removes only itself, also when it was opened over the sensor panel.
    RegisterPopup(m_panels.comconfpanel, this, [] { RemovePopup(0); });
    RegisterPopup(m_panels.passwordpanel, this, [] { RemovePopup(1); });
    RegisterPopup(m_panels.changepwpanel, this, [] { RemovePopup(1); });
}

void StationWindow::ConfigPanelClosed(bool closeConnections) {
    if (closeConnections) {
        // A counted run leaves its TCP conversations open; they end here.
        sensorlink::DisconnectTcpIp(m_st);
    }
    // The reminder is shown before the popup is removed.
    MessagePopup("INFO!", kSaveReminder);
    RemovePopup(1);
}

void StationWindow::ShowConfiguration() {
    // The fields show, and a run then takes, what the configuration means after a load.
    config::ApplyAfterLoadRules(m_st.config);
    // The fields are filled only after the after-load rules, so they show the adjusted
    // configuration, and the enabling in InitConfigurationPanel then works on those values.
    m_sensors->ShowFields();
    m_product->ShowFields();
    m_output->ShowFields();
    m_record->ShowFields();
    InitConfigurationPanel();
}

void StationWindow::InitConfigurationPanel() {
    for (int n = 1; n <= core::kSlotCount; ++n) {
        // Every slot is enabled or disabled first, before the per-sensor setup calls and the other
        // panels.
        m_sensors->EnableSensor(n);
    }
    m_sensors->InsNameSensors();
    m_sensors->FixSetvalueSensors();
    m_sensors->FixTolSensors();
    m_sensors->EnaResetSensors();
    m_sensors->SetvalueSensors();
    m_sensors->TolSensors();
    m_output->EnaSaveData();
    m_product->EnaProParas();
    m_output->EnaOutPathAuto();
    m_output->EnaOutPathMan();
    m_record->EditSelectDataRec();
    m_connection->InitConfConnectPanel();
}

void StationWindow::OnMenu(int menu, int item) {
    // Menus and items that are not matched here are ignored; Help handles About only.
    switch (menu) {
        case kMenuFile:
            FileMenu(item);
            break;
        case kMenuConfigure:
            ConfigureMenu(item);
            break;
        case kMenuPassword:
            m_password->MenuBarPassword(item);
            break;
        case kMenuRun:
            RunMenu(item);
            break;
        case kMenuPrint:
            PrintMenu(m_st, *this, item);
            break;
        case kMenuView:
            ViewMenu(item);
            break;
        case kMenuHelp:
            if (item == kItemAbout) {
                ShowAbout(this);
            }
            break;
        default:
            break;
    }
}

void StationWindow::FileMenu(int item) {
    core::SharedState& s = m_st.s();
    // Open and Save share one request: the project directory, "config.cfg" as the default name,
    // and only *.cfg files.
    core::FileSelectRequest request;
    request.defaultDirectory = s.proj_dir;
    request.defaultFileName = "config.cfg";
    request.fileTypes = "*.cfg";
    request.title = "config";
    request.restrictExtension = true;
    switch (item) {
        case kItemOpen: {
            const core::FileChoice choice = FileSelectPopup(request);
            // A result of 0 or less leaves s.file_name and the configuration untouched.
            if (choice.result > 0) {
                // The chosen path is stored in the shared state before the load, and the load is
                // handed that shared state.
                s.file_name = choice.path;
                config::LoadConfigurationFileFromDisk(s, m_st.config);
                ShowConfiguration();
            }
            break;
        }
        case kItemSave: {
            const core::FileChoice choice = FileSelectPopup(request);
            if (choice.result > 0) {
                // The new name is kept even when the save below fails.
                s.file_name = choice.path;
                // A failed save leaves the former file intact; the operator must know it was not saved.
                const int result = config::SaveConfigurationFileToDisk(s, m_st.config);
                if (result != 0) {
                    MessagePopup("ATTENTION!", "The configuration could not be saved to\n" + s.file_name +
                                                   ":\n" + config::SaveErrorText(result) + ".");
                }
            }
            break;
        }
        case kItemSaveStartup:
            // Always the program directory's start-up file, whatever was opened or saved before.
            config::SaveStartupFile(s, m_st.config, *this);
            break;
        default:
            break;
    }
}

void StationWindow::ConfigureMenu(int item) {
    switch (item) {
        case kItemSensors:
            InstallPopup(m_panels.sensconfpanel);
            break;
        case kItemProductParameters:
            InstallPopup(m_panels.prodparaconfpanel);
            break;
        case kItemOutputFile:
            InstallPopup(m_panels.outputpathconfpanel);
            break;
        case kItemRecordMode:
            InstallPopup(m_panels.recordconfpanel);
            break;
        case kItemOptions:
            m_options->Open();
            break;
        default:
            break;
    }
}

void StationWindow::RunMenu(int item) {
    switch (item) {
        case kItemStart:
            // Start is dimmed for the whole run; a second run never starts from inside the first.
            if (m_run.Active() || m_ending) {
                return;
            }
            // Returns once the run is under way; RunEnded follows when it is over.
            m_run.Start();
            break;
        case kItemPause:
            m_run.Pause();
            break;
        case kItemContinue:
            m_run.Continue();
            break;
        case kItemStop:
            m_run.Stop();
            break;
        default:
            break;
    }
}

void StationWindow::ViewMenu(int item) {
    switch (item) {
        // The other page goes first: for a moment both shown would make the window grow to hold both.
        case kItemViewSensors1234:
            m_panels.sens5678panel->hide();
            m_panels.sens1234panel->show();
            break;
        case kItemViewSensors5678:
            m_panels.sens1234panel->hide();
            m_panels.sens5678panel->show();
            break;
        case kItemHideSensors:
            m_panels.sens5678panel->hide();
            m_panels.sens1234panel->hide();
            break;
        case kItemReviewRecordings:
            StartReview();
            break;
        default:
            // The chart items must be consecutive: kItemControlChart3, for example, gives 3 − 1 +
            // 1, which is slot 3.
            if (item >= kItemControlChart1 && item <= kItemControlChart8) {
                OpenControlChart(item - kItemControlChart1 + 1);
            }
            break;
    }
}

QStringList StationWindow::ReviewFiles() const {
    QStringList files;
    const core::SharedState& s = m_st.s();
    for (int n = 1; n <= core::kSlotCount; ++n) {
        // The names are those of the slots enabled at the last Start; a slot's name from an
        // earlier run stays behind when it is disabled since.
        const std::string& path = s.slot[n].recordFileNameSens;
        // Skips disabled slots, slots with no name, and slots whose saving is turned off.
        if (s.slot[n].enableSensor == 0 || path.empty() || path == recording::kSavingDisabled) {
            continue;
        }
        const QString file = QString::fromLocal8Bit(path.c_str());
        // Only files that exist are passed, and each only once, so two slots that record into one
        // file give a single argument.
        if (QFileInfo(file).isFile() && !files.contains(file)) {
            files << file;
        }
    }
    return files;
}

void StationWindow::StartReview() {
    // m_reviewProgram, when set, replaces the default program, which sits in the executable's
    // directory.
    const QString program =
        m_reviewProgram.isEmpty()
            ? QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("vantorel-review"))
            : m_reviewProgram;
    QStringList arguments;
    const QStringList files = ReviewFiles();
    // With no files, the review starts with no arguments at all.
    if (!files.isEmpty()) {
        arguments << QStringLiteral("--") << files;  // a file name may start with '-'
    }
    // Detached: the review has its own event loop, and a run goes on untouched while it is open.
    if (!QProcess::startDetached(program, arguments)) {
        Message("Review Recordings", "The review program could not be started: " + program.toStdString());
    }
}

ControlChartWindow* StationWindow::OpenControlChart(int slot) {
    // Any number that is not a slot gives nullptr and opens nothing.
    if (!core::IsSlot(slot)) {
        return nullptr;
    }
    auto& window = m_chartWindows[slot];
    // One window per slot, made on the first request and kept: later calls reuse it and only
    // refresh its title and bring it to the front.
    if (!window) {
        window = std::make_unique<ControlChartWindow>(
            m_st, slot, m_slots[slot]->History(),
            ProgramFile(QString::fromLatin1(core::kFrozenLimitsFile)).toStdString(), this);
        // The new window takes the lock as it is now; later lock changes reach it through
        // lockChanged.
        window->SetLocked(m_password->Locked());
        m_slots[slot]->SetChartWindow(window.get());
    }
    window->ShowName();
    window->show();
    window->raise();
    window->activateWindow();
    return window.get();
}

void StationWindow::closeEvent(QCloseEvent* event) {
    event->accept();
    // A second close while the first is still ending does nothing more.
    if (m_ending) {
        return;
    }
    m_ending = true;
    // Read before Quit, so the choice rests on the run as the close found it. An active run ends
    // through the ended signal, which quits; with no run active, the loop ends here.
    const bool running = m_run.Active();
    // The run ends at its next step; the event loop ends once it has (RunEnded).
    m_run.Quit();
    sensorlink::DisconnectTcpIp(m_st);
    emit ending();
    if (!running) {
        QCoreApplication::quit();
    }
}

void StationWindow::FlushCharts() {
    // Stopping the timer and painting now leaves no pass pending; Paint(true) lets each chart
    // window skip its kPaintMs wait. Every slot display must exist.
    m_repaint.stop();
    PaintSlots();
    for (int n = 1; n <= core::kSlotCount; ++n) {
        m_slots[n]->W().chart->Flush();
        if (m_chartWindows[n]) {
            m_chartWindows[n]->Paint(true);
        }
    }
}

// Replies can come thousands of times a second; nobody reads numbers at that pace, and painting
// each of them cost most of a core. The model of every slot takes each reply at once; the widgets
// follow at most once per repaint interval, all slots in one pass, so the screen shows the newest
// reply within one interval. A reply after a quiet spell is painted in the next pass at once.
void StationWindow::ScheduleRepaint() {
    // A pass already pending will show this reply too.
    if (m_repaint.isActive()) {
        return;
    }
    // With no pass yet, since counts as a full interval and the timer fires at once. A pass 10 ms
    // ago waits kRepaintMs − 10 ms, and a pass longer ago than kRepaintMs clamps to 0.
    const qint64 since = m_sincePaint.isValid() ? m_sincePaint.elapsed() : kRepaintMs;
    m_repaint.start(static_cast<int>(std::max<qint64>(0, kRepaintMs - since)));
}

void StationWindow::PaintSlots() {
    for (int n = 1; n <= core::kSlotCount; ++n) {
        m_slots[n]->Paint();
    }
    PaintStatus();
    // The interval counts from the end of this pass, not from its start.
    m_sincePaint.start();
}

void StationWindow::PaintStatus() {
    if (!m_statusDirty || !m_status) {
        return;
    }
    m_statusDirty = false;
    // The status that was last painted, which ShowRunStatus compares the next status against.
    m_statusShown = m_statusModel;
    m_status->Show(m_statusModel, m_st.s().recordValues);
}

void StationWindow::ShowSlotStatus(int slot, const std::string& text) {
    // Slot numbers that are not slots are ignored, here and in the methods below.
    if (core::IsSlot(slot)) {
        m_slots[slot]->ShowStatus(text);
    }
}

void StationWindow::ShowNoData(int slot, bool visible) {
    if (core::IsSlot(slot)) {
        m_slots[slot]->ShowNoData(visible);
    }
}

void StationWindow::ShowTestReply(const std::string& text) {
    m_connection->ShowReply(text);
}

void StationWindow::ShowLive(int slot, const core::LiveDisplay& display) {
    if (core::IsSlot(slot)) {
        m_slots[slot]->ShowLive(display);
        // Only live values wait for the repaint pass; status text, the no-data mark and a cleared
        // chart go to the display at once.
        ScheduleRepaint();
    }
}

void StationWindow::ShowChartCleared(int slot, const std::array<double, core::kChartHistory>& chart) {
    if (core::IsSlot(slot)) {
        m_slots[slot]->ShowChartCleared(chart);
    }
}

void StationWindow::ShowRunStatus(const core::RunStatus& status) {
    QAction* menus[4] = {m_menus->Menu(kMenuFile), m_menus->Menu(kMenuConfigure),
                         m_menus->Menu(kMenuPassword), m_menus->Menu(kMenuPrint)};
    const bool idle = status.state == core::RunState::Idle;
    // The four menus' dimming is saved once, on the first status that is not idle, so later
    // statuses of the same run do not overwrite it.
    if (!idle && !m_menusSaved) {
        m_savedMenus = {IsMenuDimmed(menus[0]), IsMenuDimmed(menus[1]), IsMenuDimmed(menus[2]),
                        IsMenuDimmed(menus[3])};
        m_menusSaved = true;
    }
    SetMenuDimmed(m_menus->Item(kItemStart), !status.startEnabled);
    SetMenuDimmed(m_menus->Item(kItemPause), !status.pauseEnabled);
    SetMenuDimmed(m_menus->Item(kItemContinue), !status.continueEnabled);
    SetMenuDimmed(m_menus->Item(kItemStop), !status.stopEnabled);
    if (m_menusSaved) {
        // Once idle, each menu returns to its state from before the run, and the next run saves
        // anew.
        if (idle) {
            SetMenuDimmed(menus[0], m_savedMenus.file);
            SetMenuDimmed(menus[1], m_savedMenus.configure);
            SetMenuDimmed(menus[2], m_savedMenus.password);
            SetMenuDimmed(menus[3], m_savedMenus.print);
            m_menusSaved = false;
        } else {
            // During a run a menu is dimmed when the status asks or when it was dimmed before the
            // run; Print follows printDimmed alone. For example, a Password menu dimmed before the
            // run stays dimmed through it and after it.
            SetMenuDimmed(menus[0], status.configMenusDimmed || m_savedMenus.file);
            SetMenuDimmed(menus[1], status.configMenusDimmed || m_savedMenus.configure);
            SetMenuDimmed(menus[2], status.configMenusDimmed || m_savedMenus.password);
            SetMenuDimmed(menus[3], status.printDimmed);
        }
    }
    m_statusModel = status;
    m_statusDirty = true;
    // A change of state or mode is painted at once; any other change waits for the next repaint
    // pass.
    if (status.state != m_statusShown.state || status.mode != m_statusShown.mode) {
        PaintStatus();
    } else {
        ScheduleRepaint();
    }
    if (idle) {
        // A run that has ended leaves its last replies on the displays, not one interval behind.
        m_repaint.stop();
        PaintSlots();
    }
}

void StationWindow::SetWaitCursor(bool on) {
    ui::SetWaitCursor(on);
}

void StationWindow::Message(const std::string& title, const std::string& text) {
    MessagePopup(title, text);
}

bool StationWindow::Confirm(const std::string& title, const std::string& text) {
    // Only a popup result of 1 counts as yes.
    return ConfirmPopup(title, text) == 1;
}

std::string StationWindow::Prompt(const std::string& title, const std::string& message, int maxLength) {
    return PromptPopup(title, message, maxLength);
}

core::FileChoice StationWindow::SelectFile(const core::FileSelectRequest& request) {
    return FileSelectPopup(request);
}

core::DirChoice StationWindow::SelectDirectory(const std::string& defaultDirectory,
                                               const std::string& title) {
    return DirSelectPopup(defaultDirectory, title);
}

}  // namespace vantorel::ui
