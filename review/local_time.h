// The wall-clock times of the station's files. Output files and run logs hold local time without a
// zone, so the review counts it as it is written: seconds (or milliseconds) from 1970-01-01
// 00:00:00 of the same wall clock, with no time zone or daylight saving applied. A clock step
// stays a step in these numbers, and TIME arguments given in the files' own local time compare
// directly.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vantorel::review {

using LocalSeconds = int64_t;
using LocalMillis = int64_t;

struct CivilTime {
    int year = 1970;
    int month = 1;  // 1..12
    int day = 1;    // 1..31
    int hour = 0;
    int minute = 0;
    int second = 0;
};

// False for a date that does not exist (month 13, 30 February) or a time beyond 23:59:59.
[[nodiscard]] bool IsValid(const CivilTime& t);
[[nodiscard]] LocalSeconds ToLocalSeconds(const CivilTime& t);
[[nodiscard]] CivilTime ToCivil(LocalSeconds seconds);

// "YYYY-MM-DDTHH:MM:SS", as the CSV export writes times.
[[nodiscard]] std::string IsoText(LocalSeconds seconds);
// "YYYY-MM-DD HH:MM:SS.mmm", as the run log writes them.
[[nodiscard]] std::string MillisText(LocalMillis millis);

// A TIME of the command line or the window: "YYYY-MM-DD HH:MM:SS", or with a 'T' in place of the
// blank. Nothing for any other text or a date that does not exist.
[[nodiscard]] std::optional<LocalSeconds> ParseTimeArgument(std::string_view text);

}  // namespace vantorel::review
