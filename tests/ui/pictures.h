// Comparing pictures of widgets in the window tests.
#pragma once

#include <QImage>

namespace vantorel::testing {

// Differing pixels of two pictures, colour only (-1 when their sizes differ).
inline int Differences(const QImage& a, const QImage& b) {
    if (a.size() != b.size()) {
        return -1;
    }
    int n = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            n += (a.pixel(x, y) & 0xFFFFFFu) != (b.pixel(x, y) & 0xFFFFFFu) ? 1 : 0;
        }
    }
    return n;
}

}  // namespace vantorel::testing
