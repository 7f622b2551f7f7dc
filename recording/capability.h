// Process capability of a slot's values against its tolerance band: Cp compares the width of the
// band with the spread of the values, Cpk also how well they are centred in it. Both are over the
// same newest values as the mean and the deviation.
#pragma once

#include <cstdint>

namespace vantorel::recording {

struct Capability {
    bool valid = false;  // false while there are fewer than two values or no spread
    double cp = 0.0;
    double cpk = 0.0;
};

// Cp = 2 * tolerance / (6 * s), Cpk = min(upper - mean, mean - lower) / (3 * s), with s the sample
// standard deviation of `count` values. Invalid for count < 2 or s <= 0 (or not a number).
[[nodiscard]] Capability ComputeCapability(int count, double mean, double deviation, double tolerance,
                                           double lower, double upper);

// The colour a capability index is shown in: green from 1.33, yellow from 1.0, red below (0xRRGGBB).
[[nodiscard]] uint32_t CapabilityColour(double index);

}  // namespace vantorel::recording
