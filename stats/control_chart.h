// The individuals and moving range (I-MR) chart of one slot: control limits from a baseline of
// the first readings (or frozen limits given from outside), the run rules checked against them,
// and the out-of-control episodes they make.
//
// A reading is added with add(); the returned point says everything the displays, the files and
// the log need about it. The first `baseline` readings since the start (or reset()) give the
// limits: CL is their mean, sigma = MR-bar / 1.128 with MR-bar the mean of their moving ranges,
// UCL and LCL = CL +- 3 sigma, and the moving-range limit D4 * MR-bar = 3.267 * MR-bar. Until then
// there are no limits and no rules. A baseline whose readings are all equal (MR-bar = 0) gives
// no limits (every later change would be "beyond 3 sigma"); the next `baseline` readings are then
// taken instead. Limits from the baseline stay fixed until reset(). Frozen limits take their
// place while set; clearing them goes back to the baseline's limits (or to collecting them).
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "stats/run_rules.h"

namespace vantorel::stats {

// D4 for moving ranges of two: the moving-range chart's upper limit is D4 * MR-bar.
inline constexpr double kD4 = 3.267;

inline constexpr int kDefaultBaseline = 25;
inline constexpr int kMinBaseline = 2;  // one moving range at least
inline constexpr int kMaxBaseline = 1000;

struct ImrLimits {
    double centre = 0.0;           // CL
    double meanMovingRange = 0.0;  // MR-bar
    double sigma = 0.0;            // MR-bar / d2
    double upper = 0.0;            // UCL = CL + 3 sigma
    double lower = 0.0;            // LCL = CL - 3 sigma
    double rangeUpper = 0.0;       // D4 * MR-bar; the moving-range chart's lower limit is 0
};

// The limits of a centre line and a mean moving range; none unless MR-bar > 0 and both are finite.
// Frozen limits are kept as these two numbers.
[[nodiscard]] std::optional<ImrLimits> MakeLimits(double centre, double meanMovingRange);
// The limits a baseline of readings gives (at least two, not all equal).
[[nodiscard]] std::optional<ImrLimits> LimitsOf(std::span<const double> baseline);

enum class LimitsSource : uint8_t { None, Baseline, Frozen };

// An out-of-control episode: consecutive readings that each complete a rule.
struct Episode {
    int64_t first = 0;     // number of its first reading (readings count from 1 since start or reset)
    int64_t last = 0;      // number of its last reading
    int64_t readings = 0;  // last - first + 1
};

struct ChartPoint {
    int64_t number = 0;  // 1, 2, ... since start or reset
    double value = 0.0;
    std::optional<double> movingRange;    // |value - previous value|; none for the first reading
    bool rangeBeyond = false;             // the moving range is above D4 * MR-bar
    std::optional<ImrLimits> limits;      // the limits in effect once this reading is in
    bool checked = false;                 // the rules looked at this reading (limits existed before it)
    RuleMask rules = 0;                   // the rules in use this reading completes
    bool episodeBegins = false;           // the first reading of an episode
    std::optional<Episode> episodeEnded;  // this reading completes no rule and ends this episode
};

struct ChartSettings {
    int baseline = kDefaultBaseline;  // kept within kMinBaseline..kMaxBaseline
    RuleSet rules;
};

class ControlChart {
  public:
    explicit ControlChart(ChartSettings settings = {});

    ChartPoint add(double value);

    // Forgets every reading (the baseline, the rules' patterns, the episode and the counts); frozen
    // limits stay, as they belong to the slot and not to the run.
    void reset();
    // Uses these limits from the next reading on; the rules start afresh.
    void freeze(const ImrLimits& limits);
    // Back to the baseline's limits, or to collecting the baseline; the rules start afresh.
    void unfreeze();

    [[nodiscard]] const std::optional<ImrLimits>& limits() const { return m_limits; }
    [[nodiscard]] LimitsSource limitsSource() const;
    [[nodiscard]] const ChartSettings& settings() const { return m_settings; }
    // The episode going on (its last reading so far), if any.
    [[nodiscard]] std::optional<Episode> episode() const;
    // Readings that completed each rule (index rule - 1), since start or reset.
    [[nodiscard]] const std::array<int64_t, 8>& violations() const { return m_violations; }
    [[nodiscard]] int64_t episodes() const { return m_episodes; }
    [[nodiscard]] int64_t readings() const { return m_number; }

  private:
    void use(const std::optional<ImrLimits>& limits);

    ChartSettings m_settings;
    RuleDetector m_detector;
    std::vector<double> m_baseline;
    std::optional<ImrLimits> m_baselineLimits;
    std::optional<ImrLimits> m_frozen;
    std::optional<ImrLimits> m_limits;  // in use: frozen, else from the baseline
    int64_t m_number = 0;
    double m_previous = 0.0;
    std::optional<Episode> m_episode;
    int64_t m_episodes = 0;
    std::array<int64_t, 8> m_violations{};
};

}  // namespace vantorel::stats
