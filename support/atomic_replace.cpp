#include "support/atomic_replace.h"

#include <sys/stat.h>
#include <cerrno>
#include <cstdio>
#include <system_error>

#include "support/file_sync.h"

namespace vantorel::support {

namespace {

constexpr std::size_t kWriteBuffer = 16384;

int LastError() {
    return errno != 0 ? errno : EIO;
}

// The mode the temporary file must have before it takes the target's place: the former file's, or
// for a new file the default one (left as created) or the owner's alone. 0 or the errno.
int SetMode(std::FILE* file, const std::filesystem::path& target, NewFileMode mode) {
    struct stat former {};
    if (::stat(target.c_str(), &former) == 0) {
        return ::fchmod(::fileno(file), former.st_mode & 07777) == 0 ? 0 : LastError();
    }
    if (errno != ENOENT) {
        // The former file's mode is unknown: replacing it might widen who may read it.
        return LastError();
    }
    if (mode == NewFileMode::OwnerOnly) {
        return ::fchmod(::fileno(file), S_IRUSR | S_IWUSR) == 0 ? 0 : LastError();
    }
    return 0;
}

}  // namespace

ReplaceResult ReplaceFile(const std::filesystem::path& target, const std::string& temporaryPrefix,
                          const ContentWriter& write, NewFileMode mode) {
    ReplaceResult result;
    const std::filesystem::path directory = target.parent_path();
    std::filesystem::path temporary;
    int error = 0;
    std::FILE* file = CreateTemporaryBeside(directory, temporaryPrefix, temporary, error);
    if (file == nullptr) {
        result.failed = ReplaceStep::CreateTemporary;
        result.error = error;
        return result;
    }
    const auto failed = [&](ReplaceStep step, int stepError) {
        if (file != nullptr) {
            std::fclose(file);
        }
        std::error_code ec;
        std::filesystem::remove(temporary, ec);
        result.failed = step;
        result.error = stepError;
        return result;
    };
    if (std::setvbuf(file, nullptr, _IOFBF, kWriteBuffer) != 0) {
        return failed(ReplaceStep::Write, ENOMEM);
    }
    if (const int modeError = SetMode(file, target, mode); modeError != 0) {
        return failed(ReplaceStep::Write, modeError);
    }
    errno = 0;
    if (const int writeError = write(file); writeError != 0) {
        return failed(ReplaceStep::Write, writeError);
    }
    if (const int syncError = SyncFile(file); syncError != 0) {
        return failed(ReplaceStep::Write, syncError);
    }
    const int closed = std::fclose(file);
    file = nullptr;
    if (closed != 0) {
        return failed(ReplaceStep::Write, LastError());
    }
    // rename() replaces the target in one step: it is the former file or the new one, never
    // missing and never a part of either.
    if (::rename(temporary.c_str(), target.c_str()) != 0) {
        return failed(ReplaceStep::Rename, LastError());
    }
    result.directoryError = SyncDirectory(directory);
    return result;
}

ReplaceResult ReplaceFile(const std::filesystem::path& target, const std::string& temporaryPrefix,
                          std::string_view bytes, NewFileMode mode) {
    return ReplaceFile(
        target, temporaryPrefix,
        [bytes](std::FILE* file) {
            return std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size() ? 0 : LastError();
        },
        mode);
}

std::string DirectoryWarningText(const std::filesystem::path& target, const ReplaceResult& result) {
    if (!result.Replaced() || result.directoryError == 0) {
        return {};
    }
    const std::filesystem::path directory = target.parent_path().empty() ? "." : target.parent_path();
    return target.string() + " was saved, but its directory " + directory.string() + " cannot be synced (" +
           std::error_code(result.directoryError, std::generic_category()).message() +
           "): a power loss soon after may bring back the former file";
}

}  // namespace vantorel::support
