#include "support/file_sync.h"

#include <cerrno>

#ifdef _WIN32
#include <io.h>
#else
#include <fcntl.h>
#include <unistd.h>
#endif

namespace vantorel::support {

int SyncFile(std::FILE* file) {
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
    return 0;
#else
    const int fd = ::open(directory.empty() ? "." : directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        return 0;
    }
    int result = 0;
    if (::fsync(fd) != 0 && errno != EINVAL && errno != EROFS && errno != ENOTSUP) {
        result = errno;
    }
    ::close(fd);
    return result;
#endif
}

}  // namespace vantorel::support
