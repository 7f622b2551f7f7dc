// Making a replaced file durable: its bytes on the disk before it is renamed over the target, and
// the rename itself once it is done. Shared by every writer that replaces a file atomically.
#pragma once

#include <cstdio>
#include <filesystem>

namespace vantorel::support {

// Flushes the C stream and syncs the file to the disk. 0 on success, otherwise the errno.
[[nodiscard]] int SyncFile(std::FILE* file);

// Syncs a directory, so a rename in it survives a power loss. 0 on success, and also where the
// file system cannot sync a directory (that is no failure); otherwise the errno.
[[nodiscard]] int SyncDirectory(const std::filesystem::path& directory);

}  // namespace vantorel::support
