// The station's modal questions and messages: message, Yes/No question, text prompt, file choice and
// directory choice. Qt's own dialogs, never the platform's native ones, so they look the same
// everywhere and work on the offscreen platform.
#pragma once

#include <string>

#include "core/station_view.h"

namespace vantorel::ui {

void MessagePopup(const std::string& title, const std::string& text);
// 1 = Yes, 0 = No.
[[nodiscard]] int ConfirmPopup(const std::string& title, const std::string& text);
// The text typed, at most maxLength characters; empty when cancelled.
[[nodiscard]] std::string PromptPopup(const std::string& title, const std::string& message, int maxLength);
// 0 nothing chosen, 1 an existing file, 2 a new file name.
[[nodiscard]] core::FileChoice FileSelectPopup(const core::FileSelectRequest& request);
// 0 nothing chosen, 1 a directory chosen.
[[nodiscard]] core::DirChoice DirSelectPopup(const std::string& defaultDirectory, const std::string& title);
// While the configuration is locked, the file and directory dialogs only choose: they rename,
// delete and make nothing (a dialog of the Print menu would otherwise reach the start-up file and
// the password file).
void SetFileDialogsReadOnly(bool readOnly);

}  // namespace vantorel::ui
