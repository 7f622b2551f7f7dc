// Whole runs from the Run menu against the sensor simulator: a counted run of two slots with its
// displays, colours, menu states and files, and the end of the program while a run is paused.
#include <QAction>
#include <QCheckBox>
#include <QDirIterator>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QTextStream>
#include <functional>

#include "sensorlink/com_port_map.h"
#include "tests/support/ci.h"
#include "tests/support/sim_process.h"
#include "tests/ui/ui_fixture.h"
#include "ui/menu_bar.h"
#include "ui/slot_display.h"
#include "ui/strip_chart.h"

namespace vantorel::testing {
namespace {

class GuiRunTest : public StationFixture {
  protected:
    void SetUp() override {
        StationFixture::SetUp();
        if (!QFile::exists(ProgramPath("vantorel-sensorsim"))) {
            SKIP_OR_FAIL_IN_CI("the sensor simulator is not built");
        }
    }

    // Slot 1 over TCP/IP, slot 2 over RS-232 (COM 11).
    void Configure(const SimProcess& sim, uint16_t mode, uint16_t values) {
        sensorlink::ComPortMap map;
        map.Set(11, sim.device(1));
        St().serial.SetPortMap(map);
        config::Configuration& c = St().config;
        c.sensor[1].enable = 1;
        c.sensor[1].name = "Tank A";
        c.sensor[1].protocol = core::Protocol::Tcp;
        c.sensor[1].ipAddress = "127.0.0.1";
        c.sensor[1].portNumber = std::to_string(sim.tcpPort(0));
        c.sensor[2].enable = 1;
        c.sensor[2].name = "Tank B";
        c.sensor[2].protocol = core::Protocol::Rs232;
        c.sensor[2].comPort = 11;
        c.sensor[2].baudRate = 4;
        for (int n : {1, 2}) {
            c.sensor[n].setValue = 5.0;
            c.sensor[n].tolerance = 0.5;
        }
        c.output.saveData = 1;
        c.output.directory = QDir::toNativeSeparators(Dir()).toStdString();
        c.output.automaticName = 1;
        c.output.saveColumn[6] = 1;
        c.output.saveColumn[9] = 1;
        c.record.mode = core::RecordModeFromStored(mode);
        c.record.interval = 1;
        c.record.values = values;
        W().ShowConfiguration();
    }

    // Calls `onState` with the state's name ("Running", "Paused", "Idle", ...) each time the window
    // shows a new run state, at the moment it is shown.
    class RunStateWatcher : public QObject {
      public:
        RunStateWatcher(QLabel* label, std::function<void(const QString&)> onState)
            : m_label(label), m_onState(std::move(onState)) {
            m_label->installEventFilter(this);
        }
        ~RunStateWatcher() override { m_label->removeEventFilter(this); }

      protected:
        bool eventFilter(QObject* watched, QEvent* event) override {
            if (watched == m_label && event->type() == QEvent::DynamicPropertyChange &&
                static_cast<QDynamicPropertyChangeEvent*>(event)->propertyName() == "runState") {
                m_onState(m_label->property("runState").toString());
            }
            return false;
        }

      private:
        QLabel* m_label;
        std::function<void(const QString&)> m_onState;
    };

    QLabel* RunStateLabel() { return W().findChild<QLabel*>(QStringLiteral("statusRunState")); }

    bool Dimmed(int menuOrItem) {
        QAction* a = W().Menus().Item(menuOrItem);
        if (!a) {
            a = W().Menus().Menu(menuOrItem);
        }
        return ui::IsMenuDimmed(a);
    }
};

QStringList DataLines(const QString& path) {
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    QStringList lines;
    bool data = false;
    for (const QByteArray& line : f.readAll().split('\n')) {
        if (data && !line.isEmpty()) {
            lines << QString::fromLatin1(line);
        }
        if (line.startsWith("Date\t")) {
            data = true;
        }
    }
    return lines;
}

TEST_F(GuiRunTest, ACountedRunOfTwoSlotsShowsJudgesAndRecords) {
    SimProcess sim({"--tcp", "0", "--gf", "const:5.0", "--channels", "7", "--pty", "--gf", "const:9.0"});
    ASSERT_TRUE(sim.ok()) << sim.errors().toStdString();
    Load();
    Configure(sim, 0, 3);
    // A run-time product parameter is asked for at Start; the prompt holds at most 99 characters.
    St().config.product.enable[6] = 1;
    St().config.product.text[6] = "Batch";
    W().ShowConfiguration();
    ModalAnswerer answers;
    answers.promptAnswers = {QString(120, 'b')};
    // A menu dimmed before the run is dimmed after it again.
    ui::SetMenuDimmed(W().Menus().Menu(ui::kMenuPassword), true);

    struct Seen {
        bool start, pause, cont, stop, file, configure, print, view;
    } during{};
    ASSERT_NE(RunStateLabel(), nullptr);
    bool sawRunning = false;
    RunStateWatcher watcher(RunStateLabel(), [&](const QString& state) {
        if (state == "Running" && !sawRunning) {
            sawRunning = true;
            during = {Dimmed(ui::kItemStart), Dimmed(ui::kItemPause), Dimmed(ui::kItemContinue),
                      Dimmed(ui::kItemStop),  Dimmed(ui::kMenuFile),  Dimmed(ui::kMenuConfigure),
                      Dimmed(ui::kMenuPrint), Dimmed(ui::kMenuView)};
        }
    });
    Menu(ui::kMenuRun, ui::kItemStart);  // returns when the three cycles are done
    ASSERT_TRUE(sawRunning);

    ASSERT_FALSE(answers.seen.empty());
    EXPECT_EQ(answers.seen[0].text, "Batch");  // the prompt's label
    for (std::size_t i = 1; i < answers.seen.size(); ++i) {
        ADD_FAILURE() << "unexpected pop-up: " << answers.seen[i].title << ": " << answers.seen[i].text;
    }
    answers.seen.clear();
    EXPECT_TRUE(during.start);
    EXPECT_FALSE(during.pause);
    EXPECT_TRUE(during.cont);
    EXPECT_FALSE(during.stop);
    EXPECT_TRUE(during.file && during.configure && during.print);
    EXPECT_FALSE(during.view);
    // Back to idle: the menus as they were before the run.
    EXPECT_FALSE(Dimmed(ui::kItemStart));
    EXPECT_TRUE(Dimmed(ui::kItemPause) && Dimmed(ui::kItemContinue) && Dimmed(ui::kItemStop));
    EXPECT_FALSE(Dimmed(ui::kMenuFile) || Dimmed(ui::kMenuConfigure) || Dimmed(ui::kMenuPrint));
    EXPECT_TRUE(Dimmed(ui::kMenuPassword));
    EXPECT_EQ(St().s().anzRecValues, 3);
    EXPECT_TRUE(W().Status().Text().startsWith("Idle")) << W().Status().Text().toStdString();

    const ui::SlotWidgets& a = W().Slot(1).W();
    const ui::SlotWidgets& b = W().Slot(2).W();
    EXPECT_EQ(a.value->text(), "5.00");
    EXPECT_EQ(a.mean->text(), "5.00");
    EXPECT_EQ(a.percentOut->text(), "0.00");
    EXPECT_EQ(a.mainVector->text(), "7");
    EXPECT_EQ(ui::TextBackground(a.value), core::kGreen);
    EXPECT_EQ(a.chart->PlotAreaColour(), core::kLightGrey);
    EXPECT_EQ(b.value->text(), "9.00");
    EXPECT_EQ(b.percentOut->text(), "100.00");
    EXPECT_EQ(ui::TextBackground(b.value), core::kRed);
    EXPECT_EQ(ui::TextBackground(b.mainValue), core::kRed);
    EXPECT_EQ(ui::TextBackground(b.mean), core::kRed);
    EXPECT_EQ(b.chart->PlotAreaColour(), core::kRed);
    EXPECT_DOUBLE_EQ(b.chart->Point(0, 999), 9.0);  // the last value, with its limits
    EXPECT_DOUBLE_EQ(b.chart->Point(1, 999), 5.5);
    EXPECT_DOUBLE_EQ(b.chart->Point(2, 999), 4.5);
    EXPECT_FALSE(ui::IsVisible(a.noData));

    QStringList files;
    for (QDirIterator it(Dir(), {"*.dat"}, QDir::Files); it.hasNext();) {
        files << it.next();
    }
    files.sort();
    ASSERT_EQ(files.size(), 2) << files.join(", ").toStdString();
    EXPECT_TRUE(files[0].endsWith("Tank A.dat")) << files[0].toStdString();
    const QStringList linesA = DataLines(files[0]);
    const QStringList linesB = DataLines(files[1]);
    ASSERT_EQ(linesA.size(), 3);
    ASSERT_EQ(linesB.size(), 3);
    EXPECT_TRUE(linesA[0].contains("\t5.000000\t7")) << linesA[0].toStdString();
    EXPECT_TRUE(linesB[2].contains("\t9.000000\t")) << linesB[2].toStdString();
    QFile header(files[0]);
    ASSERT_TRUE(header.open(QIODevice::ReadOnly));
    EXPECT_TRUE(header.readAll().contains("Batch = " + QByteArray(99, 'b') + "\r\n"));

    // A counted run leaves its TCP conversation open; closing the product parameter panel ends it,
    // closing another configuration panel does not.
    EXPECT_EQ(St().s().link[1].tcpcon, 1);
    Menu(ui::kMenuConfigure, ui::kItemOutputFile);
    ui::ClosePopup(W().GetPanels().outputpathconfpanel);
    EXPECT_EQ(St().s().link[1].tcpcon, 1);
    Menu(ui::kMenuConfigure, ui::kItemProductParameters);
    ui::ClosePopup(W().GetPanels().prodparaconfpanel);
    EXPECT_EQ(St().s().link[1].tcpcon, 0);
}

// Sensors sending as fast as the link takes: the displays are painted far less often than replies
// come, but every reply is recorded, and the displays end on the newest one.
TEST_F(GuiRunTest, AFastTriggeredRunRecordsEveryReplyAndShowsTheNewest) {
    SimProcess sim({"--rate", "0", "--channels", "count", "--tcp", "0", "--gf", "ramp:0:0.1", "--tcp", "0",
                    "--gf", "ramp:1000:-0.1"});
    ASSERT_TRUE(sim.ok()) << sim.errors().toStdString();
    Load();
    config::Configuration& c = St().config;
    for (int n : {1, 2}) {
        c.sensor[n].enable = 1;
        c.sensor[n].name = n == 1 ? "Up" : "Down";
        c.sensor[n].protocol = core::Protocol::Tcp;
        c.sensor[n].ipAddress = "127.0.0.1";
        c.sensor[n].portNumber = std::to_string(sim.tcpPort(n - 1));
        c.sensor[n].setValue = 50.0;
        c.sensor[n].tolerance = 10.0;
    }
    c.output.saveData = 1;
    c.output.directory = QDir::toNativeSeparators(Dir()).toStdString();
    c.output.automaticName = 1;
    c.output.saveColumn[1] = 1;
    c.output.saveColumn[6] = 1;
    c.record.mode = core::RecordMode::Triggered;
    W().ShowConfiguration();

    // Stop once both histories are full and have rolled on.
    QTimer watch;
    watch.setInterval(5);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (St().s().slot[1].anzDataSens >= 1000.0 && St().s().slot[2].anzDataSens >= 1000.0) {
            watch.stop();
            Menu(ui::kMenuRun, ui::kItemStop);
        }
    });
    watch.start();
    Menu(ui::kMenuRun, ui::kItemStart);  // returns after Stop

    for (int n : {1, 2}) {
        const ui::SlotWidgets& w = W().Slot(n).W();
        QStringList files;
        for (QDirIterator it(Dir(), {n == 1 ? "*Up.dat" : "*Down.dat"}, QDir::Files); it.hasNext();) {
            files << it.next();
        }
        ASSERT_EQ(files.size(), 1);
        const QStringList lines = DataLines(files[0]);
        ASSERT_GE(lines.size(), 1000);
        // Every reply recorded, in order: the counting channel goes up by one from line to line.
        long previous = -1;
        for (const QString& line : lines) {
            // Date, time, CH_REF, GF.
            const QStringList fields = line.split('\t');
            ASSERT_GE(fields.size(), 4) << line.toStdString();
            const long count = fields[2].toLong();
            if (previous >= 0) {
                ASSERT_EQ(count, (previous + 1) % 65536) << line.toStdString();
            }
            previous = count;
        }
        // The displays and the chart show the last reply recorded.
        const double last = lines.back().split('\t')[3].toDouble();
        EXPECT_EQ(w.value->text(), ui::DisplayNumber(last)) << lines.back().toStdString();
        EXPECT_EQ(w.mainValue->text(), ui::DisplayNumber(last));
        EXPECT_DOUBLE_EQ(w.chart->Point(0, 999), last);
        EXPECT_EQ(ui::TextBackground(w.value), last >= 40.0 && last <= 60.0 ? core::kGreen : core::kRed);
    }
}

TEST_F(GuiRunTest, ClosingTheMainWindowDuringAPausedRunEndsTheProgram) {
    SimProcess sim({"--tcp", "0", "--pty"});
    ASSERT_TRUE(sim.ok()) << sim.errors().toStdString();
    Load();
    Configure(sim, 1, 1);
    St().config.output.saveData = 0;
    W().ShowConfiguration();

    QObject scope;  // the posts' context: none outlives the case
    bool startReturned = false;
    bool pausedSeen = false;
    bool timedOut = false;
    // Pause once the run is under way; close the window once the pause shows. Both are posted, so
    // they come through the run's own event processing, as the operator's would.
    ASSERT_NE(RunStateLabel(), nullptr);
    RunStateWatcher watcher(RunStateLabel(), [&](const QString& state) {
        if (state == "Running" && !pausedSeen) {
            QTimer::singleShot(0, &scope, [&] { Menu(ui::kMenuRun, ui::kItemPause); });
        } else if (state == "Paused") {
            QTimer::singleShot(0, &scope, [&] {
                pausedSeen =
                    St().s().recordPause == 1 && !Dimmed(ui::kItemContinue) && !Dimmed(ui::kMenuPrint);
                W().close();
            });
        }
    });
    QTimer::singleShot(0, &scope, [&] {
        Menu(ui::kMenuRun, ui::kItemStart);
        startReturned = true;
    });
    QTimer watchdog;
    watchdog.setSingleShot(true);
    QObject::connect(&watchdog, &QTimer::timeout, [&] {
        timedOut = true;
        St().s().recordPoll = 0;
        QCoreApplication::quit();
    });
    watchdog.start(20000);

    EXPECT_EQ(App().Run(), 0);
    EXPECT_FALSE(timedOut);
    EXPECT_TRUE(pausedSeen);
    EXPECT_TRUE(startReturned);  // the run's Start returned before the event loop did
    EXPECT_EQ(St().s().recordPoll, 0);
    EXPECT_FALSE(App().Runs().Active());
    EXPECT_EQ(St().s().link[1].tcpcon, 0);
    EXPECT_FALSE(W().isVisible());
}

}  // namespace
}  // namespace vantorel::testing
