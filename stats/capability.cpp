#include "stats/capability.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace vantorel::stats {

namespace {

// A defined figure is a finite one: a NaN among the values makes every figure undefined.
std::optional<double> Finite(double value) {
    if (!std::isfinite(value)) {
        return std::nullopt;
    }
    return value;
}

// An index needs a deviation above 0; "!(d > 0)" also refuses a NaN.
std::optional<double> Index(double numerator, double deviation, double factor) {
    if (!(deviation > 0.0)) {
        return std::nullopt;
    }
    return Finite(numerator / (factor * deviation));
}

}  // namespace

Band ToleranceBand(double setValue, double tolerance) {
    return Band{std::max(0.0, setValue - tolerance), setValue + tolerance};
}

Spread SpreadOf(std::span<const double> values) {
    Spread s;
    const std::size_t n = values.size();
    s.count = static_cast<int64_t>(n);
    if (n == 0) {
        return s;
    }
    // Four partial sums each: the additions of one sum wait for each other, four run side by side.
    // This is what keeps a window of 1000 values near a microsecond.
    const double origin = values[0];
    double sum[4] = {};
    double range[4] = {};
    std::size_t i = 1;
    for (; i + 3 < n; i += 4) {
        for (std::size_t k = 0; k < 4; ++k) {
            sum[k] += values[i + k] - origin;
            range[k] += std::fabs(values[i + k] - values[i + k - 1]);
        }
    }
    for (; i < n; ++i) {
        sum[0] += values[i] - origin;
        range[0] += std::fabs(values[i] - values[i - 1]);
    }
    const auto count = static_cast<double>(n);
    const double mean = origin + ((sum[0] + sum[1]) + (sum[2] + sum[3])) / count;
    s.mean = Finite(mean);
    if (n < 2) {
        return s;
    }
    double squares[4] = {};
    i = 0;
    for (; i + 3 < n; i += 4) {
        for (std::size_t k = 0; k < 4; ++k) {
            const double d = values[i + k] - mean;
            squares[k] += d * d;
        }
    }
    for (; i < n; ++i) {
        const double d = values[i] - mean;
        squares[0] += d * d;
    }
    s.deviation = Finite(std::sqrt(((squares[0] + squares[1]) + (squares[2] + squares[3])) / (count - 1.0)));
    const double meanRange = ((range[0] + range[1]) + (range[2] + range[3])) / (count - 1.0);
    s.meanMovingRange = Finite(meanRange);
    s.withinDeviation = Finite(meanRange / kD2);
    return s;
}

Capability CapabilityOf(const Spread& spread, Band band) {
    Capability c;
    if (spread.count < 2 || !spread.mean) {
        return c;
    }
    const double width = band.upper - band.lower;
    const double nearest = std::min(band.upper - *spread.mean, *spread.mean - band.lower);
    if (spread.withinDeviation) {
        c.cp = Index(width, *spread.withinDeviation, 6.0);
        c.cpk = Index(nearest, *spread.withinDeviation, 3.0);
    }
    if (spread.deviation) {
        c.pp = Index(width, *spread.deviation, 6.0);
        c.ppk = Index(nearest, *spread.deviation, 3.0);
    }
    return c;
}

void RunningSpread::add(double value) {
    if (m_count == 0) {
        m_origin = value;
    }
    ++m_count;
    // Welford on the distance from the first value: the running mean then rounds at the scale of
    // the spread, not at the scale of the values (1e6 would cost it seven digits over a long run).
    const double x = value - m_origin;
    const double delta = x - m_mean;
    m_mean += delta / static_cast<double>(m_count);
    m_squares += delta * (x - m_mean);
    if (m_count > 1) {
        const double range = std::fabs(value - m_previous);
        const double total = m_rangeSum + range;
        // Neumaier: keep what the addition rounded away, whichever operand was the larger.
        if (std::fabs(m_rangeSum) >= range) {
            m_rangeCompensation += (m_rangeSum - total) + range;
        } else {
            m_rangeCompensation += (range - total) + m_rangeSum;
        }
        m_rangeSum = total;
    }
    m_previous = value;
}

void RunningSpread::reset() {
    *this = RunningSpread{};
}

Spread RunningSpread::spread() const {
    Spread s;
    s.count = m_count;
    if (m_count == 0) {
        return s;
    }
    s.mean = Finite(m_origin + m_mean);
    if (m_count < 2) {
        return s;
    }
    const auto count = static_cast<double>(m_count);
    s.deviation = Finite(std::sqrt(std::max(0.0, m_squares) / (count - 1.0)));
    const double meanRange = (m_rangeSum + m_rangeCompensation) / (count - 1.0);
    s.meanMovingRange = Finite(meanRange);
    s.withinDeviation = Finite(meanRange / kD2);
    return s;
}

}  // namespace vantorel::stats
