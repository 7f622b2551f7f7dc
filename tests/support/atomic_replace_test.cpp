// Replacing a file as a whole, with real files: the mode a replaced and a new file get, failures at
// each step leaving the former file byte for byte and no temporary file, and a directory that
// cannot be synced reported as a warning of a save that succeeded.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <QTemporaryDir>
#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include "support/atomic_replace.h"
#include "support/file_sync.h"
#include "tests/config/file_helpers.h"

using namespace vantorel;
using vantorel::testing::FileSizeLimit;
using vantorel::testing::ReadBytes;
using vantorel::testing::WriteBytes;

namespace {

namespace fs = std::filesystem;

// Lists the entries directly in `directory`, sorted so tests compare against a fixed order; an
// equal list shows no temporary file was left behind.
std::vector<std::string> Names(const fs::path& directory) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(directory)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

// Keeps the permission bits with set-user-ID, set-group-ID and sticky (07777) and drops the file
// type; a failed stat is reported and yields 0, since st starts zeroed.
mode_t ModeOf(const fs::path& file) {
    struct stat st {};
    EXPECT_EQ(::stat(file.c_str(), &st), 0) << file;
    return st.st_mode & 07777;
}

// The process's umask, without changing it for longer than the call.
mode_t Umask() {
    // umask can only be read by setting it, so 022 holds just until the next call puts the old
    // mask back.
    const mode_t mask = ::umask(022);
    ::umask(mask);
    return mask;
}

}  // namespace

TEST(AtomicReplace, AReplacedFileKeepsItsModeAndANewOneGetsTheAskedOne) {
    const struct {
        const char* what;
        int former;  // -1: no former file
        support::NewFileMode asked;
        mode_t expected;
    } cases[] = {
        {"former 0640 kept", 0640, support::NewFileMode::Default, 0640},
        {"former 0604 kept although owner-only asked", 0604, support::NewFileMode::OwnerOnly, 0604},
        {"former 0400 kept (the directory decides, not the file)", 0400, support::NewFileMode::Default, 0400},
        {"new file: the umask's mode", -1, support::NewFileMode::Default, 0666 & ~Umask()},
        {"new file: owner only", -1, support::NewFileMode::OwnerOnly, 0600},
    };
    // Every row gets its own temporary directory, removed when the iteration ends, so no row sees
    // another's files.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir dir;
        const fs::path target = dir.filePath("target.cfg").toStdString();
        // The former file is written first and then given the row's mode, so even 0400, which
        // denies the owner writing, is in place before the replace.
        if (c.former >= 0) {
            WriteBytes(target, "former");
            fs::permissions(target, fs::perms(c.former));
        }
        // "t$$" is the prefix of the temporary file's name, which the failure test builds as "t$$"
        // + number + ".TMP".
        const support::ReplaceResult result = support::ReplaceFile(target, "t$$", "new content", c.asked);
        ASSERT_TRUE(result.Replaced()) << result.error;
        EXPECT_EQ(result.directoryError, 0);
        EXPECT_EQ(ReadBytes(target), "new content");
        EXPECT_EQ(ModeOf(target), c.expected);
        // Nothing but the target remains, so no temporary file is left.
        EXPECT_EQ(Names(dir.path().toStdString()), std::vector<std::string>{"target.cfg"});
    }
}

TEST(AtomicReplace, AFailedStepLeavesTheFormerFileAndNoTemporaryFile) {
    const std::string former = "[old]\r\nkeep = 1\r\n";
    const std::string big(64 * 1024, 'x');  // larger than the write buffer: some of it reaches the disk
    enum class Fault { FileSizeLimit, WriterFails, DirectoryAtTarget, DirectoryGone, NamesUsedUp };
    const struct {
        const char* what;
        Fault fault;
        support::ReplaceStep step;
        int error;
    } cases[] = {
        {"the disk takes no more (a file-size limit)", Fault::FileSizeLimit, support::ReplaceStep::Write,
         EFBIG},
        {"the writer reports a failure", Fault::WriterFails, support::ReplaceStep::Write, EIO},
        {"a directory stands where the file goes", Fault::DirectoryAtTarget, support::ReplaceStep::Rename,
         EISDIR},
        {"the directory is gone", Fault::DirectoryGone, support::ReplaceStep::CreateTemporary, ENOENT},
        {"every temporary name is in use", Fault::NamesUsedUp, support::ReplaceStep::CreateTemporary, EEXIST},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir dir;
        fs::path target = dir.filePath("target.cfg").toStdString();
        WriteBytes(target, former);
        std::vector<std::string> before = {"target.cfg"};
        support::ReplaceResult result;
        switch (c.fault) {
            // The limit object lives only inside these braces; 64 KiB against 4096 bytes must stop
            // the write with EFBIG.
            case Fault::FileSizeLimit: {
                const FileSizeLimit limit(4096);
                result = support::ReplaceFile(target, "t$$", big);
                break;
            }
            case Fault::WriterFails:
                // The writer writes all of `big` yet returns EIO, so the failure must come from
                // its returned code alone.
                result = support::ReplaceFile(target, "t$$", [&](std::FILE* file) {
                    std::fwrite(big.data(), 1, big.size(), file);
                    return EIO;
                });
                break;
            case Fault::DirectoryAtTarget:
                // With a directory where the file goes, renaming onto it fails with EISDIR, and
                // the listing then holds just that directory.
                fs::remove(target);
                fs::create_directory(target);
                result = support::ReplaceFile(target, "t$$", big);
                break;
            case Fault::DirectoryGone:
                // The target sits in a subdirectory that does not exist, so even creating the
                // temporary file fails, with ENOENT.
                target = dir.filePath("gone/target.cfg").toStdString();
                result = support::ReplaceFile(target, "t$$", big);
                break;
            case Fault::NamesUsedUp:
                // Takes every temporary name from "t$$0.TMP" up to kTemporaryNames - 1 so creating
                // one fails with EEXIST; the names join `before`, sorted as Names sorts, so they
                // must survive untouched.
                for (int n = 0; n < support::kTemporaryNames; ++n) {
                    const std::string name = "t$$" + std::to_string(n) + ".TMP";
                    WriteBytes(dir.filePath(QString::fromStdString(name)).toStdString(), "");
                    before.push_back(name);
                }
                std::sort(before.begin(), before.end());
                result = support::ReplaceFile(target, "t$$", big);
                break;
        }
        EXPECT_FALSE(result.Replaced());
        EXPECT_EQ(result.failed, c.step);
        EXPECT_EQ(result.error, c.error);
        EXPECT_TRUE(support::DirectoryWarningText(target, result).empty());
        // The former bytes are compared only where the target is still that file; in the other two
        // cases it is a directory or never existed.
        if (c.fault != Fault::DirectoryAtTarget && c.fault != Fault::DirectoryGone) {
            EXPECT_EQ(ReadBytes(target), former);
        }
        EXPECT_EQ(Names(dir.path().toStdString()), before);
    }
}

// A directory its writer may add files to but not read (mode 0300) cannot be opened to be synced.
// Root may open any directory, so as root the save runs in a child process as the user nobody.
TEST(AtomicReplace, ADirectoryThatCannotBeSyncedIsAWarningOfASuccessfulSave) {
    QTemporaryDir top;
    const fs::path outer = top.path().toStdString();
    const fs::path dir = outer / "station";
    fs::create_directory(dir);
    const fs::path target = dir / "Station.cfg";
    WriteBytes(target, "former");
    // As root the directory and file go to nobody, whom the child becomes, and the outer directory
    // gets 0711 so nobody can pass through it.
    const bool root = ::geteuid() == 0;
    constexpr uid_t kNobody = 65534;
    if (root) {
        ASSERT_EQ(::chown(dir.c_str(), kNobody, kNobody), 0);
        ASSERT_EQ(::chown(target.c_str(), kNobody, kNobody), 0);
        fs::permissions(outer, fs::perms(0711));
    }
    fs::permissions(dir, fs::perms(0300));

    // The child sends back two ints over this pipe: whether the file was replaced and the
    // directory error.
    int report[2];
    ASSERT_EQ(::pipe(report), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::close(report[0]);
        // The group is changed before the user, since after setuid to nobody the process may no
        // longer change its group; exit code 3 marks a failed switch.
        if (root && (::setgid(kNobody) != 0 || ::setuid(kNobody) != 0)) {
            ::_exit(3);
        }
        const support::ReplaceResult result = support::ReplaceFile(target, "t$$", "new content");
        const int answer[2] = {result.Replaced() ? 1 : 0, result.directoryError};
        // Exit code 4 means the answer could not be written whole.
        const bool sent = ::write(report[1], answer, sizeof answer) == static_cast<ssize_t>(sizeof answer);
        ::_exit(sent ? 0 : 4);
    }
    ::close(report[1]);
    int answer[2] = {-1, -1};
    // answer starts at -1, -1 so a short read cannot pass for a real one; got is checked after the
    // child is reaped.
    const ssize_t got = ::read(report[0], answer, sizeof answer);
    ::close(report[0]);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // The directory is made readable again before any ASSERT can end the test, so it can be listed
    // below and removed with the temporary directory.
    fs::permissions(dir, fs::perms(0700));
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    ASSERT_EQ(got, static_cast<ssize_t>(sizeof answer));

    EXPECT_EQ(answer[0], 1) << "the rename was done: the save succeeded";
    // The rename succeeded, yet opening the directory for its sync failed with EACCES.
    EXPECT_EQ(answer[1], EACCES);
    EXPECT_EQ(ReadBytes(target), "new content");
    EXPECT_EQ(Names(dir), std::vector<std::string>{"Station.cfg"});

    support::ReplaceResult warned;
    // A hand-made result carrying only that error checks the warning text: it names the directory
    // and gives the error's text, "Permission denied" for EACCES.
    warned.directoryError = answer[1];
    const std::string text = support::DirectoryWarningText(target, warned);
    EXPECT_NE(text.find(dir.string()), std::string::npos) << text;
    EXPECT_NE(text.find("Permission denied"), std::string::npos) << text;
}
