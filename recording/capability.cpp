#include "recording/capability.h"

#include <algorithm>

#include "core/station_view.h"

namespace vantorel::recording {

namespace {

constexpr double kCapable = 1.33;
constexpr double kMarginal = 1.0;

}  // namespace

Capability ComputeCapability(int count, double mean, double deviation, double tolerance, double lower,
                             double upper) {
    Capability c;
    // "!(s > 0)" also refuses a NaN deviation.
    if (count < 2 || !(deviation > 0.0)) {
        return c;
    }
    c.valid = true;
    c.cp = 2.0 * tolerance / (6.0 * deviation);
    c.cpk = std::min(upper - mean, mean - lower) / (3.0 * deviation);
    return c;
}

uint32_t CapabilityColour(double index) {
    if (index >= kCapable) {
        return core::kGreen;
    }
    if (index >= kMarginal) {
        return core::kYellow;
    }
    return core::kRed;
}

}  // namespace vantorel::recording
