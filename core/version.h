// The version of the station's programs and the text every one of them prints for --version.
#pragma once

#include <string>

namespace vantorel::core {

// "0.1.0": the version the build was made from.
[[nodiscard]] const char* Version();

// The --version text of `program`: its name and version on the first line, then copyright and
// licence, in the form manual page generators and packaging tools read.
[[nodiscard]] std::string VersionText(const std::string& program);

}  // namespace vantorel::core
