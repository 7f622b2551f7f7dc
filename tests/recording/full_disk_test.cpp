// Output files on a disk that fills up during a run: every line is in the file whole or not at all,
// lost lines are counted, and lines are written again once there is room. A file-size limit makes a
// write stop part-way exactly as a full disk does, and holds for root too.
#include <gtest/gtest.h>
#include <QTemporaryDir>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>

#include "recording/output_files.h"
#include "tests/config/file_helpers.h"
#include "tests/recording/station_fixture.h"

namespace vantorel::recording_test {
namespace {

class FullDisk : public StationTest {
  protected:
    FullDisk() {
        s().proj_dir = dir.path().toStdString();
        s().saveData = 1;
        s().saveDataColumn[6] = 1;
        s().saveDataColumn[9] = 1;
        st.config.output.directory = dir.path().toStdString();
        st.config.output.extension = "dat";
        s().slot[1].enableSensor = 1;
        s().slot[1].displayName = "Sensor1";
        s().record = {1, 2, 3, 4, 5, 0, 8, 25, 0, 0, 0, 123.4, 0.5};
    }
    std::string File() const { return dir.path().toStdString() + "/_Sensor1.dat"; }

    QTemporaryDir dir;
};

TEST_F(FullDisk, ALineThatDoesNotFitIsCutBackAndTheNextOneThatFitsIsWhole) {
    ASSERT_EQ(recording::CheckOutputNames(st), 1);
    ASSERT_EQ(recording::InitOutputPath(st), 1);
    ASSERT_EQ(recording::WriteFileHeaders(st), 1);
    const std::string header = vantorel::testing::ReadBytes(File());
    recording::WriteDataToFile(st, 1);
    const std::string oneLine = vantorel::testing::ReadBytes(File()).substr(header.size());
    ASSERT_EQ(oneLine.substr(oneLine.size() - 2), "\r\n");
    const std::size_t lineSize = oneLine.size();

    {
        // Room for one more line and half of the next.
        std::optional<vantorel::testing::FileSizeLimit> full;
        full.emplace(header.size() + 2 * lineSize + lineSize / 2);
        for (int i = 0; i < 3; ++i) {
            recording::WriteDataToFile(st, 1);
        }
        EXPECT_EQ(s().slot[1].lostLines, 2u);
        recording::ShowFinalLostData(st);
        EXPECT_EQ(view.lastStatus[1], "Output file not writable: 2 lines lost");
        const std::string whileFull = vantorel::testing::ReadBytes(File());
        EXPECT_EQ(whileFull.size(), header.size() + 2 * lineSize) << "a part of a line was left in the file";
    }

    // Room again: the following lines go on after the last whole line.
    recording::WriteDataToFile(st, 1);
    const std::string bytes = vantorel::testing::ReadBytes(File());
    ASSERT_EQ(bytes.size(), header.size() + 3 * lineSize);
    EXPECT_EQ(bytes.compare(0, header.size(), header), 0);
    for (int i = 0; i < 3; ++i) {
        const std::string line = bytes.substr(header.size() + i * lineSize, lineSize);
        EXPECT_EQ(line.substr(line.size() - 2), "\r\n") << "line " << i;
        EXPECT_EQ(line.substr(20), oneLine.substr(20)) << "line " << i;  // after the date and time
    }
    EXPECT_EQ(s().slot[1].lostLines, 2u);
}

// A disk without room for the whole header at Start: the Start fails as for a file that cannot be
// created, with the path and the reason, and no file is left without its header (nor a former
// file, which the operator agreed to replace, left emptied or cut).
TEST_F(FullDisk, AHeaderThatDoesNotFitFailsTheStartAndLeavesNoFile) {
    ASSERT_EQ(recording::CheckOutputNames(st), 1);
    ASSERT_EQ(recording::InitOutputPath(st), 1);
    ASSERT_EQ(recording::WriteFileHeaders(st), 1);
    const std::string header = vantorel::testing::ReadBytes(File());
    ASSERT_GT(header.size(), 20u);

    const struct {
        const char* what;
        rlim_t room;
        bool existed;
    } cases[] = {
        {"no room at all", 0, false},
        {"room for part of the header", 20, false},
        {"room for all but its line end", header.size() - 1, false},
        {"a former file replaced, room for part of the header", 20, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove(File());
        if (c.existed) {
            vantorel::testing::WriteBytes(File(), "a former run's lines\r\n");
        }
        std::string failure;
        int result = 0;
        {
            vantorel::testing::FileSizeLimit full(c.room);
            result = recording::WriteFileHeaders(st, &failure);
        }
        EXPECT_EQ(result, 0);
        EXPECT_EQ(failure, File() + ": " + std::strerror(EFBIG));
        EXPECT_FALSE(std::filesystem::exists(File()))
            << "left behind: " << vantorel::testing::ReadBytes(File());
    }

    // With room again the Start takes the whole header.
    std::string failure;
    EXPECT_EQ(recording::WriteFileHeaders(st, &failure), 1) << failure;
    EXPECT_EQ(vantorel::testing::ReadBytes(File()), header);
}

}  // namespace
}  // namespace vantorel::recording_test
