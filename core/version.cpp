/*
 * Returns the version the build defines and wraps it into the --version text; a build without
 * VANTOREL_VERSION stops at the #error.
 */
#include "core/version.h"

#ifndef VANTOREL_VERSION
#error "VANTOREL_VERSION must be defined by the build"
#endif

namespace vantorel::core {

const char* Version() {
    return VANTOREL_VERSION;
}

std::string VersionText(const std::string& program) {
    // The program name and version share the first line, and each notice line after it ends with a
    // newline.
    return program + " " + Version() +
           "\n"
           "Copyright (C) 2026 the Vantorel developers.\n"
           "License GPL-3.0-or-later <https://www.gnu.org/licenses/gpl-3.0.html>.\n"
           "This is free software: you are free to change and redistribute it.\n"
           "There is NO WARRANTY, to the extent permitted by law.\n";
}

}  // namespace vantorel::core
