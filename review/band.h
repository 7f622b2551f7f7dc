// The tolerance band a reading is judged by: a set value and a tolerance, with the limits the
// station uses (the lower one never below 0, both limits in tolerance).
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "stats/capability.h"

namespace vantorel::review {

struct Band {
    double setValue = 0.0;
    double tolerance = 0.0;

    // lower = max(0, set value - tolerance), upper = set value + tolerance.
    [[nodiscard]] stats::Band Limits() const { return stats::ToleranceBand(setValue, tolerance); }
    // A reading on a limit is in tolerance, as the station judges it.
    [[nodiscard]] bool Holds(double value) const {
        const stats::Band b = Limits();
        return b.lower <= value && value <= b.upper;
    }
    friend bool operator==(const Band&, const Band&) = default;
};

// "SET,TOL" of --band: two finite numbers with a decimal point, the tolerance not below 0.
// Nothing for any other text.
[[nodiscard]] std::optional<Band> ParseBandArgument(std::string_view text);

}  // namespace vantorel::review
