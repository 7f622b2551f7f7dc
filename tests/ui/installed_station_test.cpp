// The installed layout: panels read from one directory, every file the station keeps written to
// the station directory, and a station directory that cannot be used reported before the window.
#include <QMenuBar>
#include <QTimer>

#include "core/version.h"

#include "tests/ui/ui_fixture.h"
#include "ui/about.h"
#include "ui/main_window.h"
#include "ui/menu_bar.h"

namespace vantorel::testing {
namespace {

// Builds the directories of an installed station: a program directory that does not exist, so
// nothing can be read from it, separate panel and station directories, and the origin marked as
// given by option.
core::StationDirs InstalledDirs(const QString& panels, const QString& station) {
    core::StationDirs dirs;
    dirs.programDir = QStringLiteral("/nonexistent/bin");
    dirs.panelDir = panels;
    dirs.stationDir = station;
    dirs.origin = core::StationDirOrigin::Option;
    dirs.installed = true;
    return dirs;
}

TEST(GuiStationDir, InstalledStationKeepsItsFilesInTheStationDirectory) {
    QTemporaryDir panels;
    QTemporaryDir station;
    // Resources go only into the panel directory; the station directory starts empty.
    CopyResources(panels.path());
    ui::StationApp app(InstalledDirs(panels.path(), station.path()));
    ASSERT_EQ(app.Load(), 0);
    // The station's project directory is the station path in native separators.
    EXPECT_EQ(QString::fromStdString(app.Station().s().proj_dir), QDir::toNativeSeparators(station.path()));

    ModalAnswerer answers;
    app.Window().OnMenu(ui::kMenuFile, ui::kItemSaveStartup);
    ASSERT_FALSE(answers.seen.empty());
    EXPECT_EQ(answers.seen.back().text, "File has been saved as \nstartup configuration file.");
    EXPECT_TRUE(QFileInfo::exists(station.filePath("StartupFile.cfg")));
    // The start-up file is written to the station directory and never next to the panel files.
    EXPECT_FALSE(QFileInfo::exists(panels.filePath("StartupFile.cfg")));
}

TEST(GuiStationDir, HelpAboutNamesVersionLicenceAndStationDirectory) {
    QTemporaryDir panels;
    QTemporaryDir station;
    CopyResources(panels.path());
    ui::StationApp app(InstalledDirs(panels.path(), station.path()));
    ASSERT_EQ(app.Load(), 0);
    app.Window().show();
    // The Help menu comes after the menus the station already has.
    QList<QAction*> menus = app.Window().menuBar()->actions();
    ASSERT_FALSE(menus.isEmpty());
    // The Help menu's action must be the last one on the menu bar.
    EXPECT_EQ(menus.back(), app.Window().Menus().Menu(ui::kMenuHelp));

    ModalAnswerer answers;
    // Triggering About must raise exactly one dialog, whose title and text are checked below.
    app.Window().Menus().Item(ui::kItemAbout)->trigger();
    ASSERT_EQ(answers.seen.size(), 1u);
    EXPECT_EQ(answers.seen[0].title, ui::kAboutTitle);
    const QString text = QString::fromStdString(answers.seen[0].text);
    EXPECT_TRUE(text.startsWith(QStringLiteral("Vantorel Station ") + core::Version()))
        << answers.seen[0].text;
    EXPECT_TRUE(text.contains("GPL-3.0-or-later"));
    // The About text names the station directory together with the option that set it.
    EXPECT_TRUE(text.contains("Station directory (the --station-dir option):\n" + station.path()));
    EXPECT_TRUE(text.contains("Panel files:\n" + panels.path()));
}

TEST(GuiStationDir, UnusableStationDirectoryIsReportedAndTheStationStillRuns) {
    QTemporaryDir panels;
    CopyResources(panels.path());
    // A regular file stands where a directory would be needed, so no station directory below it
    // can be created.
    QFile blocker(panels.filePath("not-a-dir"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    const QString stationDir = blocker.fileName() + "/station";

    ModalAnswerer answers;
    // Once the main window shows, the operator closes it.
    QTimer closer;
    // The timer closes the main window once it is visible, which lets StationMain return.
    QObject::connect(&closer, &QTimer::timeout, [] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (qobject_cast<ui::StationWindow*>(w) && w->isVisible()) {
                w->close();
            }
        }
    });
    closer.start(10);
    // StationMain returns 0 even though the station directory could not be made.
    EXPECT_EQ(ui::StationMain(InstalledDirs(panels.path(), stationDir)), 0);
    // The only dialog is the warning, and it names the directory that could not be created.
    ASSERT_EQ(answers.seen.size(), 1u);
    EXPECT_EQ(answers.seen[0].title, "ATTENTION!");
    EXPECT_NE(answers.seen[0].text.find("cannot create the directory " + stationDir.toStdString()),
              std::string::npos)
        << answers.seen[0].text;
}

}  // namespace
}  // namespace vantorel::testing
