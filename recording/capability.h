// Process capability of a slot's values against its tolerance band, in two pairs: Cp and Cpk
// compare the band with the within (short-term) spread of the values, estimated from the moving
// ranges of consecutive values (their mean divided by d2 = 1.128); Pp and Ppk compare it with the
// overall sample deviation. Cpk and Ppk also say how well the values are centred in the band.
#pragma once

#include <cstdint>

namespace vantorel::recording {

struct Capability {
    bool valid = false;  // false while there are fewer than two values or no spread
    double cp = 0.0;
    double cpk = 0.0;
    double pp = 0.0;
    double ppk = 0.0;
};

// With U and L the band's limits (L never below 0), sigma the within deviation meanMovingRange /
// 1.128 and s the overall deviation: Cp = (U - L) / (6 sigma), Cpk = min(U - mean, mean - L) /
// (3 sigma), and Pp, Ppk the same with s. Invalid for count < 2, or when either deviation is 0
// or not a number.
[[nodiscard]] Capability ComputeCapability(int64_t count, double mean, double deviation,
                                           double meanMovingRange, double lower, double upper);

// The colour a capability index is shown in: green from 1.33, yellow from 1.0, red below (0xRRGGBB).
[[nodiscard]] uint32_t CapabilityColour(double index);

}  // namespace vantorel::recording
