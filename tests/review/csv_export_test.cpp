// The CSV export read back: every exported value is the file's own text for that reading, with
// the reading's time and number, and the file it came from when there are several.
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <map>
#include <sstream>

#include "review/csv_export.h"
#include "tests/review/review_files.h"

using namespace vantorel::review;
using vantorel::testing::Header;
using vantorel::testing::ReadBytes;
using vantorel::testing::WriteBytes;

namespace {

std::vector<std::string> Split(std::string_view text, std::string_view separator) {
    std::vector<std::string> parts;
    while (true) {
        const std::size_t at = text.find(separator);
        parts.emplace_back(text.substr(0, at));
        if (at == std::string_view::npos) {
            return parts;
        }
        text.remove_prefix(at + separator.size());
    }
}

const std::string kFile = Header("Tank A", "CH_REF\tGF\tPP\tTEMP\t") +
                          "12-12-2026\t19:10:44\t0\t5.000000\t1.200000\t17\r\n"
                          "12-12-2026\t19:10:44\t1\t6553.500000\t0.100000\t0\r\n"
                          "broken line\r\n"
                          "01-01-2027\t00:00:00\t65535\t0.000000\t1.300000\t65535\r\n";

// Every data line of the file by its line number: its fields as written.
std::map<int, std::vector<std::string>> FileFields(const std::string& bytes) {
    std::map<int, std::vector<std::string>> fields;
    const std::vector<std::string> lines = Split(bytes, "\r\n");
    for (std::size_t i = 6; i < lines.size(); ++i) {
        fields[static_cast<int>(i) + 1] = Split(lines[i], "\t");
    }
    return fields;
}

TEST(CsvExport, ValuesReadBackAsTheFileHoldsThem) {
    const RecordedFile file = ParseRecordedFile(kFile, "f.dat");
    std::ostringstream out;
    const std::vector<ExportPart> parts = {{&file, SelectAll(file)}};
    WriteCsv(out, parts, false);
    const std::vector<std::string> rows = Split(out.str(), "\r\n");
    ASSERT_EQ(rows.size(), 5u);  // header, three readings, the empty rest after the last CR LF
    EXPECT_EQ(rows[0], "time,reading,CH_REF,GF,PP,TEMP");
    EXPECT_EQ(rows.back(), "");
    const auto fileFields = FileFields(kFile);
    for (std::size_t r = 1; r + 1 < rows.size(); ++r) {
        const std::vector<std::string> csv = Split(rows[r], ",");
        ASSERT_EQ(csv.size(), 6u) << rows[r];
        EXPECT_EQ(csv[1], std::to_string(r));
        const std::vector<std::string>& written = fileFields.at(static_cast<int>(file.lines[r - 1]));
        // MM-DD-YYYY and HH:MM:SS of the file as YYYY-MM-DDTHH:MM:SS.
        EXPECT_EQ(csv[0], written[0].substr(6, 4) + "-" + written[0].substr(0, 2) + "-" +
                              written[0].substr(3, 2) + "T" + written[1]);
        for (std::size_t c = 0; c < 4; ++c) {
            EXPECT_EQ(csv[2 + c], written[2 + c]) << rows[r];
        }
    }
}

// Several files: the columns of all in the order they first come, empty where a file has none,
// and the file column, quoted when its path holds a comma or a quote.
TEST(CsvExport, SeveralFilesWithTheirOwnColumns) {
    const RecordedFile a = ParseRecordedFile(kFile, "/d/run,1 \"A\".dat");
    const RecordedFile b = ParseRecordedFile(
        Header("Tank B", "GF\tVECTOR\t") + "12-12-2026\t19:10:50\t7.100000\t3\t\r\n", "/d/b.dat");
    std::ostringstream out;
    const std::vector<ExportPart> parts = {{&a, SelectIndices(a, 1, 2)}, {&b, SelectAll(b)}};
    WriteCsv(out, parts, true);
    EXPECT_EQ(out.str(),
              "time,reading,CH_REF,GF,PP,TEMP,VECTOR,file\r\n"
              "2026-12-12T19:10:44,2,1,6553.500000,0.100000,0,,\"/d/run,1 \"\"A\"\".dat\"\r\n"
              "2026-12-12T19:10:50,1,,7.100000,,,3,/d/b.dat\r\n");
}

// The export replaces its file whole; one that cannot be written says why and leaves a former
// file as it was.
TEST(CsvExport, WritesTheFileWholeOrNotAtAll) {
    QTemporaryDir dir;
    const RecordedFile file = ParseRecordedFile(kFile, "f.dat");
    const std::vector<ExportPart> parts = {{&file, SelectAll(file)}};
    const std::string path = dir.filePath("out.csv").toStdString();
    WriteBytes(path, "former");
    EXPECT_EQ(ExportCsv(path, parts, false), "");
    EXPECT_EQ(ReadBytes(path).rfind("time,reading,CH_REF,GF,PP,TEMP\r\n2026-12-12T19:10:44,1,0,5.000000,", 0),
              0u);

    const std::string missing = dir.filePath("no/such/dir/out.csv").toStdString();
    const std::string failure = ExportCsv(missing, parts, false);
    EXPECT_EQ(failure.rfind(missing + ": cannot create a file beside it: No such file or directory", 0), 0u)
        << failure;
}

}  // namespace
