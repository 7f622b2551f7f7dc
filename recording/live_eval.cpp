#include "recording/live_eval.h"

#include <algorithm>
#include <chrono>
#include <cmath>

#include "recording/capability.h"
#include "recording/record_vars.h"
#include "support/array_shift.h"

namespace vantorel::recording {

namespace {

constexpr double kMaxCount = core::kValueHistory;
// The chart range starts from these and is widened by kChartMargin on both sides.
constexpr double kRangeMinStart = 10000.0;
constexpr double kRangeMaxStart = 0.0;
constexpr double kChartMargin = 2.0;

[[nodiscard]] bool InBand(double v, double lower, double upper) {
    return lower <= v && v <= upper;
}

struct ChartRange {
    double min;
    double max;
};

// The smallest and largest element, starting from 10000 and 0. Kept in four lanes rather than
// one: the result is the same in any order, but one chain of 3000 dependent comparisons was most
// of the cost of a reply. The comparisons skip a NaN exactly as a single chain would.
[[nodiscard]] ChartRange RangeOf(const double* values, int size) {
    constexpr int kLanes = 4;
    double lo[kLanes];
    double hi[kLanes];
    for (int j = 0; j < kLanes; ++j) {
        lo[j] = kRangeMinStart;
        hi[j] = kRangeMaxStart;
    }
    int i = 0;
    for (; i + kLanes <= size; i += kLanes) {
        for (int j = 0; j < kLanes; ++j) {
            const double v = values[i + j];
            lo[j] = v < lo[j] ? v : lo[j];
            hi[j] = v > hi[j] ? v : hi[j];
        }
    }
    for (; i < size; ++i) {
        lo[0] = values[i] < lo[0] ? values[i] : lo[0];
        hi[0] = values[i] > hi[0] ? values[i] : hi[0];
    }
    ChartRange r{lo[0], hi[0]};
    for (int j = 1; j < kLanes; ++j) {
        r.min = lo[j] < r.min ? lo[j] : r.min;
        r.max = hi[j] > r.max ? hi[j] : r.max;
    }
    return r;
}

}  // namespace

Reading EvaluateReply(station::Station& st, int slot) {
    Reading r;
    r.slot = slot;
    if (!core::IsSlot(slot)) {
        return r;
    }
    core::SharedState& s = st.s();
    core::SensorSlot& sl = s.slot[slot];
    const core::MeasurementRecord& rec = s.record;
    const double gf = rec.dataGfDouble;
    const auto now = std::chrono::system_clock::now();
    r.timeMs = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count();
    r.time = static_cast<std::time_t>(r.timeMs / 1000);
    r.channels = rec;
    r.gf = gf;
    r.pp = rec.dataPPDouble;

    sl.anzDataSens += 1.0;
    if (sl.anzDataSens > kMaxCount) {
        sl.anzDataSens = kMaxCount;
    }
    const double n = sl.anzDataSens;
    const int count = static_cast<int>(n);
    r.count = count;

    // The operator may change these fields during a run; every reply takes them as they are now.
    const double setValue = sl.displaySetValue;
    const double tolerance = sl.displayTolerance;
    const double upper = setValue + tolerance;
    double lower = setValue - tolerance;
    if (lower < 0.0) {
        lower = 0.0;
    }
    r.setValue = setValue;
    r.tolerance = tolerance;
    r.lower = lower;
    r.upper = upper;
    r.inTolerance = InBand(gf, lower, upper);

    auto& chart = sl.gfTolBufSens;
    support::Shift(chart, -3);
    chart[core::kChartHistory - 3] = gf;
    chart[core::kChartHistory - 2] = upper;
    chart[core::kChartHistory - 1] = lower;

    auto& history = sl.gfBufSens;
    support::Shift(history, 1);
    history[0] = gf;

    // The whole stored history is judged against today's band, not the band each value met.
    double inside = 0.0;
    double outside = 0.0;
    double sum = 0.0;
    double lowest = history[0];
    double highest = history[0];
    for (int i = 0; i < count; ++i) {
        if (InBand(history[i], lower, upper)) {
            inside += 1.0;
        } else {
            outside += 1.0;
        }
        sum += history[i];
        lowest = history[i] < lowest ? history[i] : lowest;
        highest = history[i] > highest ? history[i] : highest;
    }
    // A mean lies between the smallest and the largest value. The rounding of a long sum can carry
    // it just outside (a thousand values of 3.3 average to 3.3000000000000007), which would judge
    // the mean of values that are all on a limit out of tolerance; it is kept within them.
    const double mean = std::clamp(sum / n, lowest, highest);
    r.mean = mean;
    r.percentOut = 100.0 * outside / (outside + inside);
    r.meanInTolerance = InBand(mean, lower, upper);

    if (n <= 1.0) {
        r.deviation = 0.0;
    } else {
        double squares = 0.0;
        for (int i = 0; i < count; ++i) {
            const double diff = history[i] - mean;
            squares += diff * diff;
        }
        r.deviation = std::sqrt(squares / (n - 1.0));
    }

    if (st.options.controlCharts) {
        stats::ControlChart& c = st.charts[slot];
        r.chartOn = true;
        r.chart = c.add(gf);
        r.ruleFamily = c.settings().rules.family;
    }

    if (st.options.capability) {
        // The moving ranges of consecutive values, for the within deviation.
        double ranges = 0.0;
        for (int i = 1; i < count; ++i) {
            ranges += std::fabs(history[i] - history[i - 1]);
        }
        const double meanMovingRange = count > 1 ? ranges / (n - 1.0) : 0.0;
        const Capability c = ComputeCapability(count, mean, r.deviation, meanMovingRange, lower, upper);
        r.capabilityOn = true;
        r.capabilityValid = c.valid;
        r.cp = c.cp;
        r.cpk = c.cpk;
        r.ppIndex = c.pp;
        r.ppk = c.ppk;
    }
    return r;
}

void ShowReading(station::Station& st, const Reading& r) {
    if (!core::IsSlot(r.slot)) {
        return;
    }
    const auto& chart = st.s().slot[r.slot].gfTolBufSens;
    core::LiveDisplay d;
    d.value = r.gf;
    d.pp = r.pp;
    d.vector = r.channels.dataVec;
    d.mean = r.mean;
    d.deviation = r.deviation;
    d.percentOut = r.percentOut;
    d.valueColour = r.inTolerance ? core::kGreen : core::kRed;
    if (r.meanInTolerance) {
        d.meanColour = core::kGreen;
        d.plotColour = core::kLightGrey;
    } else {
        d.meanColour = core::kRed;
        d.plotColour = core::kRed;
    }
    const ChartRange range = RangeOf(chart.data() + (core::kChartHistory - 3 * r.count), 3 * r.count);
    d.yMin = range.min - kChartMargin;
    d.yMax = range.max + kChartMargin;
    d.chart = &chart;
    d.capabilityOn = r.capabilityOn;
    d.capabilityValid = r.capabilityValid;
    d.cp = r.cp;
    d.cpk = r.cpk;
    d.ppIndex = r.ppIndex;
    d.ppk = r.ppk;
    d.setValue = r.setValue;
    d.lower = r.lower;
    d.upper = r.upper;
    if (r.chartOn) {
        const stats::ChartPoint& p = r.chart;
        d.chartOn = true;
        d.westernElectric = r.ruleFamily == stats::RuleFamily::WesternElectric;
        d.rules = p.rules;
        d.chartNumber = p.number;
        if (p.limits) {
            d.limitsValid = true;
            d.centre = p.limits->centre;
            d.upperControl = p.limits->upper;
            d.lowerControl = p.limits->lower;
            d.meanMovingRange = p.limits->meanMovingRange;
            d.rangeUpper = p.limits->rangeUpper;
        }
        d.movingRangeValid = p.movingRange.has_value();
        d.movingRange = p.movingRange.value_or(0.0);
    }
    st.ui().ShowLive(r.slot, d);
}

void SetDataSensor(station::Station& st, int slot) {
    if (!core::IsSlot(slot)) {
        return;
    }
    ShowReading(st, EvaluateReply(st, slot));
}

void ResetSlot(station::Station& st, int slot) {
    if (!core::IsSlot(slot)) {
        return;
    }
    core::SensorSlot& sl = st.s().slot[slot];
    sl.anzDataSens = 0.0;
    sl.gfTolBufSens.fill(0.0);
    sl.gfBufSens.fill(0.0);
    // The control chart starts over too: a new baseline, no pattern carried across the Reset, and
    // the frozen limits only if the slot's name and set value (which may have been changed during
    // the run) are still the ones they were frozen with.
    st.charts[slot].reset();
    ApplyFrozenLimits(st, slot);

    // The slot's own displays show zeros in green on light grey and its chart the zeroed history.
    // The main window's summary keeps the last reading: it is the sensor's latest value, which a
    // restart of the statistics does not change.
    core::LiveDisplay d;
    d.valueColour = core::kGreen;
    d.meanColour = core::kGreen;
    d.plotColour = core::kLightGrey;
    d.chart = &sl.gfTolBufSens;
    d.reset = true;
    d.capabilityOn = st.options.capability;
    d.chartOn = st.options.controlCharts;
    d.setValue = sl.displaySetValue;
    st.ui().ShowLive(slot, d);
}

}  // namespace vantorel::recording
