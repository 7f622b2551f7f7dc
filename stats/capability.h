// Process capability of a series of readings against the tolerance band. Two pairs of indices:
// Cp and Cpk from the within (short-term) deviation, estimated from the moving ranges of
// consecutive readings, and Pp and Ppk from the overall sample deviation. Every figure is
// undefined (empty, never 0) while it cannot be computed.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

namespace vantorel::stats {

// d2 of a moving range of two: the within deviation is the mean moving range divided by it.
inline constexpr double kD2 = 1.128;

// The band a reading is judged by. Its lower limit is never below 0.
struct Band {
    double lower = 0.0;
    double upper = 0.0;
};

// lower = max(0, set value - tolerance), upper = set value + tolerance.
[[nodiscard]] Band ToleranceBand(double setValue, double tolerance);

// Location and spread of a series.
struct Spread {
    int64_t count = 0;
    std::optional<double> mean;             // from 1 value
    std::optional<double> deviation;        // overall sample deviation s, from 2 values
    std::optional<double> meanMovingRange;  // mean of |x[i] - x[i-1]|, from 2 values
    std::optional<double> withinDeviation;  // meanMovingRange / d2, from 2 values
};

// The spread of `values` in the order they came (newest first or oldest first: the moving ranges
// are the same). Exact to rounding for values far from 0 with a small spread (the sums are taken
// about the first value).
[[nodiscard]] Spread SpreadOf(std::span<const double> values);

struct Capability {
    std::optional<double> cp;   // (U - L) / (6 * within deviation)
    std::optional<double> cpk;  // min(U - mean, mean - L) / (3 * within deviation)
    std::optional<double> pp;   // (U - L) / (6 * s)
    std::optional<double> ppk;  // min(U - mean, mean - L) / (3 * s)
};

// The indices of a spread against a band. A pair is undefined with fewer than two values, or
// when its deviation is 0 or not a number (all values equal; a NaN among them).
[[nodiscard]] Capability CapabilityOf(const Spread& spread, Band band);

// Whole-run figures, one reading at a time in constant memory: Welford's running mean and sum of
// squared deviations, taken about the first value (no cancellation for values near 1e6 that differ
// in the fourth decimal), and a compensated sum of the moving ranges.
class RunningSpread {
  public:
    void add(double value);
    void reset();
    [[nodiscard]] Spread spread() const;

  private:
    int64_t m_count = 0;
    double m_origin = 0.0;   // the first value
    double m_mean = 0.0;     // of the distances from m_origin
    double m_squares = 0.0;  // sum of squared deviations from the running mean
    double m_previous = 0.0;
    double m_rangeSum = 0.0;
    double m_rangeCompensation = 0.0;  // Neumaier's correction of m_rangeSum
};

}  // namespace vantorel::stats
