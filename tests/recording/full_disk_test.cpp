// Output files on a disk that fills up during a run: every line is in the file whole or not at all,
// lost lines are counted, and lines are written again once there is room. A file-size limit makes a
// write stop part-way exactly as a full disk does, and holds for root too.
#include <gtest/gtest.h>
#include <QTemporaryDir>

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

}  // namespace
}  // namespace vantorel::recording_test
