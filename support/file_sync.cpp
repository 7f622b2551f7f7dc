/*
 * Flushes files and directories to the disk and picks exclusive temporary names beside a target.
 * CreateTemporaryBeside tries the numbered names in order and reclaims stale ones. SyncFile makes
 * the written bytes durable, and SyncDirectory makes a later rename durable.
 */
#include "support/file_sync.h"

#include <cerrno>
#include <chrono>
#include <system_error>

#ifdef _WIN32
#include <io.h>
#else
#include <fcntl.h>
#include <unistd.h>
#endif

namespace vantorel::support {

int SyncFile(std::FILE* file) {
    // The C stream's buffer must reach the descriptor before syncing it means anything.
    if (std::fflush(file) != 0) {
        return errno != 0 ? errno : EIO;
    }
#ifdef _WIN32
    return _commit(_fileno(file)) == 0 ? 0 : errno;
#else
    return ::fsync(::fileno(file)) == 0 ? 0 : errno;
#endif
}

int SyncDirectory(const std::filesystem::path& directory) {
#ifdef _WIN32
    (void)directory;
    // On Windows no directory is synced, and success is reported.
    return 0;
#else
    const int fd = ::open(directory.empty() ? "." : directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        // A directory that cannot be opened cannot be synced either.
        return errno != 0 ? errno : EIO;
    }
    int result = 0;
    // These codes come from file systems that cannot sync a directory, so they count as success.
    if (::fsync(fd) != 0 && errno != EINVAL && errno != EROFS && errno != ENOTSUP) {
        result = errno;
    }
    ::close(fd);
    return result;
#endif
}

namespace {

bool IsStale(const std::filesystem::path& file) {
    std::error_code ec;
    const auto written = std::filesystem::last_write_time(file, ec);
    // A file whose time cannot be read is treated as not stale and left in place.
    return !ec && std::filesystem::file_time_type::clock::now() - written >
                      std::chrono::seconds(kStaleTemporarySeconds);
}

std::FILE* CreateExclusively(const std::filesystem::path& name, int& error) {
    errno = 0;
    // The x mode fails with EEXIST when the name exists, so an existing file is never opened or
    // truncated.
    std::FILE* file = std::fopen(name.string().c_str(), "wbx");
    error = file != nullptr ? 0 : (errno != 0 ? errno : EIO);
    return file;
}

}  // namespace

std::FILE* CreateTemporaryBeside(const std::filesystem::path& directory, const std::string& prefix,
                                 std::filesystem::path& name, int& error) {
    for (int n = 0; n < kTemporaryNames; ++n) {
        name = directory / (prefix + std::to_string(n) + ".TMP");
        std::FILE* file = CreateExclusively(name, error);
        if (file == nullptr && error == EEXIST && IsStale(name)) {
            std::error_code ec;
            std::filesystem::remove(name, ec);
            // Another writer may have taken the freed name meanwhile; then the search goes on.
            file = CreateExclusively(name, error);
        }
        if (file != nullptr) {
            return file;
        }
        // Any error other than a taken name, such as a missing directory, ends the search at once.
        if (error != EEXIST) {
            return nullptr;
        }
    }
    error = EEXIST;
    return nullptr;
}

}  // namespace vantorel::support
