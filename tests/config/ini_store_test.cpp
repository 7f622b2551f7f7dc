// The INI store: the bytes it writes, what it makes of any text it reads, lookups, conversions and
// the safe replacement of the target file.
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

#include "config/inifile/ini_store.h"
#include "tests/config/file_helpers.h"

using namespace vantorel;
using vantorel::testing::FileSizeLimit;
using vantorel::testing::ReadBytes;
using vantorel::testing::TemporaryFiles;
using vantorel::testing::WriteBytes;

namespace {

// Reads the text through ReadFromBytes and returns the store by value, so parser cases need no
// file on disk.
ini::IniStore Parse(const std::string& text) {
    ini::IniStore store;
    store.ReadFromBytes(text);
    return store;
}

// Sections and items as "[name]" and "tag|value|q" lines, to compare parse results at a glance.
std::vector<std::string> Outline(const ini::IniStore& store) {
    // Sections and items are listed in stored order, so duplicate tags and item order both show.
    // Only quoted items get "|q", which tells `qq = ""` apart from `empty =`.
    std::vector<std::string> out;
    for (const auto& section : store.sections()) {
        out.push_back("[" + section.name + "]");
        for (const auto& item : section.items) {
            out.push_back(item.tag + "|" + item.value + (item.quoted ? "|q" : ""));
        }
    }
    return out;
}

}  // namespace

// Builds through the Ini_ handle functions and compares exact bytes. Lines end in CR LF and a
// blank line closes each section. Strings are quoted with the backslash doubled, while the int and
// the double stay unquoted.
TEST(IniStore, WorkedExampleIsWrittenByteForByte) {
    QTemporaryDir dir;
    const std::string path = dir.filePath("example.cfg").toStdString();
    ini::IniText store = ini::Ini_New(0);
    EXPECT_EQ(ini::Ini_PutString(store.get(), "Sensor 1", "Sensorname", "Tank A"), 0);
    EXPECT_EQ(ini::Ini_PutInt(store.get(), "Sensor 1", "Sensor Enable", 1), 0);
    EXPECT_EQ(ini::Ini_PutDouble(store.get(), "Sensor 1", "Sensor Setvalue", 0.5), 0);
    EXPECT_EQ(ini::Ini_PutString(store.get(), "Output File Configuration", "Output Directory", "C:\\Data"),
              0);
    // A return of 0 means success. The TemporaryFiles check at the end shows that the write left
    // no "ini$$" file behind.
    ASSERT_EQ(ini::Ini_WriteToFile(store.get(), path), 0);
    ini::Ini_Dispose(store);
    EXPECT_EQ(ReadBytes(path),
              "[Sensor 1]\r\n"
              "Sensorname = \"Tank A\"\r\n"
              "Sensor Enable = 1\r\n"
              "Sensor Setvalue = 0.5\r\n"
              "\r\n"
              "[Output File Configuration]\r\n"
              "Output Directory = \"C:\\\\Data\"\r\n"
              "\r\n");
    EXPECT_TRUE(TemporaryFiles(dir.path().toStdString()).empty());
}

// Every call given a null store returns kNoStore. The buffer getter still empties its buffer, so a
// caller that ignores the result reads "" rather than the stale "abc".
TEST(IniStore, NullStoreAndNullTextAreHandled) {
    char buffer[4] = "abc";
    int32_t value = 7;
    EXPECT_EQ(ini::Ini_PutInt(nullptr, "s", "t", 1), ini::kNoStore);
    EXPECT_EQ(ini::Ini_GetStringIntoBuffer(nullptr, "s", "t", buffer, sizeof buffer), ini::kNoStore);
    EXPECT_STREQ(buffer, "");
    EXPECT_EQ(ini::Ini_GetInt(nullptr, "s", "t", &value), ini::kNoStore);
    EXPECT_EQ(ini::Ini_WriteToFile(nullptr, "x"), ini::kNoStore);
    ini::IniText store = ini::Ini_New(0);
    // A null text is kept as an empty string and written as an empty quoted value.
    EXPECT_EQ(ini::Ini_PutString(store.get(), "s", "t", nullptr), 0);
    EXPECT_EQ(store->WriteToString(), "[s]\r\nt = \"\"\r\n\r\n");
}

TEST(IniStore, StringsAreEscapedAndReadBackUnchanged) {
    const struct {
        std::string text;
        std::string written;
    } cases[] = {
        {"\"\\\t\n\x01", "\\\"\\\\\\t\\n\\x01"},
        {"C:\\Data", "C:\\\\Data"},
        {std::string("a\rb\x7f\x1f", 5) + std::string(1, '\0'), "a\\rb\\x7f\\x1f\\x00"},
        {"caf\xC3\xA9 ;=[x]", "caf\xC3\xA9 ;=[x]"},  // bytes from 128 up and INI punctuation stay
        {"  padded  ", "  padded  "},
    };
    // Each case checks the escaped form on disk and that parsing it gives back the original bytes.
    // The third case is built with an explicit length of 5 plus an appended zero byte, so the NUL
    // is part of the text and comes out as \x00.
    for (const auto& c : cases) {
        ini::IniStore store;
        store.PutString("s", "t", c.text);
        const std::string file = store.WriteToString();
        EXPECT_EQ(file, "[s]\r\nt = \"" + c.written + "\"\r\n\r\n");
        ini::IniStore back = Parse(file);
        std::string text;
        EXPECT_EQ(back.GetString("s", "t", text), ini::kFound);
        EXPECT_EQ(text, c.text) << c.written;
    }
    // Escapes the writer never makes: either hex case, any other escaped letter, cut-short escapes.
    EXPECT_EQ(ini::UnescapeString("\\x4a\\x4A\\q\\xZ1\\x4"), "JJqxZ1x4");
    // A lone backslash at the very end is dropped.
    EXPECT_EQ(ini::UnescapeString("end\\"), "end");
}

// Worked lengths: 80 characters fit on one line, 81 split as 80+1, and 170 split as 80+80+10.
// Pieces are tagged with " Line" and a four-digit number starting at 0001.
TEST(IniStore, LongValuesAreWrittenInNumberedPiecesAndRejoined) {
    const struct {
        std::size_t length;
        std::vector<std::size_t> pieces;  // empty: one plain line
    } cases[] = {{80, {}}, {81, {80, 1}}, {170, {80, 80, 10}}};
    for (const auto& c : cases) {
        std::string text;
        // Letters cycle from a to z, so a misplaced or lost piece changes the rejoined text.
        for (std::size_t i = 0; i < c.length; ++i) {
            text += static_cast<char>('a' + i % 26);
        }
        ini::IniStore store;
        store.PutString("Output File Configuration", "Output Directory", text);
        // The following item checks that the pieces sit in its place in order. After reading,
        // Outline must show one quoted, rejoined item followed by After.
        store.PutInt("Output File Configuration", "After", 1);
        const std::string file = store.WriteToString();
        std::string expected = "[Output File Configuration]\r\n";
        if (c.pieces.empty()) {
            expected += "Output Directory = \"" + text + "\"\r\n";
        }
        std::size_t at = 0;
        for (std::size_t n = 0; n < c.pieces.size(); ++n) {
            expected += "Output Directory Line000" + std::to_string(n + 1) + " = \"" +
                        text.substr(at, c.pieces[n]) + "\"\r\n";
            at += c.pieces[n];
        }
        expected += "After = 1\r\n\r\n";
        EXPECT_EQ(file, expected) << c.length;
        ini::IniStore back = Parse(file);
        EXPECT_EQ(Outline(back), (std::vector<std::string>{"[Output File Configuration]",
                                                           "Output Directory|" + text + "|q", "After|1"}));
    }
    // Pieces of an escaped value are cut in the escaped text and joined before unescaping.
    const std::string slashes(79, '\\');
    ini::IniStore store;
    store.PutString("s", "t", slashes);
    // Each of the 79 backslashes escapes to two characters, giving 158. That is more than one
    // 80-character piece holds, so reading must join the pieces before unescaping to get the 79
    // back.
    ini::IniStore back = Parse(store.WriteToString());
    std::string text;
    back.GetString("s", "t", text);
    EXPECT_EQ(text, slashes);
}

// Traced: "a Line0001" starts a run, and the next two lines join it despite another base tag and
// numbers 3 and 0. The second "a Line0001" starts a new run. A run is named by its first piece's
// base tag and, here, quoted as that first piece was. A single piece 1 ("v") also loses its
// suffix.
TEST(IniStore, RejoiningFollowsRunsOfPieces) {
    const ini::IniStore store = Parse(
        "[s]\n"
        "a Line0001 = \"A1\"\n"
        "other Line0003 = A3\n"  // base tags and number order are not compared
        "a Line0000 = A0\n"
        "a Line0001 = B1\n"  // piece 1 again starts a new run
        "plain = p\n"
        "x Line0002 = lonely\n"  // no piece 1 before it: stays as it is
        "y Line = no digits\n"
        "z Line1x = not digits\n"
        "w Line99999999999 = too big\n"
        "v Line0001 = single\n");
    // Lines with no digits, non-digits or an oversized number after "Line" keep their full tag, as
    // does a piece 2 with no run open.
    EXPECT_EQ(Outline(store),
              (std::vector<std::string>{"[s]", "a|A1A3A0|q", "a|B1", "plain|p", "x Line0002|lonely",
                                        "y Line|no digits", "z Line1x|not digits",
                                        "w Line99999999999|too big", "v|single"}));
}

// Section and tag names are trimmed and compared without case. The third put therefore replaces
// "A" in its slot ahead of B, and the item takes the new spelling "a" while the section keeps "s".
TEST(IniStore, PuttingATagAgainReplacesItInPlace) {
    ini::IniStore store;
    store.PutInt("s", "A", 1);
    store.PutInt("s", "B", 2);
    store.PutInt(" S ", " a ", 3);
    EXPECT_EQ(Outline(store), (std::vector<std::string>{"[s]", "a|3", "B|2"}));

    // A file may hold a tag twice: both are kept, the first is found, and a put removes both.
    ini::IniStore read = Parse("[s]\r\nA = 1\r\nB = 2\r\nA = 3\r\n");
    EXPECT_EQ(Outline(read), (std::vector<std::string>{"[s]", "A|1", "B|2", "A|3"}));
    int32_t value = 0;
    EXPECT_EQ(read.GetInt("s", "A", value), ini::kFound);
    EXPECT_EQ(value, 1);
    // A put replaces the first of the duplicates in place and removes the later one, so only one A
    // is left.
    read.PutInt("s", "A", 9);
    EXPECT_EQ(Outline(read), (std::vector<std::string>{"[s]", "A|9", "B|2"}));
}

TEST(IniStore, NamesAreFoundInAnyLetterCaseWithBlanksAround) {
    ini::IniStore store = Parse(
        "[Sensor 1]\r\nSensor Enable = 1\r\n[Sensor 2]\r\nSensor Enable = 2\r\n"
        "[SENSOR 1]\r\nSensor Enable = 3\r\n");
    // Case order matters. The first lookup uses "Sensor 2", and the next one must still return the
    // first "Sensor 1" section (value 1), not the later "[SENSOR 1]" (value 3).
    const struct {
        const char* section;
        const char* tag;
        int32_t expected;
    } cases[] = {
        {"Sensor 2", "Sensor Enable", 2},        // makes "Sensor 2" the last section used
        {"  sensor 1\t", " SENSOR ENABLE ", 1},  // the first of two equal names, not the last one used
        {"SENSOR 1", "sensor enable", 1},
        {"sensor 2 ", "Sensor Enable", 2},
    };
    for (const auto& c : cases) {
        int32_t value = 0;
        EXPECT_EQ(store.GetInt(c.section, c.tag, value), ini::kFound) << c.section;
        EXPECT_EQ(value, c.expected) << c.section;
    }
    int32_t value = 5;
    // Names must match whole after trimming: neither "Sensor 1x" nor the prefix "Sensor" is found.
    // A miss returns kMissing and leaves the output at 5.
    EXPECT_EQ(store.GetInt("Sensor 1x", "Sensor Enable", value), ini::kMissing);
    EXPECT_EQ(store.GetInt("Sensor 1", "Sensor", value), ini::kMissing);
    EXPECT_EQ(value, 5);
}

// Expected codes: 1 when converted, 0 when the value is empty or blank, -5021 for each rejected
// integer and -5023 for each rejected double. Rejection always leaves the output unchanged.
// Integers take -2147483648..2147483647, and one past either end fails.
TEST(IniStore, NumbersConvertOnlyWhenWholeAndInRange) {
    constexpr double kInf = std::numeric_limits<double>::infinity();
    constexpr double kUnchanged = -77.0;
    const struct {
        const char* value;  // as it stands after "v = " in the file
        bool isDouble;
        int result;
        double expected;
    } cases[] = {
        {"\" 42 \"", false, 1, 42},  // a number in quotes, with blanks around it
        {"+42", false, 1, 42},
        {"-2147483648", false, 1, -2147483648.0},
        {"2147483647", false, 1, 2147483647.0},
        {"0x10", false, -5021, kUnchanged},
        {"4 2", false, -5021, kUnchanged},
        {"- 42", false, -5021, kUnchanged},
        {"+-1", false, -5021, kUnchanged},
        {"2147483648", false, -5021, kUnchanged},
        {"-2147483649", false, -5021, kUnchanged},
        {"99999999999999999999999", false, -5021, kUnchanged},
        {"1 ; remark", false, -5021, kUnchanged},
        {"1.0", false, -5021, kUnchanged},
        {"", false, 0, kUnchanged},
        {"\"  \"", false, 0, kUnchanged},
        {"0.5", true, 1, 0.5},
        {"\" -1.5e3\"", true, 1, -1500},
        {"+.5", true, 1, 0.5},
        {"7.", true, 1, 7},
        {"inf", true, 1, kInf},
        {"+INF", true, 1, kInf},
        {"-Inf", true, 1, -kInf},
        {"1.5x", true, -5023, kUnchanged},
        {"\"1.5 \"", true, -5023, kUnchanged},
        {"1e", true, -5023, kUnchanged},
        {".", true, -5023, kUnchanged},
        {"1e400", true, -5023, kUnchanged},
        {"1e-400", true, -5023, kUnchanged},
        {"nan", true, -5023, kUnchanged},
        {"Infinity", true, -5023, kUnchanged},
        {"0x1p3", true, -5023, kUnchanged},
        {"\"\"", true, 0, kUnchanged},
    };
    for (const auto& c : cases) {
        // Each case is parsed from its own one-item file. The output starts at -77, so an
        // untouched output is visible in the check.
        ini::IniStore store = Parse(std::string("[s]\r\nv = ") + c.value + "\r\n");
        if (c.isDouble) {
            double value = kUnchanged;
            // For doubles, a leading blank inside quotes is accepted but a trailing one is not.
            // Overflow (1e400), underflow (1e-400), nan, "Infinity" and hex notation all fail,
            // while inf in any case and with a sign converts.
            EXPECT_EQ(store.GetDouble("s", "v", value), c.result) << c.value;
            EXPECT_EQ(value, c.expected) << c.value;
        } else {
            int32_t value = static_cast<int32_t>(kUnchanged);
            EXPECT_EQ(store.GetInt("s", "v", value), c.result) << c.value;
            EXPECT_EQ(value, c.expected) << c.value;
        }
    }
}

TEST(IniStore, NumbersAreWrittenUnquotedInFixedFormats) {
    ini::IniStore store;
    // Written as -2147483647 - 1 because 2147483648 alone is not an int literal.
    store.PutInt("s", "i", -2147483647 - 1);
    store.PutDouble("s", "third", 1.0 / 3.0);
    store.PutDouble("s", "zero", 0.0);
    store.PutDouble("s", "big", 1e20);
    store.PutDouble("s", "inf", std::numeric_limits<double>::infinity());
    // One third comes out with 16 significant digits, zero as "0", 1e20 in exponent form and
    // infinity as "inf". The reread below shows "inf" converts back to infinity.
    EXPECT_EQ(store.WriteToString(),
              "[s]\r\ni = -2147483648\r\nthird = 0.3333333333333333\r\nzero = 0\r\n"
              "big = 1e+20\r\ninf = inf\r\n\r\n");
    double value = 0.0;
    ini::IniStore back = Parse(store.WriteToString());
    EXPECT_EQ(back.GetDouble("s", "inf", value), ini::kFound);
    EXPECT_TRUE(std::isinf(value));
}

// Traced: an item before any header is dropped, and a header name is trimmed. Lines starting with
// ';' after blanks are skipped. An item splits at its first '=' and may be empty. Lines without a
// tag or '=' are dropped.
TEST(IniStore, ReadsHeadersItemsAndCommentsByTheirFirstCharacters) {
    const ini::IniStore store = Parse(
        "early = dropped\r\n"
        "[ First ]  \r\n"
        "  ; comment = not an item\r\n"
        "a = b = c\r\n"
        "empty =\r\n"
        "no separator here\r\n"
        "  = no tag\r\n"
        "[Second] ; remark\r\n"  // text after the bracket: ignored, items stay in First
        "moved = 1\r\n"
        "[]\r\n"
        "[   ]\r\n"
        "[open\r\n"
        "[a]b] \t\r\n"
        "semi = x ; y\r\n"
        "q = \"\r\n"  // one quote is no pair
        "qq = \"\"\r\n");
    // "[Second] ; remark" is neither a header nor an item, so "moved" stays in First. Empty, blank
    // and unclosed headers are ignored. "[a]b]" runs to the last ']'. A remark after a value stays
    // in it, and a lone quote is literal.
    EXPECT_EQ(Outline(store), (std::vector<std::string>{"[First]", "a|b = c", "empty|", "moved|1", "[a]b]",
                                                        "semi|x ; y", "q|\"", "qq||q"}));
    // An empty value is missing to GetInt, which leaves its 5, but is found by GetString as "".
    ini::IniStore copy = store;
    int32_t value = 5;
    std::string text = "x";
    EXPECT_EQ(copy.GetInt("First", "empty", value), ini::kMissing);
    EXPECT_EQ(value, 5);
    EXPECT_EQ(copy.GetString("First", "empty", text), ini::kFound);
    EXPECT_EQ(text, "");
}

TEST(IniStore, LineEndsOfEveryKindReadAlike) {
    const std::string lines[] = {"[s]", "a = 1", "", "b = \"two\"", "[t]", "c = 3"};
    const std::vector<std::string> expected = {"[s]", "a|1", "b|two|q", "[t]", "c|3"};
    // Six line-end forms, including the NUL byte and a reversed LF CR pair, must each act as one
    // end. The second parse drops the last end to check a final line without one.
    const std::string ends[] = {"\n", "\r\n", "\r", "\n\r", std::string(1, '\0'), std::string("\r\0", 2)};
    for (const std::string& end : ends) {
        std::string text;
        for (const auto& line : lines) {
            text += line + end;
        }
        EXPECT_EQ(Outline(Parse(text)), expected);
        EXPECT_EQ(Outline(Parse(text.substr(0, text.size() - end.size()))), expected);  // no end at the end
    }
}

TEST(IniStore, LinesAreCutAt255Characters) {
    // "v = " plus 296 x's is 300 characters. Keeping 255 leaves 251 x's after the 4-character "v =
    // ". The 3 MiB line without an end is cut the same way, and none of its rest appears as
    // further items.
    const std::string x300 = "v = " + std::string(296, 'x');
    const std::string huge = "w = " + std::string(3 << 20, 'y');  // a line of megabytes, no terminator
    const ini::IniStore store = Parse("[s]\r\n" + x300 + "\r\n" + huge);
    EXPECT_EQ(Outline(store),
              (std::vector<std::string>{"[s]", "v|" + std::string(251, 'x'), "w|" + std::string(251, 'y')}));
}

TEST(IniStore, BufferGetsAtMostSizeMinusOneCharacters) {
    ini::IniStore store = Parse("[s]\r\nv = ABCD\r\nz = \"a\\x00b\"\r\n");
    const struct {
        const char* tag;
        std::size_t size;
        int result;
        const char* text;
    } cases[] = {
        {"v", 4, 1, "ABC"}, {"v", 5, 1, "ABCD"}, {"v", 1, 1, ""}, {"z", 8, 1, "a"}, {"gone", 8, 0, ""}};
    // With size 4 only "ABC" fits before the terminator, and with size 1 only the terminator fits.
    // The escaped zero byte in z ends the C string at "a". A missing tag returns 0 and empties the
    // buffer.
    for (const auto& c : cases) {
        char buffer[8] = "#######";
        EXPECT_EQ(store.GetStringIntoBuffer("s", c.tag, buffer, c.size), c.result);
        EXPECT_STREQ(buffer, c.text) << c.tag << " " << c.size;
        // Bytes from the given size up to the buffer's last '#' must be untouched, proving nothing
        // lands past the size.
        for (std::size_t i = c.size; i < 7; ++i) {
            EXPECT_EQ(buffer[i], '#') << "written past the buffer";
        }
    }
}

TEST(IniStore, FileReadingReportsErrorsAndJoinsBlocks) {
    QTemporaryDir dir;
    ini::IniStore store;
    store.PutInt("kept", "k", 1);
    // A failed read, either a missing file or a directory, returns its code and keeps what the
    // store already held.
    EXPECT_EQ(store.ReadFromFile(dir.filePath("missing.cfg").toStdString()), ini::kCannotOpen);
    EXPECT_EQ(store.ReadFromFile(dir.path().toStdString()), ini::kReadError);  // a directory
    EXPECT_EQ(Outline(store), (std::vector<std::string>{"[kept]", "k|1"}));

    // Files are read in blocks. The first line is 2049 bytes long and every further one 2048, so a
    // CR LF straddles every boundary of a power-of-two block size; each must count as one line end.
    const auto padded = [](std::string line, std::size_t size = 2048) {
        // Pads each line to its size including CR LF. The first line's CR lands at offset 2047 and
        // its LF at 2048, the next pair at 4095 and 4096, and so on.
        return line + std::string(size - 2 - line.size(), ' ') + "\r\n";
    };
    std::string text = padded("[big]", 2049);
    for (int n = 0; n < 100; ++n) {
        text += padded("pad = " + std::to_string(n));
    }
    text += "long Line0001 = \"" + std::string(80, 'a') + "\"\r\nlong Line0002 = \"b\"\r\n";
    const std::string path = dir.filePath("big.cfg").toStdString();
    WriteBytes(path, text);
    ini::IniStore fromFile;
    EXPECT_EQ(fromFile.ReadFromFile(path), ini::kSuccess);
    EXPECT_EQ(Outline(fromFile), Outline(Parse(text)));
    ASSERT_EQ(fromFile.sections().size(), 1u);
    const auto& items = fromFile.sections()[0].items;
    ASSERT_EQ(items.size(), 101u);
    for (int n = 0; n < 100; ++n) {
        EXPECT_EQ(items[n].line, n + 2);
    }
    EXPECT_EQ(items[100].line, 102);
    std::string value;
    EXPECT_EQ(fromFile.GetString("big", "long", value), ini::kFound);
    EXPECT_EQ(value, std::string(80, 'a') + "b");
}

TEST(IniStore, FailedWritesLeaveTheTargetAsItWas) {
    QTemporaryDir dir;
    const std::string target = dir.filePath("target.cfg").toStdString();
    const std::string former = "[old]\r\nkeep = 1\r\n\r\n";
    WriteBytes(target, former);
    std::filesystem::permissions(target, std::filesystem::perms(0640));
    ini::IniStore store;
    // 200 items of 100 characters make the output far larger than the 4096-byte limit below, so
    // the write must fail partway.
    for (int n = 0; n < 200; ++n) {
        store.PutString("section", "item " + std::to_string(n), std::string(100, 'v'));
    }

    // No such directory, and a directory as target: refused before anything is written.
    EXPECT_EQ(store.WriteToFile(dir.filePath("no/such/dir/x.cfg").toStdString()), ini::kNotWritable);
    EXPECT_EQ(store.WriteToFile(dir.path().toStdString()), ini::kNotWritable);
    {
        // The disk runs out (a file size limit does the same, root or not) after the temporary
        // file was created: the former file stays and the temporary one is removed.
        FileSizeLimit limit(4096);
        EXPECT_EQ(store.WriteToFile(target), ini::kIoError);
    }
    EXPECT_EQ(ReadBytes(target), former);
    EXPECT_TRUE(TemporaryFiles(dir.path().toStdString()).empty());

    // A temporary name in use is skipped, not reused.
    const std::string squatter = dir.filePath("ini$$0.TMP").toStdString();
    WriteBytes(squatter, "someone else's");
    ASSERT_EQ(store.WriteToFile(target), ini::kSuccess);
    EXPECT_EQ(ReadBytes(target), store.WriteToString());
    EXPECT_EQ(ReadBytes(squatter), "someone else's");
    EXPECT_EQ(TemporaryFiles(dir.path().toStdString()), std::vector<std::string>{"ini$$0.TMP"});
    // The replaced file carries the former file's 0640 mode, not one of its own.
    EXPECT_EQ(std::filesystem::status(target).permissions(), std::filesystem::perms(0640));

    // Every temporary name taken: nothing is written.
    for (int n = 1; n < 1000; ++n) {
        WriteBytes(dir.filePath(QString("ini$$%1.TMP").arg(n)).toStdString(), "");
    }
    const std::string written = ReadBytes(target);
    ini::IniStore other;
    other.PutInt("s", "t", 1);
    EXPECT_EQ(other.WriteToFile(target), ini::kNoTemporaryName);
    EXPECT_EQ(ReadBytes(target), written);

    // Leftovers of writers killed during their saves (untouched for longer than any save takes)
    // give their names back: a station that crashed a thousand times can still save.
    const auto old = std::filesystem::file_time_type::clock::now() - std::chrono::hours(1);
    // Only the even-numbered half is aged by an hour, giving 500 names the writer may reclaim as
    // stale leftovers.
    for (int n = 0; n < 1000; n += 2) {
        std::filesystem::last_write_time(dir.filePath(QString("ini$$%1.TMP").arg(n)).toStdString(), old);
    }
    ASSERT_EQ(other.WriteToFile(target), ini::kSuccess);
    EXPECT_EQ(ReadBytes(target), other.WriteToString());
    // ini$$0 was aged too, so the squatter's name is reused and renamed onto the target. That
    // leaves 999 of the 1000 files.
    EXPECT_FALSE(std::filesystem::exists(squatter));  // the first stale name was taken and renamed
    EXPECT_EQ(TemporaryFiles(dir.path().toStdString()).size(), 999u);
}
