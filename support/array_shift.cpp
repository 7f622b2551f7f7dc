/*
 * Shifts the doubles of a span in place and fills the vacated places with zeros.
 */
#include "support/array_shift.h"

#include <algorithm>
#include <cstdlib>

namespace vantorel::support {

void Shift(std::span<double> values, int places) {
    const std::size_t size = values.size();
    // Widened before negation, so the most negative int is handled too.
    const long long distance = std::llabs(static_cast<long long>(places));
    if (distance == 0) {
        return;
    }
    // A distance of the whole size or more, including any nonzero shift of an empty span, simply
    // zeroes everything.
    if (static_cast<unsigned long long>(distance) >= size) {
        std::fill(values.begin(), values.end(), 0.0);
        return;
    }
    const auto d = static_cast<std::ptrdiff_t>(distance);
    if (places > 0) {
        // The ranges overlap toward the end, hence copy_backward: {1,2,3,4} shifted by 1 gives
        // {0,1,2,3}.
        std::copy_backward(values.begin(), values.end() - d, values.end());
        std::fill(values.begin(), values.begin() + d, 0.0);
    } else {
        std::copy(values.begin() + d, values.end(), values.begin());
        std::fill(values.end() - d, values.end(), 0.0);
    }
}

}  // namespace vantorel::support
