// View > Review Recordings… starts the review program as a process of its own, with the output
// files of the current or last run, during a run and under the lock alike, and the run goes on.
// The review program itself reports what it opened: with VANTOREL_REVIEW_OPENED set, its window
// opens the files it was given, writes each one's path and readings to that file and ends, so the
// test sees the real program's real window open the station's files.
#include <QAction>
#include <QFile>
#include <QFileSystemWatcher>

#include "tests/support/sim_process.h"
#include "tests/ui/ui_fixture.h"
#include "ui/menu_bar.h"
#include "ui/toolkit.h"

namespace vantorel::testing {
namespace {

class ReviewMenuTest : public StationFixture {
  protected:
    // Chooses the item as the operator does and returns what the review window opened.
    QStringList ChooseReview() {
        const QString report = Dir() + "/opened.txt";
        QFile::remove(report);
        qputenv("VANTOREL_REVIEW_OPENED", report.toLocal8Bit());
        QAction* item = W().Menus().Item(ui::kItemReviewRecordings);
        EXPECT_TRUE(item != nullptr && item->isEnabled() && !ui::IsMenuDimmed(item) &&
                    !ui::IsMenuDimmed(W().Menus().Menu(ui::kMenuView)));
        // The directory is watched, so the file's arrival wakes the wait below.
        QFileSystemWatcher watcher({Dir()});
        item->trigger();
        qunsetenv("VANTOREL_REVIEW_OPENED");
        QStringList lines;
        // The program renames the file into place whole (possibly empty) once its window is open;
        // the station's event loop runs meanwhile, and with it the run.
        const bool opened = WaitFor(
            [&] {
                QFile file(report);
                if (!file.open(QIODevice::ReadOnly)) {
                    return false;
                }
                lines = QString::fromLocal8Bit(file.readAll()).split('\n', Qt::SkipEmptyParts);
                return true;
            },
            60);
        EXPECT_TRUE(opened) << "the review program wrote nothing";
        return lines;
    }
};

TEST_F(ReviewMenuTest, StartsTheReviewWithTheRunsFilesDuringARunAndUnderTheLock) {
    SimProcess sim({"--tcp", "0", "--gf", "const:5.0"});
    ASSERT_TRUE(sim.ok()) << sim.errors().toStdString();
    Load();
    W().SetReviewProgram(ProgramPath("vantorel-review"));
    ModalAnswerer answers;

    // Before any run: the program starts with no files (its window then opens them itself).
    EXPECT_EQ(ChooseReview(), QStringList{});

    St().config.sensor[1] = SimTcpSensor(sim.tcpPort(0), "Tank A", 5.0, 0.5);
    St().config.output.saveData = 1;
    St().config.output.directory = QDir::toNativeSeparators(Dir()).toStdString();
    St().config.output.automaticName = 1;
    St().config.record.mode = core::RecordMode::Continuous;
    St().config.record.interval = 1;
    W().ShowConfiguration();
    W().OnMenu(ui::kMenuPassword, ui::kItemLock);
    ASSERT_TRUE(ui::IsMenuDimmed(W().Menus().Menu(ui::kMenuConfigure)));

    W().OnMenu(ui::kMenuRun, ui::kItemStart);
    ASSERT_TRUE(WaitFor([&] { return St().s().slot[1].anzDataSens >= 2; }, 30));
    const QString file = QString::fromStdString(St().s().slot[1].recordFileNameSens);
    const QStringList opened = ChooseReview();
    ASSERT_EQ(opened.size(), 1) << answers.seen.size();
    const QStringList fields = opened[0].split('\t');
    ASSERT_EQ(fields.size(), 3);
    EXPECT_EQ(fields[0], file);
    EXPECT_GE(fields[1].toInt(), 1) << "the readings recorded so far";
    EXPECT_TRUE(App().Runs().Active()) << "the run goes on";
    const double before = St().s().slot[1].anzDataSens;
    EXPECT_TRUE(WaitFor([&] { return St().s().slot[1].anzDataSens > before; }, 30));
    Menu(ui::kMenuRun, ui::kItemStop);
    WaitForRunEnd();

    // After the run: the files of the last run.
    const QStringList after = ChooseReview();
    ASSERT_EQ(after.size(), 1);
    EXPECT_TRUE(after[0].startsWith(file + '\t'));
    EXPECT_TRUE(answers.seen.empty()) << answers.seen.front().text;
}

}  // namespace
}  // namespace vantorel::testing
