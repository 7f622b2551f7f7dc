/*
 * Turns a slot's running figures into a stats::Spread and lets stats::CapabilityOf compute the
 * four indices against the tolerance band. CapabilityColour maps one index to the colour it is
 * shown in.
 */
#include "recording/capability.h"

#include <algorithm>

#include "core/station_view.h"
#include "stats/capability.h"

namespace vantorel::recording {

namespace {

constexpr double kCapable = 1.33;
constexpr double kMarginal = 1.0;

}  // namespace

Capability ComputeCapability(int64_t count, double mean, double deviation, double meanMovingRange,
                             double lower, double upper) {
    stats::Spread spread;
    spread.count = count;
    if (count >= 1) {
        spread.mean = mean;
    }
    // A single value gives only a mean. The spreads need two or more values, and the within
    // deviation is the mean moving range over kD2.
    if (count >= 2) {
        spread.deviation = deviation;
        spread.meanMovingRange = meanMovingRange;
        spread.withinDeviation = meanMovingRange / stats::kD2;
    }
    const stats::Capability indices = stats::CapabilityOf(spread, stats::Band{lower, upper});
    Capability c;
    // If any one of the four indices is missing, the result stays invalid with all indices 0.
    if (!indices.cp || !indices.cpk || !indices.pp || !indices.ppk) {
        return c;
    }
    c.valid = true;
    c.cp = *indices.cp;
    c.cpk = *indices.cpk;
    c.pp = *indices.pp;
    c.ppk = *indices.ppk;
    return c;
}

uint32_t CapabilityColour(double index) {
    // For example, 1.2 is below 1.33 but not below 1.0, so it is shown yellow.
    if (index >= kCapable) {
        return core::kGreen;
    }
    if (index >= kMarginal) {
        return core::kYellow;
    }
    return core::kRed;
}

}  // namespace vantorel::recording
