// The output files, on real files in a temporary directory: their names, the existing-file
// question, the header and data lines byte by byte, and the Start checks on names and paths.
#include "recording/output_files.h"

#include <gtest/gtest.h>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <regex>
#include <string>
#include <vector>

#include "tests/recording/station_fixture.h"

namespace vantorel::recording_test {
namespace {

std::string ReadBytes(const std::string& path) {
    QFile f(QString::fromStdString(path));
    if (!f.open(QIODevice::ReadOnly)) {
        ADD_FAILURE() << "cannot read " << path;
        return {};
    }
    return f.readAll().toStdString();
}

void WriteBytes(const std::string& path, const std::string& bytes) {
    QFile f(QString::fromStdString(path));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes.data(), static_cast<qint64>(bytes.size()));
}

class OutputFiles : public StationTest {
  protected:
    OutputFiles() {
        s().proj_dir = Root();
        s().saveData = 1;
        st.config.output.directory = Root();
        st.config.output.extension = "dat";
        Slot(1, "Sensor1");
    }

    std::string Root() const { return dir.path().toStdString(); }
    std::string In(const std::string& relative) const { return Root() + "/" + relative; }
    void Slot(int n, const std::string& name) {
        s().slot[n].enableSensor = 1;
        s().slot[n].displayName = name;
    }
    // Every file in the temporary directory, recursively, relative to it.
    QStringList Files() const {
        QStringList files;
        QDir root(dir.path());
        for (const QString& f : root.entryList(QDir::Files | QDir::Hidden)) {
            files << f;
        }
        for (const QString& d : root.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
            for (const QString& f : QDir(root.filePath(d)).entryList(QDir::Files)) {
                files << d + "/" + f;
            }
        }
        return files;
    }
    // The Start steps that concern the files, as the run control calls them.
    int StartFiles() {
        return recording::CheckOutputNames(st) == 1 && recording::InitOutputPath(st) == 1 &&
               recording::WriteFileHeaders(st) == 1;
    }

    QTemporaryDir dir;
};

TEST_F(OutputFiles, AutomaticNames) {
    struct Case {
        std::string directorySuffix;                      // appended to the temporary directory
        std::vector<std::pair<int, std::string>> inName;  // parameter, value
        std::string expected;                             // relative to the temporary directory
    } cases[] = {
        {"", {}, "_Sensor1.dat"},
        {"/", {}, "_Sensor1.dat"},
        {"/data", {{1, "A12"}, {3, "X"}}, "data/A12_X_Sensor1.dat"},
        {"", {{2, ""}, {4, "B"}}, "B_Sensor1.dat"},  // an empty parameter adds nothing
    };
    ASSERT_TRUE(QDir(dir.path()).mkdir("data"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        st.config.output.directory = Root() + c.directorySuffix;
        st.config.output.paramInName = {};
        s().prodParaBuf = {};
        for (const auto& [p, value] : c.inName) {
            st.config.output.paramInName[p] = 1;
            s().prodParaBuf[p] = value;
        }
        ASSERT_EQ(StartFiles(), 1);
        EXPECT_EQ(s().slot[1].recordFileNameSens, In(c.expected));
        EXPECT_EQ(s().slot[1].sensorName, "Sensor1");
        EXPECT_TRUE(QFile::exists(QString::fromStdString(In(c.expected))));
        view.confirmAnswers = {true};  // the next case may meet this file again
    }
}

TEST_F(OutputFiles, ManualNameIsCutAtTheFirstDot) {
    ASSERT_EQ(Root().find('.'), std::string::npos) << "the temporary directory must hold no dot";
    st.config.output.manualName = 1;
    struct Case {
        std::string chosen, expected;
    } cases[] = {
        {"runs/batch7.txt", "runs/batch7_Sensor1.dat"},
        {"my.data/run.txt", "my_Sensor1.dat"},  // cut inside the directory name
        {"batch_.txt", "batch_Sensor1.dat"},    // a base ending in "_" gets no second one
        {"plain", "plain_Sensor1.dat"},
    };
    ASSERT_TRUE(QDir(dir.path()).mkdir("runs"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.chosen);
        view.fileChoices = {{2, In(c.chosen)}};
        ASSERT_EQ(StartFiles(), 1);
        EXPECT_EQ(s().slot[1].recordFileNameSens, In(c.expected));
        EXPECT_TRUE(QFile::exists(QString::fromStdString(In(c.expected))));
    }
    const core::FileSelectRequest& r = view.fileRequests.at(0);
    EXPECT_EQ(r.defaultDirectory, Root());
    EXPECT_EQ(r.defaultFileName, "");
    EXPECT_EQ(r.fileTypes, "");
    EXPECT_EQ(r.title, "OUTPUT FILE NAME");
    EXPECT_TRUE(r.restrictExtension);
    EXPECT_TRUE(r.allowCancel);
    EXPECT_TRUE(r.allowMakeDirectory);
}

TEST_F(OutputFiles, NothingChosenTouchesNothing) {
    st.config.output.manualName = 1;
    s().slot[1].recordFileNameSens = "before";
    for (int result : {0, -1}) {
        view.fileChoices = {{result, In("x.txt")}};
        EXPECT_EQ(recording::InitOutputPath(st), 0) << result;
    }
    EXPECT_EQ(s().slot[1].recordFileNameSens, "before");
    EXPECT_TRUE(Files().isEmpty());
}

TEST_F(OutputFiles, ExistingFilesAreListedInOneQuestion) {
    Slot(4, "Sensor4");
    Slot(6, "Sensor6");
    WriteBytes(In("_Sensor1.dat"), "old one");
    WriteBytes(In("_Sensor6.dat"), "old six");

    EXPECT_EQ(StartFiles(), 0);  // unscripted question: No
    ASSERT_EQ(view.confirms.size(), 1u);
    EXPECT_EQ(view.confirms[0].title, "ATTENTION!");
    EXPECT_EQ(view.confirms[0].text,
              "Attention! The following file(s) already exist(s):\r\n" + In("_Sensor1.dat") + "\r\n" +
                  In("_Sensor6.dat") +
                  "\r\n\r\nDo you want to delete the existing file(s) and run the data "
                  "recording?");
    EXPECT_EQ(ReadBytes(In("_Sensor1.dat")), "old one");
    EXPECT_EQ(ReadBytes(In("_Sensor6.dat")), "old six");
    EXPECT_FALSE(QFile::exists(QString::fromStdString(In("_Sensor4.dat"))));

    view.confirmAnswers = {true};
    EXPECT_EQ(StartFiles(), 1);
    // Each file now holds its new header and nothing of the old content.
    for (const char* name : {"Sensor1", "Sensor4", "Sensor6"}) {
        EXPECT_EQ(
            ReadBytes(In("_" + std::string(name) + ".dat")),
            "\t\tData Monitoring Results \r\n\r\nSensor:\t" + std::string(name) + "\r\n\r\nDate\tTime\t\r\n")
            << name;
    }
}

TEST_F(OutputFiles, SavingDisabledNamesAndWritesNothing) {
    s().saveData = 0;
    Slot(2, "a/b");  // with saving off a name never becomes a path
    EXPECT_EQ(StartFiles(), 1);
    for (int n = 1; n <= 8; ++n) {
        EXPECT_EQ(s().slot[n].recordFileNameSens, "Data saving is disabled") << n;
    }
    recording::WriteDataToFile(st, 1);
    EXPECT_TRUE(Files().isEmpty());
    EXPECT_TRUE(view.messages.empty());
}

TEST_F(OutputFiles, HeaderBytes) {
    struct Case {
        std::vector<std::pair<int, std::string>> params;  // enabled: number, text (label for 6..10)
        std::vector<std::pair<int, std::string>> values;  // run-time values
        std::vector<int> columns;
        std::string expected;
    } cases[] = {
        {{{1, "A12"}, {6, "Batch"}},
         {{1, "A12"}, {6, "7"}},
         {6, 9},
         "\t\tData Monitoring Results \r\n\r\nSensor:\tSensor1\r\nParameter 1:\tA12\r\nParameter 6:\tBatch = "
         "7"
         "\r\n\r\nDate\tTime\tGF\tTEMP\t\r\n"},
        {{{2, ""}, {10, "Lot"}},
         {{10, "L9"}},
         {1, 2, 3, 4, 5, 6, 7, 8, 9},
         "\t\tData Monitoring Results \r\n\r\nSensor:\tSensor1\r\nParameter 2:\t\r\nParameter 10:\tLot = L9"
         "\r\n\r\nDate\tTime\tCH_REF\tCH_DIR\tCH_DIF\tNORM\tINT\tGF\tPP\tVECTOR\tTEMP\t\r\n"},
    };
    for (const Case& c : cases) {
        st.config.product = {};
        s().prodParaBuf = {};
        s().saveDataColumn = {};
        for (const auto& [p, text] : c.params) {
            st.config.product.enable[p] = 1;
            st.config.product.text[p] = text;
        }
        for (const auto& [p, value] : c.values) {
            s().prodParaBuf[p] = value;
        }
        for (int k : c.columns) {
            s().saveDataColumn[k] = 1;
        }
        view.confirmAnswers = {true};
        ASSERT_EQ(StartFiles(), 1);
        EXPECT_EQ(ReadBytes(In("_Sensor1.dat")), c.expected);
    }
}

TEST_F(OutputFiles, DataLineBytes) {
    core::MeasurementRecord& r = s().record;
    r = {1, 2, 3, 4, 5, 0, 8, 25, 0, 0, 0, 123.4, 0.5};
    struct Case {
        std::vector<int> columns;
        std::string values;  // after the date and time
    } cases[] = {
        {{6, 9}, "123.400000\t25\r\n"},
        {{1, 2, 3, 4, 5, 6, 7, 8, 9}, "1\t2\t3\t4\t5\t123.400000\t0.500000\t8\t25\r\n"},
        {{7, 8}, "0.500000\t8\t\r\n"},  // without TEMP the line ends with a tab
        {{}, "\r\n"},
    };
    const std::regex line(R"((\d\d-\d\d-\d{4})\t(\d\d:\d\d:\d\d)\t([^\r]*\r\n))");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.values);
        s().saveDataColumn = {};
        for (int k : c.columns) {
            s().saveDataColumn[k] = 1;
        }
        view.confirmAnswers = {true};
        ASSERT_EQ(StartFiles(), 1);
        const std::string header = ReadBytes(In("_Sensor1.dat"));
        const QDateTime before = QDateTime::currentDateTime();
        recording::WriteDataToFile(st, 1);
        recording::WriteDataToFile(st, 1);
        const QDateTime after = QDateTime::currentDateTime();

        const std::string bytes = ReadBytes(In("_Sensor1.dat"));
        ASSERT_EQ(bytes.compare(0, header.size(), header), 0);
        const std::string lines = bytes.substr(header.size());
        std::smatch m;
        ASSERT_TRUE(std::regex_search(lines, m, line)) << lines;
        EXPECT_EQ(m.position(0), 0);
        EXPECT_EQ(m[3].str(), c.values);
        EXPECT_EQ(lines.size(), 2 * m.length(0));  // the second line is alike
        // Local date and time of the write.
        const QDateTime written = QDateTime::fromString(QString::fromStdString(m[1].str() + " " + m[2].str()),
                                                        "MM-dd-yyyy HH:mm:ss");
        ASSERT_TRUE(written.isValid()) << m[1].str() << " " << m[2].str();
        EXPECT_GE(written, before.addMSecs(-before.time().msec()));
        EXPECT_LE(written, after);
    }
}

// A name from a configuration file is never checked before it becomes part of a path.
TEST_F(OutputFiles, NameWithAForbiddenSignStopsTheStart) {
    ASSERT_TRUE(QDir(dir.path()).mkdir("deep"));
    st.config.output.directory = In("deep");
    Slot(2, "../../x");
    Slot(3, "ok");
    s().slot[5].displayName = "dis/abled";  // not enabled: not checked
    EXPECT_EQ(recording::CheckOutputNames(st), 0);
    ASSERT_EQ(view.messages.size(), 1u);
    EXPECT_EQ(view.messages[0].title, "ATTENTION!");
    EXPECT_NE(view.messages[0].text.find("sensor slot 2"), std::string::npos) << view.messages[0].text;
    // Even without the early check, no name leaves the directory.
    EXPECT_EQ(recording::InitOutputPath(st), 0);
    EXPECT_TRUE(Files().isEmpty());
    EXPECT_FALSE(QFile::exists(QDir::cleanPath(dir.path() + "/../x.dat")));
}

// Two enabled slots with one name would share one file.
TEST_F(OutputFiles, SameNameOnTwoSlotsStopsTheStart) {
    const std::string longName(120, 'n');
    struct Case {
        std::string second, fifth;
    } cases[] = {
        {"Twin", "Twin"},
        {longName, longName.substr(0, 99) + "differs after the 99 bytes a name keeps"},
    };
    for (const Case& c : cases) {
        view.messages.clear();
        Slot(2, c.second);
        Slot(5, c.fifth);
        EXPECT_EQ(recording::CheckOutputNames(st), 0);
        ASSERT_EQ(view.messages.size(), 1u);
        EXPECT_NE(view.messages[0].text.find("slots 2 and 5"), std::string::npos) << view.messages[0].text;
    }
    s().slot[5].enableSensor = 0;
    EXPECT_EQ(recording::CheckOutputNames(st), 1);
}

TEST_F(OutputFiles, PathTooLongForTheFileSystemIsRefused) {
    std::string deep = Root();
    while (deep.size() < 4100) {
        deep += "/dddddddd";
    }
    struct Case {
        std::string directory;
        int paramsInName;  // parameters of 99 bytes each in the file name
    } cases[] = {
        {Root(), 3},  // one name of over 255 bytes
        {deep, 0},    // a whole path of 4096 bytes or more
    };
    for (const Case& c : cases) {
        view.messages.clear();
        st.config.output.directory = c.directory;
        for (int p = 1; p <= c.paramsInName; ++p) {
            st.config.output.paramInName[p] = 1;
            s().prodParaBuf[p] = std::string(99, 'p');
        }
        EXPECT_EQ(recording::CheckOutputNames(st), 0);
        ASSERT_EQ(view.messages.size(), 1u);
        EXPECT_NE(view.messages[0].text.find("sensor slot 1"), std::string::npos);
        EXPECT_EQ(recording::InitOutputPath(st), 0);
    }
    EXPECT_TRUE(Files().isEmpty());
}

// With manual naming the path is known after the dialog; the limit is the file system's own.
TEST_F(OutputFiles, ManualNameAtTheFileSystemLimit) {
    st.config.output.manualName = 1;
    const std::string suffix = "_Sensor1.dat";
    for (std::size_t length : {std::size_t{255}, std::size_t{256}}) {
        view.messages.clear();
        view.fileChoices = {{2, In(std::string(length - suffix.size(), 'm'))}};
        const int result = recording::InitOutputPath(st);
        if (length == 255) {
            EXPECT_EQ(result, 1);
            EXPECT_EQ(recording::WriteFileHeaders(st), 1);
            EXPECT_TRUE(view.messages.empty());
        } else {
            EXPECT_EQ(result, 0);
            ASSERT_EQ(view.messages.size(), 1u);
            EXPECT_NE(view.messages[0].text.find("sensor slot 1"), std::string::npos);
        }
    }
    EXPECT_EQ(Files().size(), 1);
}

// A line that cannot be written is counted and shown; the run goes on.
TEST_F(OutputFiles, LostLinesAreCountedAndShown) {
    s().saveDataColumn[6] = 1;
    ASSERT_EQ(StartFiles(), 1);
    s().slot[1].recordFileNameSens = In("gone/_Sensor1.dat");  // its directory does not exist
    for (int i = 0; i < 3; ++i) {
        recording::WriteDataToFile(st, 1);
    }
    EXPECT_EQ(s().slot[1].lostLines, 3u);
    // Said at the first line lost, then at most once a second; the end of the run gives the count.
    ASSERT_EQ(view.statusLog.size(), 1u);
    EXPECT_EQ(view.statusLog[0], std::make_pair(1, std::string("Output file not writable: 1 line lost")));
    recording::ShowFinalLostData(st);
    EXPECT_EQ(view.lastStatus[1], "Output file not writable: 3 lines lost");
    EXPECT_TRUE(view.messages.empty());
}

}  // namespace
}  // namespace vantorel::recording_test
