// The time axis of a file's readings and the selections made on it. The files keep whole
// seconds, so readings that share a second are spread evenly within it (the k readings of one
// second at s, s + 1/k, ..., s + (k-1)/k); or the reading number is the axis. A selection is a
// list of index ranges in file order: a time range picks every reading whose second lies within
// it, which after a clock step backwards can be more than one stretch of the file.
#pragma once

#include <cstddef>
#include <optional>
#include <vector>

#include "review/local_time.h"
#include "review/recorded_file.h"

namespace vantorel::review {

enum class TimeAxis {
    SpreadSeconds,  // local seconds (as LocalSeconds) with readings of one second spread within it
    ReadingNumber,  // 1 for the first reading, 2, ...
};

// The axis position of every reading, in file order.
[[nodiscard]] std::vector<double> AxisValues(const RecordedFile& file, TimeAxis axis);

// Readings [begin, end) in file order.
struct IndexRange {
    std::size_t begin = 0;
    std::size_t end = 0;
    [[nodiscard]] std::size_t Size() const { return end > begin ? end - begin : 0; }
    friend bool operator==(const IndexRange&, const IndexRange&) = default;
};

// Both bounds inclusive to the second; a missing bound is open.
struct TimeRange {
    std::optional<LocalSeconds> from;
    std::optional<LocalSeconds> to;
};

using Selection = std::vector<IndexRange>;

// Every reading of the file.
[[nodiscard]] Selection SelectAll(const RecordedFile& file);
// The readings whose second lies within the range, as maximal stretches in file order.
[[nodiscard]] Selection SelectTime(const RecordedFile& file, const TimeRange& range);
// The readings [begin, end) clipped to the file.
[[nodiscard]] Selection SelectIndices(const RecordedFile& file, std::size_t begin, std::size_t end);
[[nodiscard]] std::size_t CountOf(const Selection& selection);

}  // namespace vantorel::review
