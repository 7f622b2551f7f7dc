// One series the review chart draws (a file's column against the time axis), and the reduction
// that makes a million readings cheap to draw: the readings are walked in file order, and those
// that fall into one pixel column become one group (first, smallest, largest and last value),
// so a frame costs the visible readings' walk and at most a few lines per pixel column.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace vantorel::review_ui {

// Readings [begin, end) in file order whose axis values never decrease: a clock step backwards
// starts a new stretch, and the chart does not join two stretches with a line.
struct Stretch {
    std::size_t begin = 0;
    std::size_t end = 0;
};

// The stretches of non-decreasing axis values of `x`.
[[nodiscard]] std::vector<Stretch> MonotoneStretches(std::span<const double> x);

// The readings of one pixel column, in the order the reduction met them.
struct ColumnGroup {
    int column = 0;  // pixel column from the plot's left edge; may lie outside (the neighbours)
    double first = 0;
    double low = 0;
    double high = 0;
    double last = 0;
    bool out = false;   // one of them out of tolerance
    double outLow = 0;  // the out-of-tolerance ones' extent
    double outHigh = 0;
    bool startsStretch = false;  // not to be joined to the group before it
    std::size_t count = 0;
    std::size_t firstIndex = 0;  // index of its first reading
};

struct ReduceRequest {
    double x0 = 0;  // the axis value at the plot's left edge
    double x1 = 1;  // at its right edge
    int width = 1;  // pixel columns
};

// Groups the readings of x[i], y[i] that lie within [x0, x1] (and the one reading either side of
// that range in each stretch, so lines run to the edges) by pixel column. `out` is empty or holds
// one flag per reading. `groups` is filled anew; its storage is kept for the next frame.
void ReduceToColumns(std::span<const double> x, std::span<const double> y, std::span<const uint8_t> out,
                     std::span<const Stretch> stretches, const ReduceRequest& request,
                     std::vector<ColumnGroup>& groups);

}  // namespace vantorel::review_ui
