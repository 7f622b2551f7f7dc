/*
 * Makes the load and save decisions for the station password. LoadPasswordState fills a
 * PasswordState from the file named in it, SavePwChange checks a requested change and writes a new
 * file, and the two text functions phrase the outcome for the operator. Each load starts from the
 * default password with protection off, and any failure to read a file that is there turns
 * protection on. passWordKnown gates PasswordMatches, so a state whose password was lost rejects
 * every typed text, an empty one included. The state in memory changes only after
 * WritePasswordFile reports success.
 */
#include "access/password_state.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace vantorel::access {

LoadResult LoadPasswordState(PasswordState& state) {
    state.passWord = kDefaultPassword;
    state.passWordEnable = kStateOff;
    state.passWordKnown = true;
    state.unreadable.clear();
    std::error_code ec;
    const std::filesystem::path path(state.passWordFileName);
    // symlink_status counts a symlink whose target is gone as a file that is there, so it takes
    // the unreadable path below rather than NoFile.
    if (!std::filesystem::exists(std::filesystem::symlink_status(path, ec))) {
        return LoadResult::NoFile;
    }
    // A file that is there but cannot be read never opens the lock: it may hold a password, and
    // only removing it (which the operator can see and undo) goes back to the default.
    const auto unreadable = [&state](const std::string& reason) {
        state.passWordEnable = kStateOn;
        state.passWordKnown = false;
        state.passWord.clear();
        state.unreadable = reason;
        return LoadResult::Damaged;
    };
    const bool regular = std::filesystem::is_regular_file(path, ec);
    if (ec) {
        return unreadable(ec.message());
    }
    if (!regular) {
        return unreadable(std::filesystem::is_directory(path, ec) ? "it is a directory" : "it is not a file");
    }
    // errno is cleared first so that a stale value is not given as the reason when the stream
    // fails without setting it.
    errno = 0;
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return unreadable(errno != 0 ? std::strerror(errno) : "it cannot be opened");
    }
    const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (in.bad()) {
        return unreadable(errno != 0 ? std::strerror(errno) : "read error");
    }
    const PasswordFileContent content = ReadPasswordText(bytes);
    if (content.damaged) {
        // Never open the lock on a damaged file: protection on, and the password only when the
        // file still holds one.
        state.passWordEnable = kStateOn;
        state.passWordKnown = content.lines >= kPasswordLine && !content.passWord.empty();
        state.passWord = state.passWordKnown ? content.passWord : std::string();
        return LoadResult::Damaged;
    }
    state.passWord = content.passWord;
    state.passWordEnable = content.passWordEnable;
    return LoadResult::Loaded;
}

bool PasswordMatches(const PasswordState& state, std::string_view typed) {
    return state.passWordKnown && typed == state.passWord;
}

SaveResult SavePwChange(PasswordState& state, const PasswordChange& change, uint32_t seed,
                        std::string& reason) {
    reason.clear();
    if (!PasswordMatches(state, change.current)) {
        return SaveResult::WrongCurrent;
    }
    if (change.newPassword != change.confirm) {
        return SaveResult::ConfirmFailed;
    }
    // An empty new password keeps the one in force; confirm must then be empty too, since the
    // comparison above has already run.
    const std::string password = change.newPassword.empty() ? state.passWord : change.newPassword;
    // Only a new password is checked; a kept one is written as it stands.
    if (!change.newPassword.empty() && !IsStorablePassword(change.newPassword)) {
        return SaveResult::NotStorable;
    }
    const std::string enable = change.protection ? kStateOn : kStateOff;
    reason = WritePasswordFile(state.passWordFileName, PasswordFileText(password, enable, seed));
    if (!reason.empty()) {
        return SaveResult::WriteFailed;
    }
    state.passWord = password;
    state.passWordEnable = enable;
    return SaveResult::Saved;
}

std::string DamagedFileText(const PasswordState& state) {
    const std::string what =
        state.unreadable.empty() ? std::string("is damaged") : "cannot be read (" + state.unreadable + ")";
    return "The password file\n" + state.passWordFileName + "\n" + what + ". File and Configure stay locked" +
           (state.passWordKnown ? std::string(".") : std::string(" and no password unlocks them.")) +
           "\n\nTo reset the password, remove this file and start the station again: it then starts "
           "without protection and with the default password.";
}

std::string SaveFailedText(const PasswordState& state, const std::string& reason) {
    return "The password could not be saved to\n" + state.passWordFileName + ":\n" + reason +
           ".\nThe password and the password file are unchanged.";
}

}  // namespace vantorel::access
