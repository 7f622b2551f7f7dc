// Reading output files back: good files in every layout the station writes, and damaged ones,
// each of which must keep what can be read and name the line and the reason for the rest.
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <charconv>
#include <random>
#include <string>
#include <vector>

#include "review/recorded_file.h"
#include "tests/review/review_files.h"

using namespace vantorel::review;
using vantorel::testing::Header;
using vantorel::testing::kGoodLines;

namespace {

// A problem the reader must report. reasonStart is matched only as a prefix of the actual reason,
// so a case can leave out the quoted line text that follows it.
struct ExpectedProblem {
    int64_t line;
    std::string reasonStart;
};

// One case for the parameterized test. Its bytes go whole to ParseRecordedFile, and the status,
// the kept line numbers and the problems, in order, must all match.
struct FileCase {
    const char* name;
    std::string bytes;
    FileStatus status;
    std::vector<uint32_t> lines;  // line numbers of the readings kept
    std::vector<ExpectedProblem> problems;
};

// A failing case is named, not dumped byte by byte.
void PrintTo(const FileCase& c, std::ostream* os) {
    *os << c.name;
}

const std::string kGfPp = Header("Tank A", "GF\tPP\t");

// Removes every CR, so CR LF ends become bare LF. A CR inside a line would be removed too, but
// none of the inputs here has one.
std::string Lf(std::string text) {
    std::string out;
    for (const char c : text) {
        if (c != '\r') {
            out += c;
        }
    }
    return out;
}

// Each damaged case puts its fault before or after kGoodLines, so the good readings are still kept
// and only their numbers shift. One bad line in front makes them 8, 9, 10; three make them 10, 11,
// 12. In the doubled-CR line, one CR is left after the last tab and is read as a third value.
std::vector<FileCase> Cases() {
    const std::string good(kGoodLines);
    return {
        {"good file with CR LF", kGfPp + good, FileStatus::Read, {7, 8, 9}, {}},
        {"good file with LF only", Lf(kGfPp + good), FileStatus::Read, {7, 8, 9}, {}},
        {"torn last line, cut inside a number",
         kGfPp + good + "12-12-2026\t19:10:46\t5.1",
         FileStatus::Read,
         {7, 8, 9},
         {{10, "torn last line"}}},
        {"torn last line with every value whole still lacks its line end",
         kGfPp + good + "12-12-2026\t19:10:46\t5.100000\t1.200000\t",
         FileStatus::Read,
         {7, 8, 9},
         {{10, "torn last line"}}},
        {"a line cut short in the middle, the lines after it kept",
         kGfPp + "12-12-2026\t19:10:44\t5.000000\t\r\n" + good,
         FileStatus::Read,
         {8, 9, 10},
         {{7, "cut short: 1 of 2 columns"}}},
        {"stray bytes before a line and inside a value",
         kGfPp + "\xee\xee" + std::string(kGoodLines.substr(0, 40)) + "12-12-2026\t19:10:45\t4.9\xee" +
             "0000\t1.3\t\r\n" + good,
         FileStatus::Read,
         {9, 10, 11},
         {{7, "no date and time"}, {8, "column GF: not a number: \"4.9\\xee0000\""}}},
        {"more values than columns",
         kGfPp + "12-12-2026\t19:10:44\t5.0\t1.2\t7\t\r\n" + good,
         FileStatus::Read,
         {8, 9, 10},
         {{7, "more values than the 2 columns"}}},
        {"an empty line, a date that does not exist, an hour beyond 23",
         kGfPp + "\r\n02-30-2026\t19:10:44\t5.0\t1.2\t\r\n12-12-2026\t24:00:00\t5.0\t1.2\t\r\n" + good,
         FileStatus::Read,
         {10, 11, 12},
         {{7, "empty line"}, {8, "no date and time"}, {9, "no date and time"}}},
        {"NUL bytes and a doubled CR",
         kGfPp + std::string("12-12-2026\t19:10:44\t\0\0\t1.2\t\r\n", 29) +
             "12-12-2026\t19:10:44\t5.0\t1.2\t\r\r\n" + good,
         FileStatus::Read,
         {9, 10, 11},
         {{7, "column GF: not a number"},
          {8,
           "more values than the 2 columns of the header: \"12-12-2026\\t19:10:44\\t5.0\\t1.2\\t\\x0d\""}}},
        {"a number in another notation",
         kGfPp + "12-12-2026\t19:10:44\t5e1\t1.2\t\r\n" + "12-12-2026\t19:10:44\tinf\t1.2\t\r\n",
         FileStatus::Read,
         {},
         {{7, "column GF: not a number"}, {8, "column GF: not a number"}}},
        {"header only: a run without readings", kGfPp, FileStatus::Read, {}, {}},
        {"not an output file: text",
         "hello\r\nworld\r\n",
         FileStatus::NotOutputFile,
         {},
         {{1, "not an output file: no \"Data Monitoring Results\" title"}}},
        {"not an output file: empty",
         "",
         FileStatus::NotOutputFile,
         {},
         {{0, "not an output file: the file is empty"}}},
        {"not an output file: a picture",
         std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16),
         FileStatus::NotOutputFile,
         {},
         {{1, "not an output file"}}},
        {"not an output file: cut inside the header",
         kGfPp.substr(0, 40),
         FileStatus::NotOutputFile,
         {},
         {{3, "not an output file: the file ends inside its header"}}},
        {"not an output file: an unknown header line",
         Header("Tank A", "GF\t", "Operator:\tMia\r\n") + good,
         FileStatus::NotOutputFile,
         {},
         {{4, "not an output file: a header line that is neither a parameter nor blank"}}},
        {"not an output file: a column named twice",
         Header("Tank A", "GF\tGF\t") + good,
         FileStatus::NotOutputFile,
         {},
         {{6, "not an output file: column GF named twice"}}},
    };
}

class RecordedFileCases : public ::testing::TestWithParam<FileCase> {};

TEST_P(RecordedFileCases, KeepsWhatCanBeReadAndNamesTheRest) {
    const FileCase& c = GetParam();
    const RecordedFile file = ParseRecordedFile(c.bytes, "f.dat");
    EXPECT_EQ(file.status, c.status);
    EXPECT_EQ(file.lines, c.lines);
    // This is ASSERT, not EXPECT, because on a count mismatch the loop below would index past
    // file.problems. The message shows the first problem actually reported, or nothing when there
    // is none.
    ASSERT_EQ(file.problems.size(), c.problems.size())
        << (file.problems.empty() ? "" : ProblemText(file.problems[0]));
    for (std::size_t i = 0; i < c.problems.size(); ++i) {
        EXPECT_EQ(file.problems[i].file, "f.dat");
        EXPECT_EQ(file.problems[i].line, c.problems[i].line) << ProblemText(file.problems[i]);
        // rfind with position 0 only tries a match at the start, so a result equal to 0 is a
        // starts-with test on the reason.
        EXPECT_EQ(file.problems[i].reason.rfind(c.problems[i].reasonStart, 0), 0u)
            << ProblemText(file.problems[i]);
    }
    // Every column holds a value for every reading kept, and nothing is kept of a non-file.
    EXPECT_EQ(file.seconds.size(), file.lines.size());
    // This shape check runs for every case, including files with no columns or no readings, where
    // each size is 0.
    for (const auto& column : file.columns) {
        EXPECT_EQ(column.size(), file.lines.size());
    }
    // For NotOutputFile the header fields must stay empty even when part of the header was read,
    // as in the case cut at byte 40.
    if (c.status != FileStatus::Read) {
        EXPECT_TRUE(file.columnNames.empty());
        EXPECT_TRUE(file.sensorName.empty());
    }
}

// Test names may hold only letters, digits and underscores, so every other character of the case
// name, such as spaces and commas, becomes '_'. The cast keeps negative char values out of
// isalnum.
INSTANTIATE_TEST_SUITE_P(Files, RecordedFileCases, ::testing::ValuesIn(Cases()),
                         [](const ::testing::TestParamInfo<FileCase>& info) {
                             std::string name;
                             for (const char* p = info.param.name; *p != '\0'; ++p) {
                                 name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                             }
                             return name;
                         });

// Parameter 6 keeps its number and its whole text after the tab, spaces and '=' included. Column
// of an unsaved name gives an empty span, and seconds step by 1 between 19:10:44 and 19:10:45.
TEST(RecordedFile, HeaderValuesAndTimesAsWritten) {
    const RecordedFile file =
        ParseRecordedFile(Header("Tank A", "GF\tPP\t", "Parameter 1:\tA12\r\nParameter 6:\tBatch = 7\r\n") +
                              std::string(kGoodLines),
                          "f.dat");
    ASSERT_TRUE(file.HeaderRead());
    EXPECT_EQ(file.sensorName, "Tank A");
    ASSERT_EQ(file.parameters.size(), 2u);
    EXPECT_EQ(file.parameters[1].number, 6);
    EXPECT_EQ(file.parameters[1].text, "Batch = 7");
    EXPECT_EQ(file.columnNames, (std::vector<std::string>{"GF", "PP"}));
    // Decimals come from the written values: "5.000000" has 6.
    EXPECT_EQ(file.columnDecimals, (std::vector<int>{6, 6}));
    EXPECT_EQ(std::vector<double>(file.Column("GF").begin(), file.Column("GF").end()),
              (std::vector<double>{5.0, 5.2, 4.9}));
    EXPECT_TRUE(file.Column("TEMP").empty());
    EXPECT_EQ(IsoText(file.seconds[0]), "2026-12-12T19:10:44");
    EXPECT_EQ(file.seconds[2] - file.seconds[1], 1);
}

// Each saved column in its place; TEMP, written last, has no tab after it; a run that saved no
// column has lines of date and time only.
TEST(RecordedFile, EveryLayoutOfSavedColumns) {
    struct Layout {
        std::string columns;
        std::string line;
        std::vector<double> values;
    };
    // The first layout saves all nine columns; its GF and PP values carry decimals and the rest
    // are integers. Lines ending in TEMP stop at CR LF with no tab, while the VECTOR-only line
    // keeps its trailing tab. The empty column list must give zero columns and still one reading.
    const std::vector<Layout> layouts = {
        {"CH_REF\tCH_DIR\tCH_DIF\tNORM\tINT\tGF\tPP\tVECTOR\tTEMP\t",
         "01-31-2027\t00:00:59\t1\t2\t3\t4\t5\t6.100000\t7.200000\t8\t9\r\n",
         {1, 2, 3, 4, 5, 6.1, 7.2, 8, 9}},
        {"TEMP\t", "01-31-2027\t00:00:59\t65535\r\n", {65535}},
        {"CH_REF\tTEMP\t", "01-31-2027\t00:00:59\t0\t1\r\n", {0, 1}},
        {"VECTOR\t", "01-31-2027\t00:00:59\t12\t\r\n", {12}},
        {"", "01-31-2027\t00:00:59\t\r\n", {}},
    };
    for (const Layout& layout : layouts) {
        SCOPED_TRACE(layout.columns);
        // An empty parameters argument gives a header with no parameter line.
        const RecordedFile file = ParseRecordedFile(Header("S", layout.columns, "") + layout.line, "f.dat");
        ASSERT_TRUE(file.HeaderRead());
        // The message is built only when the expectation fails, that is when problems is not
        // empty, so problems[0] exists at that point.
        EXPECT_TRUE(file.problems.empty()) << ProblemText(file.problems[0]);
        ASSERT_EQ(file.Size(), 1u);
        ASSERT_EQ(file.columns.size(), layout.values.size());
        for (std::size_t c = 0; c < layout.values.size(); ++c) {
            // Exact equality works here because each of these short decimal texts converts to the
            // same double as its literal beside it.
            EXPECT_EQ(file.columns[c][0], layout.values[c]);
        }
        EXPECT_EQ(IsoText(file.seconds[0]), "2027-01-31T00:00:59");
    }
}

// The reader's own decimal conversion must give the very double a standard conversion gives: every
// statistic and export rests on it. Short and long mantissas, many decimals, and numbers beyond
// its fast path.
TEST(RecordedFile, ValuesAreTheNearestDoubles) {
    // The fixed texts cover a bare trailing point, leading zeros, a sign, 15 and 16 integer
    // digits, and 19 significant digits, which is more than a double holds exactly.
    std::vector<std::string> texts = {"0",
                                      "0.1",
                                      "6553.500000",
                                      "65535",
                                      "0.000001",
                                      "5.",
                                      "123456789012345",
                                      "1234567890123456",
                                      "0.3",
                                      "99999.999999",
                                      "12345678.1234567",
                                      "-5.000000",
                                      "00012.50",
                                      "1.000000000000000001"};
    // A fixed seed makes the 2000 random texts the same on every run. Each has 0 to 9 decimals of
    // a value below 100000000 / 997, about 100301.
    std::mt19937_64 random(26);
    for (int i = 0; i < 2000; ++i) {
        char text[40];
        std::snprintf(text, sizeof(text), "%.*f", static_cast<int>(random() % 10),
                      static_cast<double>(random() % 100000000) / 997.0);
        texts.emplace_back(text);
    }
    std::string bytes = Header("S", "GF\t", "");
    for (const std::string& text : texts) {
        bytes += "12-12-2026\t19:10:44\t" + text + "\t\r\n";
    }
    const RecordedFile file = ParseRecordedFile(bytes, "f.dat");
    ASSERT_EQ(file.Size(), texts.size());
    for (std::size_t i = 0; i < texts.size(); ++i) {
        double expected = 0.0;
        // std::from_chars gives the nearest double to the text and serves as the reference; its
        // result code is not checked.
        std::from_chars(texts[i].data(), texts[i].data() + texts[i].size(), expected);
        EXPECT_EQ(file.columns[0][i], expected) << texts[i];
    }
    // 18 is the fraction length of "1.000000000000000001", the longest fraction among these texts.
    EXPECT_EQ(file.columnDecimals[0], 18);
}

// A clock step back keeps the file's order.
TEST(RecordedFile, TimesThatGoBackwardsKeepTheFileOrder) {
    // The second reading is an hour earlier than the first, yet it must stay in place, neither
    // sorted nor reported as a problem.
    const RecordedFile file = ParseRecordedFile(Header("S", "GF\t", "") +
                                                    "12-12-2026\t03:10:00\t1.0\t\r\n"
                                                    "12-12-2026\t02:10:00\t2.0\t\r\n"
                                                    "12-12-2026\t02:10:01\t3.0\t\r\n",
                                                "f.dat");
    EXPECT_EQ(file.columns[0], (std::vector<double>{1.0, 2.0, 3.0}));
    EXPECT_GT(file.seconds[0], file.seconds[1]);
    EXPECT_TRUE(file.problems.empty());
}

// The file is read in blocks of 1 MiB: lines across block boundaries, the size estimate and a torn
// end must give exactly what reading the same bytes at once gives.
TEST(RecordedFile, ReadingInBlocksEqualsReadingAtOnce) {
    QTemporaryDir dir;
    std::string bytes = Header("Tank A", "CH_REF\tGF\tPP\tTEMP\t");
    // 60000 lines of at least 43 bytes each make about 2.6 MB or more, so at least two 1 MiB block
    // boundaries fall inside the data.
    for (int i = 0; i < 60000; ++i) {
        char line[96];
        // For i = 61 the line is "12-01-2026\t00:01:01\t61\t61.100000\t1.200000\t11\r\n". CH_REF
        // is i itself, so the last reading's CH_REF is 59999.
        std::snprintf(line, sizeof(line), "12-%02d-2026\t%02d:%02d:%02d\t%d\t%d.%06d\t1.200000\t%d\r\n",
                      1 + i / 20000, i / 3600 % 24, i / 60 % 60, i % 60, i, i % 997, i % 10 * 100000, i % 50);
        bytes += line;
        if (i == 30000) {
            bytes += "12-12-2026\t19:10:44\tgarbage\r\n";
        }
    }
    bytes += "12-12-2026\t19:10";
    const std::string path = dir.filePath("big.dat").toStdString();
    vantorel::testing::WriteBytes(path, bytes);
    // The disk read, done in blocks, is compared against a parse of the same bytes in one piece.
    const RecordedFile read = ReadRecordedFile(path);
    const RecordedFile parsed = ParseRecordedFile(bytes, path);
    ASSERT_EQ(read.Size(), 60000u);
    EXPECT_EQ(read.lines, parsed.lines);
    EXPECT_EQ(read.seconds, parsed.seconds);
    EXPECT_EQ(read.columns, parsed.columns);
    ASSERT_EQ(read.problems.size(), 2u);
    EXPECT_EQ(ProblemText(read.problems[0]), path + ":30008: column CH_REF: not a number: \"garbage\"");
    EXPECT_EQ(read.problems[1].line, 60008);
    EXPECT_EQ(read.columns[0][59999], 59999.0);
    EXPECT_EQ(read.lines[59999], 60007u);
}

// Both a missing file and a directory must come back as CannotOpen with one problem that starts
// with the path. The system's reason after the colon is not compared.
TEST(RecordedFile, AFileThatCannotBeOpenedSaysWhy) {
    QTemporaryDir dir;
    for (const std::string& path : {dir.filePath("missing.dat").toStdString(), dir.path().toStdString()}) {
        const RecordedFile file = ReadRecordedFile(path);
        EXPECT_EQ(file.status, FileStatus::CannotOpen);
        ASSERT_EQ(file.problems.size(), 1u);
        EXPECT_EQ(ProblemText(file.problems[0]).rfind(path + ": cannot be opened: ", 0), 0u)
            << ProblemText(file.problems[0]);
    }
}

// A file of garbage after a good header gives a bounded list of problems, the rest counted.
TEST(RecordedFile, ProblemsOfAGarbageFileAreBounded) {
    std::string bytes = Header("S", "GF\t");
    for (int i = 0; i < 5000; ++i) {
        bytes += "x\r\n";
    }
    const RecordedFile file = ParseRecordedFile(bytes, "f.dat");
    EXPECT_TRUE(file.HeaderRead());
    // 5000 bad lines give 1000 listed problems plus one summary line counting the remaining 4000.
    ASSERT_EQ(file.problems.size(), 1001u);
    EXPECT_EQ(ProblemText(file.problems.back()), "f.dat: 4000 more bad lines skipped");
}

}  // namespace
