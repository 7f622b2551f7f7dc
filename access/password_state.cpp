#include "access/password_state.h"

#include <filesystem>
#include <fstream>
#include <iterator>

namespace vantorel::access {

LoadResult LoadPasswordState(PasswordState& state) {
    state.passWord = kDefaultPassword;
    state.passWordEnable = kStateOff;
    state.passWordKnown = true;
    std::error_code ec;
    if (!std::filesystem::is_regular_file(state.passWordFileName, ec)) {
        return LoadResult::NoFile;
    }
    std::ifstream in(state.passWordFileName, std::ios::binary);
    if (!in) {
        return LoadResult::NoFile;
    }
    const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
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
    const std::string password = change.newPassword.empty() ? state.passWord : change.newPassword;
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
    return "The password file\n" + state.passWordFileName + "\nis damaged. File and Configure stay locked" +
           (state.passWordKnown ? std::string(".") : std::string(" and no password unlocks them.")) +
           "\n\nTo reset the password, remove this file and start the station again: it then starts "
           "without protection and with the default password.";
}

std::string SaveFailedText(const PasswordState& state, const std::string& reason) {
    return "The password could not be saved to\n" + state.passWordFileName + ":\n" + reason +
           ".\nThe password and the password file are unchanged.";
}

}  // namespace vantorel::access
