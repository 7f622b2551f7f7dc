/*
 * Splits a trace's axis values into non-decreasing stretches and reduces the visible readings of
 * each stretch to one group per pixel column. MonotoneStretches must run first, because
 * ReduceToColumns binary-searches each stretch for the range, which only works on sorted values.
 * The groups vector belongs to the caller and is cleared and refilled on each call.
 */
#include "review_ui/chart_trace.h"

#include <algorithm>
#include <cmath>

namespace vantorel::review_ui {

std::vector<Stretch> MonotoneStretches(std::span<const double> x) {
    std::vector<Stretch> stretches;
    if (x.empty()) {
        return stretches;
    }
    std::size_t begin = 0;
    for (std::size_t i = 1; i < x.size(); ++i) {
        // Only a fall starts a new stretch; equal values stay in one. For 0, 1, 1, 0.5, 2 this
        // gives [0, 3) and [3, 5), and non-empty input is covered completely.
        if (x[i] < x[i - 1]) {
            stretches.push_back({begin, i});
            begin = i;
        }
    }
    stretches.push_back({begin, x.size()});
    return stretches;
}

void ReduceToColumns(std::span<const double> x, std::span<const double> y, std::span<const uint8_t> out,
                     std::span<const Stretch> stretches, const ReduceRequest& request,
                     std::vector<ColumnGroup>& groups) {
    groups.clear();
    // A plot without columns, or with an empty or reversed range (NaN included), yields no groups.
    if (request.width <= 0 || !(request.x1 > request.x0)) {
        return;
    }
    const double scale = request.width / (request.x1 - request.x0);
    // Out-of-tolerance flags count only when there is one per reading.
    const bool judged = out.size() == x.size();
    for (const Stretch& stretch : stretches) {
        const auto first = x.begin() + static_cast<std::ptrdiff_t>(stretch.begin);
        const auto last = x.begin() + static_cast<std::ptrdiff_t>(stretch.end);
        auto from = std::lower_bound(first, last, request.x0);
        auto to = std::upper_bound(from, last, request.x1);
        if (from != first) {
            --from;  // the reading left of the range, so the line runs to the edge
        }
        if (to != last) {
            ++to;
        }
        if (to - from <= 0) {
            continue;
        }
        bool startsStretch = true;
        const std::size_t end = static_cast<std::size_t>(to - x.begin());
        for (std::size_t i = static_cast<std::size_t>(from - x.begin()); i < end; ++i) {
            const double position = (x[i] - request.x0) * scale;
            // Readings beyond the edges share one column each side: only their line to the edge
            // counts. A reading on the right edge itself belongs to the last column.
            int column = -1;
            // With x0 0, x1 10 and width 100: x 3.27 falls in column 32, x 10 in 99, x 10.5 in 100
            // and x -0.3 in -1. The x <= x1 test keeps a reading on the right edge in the last
            // column even when rounding puts it at width.
            if (position >= request.width) {
                column = x[i] <= request.x1 ? request.width - 1 : request.width;
            } else if (position >= 0) {
                column = static_cast<int>(position);
            }
            const double v = y[i];
            const bool isOut = judged && out[i] != 0;
            // Consecutive readings of one column merge, but the first reading of each stretch
            // always opens a group, so two stretches are never joined.
            if (!startsStretch && !groups.empty() && groups.back().column == column) {
                ColumnGroup& g = groups.back();
                g.low = std::min(g.low, v);
                g.high = std::max(g.high, v);
                g.last = v;
                ++g.count;
                if (isOut) {
                    g.outLow = g.out ? std::min(g.outLow, v) : v;
                    g.outHigh = g.out ? std::max(g.outHigh, v) : v;
                    g.out = true;
                }
                continue;
            }
            ColumnGroup g;
            g.column = column;
            g.first = g.low = g.high = g.last = v;
            g.out = isOut;
            // outLow and outHigh only mean something once out is true; the merge step overwrites
            // them on the first out-of-tolerance reading.
            g.outLow = g.outHigh = v;
            g.startsStretch = startsStretch;
            g.count = 1;
            g.firstIndex = i;
            groups.push_back(g);
            startsStretch = false;
        }
    }
}

}  // namespace vantorel::review_ui
