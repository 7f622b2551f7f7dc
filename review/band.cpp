/*
 * Parses the --band text by splitting it at the first comma, trimming blanks from each side and
 * reading each side as a fixed-notation number.
 */
#include "review/band.h"

#include <charconv>
#include <cmath>

namespace vantorel::review {

namespace {

std::optional<double> Number(std::string_view text) {
    while (!text.empty() && text.front() == ' ') {
        text.remove_prefix(1);
    }
    while (!text.empty() && text.back() == ' ') {
        text.remove_suffix(1);
    }
    double value = 0.0;
    const char* end = text.data() + text.size();
    // With fixed notation, "1e3" stops at 'e', and the end-pointer check then rejects it; a
    // leading '+' is not accepted.
    const auto result = std::from_chars(text.data(), end, value, std::chars_format::fixed);
    if (text.empty() || result.ec != std::errc() || result.ptr != end || !std::isfinite(value)) {
        return std::nullopt;
    }
    return value;
}

}  // namespace

std::optional<Band> ParseBandArgument(std::string_view text) {
    // Only the first comma splits the text: "1,2,3" leaves "2,3" as the tolerance, and that fails
    // to parse.
    const std::size_t comma = text.find(',');
    if (comma == std::string_view::npos) {
        return std::nullopt;
    }
    const auto set = Number(text.substr(0, comma));
    const auto tolerance = Number(text.substr(comma + 1));
    // A tolerance of 0 is accepted and gives a band that holds only the set value.
    if (!set || !tolerance || *tolerance < 0.0) {
        return std::nullopt;
    }
    return Band{*set, *tolerance};
}

}  // namespace vantorel::review
