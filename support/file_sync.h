// The parts of replacing a file atomically and durably (see atomic_replace.h, which puts them
// together): a temporary file of its own beside the target, its bytes on the disk before it is
// renamed over the target, and the rename itself once it is done.
#pragma once

#include <cstdio>
#include <filesystem>
#include <string>

namespace vantorel::support {

// Flushes the C stream and syncs the file to the disk. 0 on success, otherwise the errno.
[[nodiscard]] int SyncFile(std::FILE* file);

// Syncs a directory, so a rename in it survives a power loss. 0 on success, and also where the
// file system cannot sync a directory (that is no failure); otherwise the errno, also of a
// directory that cannot be opened.
[[nodiscard]] int SyncDirectory(const std::filesystem::path& directory);

// How many numbered temporary names a directory offers ("<prefix>0.TMP" to "<prefix>999.TMP").
inline constexpr int kTemporaryNames = 1000;
// A temporary file untouched for this long is a leftover of a writer killed during its save: no
// save takes that long.
inline constexpr int kStaleTemporarySeconds = 600;

// Creates "<prefix>N.TMP" in `directory` with the first free N, exclusively, so a name another
// writer has just taken is never reused. A leftover of a killed writer (older than
// kStaleTemporarySeconds) is removed and its name taken, so crashes cannot use the names up one by
// one. Returns the file open for writing and its name, or nullptr and the errno (EEXIST: every
// name is in use).
[[nodiscard]] std::FILE* CreateTemporaryBeside(const std::filesystem::path& directory,
                                               const std::string& prefix, std::filesystem::path& name,
                                               int& error);

}  // namespace vantorel::support
