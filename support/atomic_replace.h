// Replacing a file as a whole, the one way every file the station keeps is saved: the new content
// goes to a temporary file of its own in the target's directory, is flushed and synced to the disk,
// takes the former file's mode, and is then renamed over the target. The target is never removed
// first, so at every moment it is the former file or the complete new one. Once the rename is done
// the save has succeeded; the directory is synced after it so the rename survives a power loss, and
// a directory that cannot be synced is a warning for the caller, not a failure.
#pragma once

#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

namespace vantorel::support {

// The mode of a file that did not exist before (a replaced file always keeps its former mode).
enum class NewFileMode {
    Default,    // what the process's umask gives a new file
    OwnerOnly,  // read and write for the owner only, for files that hold secrets
};

// The step of a replace that failed.
enum class ReplaceStep {
    None,             // nothing failed: the target holds the new content
    CreateTemporary,  // no temporary file could be made beside the target (EEXIST: all names in use)
    Write,            // writing, keeping the mode, syncing or closing the temporary file
    Rename,           // the temporary file could not take the target's place
};

struct ReplaceResult {
    ReplaceStep failed = ReplaceStep::None;
    int error = 0;  // the errno of the failed step
    // After a replace: the errno of a directory that could not be synced, else 0. The new file is
    // in place, but a power loss soon after might still bring back the former one.
    int directoryError = 0;

    [[nodiscard]] bool Replaced() const { return failed == ReplaceStep::None; }
};

// Writes the content into the open temporary file. Returns 0, or the errno of the failed write.
using ContentWriter = std::function<int(std::FILE* file)>;

// Replaces `target` with what `write` puts into a temporary file "<prefix>N.TMP" beside it (see
// CreateTemporaryBeside). On failure the target is as it was and the temporary file is gone.
[[nodiscard]] ReplaceResult ReplaceFile(const std::filesystem::path& target,
                                        const std::string& temporaryPrefix, const ContentWriter& write,
                                        NewFileMode mode = NewFileMode::Default);
// The same for bytes held in memory.
[[nodiscard]] ReplaceResult ReplaceFile(const std::filesystem::path& target,
                                        const std::string& temporaryPrefix, std::string_view bytes,
                                        NewFileMode mode = NewFileMode::Default);

// The warning of a replace whose directory could not be synced, ready for a message; empty when
// there is none.
[[nodiscard]] std::string DirectoryWarningText(const std::filesystem::path& target,
                                               const ReplaceResult& result);

}  // namespace vantorel::support
