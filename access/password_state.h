// The password in force and the protection state, how they are loaded at start and how a change of
// password is saved. The windows show the panels and the messages; the decisions are made here.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "access/password_file.h"

namespace vantorel::access {

inline constexpr const char* kWrongPassword = "Wrong password. \nPlease try again.";
inline constexpr const char* kConfirmFailed = "Confirm password failed. \nPlease try again.";
inline constexpr const char* kNotStorable =
    "The new password may hold only letters A-Z and a-z, digits, blanks and the\n"
    "punctuation of a US keyboard (no accented letters, no control characters).\nPlease try again.";

struct PasswordState {
    std::string passWordFileName;             // the program directory's "pwprt.zip"
    std::string passWord = kDefaultPassword;  // the password in force
    std::string passWordEnable = kStateOff;   // "OFF" = protection off, anything else on
    // False when a damaged file lost its password line: then no password unlocks, and only the
    // file's removal resets the lock.
    bool passWordKnown = true;
    // Why a password file that is there could not be read (empty when it was read or is absent).
    std::string unreadable;
};

enum class LoadResult {
    NoFile,  // no file of that name: the default password, protection off
    Loaded,  // password and state from the file
    // The file is cut short or overwritten, or is there but cannot be read (a directory in its
    // place, no permission): protection on.
    Damaged,
};

// Loads password and state from `state.passWordFileName`.
LoadResult LoadPasswordState(PasswordState& state);

[[nodiscard]] inline bool ProtectionOn(const PasswordState& state) {
    return state.passWordEnable != kStateOff;
}

// Letter case counts.
[[nodiscard]] bool PasswordMatches(const PasswordState& state, std::string_view typed);

// What the password change panel holds when Save is pressed.
struct PasswordChange {
    std::string current;
    std::string newPassword;
    std::string confirm;
    bool protection = false;
};

enum class SaveResult {
    WrongCurrent,   // the current password box no longer holds the password: nothing happens
    ConfirmFailed,  // new and confirm differ: nothing written
    NotStorable,    // the new password holds characters the file cannot carry: nothing written
    WriteFailed,    // the file could not be replaced: it and the password in force are unchanged
    Saved,
};

// Saves the change: an empty new password keeps the password in force; the state written is the
// protection box's. The password and state in force change only when the file has been written.
// `reason` receives why a write failed.
SaveResult SavePwChange(PasswordState& state, const PasswordChange& change, uint32_t seed,
                        std::string& reason);

// The operator's messages for a damaged file and a failed save.
[[nodiscard]] std::string DamagedFileText(const PasswordState& state);
[[nodiscard]] std::string SaveFailedText(const PasswordState& state, const std::string& reason);

}  // namespace vantorel::access
