/*
 * Builds I-MR limits and runs one slot's chart reading by reading. add numbers each reading and
 * takes its moving range. It checks the rules only when limits existed before that reading. It
 * then feeds the baseline until it is full, derives limits from it, and tracks rule episodes.
 * Which limits are live is decided only in use(), which also restarts or clears the rule detector.
 * The baseline, freeze, unfreeze and reset all go through use(), and frozen limits take precedence
 * over the baseline's.
 */
#include "stats/control_chart.h"

#include <algorithm>
#include <cmath>

#include "stats/capability.h"

namespace vantorel::stats {

// Example: centre 10 with MR-bar 0.564 gives sigma 0.5, UCL 11.5, LCL 8.5 and a range limit of
// 3.267 * 0.564, about 1.843. The !(x > 0) test also refuses a NaN MR-bar.
std::optional<ImrLimits> MakeLimits(double centre, double meanMovingRange) {
    if (!std::isfinite(centre) || !std::isfinite(meanMovingRange) || !(meanMovingRange > 0.0)) {
        return std::nullopt;
    }
    ImrLimits l;
    l.centre = centre;
    l.meanMovingRange = meanMovingRange;
    l.sigma = meanMovingRange / kD2;
    l.upper = centre + 3.0 * l.sigma;
    l.lower = centre - 3.0 * l.sigma;
    l.rangeUpper = kD4 * meanMovingRange;
    return l;
}

std::optional<ImrLimits> LimitsOf(std::span<const double> baseline) {
    const Spread s = SpreadOf(baseline);
    // All-equal readings pass this check but fail the MR-bar > 0 test in MakeLimits.
    if (s.count < 2 || !s.mean || !s.meanMovingRange) {
        return std::nullopt;
    }
    return MakeLimits(*s.mean, *s.meanMovingRange);
}

ControlChart::ControlChart(ChartSettings settings) : m_settings(settings), m_detector(settings.rules) {
    // A baseline setting of 0 or 5000 becomes 2 or 1000. The vector never holds more than that
    // before it is cleared.
    m_settings.baseline = std::clamp(m_settings.baseline, kMinBaseline, kMaxBaseline);
    m_baseline.reserve(static_cast<std::size_t>(m_settings.baseline));
}

ChartPoint ControlChart::add(double value) {
    ChartPoint p;
    p.number = ++m_number;
    p.value = value;
    if (m_number > 1) {
        p.movingRange = std::fabs(value - m_previous);
    }
    m_previous = value;

    // The rules run before the baseline step, so the reading that completes the baseline is itself
    // not checked.
    if (m_limits) {
        p.checked = true;
        p.rangeBeyond = p.movingRange && *p.movingRange > m_limits->rangeUpper;
        p.rules = m_detector.check(value);
    }
    if (!m_baselineLimits) {
        m_baseline.push_back(value);
        // A full baseline is cleared whether or not it gave limits. If it gave none,
        // m_baselineLimits stays empty and the next add starts a new baseline. While limits are
        // frozen, the baseline's limits are kept for unfreeze but not used.
        if (static_cast<int>(m_baseline.size()) == m_settings.baseline) {
            m_baselineLimits = LimitsOf(m_baseline);
            m_baseline.clear();
            if (!m_frozen) {
                use(m_baselineLimits);
            }
        }
    }
    p.limits = m_limits;

    if (p.rules != 0) {
        // Bit rule - 1 stands for each rule. For example, a mask of 0b101 counts one violation
        // each for rules 1 and 3.
        for (int rule = 1; rule <= 8; ++rule) {
            if ((p.rules & (1U << (rule - 1))) != 0) {
                ++m_violations[rule - 1];
            }
        }
        if (!m_episode) {
            m_episode = Episode{m_number, m_number, 0};
            ++m_episodes;
            p.episodeBegins = true;
        }
        m_episode->last = m_number;
        // The count is recomputed at each reading: first 40 and now 42 gives 3.
        m_episode->readings = m_number - m_episode->first + 1;
    } else if (m_episode) {
        p.episodeEnded = m_episode;
        m_episode.reset();
    }
    return p;
}

void ControlChart::reset() {
    // The frozen limits and the settings are saved before the object is rebuilt, then restored and
    // made live. This drops every reading and the baseline but keeps the frozen limits. Without
    // frozen limits, use() clears the detector.
    const std::optional<ImrLimits> frozen = m_frozen;
    const ChartSettings settings = m_settings;
    *this = ControlChart(settings);
    m_frozen = frozen;
    use(m_frozen);
}

void ControlChart::freeze(const ImrLimits& limits) {
    m_frozen = limits;
    use(m_frozen);
}

void ControlChart::unfreeze() {
    m_frozen.reset();
    // If no baseline limits exist yet, the chart is left without limits and the baseline goes on
    // collecting.
    use(m_baselineLimits);
}

LimitsSource ControlChart::limitsSource() const {
    if (m_frozen) {
        return LimitsSource::Frozen;
    }
    return m_limits ? LimitsSource::Baseline : LimitsSource::None;
}

std::optional<Episode> ControlChart::episode() const {
    return m_episode;
}

// Every change of live limits passes through here, so the detector restarts at the new centre and
// sigma, or is cleared when there are none.
void ControlChart::use(const std::optional<ImrLimits>& limits) {
    m_limits = limits;
    if (m_limits) {
        m_detector.start(m_limits->centre, m_limits->sigma);
    } else {
        m_detector.clear();
    }
}

}  // namespace vantorel::stats
