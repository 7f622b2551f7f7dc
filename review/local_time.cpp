/*
 * Converts between civil dates and plain counts of seconds from 1970-01-01 with Gregorian
 * arithmetic and no zone. It formats those counts as text and parses TIME arguments. ToCivil
 * splits a count at whole days with floor division, so negative counts fall in the previous day.
 */
#include "review/local_time.h"

#include <cstdio>

namespace vantorel::review {

namespace {

bool IsLeap(int year) {
    // 1900 is not a leap year, 2000 is, and 2024 is.
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

int DaysInMonth(int year, int month) {
    static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // month must be 1 to 12; IsValid checks the month before it calls this, because the && chain
    // stops at the first failing test.
    return month == 2 && IsLeap(year) ? 29 : kDays[month - 1];
}

// Days from 1970-01-01 of a proleptic Gregorian date (H. Hinnant's days_from_civil).
int64_t DaysFromCivil(int64_t y, int m, int d) {
    // Years are counted from March, so January and February belong to the year before and a leap
    // day falls at the end of the counted year.
    y -= m <= 2 ? 1 : 0;
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const int64_t yoe = y - era * 400;
    const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // For 1970-01-01: y becomes 1969, era is 4, yoe is 369, doy is 306, doe is 135080, and 584388
    // + 135080 - 719468 gives 0.
    return era * 146097 + doe - 719468;
}

void CivilFromDays(int64_t z, int& year, int& month, int& day) {
    z += 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const int64_t doe = z - era * 146097;
    const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const int64_t mp = (5 * doy + 2) / 153;
    day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    year = static_cast<int>(yoe + era * 400 + (month <= 2 ? 1 : 0));
}

int64_t FloorDiv(int64_t a, int64_t b) {
    // This rounds toward minus infinity, unlike C++ division: FloorDiv(-1, 86400) is -1 where -1 /
    // 86400 is 0, so second -1 becomes 1969-12-31 23:59:59.
    return a / b - ((a % b != 0) && ((a < 0) != (b < 0)) ? 1 : 0);
}

// Exactly `count` decimal digits at `text`.
bool Digits(std::string_view text, std::size_t at, std::size_t count, int& value) {
    // The bounds check comes first, so a short text fails without being read past its end.
    if (at + count > text.size()) {
        return false;
    }
    value = 0;
    for (std::size_t i = at; i < at + count; ++i) {
        const char c = text[i];
        if (c < '0' || c > '9') {
            return false;
        }
        value = value * 10 + (c - '0');
    }
    return true;
}

}  // namespace

bool IsValid(const CivilTime& t) {
    // The year range 1 to 9999 keeps the %04d output at four digits, and DaysInMonth rejects dates
    // such as 2023-02-29.
    return t.year >= 1 && t.year <= 9999 && t.month >= 1 && t.month <= 12 && t.day >= 1 &&
           t.day <= DaysInMonth(t.year, t.month) && t.hour >= 0 && t.hour <= 23 && t.minute >= 0 &&
           t.minute <= 59 && t.second >= 0 && t.second <= 59;
}

LocalSeconds ToLocalSeconds(const CivilTime& t) {
    return DaysFromCivil(t.year, t.month, t.day) * 86400 + t.hour * 3600 + t.minute * 60 + t.second;
}

CivilTime ToCivil(LocalSeconds seconds) {
    const int64_t days = FloorDiv(seconds, 86400);
    const int64_t rest = seconds - days * 86400;
    CivilTime t;
    CivilFromDays(days, t.year, t.month, t.day);
    t.hour = static_cast<int>(rest / 3600);
    t.minute = static_cast<int>(rest / 60 % 60);
    t.second = static_cast<int>(rest % 60);
    return t;
}

std::string IsoText(LocalSeconds seconds) {
    const CivilTime t = ToCivil(seconds);
    char text[48];
    std::snprintf(text, sizeof(text), "%04d-%02d-%02dT%02d:%02d:%02d", t.year, t.month, t.day, t.hour,
                  t.minute, t.second);
    return text;
}

std::string MillisText(LocalMillis millis) {
    const int64_t seconds = FloorDiv(millis, 1000);
    const CivilTime t = ToCivil(seconds);
    char text[56];
    std::snprintf(text, sizeof(text), "%04d-%02d-%02d %02d:%02d:%02d.%03d", t.year, t.month, t.day, t.hour,
                  t.minute, t.second, static_cast<int>(millis - seconds * 1000));
    return text;
}

std::optional<LocalSeconds> ParseTimeArgument(std::string_view text) {
    // YYYY-MM-DD HH:MM:SS, 19 characters.
    if (text.size() != 19 || text[4] != '-' || text[7] != '-' || (text[10] != ' ' && text[10] != 'T') ||
        text[13] != ':' || text[16] != ':') {
        return std::nullopt;
    }
    CivilTime t;
    // Digits accepts only the digits 0 to 9, so "2024-1-05 ..." fails on its layout; IsValid then
    // rejects dates that do not exist.
    if (!Digits(text, 0, 4, t.year) || !Digits(text, 5, 2, t.month) || !Digits(text, 8, 2, t.day) ||
        !Digits(text, 11, 2, t.hour) || !Digits(text, 14, 2, t.minute) || !Digits(text, 17, 2, t.second) ||
        !IsValid(t)) {
        return std::nullopt;
    }
    return ToLocalSeconds(t);
}

}  // namespace vantorel::review
