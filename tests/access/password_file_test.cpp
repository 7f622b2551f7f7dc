// The password file: its scrambling, the 101 lines a save writes, what any text reads back as
// (LF and CR LF, long lines, files cut short), and saves that fail without losing the former file.
#include <unistd.h>

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <filesystem>
#include <string>
#include <vector>

#include "access/password_file.h"
#include "access/password_state.h"
#include "tests/config/file_helpers.h"

using namespace vantorel;
using vantorel::testing::FileSizeLimit;
using vantorel::testing::ReadBytes;
using vantorel::testing::WriteBytes;

namespace {

// Splits on CR LF only and drops the separators, so a bare LF stays inside a line. Text after the
// final CR LF fails the expectation and is not returned.
std::vector<std::string> SplitCrLf(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2) {
        lines.push_back(text.substr(start, end - start));
    }
    EXPECT_EQ(start, text.size()) << "text after the last line end";
    return lines;
}

// A file of `lines` filler lines "x<n>" with the given lines put in place (1-based).
std::string FileOf(int lines, const std::vector<std::pair<int, std::string>>& put, const char* end = "\r\n") {
    std::string text;
    // When a line number appears twice in `put`, the later entry wins, because the loop never
    // stops at the first match.
    for (int n = 1; n <= lines; ++n) {
        std::string line = "x" + std::to_string(n);
        for (const auto& [number, content] : put) {
            if (number == n) {
                line = content;
            }
        }
        text += line + end;
    }
    return text;
}

std::vector<std::string> TemporaryFiles(const std::string& directory) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(directory)) {
        // rfind from position 0 is a prefix test; it keeps names starting with pwprt$$, which a
        // save must not leave behind.
        if (entry.path().filename().string().rfind("pwprt$$", 0) == 0) {
            names.push_back(entry.path().filename().string());
        }
    }
    return names;
}

}  // namespace

TEST(PasswordFile, ScramblingGivesTheStoredForms) {
    // The expected stored forms are fixed, so any change to the scrambling shows up here.
    EXPECT_EQ(access::ScramblePassword("abc"), "hlp");
    EXPECT_EQ(access::ScramblePassword(access::kDefaultPassword), ";B>GFFKUTX");  // worked by hand
    EXPECT_EQ(access::ScrambleState("ON"), "eq");
    EXPECT_EQ(access::ScrambleState("OFF"), "eiv");
    EXPECT_EQ(access::UnscrambleState("eiv"), "OFF");
    // Modulo 256 both ways.
    EXPECT_EQ(access::ScramblePassword("\xFF\xFE"), std::string("\x06\x08"));
    EXPECT_EQ(access::UnscramblePassword(std::string("\x06\x08")), "\xFF\xFE");

    // Every printable character at every position of a password survives, and none of them is
    // stored as a byte that would break the line structure.
    for (char c = ' '; c <= '~'; ++c) {
        // A password of maximum length made of one character tests that character at every
        // position at once.
        const std::string plain(access::kPasswordMax, c);
        const std::string stored = access::ScramblePassword(plain);
        EXPECT_EQ(access::UnscramblePassword(stored), plain);
        // The explicit length 3 keeps the NUL in the set; built from the literal alone, the string
        // would end before it.
        EXPECT_EQ(stored.find_first_of(std::string("\0\r\n", 3)), std::string::npos) << c;
    }
}

TEST(PasswordFile, ASaveWrites101LinesWithPasswordAndStateInTheirPlaces) {
    const std::string password = "Line 2 ~Setup";
    const std::string text = access::PasswordFileText(password, "ON", 1234);
    const std::vector<std::string> lines = SplitCrLf(text);
    // Exactly 101 pieces means the text has 101 CR LF line ends and nothing after the last.
    ASSERT_EQ(lines.size(), 101u);
    EXPECT_EQ(text.find('\n'), text.find("\r\n") + 1);  // no bare line feed
    EXPECT_EQ(lines[36], access::ScramblePassword(password));
    EXPECT_EQ(lines[80], access::ScramblePassword(password));
    EXPECT_EQ(lines[79], "eq");
    std::size_t longest = 0;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        // The three fixed lines are skipped; only the filler is held to its length and byte range.
        if (i == 36 || i == 79 || i == 80) {
            continue;
        }
        EXPECT_LE(lines[i].size(), 18u) << "line " << i + 1;
        longest = std::max(longest, lines[i].size());
        for (const char c : lines[i]) {
            // Filler bytes must lie between '!' and '}', so none is a blank, CR or LF; this also
            // catches a bare LF that splitting left inside a line.
            EXPECT_TRUE(c >= '!' && c <= '}') << "line " << i + 1 << " byte " << int(c);
        }
    }
    EXPECT_GT(longest, 0u);  // the filler is not empty

    // Another seed, other filler; the same password and state.
    const std::string other = access::PasswordFileText(password, "ON", 99);
    // Only the seed differs, so the filler must depend on it.
    EXPECT_NE(other, text);
    // Reading the text back must give the same password and state whatever the filler.
    const access::PasswordFileContent read = access::ReadPasswordText(other);
    EXPECT_EQ(read.passWord, password);
    EXPECT_EQ(read.passWordEnable, "ON");
    EXPECT_EQ(read.lines, 101);
    EXPECT_FALSE(read.damaged);
}

TEST(PasswordFile, ReadingTakesLines37And80ByTheLineRule) {
    const std::string pw = access::ScramblePassword("abc");
    const std::string off = access::ScrambleState("OFF");
    const std::string on = access::ScrambleState("ON");
    const std::string twentyFive = access::ScramblePassword("ABCDEFGHIJKLMNOPQRSTUVWXY");
    std::string noFinalEnd = FileOf(80, {{37, pw}, {80, off}});
    noFinalEnd.resize(noFinalEnd.size() - 2);
    std::string mixed = FileOf(101, {{37, pw}, {80, off}});
    mixed.replace(mixed.find("\r\nx3\r\n"), 6, "\nx3\n");

    const struct {
        const char* why;
        std::string text;
        std::string password;
        std::string enable;
        bool damaged;
    } cases[] = {
        {"CR LF line ends", FileOf(101, {{37, pw}, {80, off}}), "abc", "OFF", false},
        {"LF line ends (written on another system)", FileOf(101, {{37, pw}, {80, on}}, "\n"), "abc", "ON",
         false},
        {"both kinds of line end in one file", mixed, "abc", "OFF", false},
        {"a longer password line keeps its first 20 characters", FileOf(101, {{37, twentyFive}, {80, on}}),
         "ABCDEFGHIJKLMNOPQRST", "ON", false},
        {"a longer state line keeps its first 3 characters", FileOf(101, {{37, pw}, {80, off + "junk"}}),
         "abc", "OFF", false},
        {"line 80 as the last line without a line end", noFinalEnd, "abc", "OFF", false},
        {"any state but OFF means protection on", FileOf(101, {{37, pw}, {80, "eiw"}}), "abc", "OFG", false},
        {"an empty file", "", "", "", true},
        {"cut off after 36 lines", FileOf(36, {}), "", "", true},
        {"cut off after 79 lines", FileOf(79, {{37, pw}}), "abc", "", true},
        {"an empty password line", FileOf(101, {{37, ""}, {80, off}}), "", "OFF", true},
    };
    // SCOPED_TRACE labels each failure with the case's reason.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        const access::PasswordFileContent read = access::ReadPasswordText(c.text);
        EXPECT_EQ(read.passWord, c.password);
        EXPECT_EQ(read.passWordEnable, c.enable);
        EXPECT_EQ(read.damaged, c.damaged);
    }
}

TEST(PasswordFile, LoadingGivesTheDefaultsOrTheSafeReading) {
    QTemporaryDir dir;
    // Every case rebuilds whatever stands at this one path.
    const std::string path = dir.filePath("pwprt.zip").toStdString();
    const std::string pw = access::ScramblePassword("Mixed Case");
    // What stands in the file's place besides a file with `text`: ways a password file can be
    // there and unreadable, also for root.
    enum Place { File, Directory, LinkToItself, LinkToNothing, NoPermission };
    const struct {
        const char* why;
        std::string text;  // with File: "" = no file at all
        Place place;
        access::LoadResult result;
        bool protection;
        bool known;
        std::string password;
        const char* unreadable;  // the reason a file that is there could not be read
    } cases[] = {
        {"no file", {}, File, access::LoadResult::NoFile, false, true, access::kDefaultPassword, ""},
        {"a directory in its place",
         {},
         Directory,
         access::LoadResult::Damaged,
         true,
         false,
         "",
         "it is a directory"},
        {"a link to itself",
         {},
         LinkToItself,
         access::LoadResult::Damaged,
         true,
         false,
         "",
         "Too many levels of symbolic links"},
        {"a link to nothing",
         {},
         LinkToNothing,
         access::LoadResult::Damaged,
         true,
         false,
         "",
         "No such file or directory"},
        {"no permission to read it", FileOf(101, {{37, pw}, {80, "eiv"}}), NoPermission,
         access::LoadResult::Damaged, true, false, "", "Permission denied"},
        {"protection off", FileOf(101, {{37, pw}, {80, "eiv"}}), File, access::LoadResult::Loaded, false,
         true, "Mixed Case", ""},
        {"protection on", FileOf(101, {{37, pw}, {80, "eq"}}), File, access::LoadResult::Loaded, true, true,
         "Mixed Case", ""},
        {"cut off after the password line", FileOf(50, {{37, pw}}), File, access::LoadResult::Damaged, true,
         true, "Mixed Case", ""},
        {"cut off before the password line", FileOf(10, {}), File, access::LoadResult::Damaged, true, false,
         "", ""},
        {"OFF on a file without its password", FileOf(101, {{37, ""}, {80, "eiv"}}), File,
         access::LoadResult::Damaged, true, false, "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        if (c.place == NoPermission && ::geteuid() == 0) {
            continue;  // root reads it anyway; the other places fail for root too
        }
        // remove_all clears the previous case's file, directory or link, so each case starts with
        // nothing at the path.
        std::filesystem::remove_all(path);
        switch (c.place) {
            case File:
            case NoPermission:
                // With File, an empty text writes nothing, which makes the no-file case.
                if (!c.text.empty()) {
                    WriteBytes(path, c.text);
                }
                if (c.place == NoPermission) {
                    // perms::none removes every permission, so opening fails with permission
                    // denied for anyone but root.
                    std::filesystem::permissions(path, std::filesystem::perms::none);
                }
                break;
            case Directory:
                std::filesystem::create_directory(path);
                break;
            case LinkToItself:
                // A relative link to its own name, so resolving it loops.
                std::filesystem::create_symlink("pwprt.zip", path);
                break;
            case LinkToNothing:
                // The link points at a name that is never created in the directory.
                std::filesystem::create_symlink("gone", path);
                break;
        }
        access::PasswordState state;
        state.passWordFileName = path;
        EXPECT_EQ(access::LoadPasswordState(state), c.result);
        EXPECT_EQ(access::ProtectionOn(state), c.protection);
        EXPECT_EQ(state.passWordKnown, c.known);
        EXPECT_EQ(state.passWord, c.password);
        EXPECT_EQ(state.unreadable, c.unreadable);
        // Matching the expected password succeeds exactly when the password is known; where it is
        // lost, the expected text is empty.
        EXPECT_EQ(access::PasswordMatches(state, c.password), c.known);
        // Letter case counts; and a lost password is matched by nothing, not even an empty text.
        EXPECT_FALSE(access::PasswordMatches(state, "mixed case"));
        EXPECT_FALSE(access::PasswordMatches(state, ""));
        // While protection is on, the default password must not match.
        EXPECT_FALSE(access::PasswordMatches(state, access::kDefaultPassword) && c.protection);
        if (c.result == access::LoadResult::Damaged) {
            // The one message at start names the file, what is wrong with it and how to reset.
            const std::string text = access::DamagedFileText(state);
            EXPECT_NE(text.find(path), std::string::npos) << text;
            // `*c.unreadable != 0` tests for a non-empty reason. A file that could not be read
            // must be reported with that reason in parentheses; a file that was read but is bad
            // must be reported as damaged.
            EXPECT_NE(text.find(*c.unreadable != 0 ? std::string("cannot be read (") + c.unreadable + ")"
                                                   : std::string("is damaged")),
                      std::string::npos)
                << text;
            EXPECT_NE(text.find("remove this file and start the station again"), std::string::npos) << text;
        }
    }
}

TEST(PasswordFile, SavingAChangeWritesOnlyWhatIsRight) {
    QTemporaryDir dir;
    const std::string path = dir.filePath("pwprt.zip").toStdString();
    // Written again before each case, so no case sees another case's save.
    const std::string former = access::PasswordFileText("Old one", "OFF", 1);
    const struct {
        const char* why;
        access::PasswordChange change;
        access::SaveResult result;
        std::string password;  // in force afterwards, and in the file when saved
        std::string enable;
    } cases[] = {
        {"the current password box no longer holds the password",
         {"old one", "", "", true},
         access::SaveResult::WrongCurrent,
         "Old one",
         "OFF"},
        {"new and confirm differ",
         {"Old one", "new", "New", true},
         access::SaveResult::ConfirmFailed,
         "Old one",
         "OFF"},
        {"an accented letter",
         {"Old one", "p\xE4ss", "p\xE4ss", true},
         access::SaveResult::NotStorable,
         "Old one",
         "OFF"},
        {"a control character",
         {"Old one", "tab\tbed", "tab\tbed", true},
         access::SaveResult::NotStorable,
         "Old one",
         "OFF"},
        {"a byte that scrambles to a line feed",
         {"Old one", "\x03", "\x03", true},
         access::SaveResult::NotStorable,
         "Old one",
         "OFF"},
        {"more than 20 characters",
         {"Old one", std::string(21, 'a'), std::string(21, 'a'), true},
         access::SaveResult::NotStorable,
         "Old one",
         "OFF"},
        {"empty new and confirm keep the password and store the state",
         {"Old one", "", "", true},
         access::SaveResult::Saved,
         "Old one",
         "ON"},
        {"a new password of 20 characters",
         {"Old one", "abcdefghij KLMNOPQR~", "abcdefghij KLMNOPQR~", false},
         access::SaveResult::Saved,
         "abcdefghij KLMNOPQR~",
         "OFF"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        WriteBytes(path, former);
        access::PasswordState state;
        state.passWordFileName = path;
        // ASSERT stops the test if the starting file fails to load, since the later checks would
        // mean nothing.
        ASSERT_EQ(access::LoadPasswordState(state), access::LoadResult::Loaded);
        std::string reason;
        // In these cases the fourth field decides the state: true gives ON when the save succeeds,
        // and refused changes keep OFF.
        EXPECT_EQ(access::SavePwChange(state, c.change, 7, reason), c.result);
        // `reason` stays empty even for refusals; it is filled only for write failures, as the
        // next test shows.
        EXPECT_EQ(reason, "");
        EXPECT_EQ(state.passWord, c.password);
        EXPECT_EQ(state.passWordEnable, c.enable);
        if (c.result == access::SaveResult::Saved) {
            // A saved file is read back from the disk, so the file itself is checked and not just
            // the state.
            const access::PasswordFileContent read = access::ReadPasswordText(ReadBytes(path));
            EXPECT_EQ(read.passWord, c.password);
            EXPECT_EQ(read.passWordEnable, c.enable);
            EXPECT_EQ(read.lines, 101);
        } else {
            // A refused change must leave the file byte for byte as it was.
            EXPECT_EQ(ReadBytes(path), former);
        }
        // No case may leave a temporary file behind, whether it saved or not.
        EXPECT_TRUE(TemporaryFiles(dir.path().toStdString()).empty());
    }
}

TEST(PasswordFile, AFailedSaveKeepsTheFormerFileAndPassword) {
    // Every case attempts the same acceptable change, so the failure can only come from the file
    // system.
    const access::PasswordChange change{"Old one", "Brand new", "Brand new", true};
    const std::string former = access::PasswordFileText("Old one", "OFF", 1);
    enum class Fault { DirectoryGone, FileSizeLimit, DirectoryInItsPlace };
    const struct {
        const char* why;
        Fault fault;
    } cases[] = {
        {"the program directory is gone", Fault::DirectoryGone},
        {"the disk takes no more (a file-size limit)", Fault::FileSizeLimit},
        {"a directory stands where the file goes", Fault::DirectoryInItsPlace},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        // A fresh directory for each case, because the first case deletes its own.
        QTemporaryDir dir;
        const std::string path = dir.filePath("pwprt.zip").toStdString();
        WriteBytes(path, former);
        access::PasswordState state;
        state.passWordFileName = path;
        ASSERT_EQ(access::LoadPasswordState(state), access::LoadResult::Loaded);
        std::string reason;
        access::SaveResult result;
        switch (c.fault) {
            case Fault::DirectoryGone:
                // With the directory removed, there is no place to create the temporary file.
                std::filesystem::remove_all(dir.path().toStdString());
                result = access::SavePwChange(state, change, 7, reason);
                break;
            case Fault::FileSizeLimit: {
                // The limit object lives only within these braces, so the reads after the switch
                // are made without it.
                const FileSizeLimit limit(300);
                result = access::SavePwChange(state, change, 7, reason);
                break;
            }
            case Fault::DirectoryInItsPlace:
                std::filesystem::remove(path);
                // A file cannot be renamed over a directory, so the replace must fail at its last
                // step.
                std::filesystem::create_directory(path);
                result = access::SavePwChange(state, change, 7, reason);
                break;
        }
        EXPECT_EQ(result, access::SaveResult::WriteFailed);
        EXPECT_FALSE(reason.empty());
        // After a failure, the password and state in force are still the former ones.
        EXPECT_EQ(state.passWord, "Old one");
        EXPECT_EQ(state.passWordEnable, "OFF");
        // Only in this case does the former file still exist to compare; the other faults removed
        // it or put a directory in its place.
        if (c.fault == Fault::FileSizeLimit) {
            EXPECT_EQ(ReadBytes(path), former);
            EXPECT_NE(reason.find("too large"), std::string::npos) << reason;
        }
        if (c.fault != Fault::DirectoryGone) {
            // With the directory gone there is nothing to list, so this check is skipped.
            EXPECT_TRUE(TemporaryFiles(dir.path().toStdString()).empty());
        }
        // The failure message must name the file the save was meant for.
        EXPECT_NE(access::SaveFailedText(state, reason).find(path), std::string::npos);
    }
}
