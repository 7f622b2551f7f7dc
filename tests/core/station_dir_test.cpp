// Where the programs keep their files: a build tree keeps everything together, an installation
// reads panels from its data directory and writes only to the station directory, and a station
// directory that cannot be used is reported, never silently skipped.
#include "core/station_dir.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <optional>

namespace vantorel::core {
namespace {

// Sets an environment variable for one test and puts the old value back.
class EnvGuard {
  public:
    EnvGuard(const char* name, const std::optional<QByteArray>& value) : m_name(name) {
        if (qEnvironmentVariableIsSet(name)) {
            m_old = qgetenv(name);
        }
        if (value) {
            qputenv(name, *value);
        } else {
            qunsetenv(name);
        }
    }
    ~EnvGuard() {
        if (m_old) {
            qputenv(m_name, *m_old);
        } else {
            qunsetenv(m_name);
        }
    }

  private:
    const char* m_name;
    std::optional<QByteArray> m_old;
};

struct Layout {
    QTemporaryDir root;
    QString bin;
    QString data;
    QString userData;
    explicit Layout(bool installed) {
        bin = root.filePath("prefix/bin");
        data = root.filePath("prefix/share/vantorel");
        userData = root.filePath("home/.local/share");
        QDir().mkpath(bin);
        QDir().mkpath(userData);
        if (installed) {
            QDir().mkpath(data);
        }
    }
};

struct Case {
    const char* name;
    bool installed;
    const char* option;             // "" = none
    std::optional<QByteArray> env;  // nullopt = unset
    StationDirOrigin origin;
    const char* expected;  // relative to the layout's root; "<bin>" for the program dir
};

class StationDirChoice : public ::testing::TestWithParam<Case> {};

TEST_P(StationDirChoice, FollowsTheOrderOfSettings) {
    const Case& c = GetParam();
    Layout layout(c.installed);
    EnvGuard xdg("XDG_DATA_HOME", layout.userData.toUtf8());
    std::optional<QByteArray> env = c.env;
    if (env && env->startsWith('@')) {
        env = layout.root.filePath(QString::fromUtf8(env->mid(1))).toUtf8();
    }
    EnvGuard station(kStationDirEnv, env);
    const QString option = *c.option ? layout.root.filePath(QString::fromLatin1(c.option)) : QString();

    const StationDirs dirs = ResolveStationDirs(layout.bin, option);

    EXPECT_EQ(dirs.installed, c.installed);
    EXPECT_EQ(dirs.panelDir, c.installed ? layout.data : layout.bin);
    EXPECT_EQ(dirs.programDir, layout.bin);
    const QString expected =
        QString::fromLatin1(c.expected) == "<bin>" ? layout.bin : layout.root.filePath(c.expected);
    EXPECT_EQ(dirs.stationDir, QDir::cleanPath(expected));
    EXPECT_EQ(dirs.origin, c.origin);
}

INSTANTIATE_TEST_SUITE_P(
    Settings, StationDirChoice,
    ::testing::Values(
        // A build tree or portable copy that can be written keeps its files beside the executables.
        Case{"BuildTree", false, "", std::nullopt, StationDirOrigin::ProgramDir, "<bin>"},
        // An installation never writes into its bin directory, even when it could (root).
        Case{"Installed", true, "", std::nullopt, StationDirOrigin::UserData, "home/.local/share/vantorel"},
        Case{"InstalledWithEnvironment", true, "", QByteArray("@station"), StationDirOrigin::Environment,
             "station"},
        // An explicit setting is never ignored, not even in a build tree.
        Case{"BuildTreeWithEnvironment", false, "", QByteArray("@station"), StationDirOrigin::Environment,
             "station"},
        Case{"OptionBeatsEnvironment", true, "opt/dir", QByteArray("@station"), StationDirOrigin::Option,
             "opt/dir"},
        Case{"EmptyEnvironmentIsUnset", true, "", QByteArray(""), StationDirOrigin::UserData,
             "home/.local/share/vantorel"}),
    [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

TEST(StationDir, RelativeSettingsAreTakenFromTheCurrentDirectory) {
    Layout layout(true);
    EnvGuard station(kStationDirEnv, std::nullopt);
    const QString before = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(layout.root.path()));
    const StationDirs dirs = ResolveStationDirs(layout.bin, "here/../there");
    QDir::setCurrent(before);
    EXPECT_EQ(dirs.stationDir, layout.root.filePath("there"));
}

TEST(StationDir, FirstStartCreatesTheDirectoryAndProvesItWritable) {
    QTemporaryDir root;
    const QString dir = root.filePath("a/b/vantorel");
    EXPECT_EQ(PrepareStationDir(dir), QString());
    EXPECT_TRUE(QFileInfo(dir).isDir());
    // The probe leaves nothing behind.
    EXPECT_TRUE(QDir(dir).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).isEmpty());
    EXPECT_EQ(PrepareStationDir(dir), QString()) << "a second start finds it ready";
}

TEST(StationDir, UnusableDirectoriesAreReportedWithTheReason) {
    QTemporaryDir root;
    const QString file = root.filePath("plain-file");
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    EXPECT_EQ(PrepareStationDir(file), file + " is not a directory");
    // A path below a file cannot be created, whoever runs the program (root included).
    EXPECT_EQ(PrepareStationDir(file + "/sub"), "cannot create the directory " + file + "/sub");
}

}  // namespace
}  // namespace vantorel::core
