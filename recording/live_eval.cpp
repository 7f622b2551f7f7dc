#include "recording/live_eval.h"

#include <algorithm>
#include <cmath>

#include "recording/capability.h"
#include "recording/run_journal.h"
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

void SetDataSensor(station::Station& st, int slot) {
    if (!core::IsSlot(slot)) {
        return;
    }
    core::SharedState& s = st.s();
    core::SensorSlot& sl = s.slot[slot];
    const core::MeasurementRecord& rec = s.record;
    const double gf = rec.dataGfDouble;

    sl.anzDataSens += 1.0;
    if (sl.anzDataSens > kMaxCount) {
        sl.anzDataSens = kMaxCount;
    }
    const double n = sl.anzDataSens;
    const int count = static_cast<int>(n);

    core::LiveDisplay d;
    d.value = gf;
    d.pp = rec.dataPPDouble;
    d.vector = rec.dataVec;

    // The operator may change these fields during a run; every reply takes them as they are now.
    const double setValue = sl.displaySetValue;
    const double tolerance = sl.displayTolerance;
    const double upper = setValue + tolerance;
    double lower = setValue - tolerance;
    if (lower < 0.0) {
        lower = 0.0;
    }

    auto& chart = sl.gfTolBufSens;
    support::Shift(chart, -3);
    chart[core::kChartHistory - 3] = gf;
    chart[core::kChartHistory - 2] = upper;
    chart[core::kChartHistory - 1] = lower;

    auto& history = sl.gfBufSens;
    support::Shift(history, 1);
    history[0] = gf;

    const ChartRange range = RangeOf(chart.data() + (core::kChartHistory - 3 * count), 3 * count);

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
    d.mean = mean;
    d.percentOut = 100.0 * outside / (outside + inside);

    d.valueColour = InBand(gf, lower, upper) ? core::kGreen : core::kRed;
    if (st.journal) {
        st.journal->Reply(st, slot, gf, setValue, lower, upper);
    }
    if (InBand(mean, lower, upper)) {
        d.meanColour = core::kGreen;
        d.plotColour = core::kLightGrey;
    } else {
        d.meanColour = core::kRed;
        d.plotColour = core::kRed;
    }

    if (n <= 1.0) {
        d.deviation = 0.0;
    } else {
        double squares = 0.0;
        for (int i = 0; i < count; ++i) {
            const double diff = history[i] - mean;
            squares += diff * diff;
        }
        d.deviation = std::sqrt(squares / (n - 1.0));
    }

    d.yMin = range.min - kChartMargin;
    d.yMax = range.max + kChartMargin;
    d.chart = &chart;
    if (st.options.capability) {
        const Capability c = ComputeCapability(count, mean, d.deviation, tolerance, lower, upper);
        d.capabilityOn = true;
        d.capabilityValid = c.valid;
        d.cp = c.cp;
        d.cpk = c.cpk;
    }
    st.ui().ShowLive(slot, d);
}

void ResetSlot(station::Station& st, int slot) {
    if (!core::IsSlot(slot)) {
        return;
    }
    core::SensorSlot& sl = st.s().slot[slot];
    sl.anzDataSens = 0.0;
    sl.gfTolBufSens.fill(0.0);
    sl.gfBufSens.fill(0.0);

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
    st.ui().ShowLive(slot, d);
}

}  // namespace vantorel::recording
