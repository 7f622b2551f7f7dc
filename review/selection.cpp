/*
 * Computes where each reading of a file lies on the chosen axis and builds selections as lists of
 * index ranges. SelectTime scans the file once and starts a new range wherever readings leave the
 * time range and come back. SelectAll and SelectIndices each give at most one range, and CountOf
 * adds up the sizes of the ranges.
 */
#include "review/selection.h"

#include <algorithm>

namespace vantorel::review {

std::vector<double> AxisValues(const RecordedFile& file, TimeAxis axis) {
    const std::size_t n = file.Size();
    std::vector<double> values(n);
    if (axis == TimeAxis::ReadingNumber) {
        for (std::size_t i = 0; i < n; ++i) {
            values[i] = static_cast<double>(i + 1);
        }
        return values;
    }
    // Consecutive readings of one second share it evenly; a second that comes again later (a clock
    // step back) is a group of its own.
    std::size_t begin = 0;
    // Example: seconds 10, 10, 10, 11 give 10, 10.333, 10.667 and 11. A group ends at the first
    // reading with a different second, so a second that comes back after another one starts a
    // group of its own.
    while (begin < n) {
        std::size_t end = begin + 1;
        while (end < n && file.seconds[end] == file.seconds[begin]) {
            ++end;
        }
        const auto count = static_cast<double>(end - begin);
        for (std::size_t i = begin; i < end; ++i) {
            values[i] = static_cast<double>(file.seconds[begin]) + static_cast<double>(i - begin) / count;
        }
        begin = end;
    }
    return values;
}

Selection SelectAll(const RecordedFile& file) {
    return file.Size() == 0 ? Selection{} : Selection{IndexRange{0, file.Size()}};
}

Selection SelectTime(const RecordedFile& file, const TimeRange& range) {
    Selection selection;
    const std::size_t n = file.Size();
    std::size_t i = 0;
    // A missing bound passes every reading, so a TimeRange with neither bound selects the whole
    // file as one range.
    const auto within = [&](std::size_t k) {
        const LocalSeconds s = file.seconds[k];
        return (!range.from || s >= *range.from) && (!range.to || s <= *range.to);
    };
    while (i < n) {
        while (i < n && !within(i)) {
            ++i;
        }
        const std::size_t begin = i;
        while (i < n && within(i)) {
            ++i;
        }
        // The scan can end on readings outside the range, which leaves an empty stretch; it is
        // skipped so that no range of size zero enters the selection.
        if (i > begin) {
            selection.push_back(IndexRange{begin, i});
        }
    }
    return selection;
}

Selection SelectIndices(const RecordedFile& file, std::size_t begin, std::size_t end) {
    // If begin is at or past the clipped end, the selection is empty.
    end = std::min(end, file.Size());
    return begin < end ? Selection{IndexRange{begin, end}} : Selection{};
}

std::size_t CountOf(const Selection& selection) {
    std::size_t count = 0;
    for (const auto& range : selection) {
        count += range.Size();
    }
    return count;
}

}  // namespace vantorel::review
