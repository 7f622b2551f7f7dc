#include "ui/chart_history.h"

#include <limits>

namespace vantorel::ui {

void ChartHistory::Add(const core::LiveDisplay& live) {
    if (live.reset || !live.chartOn) {
        Clear();
        return;
    }
    constexpr double kNone = std::numeric_limits<double>::quiet_NaN();
    // A new run or a Reset starts the numbers at 1 again: the readings before belong to another chart.
    if (m_size > 0 && live.chartNumber <= At(m_size - 1).number) {
        Clear();
    }
    ChartSample& s = m_ring[(m_first + m_size) % kCapacity];
    if (m_size < kCapacity) {
        ++m_size;
    } else {
        m_first = (m_first + 1) % kCapacity;
    }
    s.number = live.chartNumber;
    s.value = live.value;
    s.movingRange = live.movingRangeValid ? live.movingRange : kNone;
    s.centre = live.limitsValid ? live.centre : kNone;
    s.upperControl = live.limitsValid ? live.upperControl : kNone;
    s.lowerControl = live.limitsValid ? live.lowerControl : kNone;
    s.meanMovingRange = live.limitsValid ? live.meanMovingRange : kNone;
    s.rangeUpper = live.limitsValid ? live.rangeUpper : kNone;
    s.setValue = live.setValue;
    s.lower = live.lower;
    s.upper = live.upper;
    s.rules = live.rules;
    m_westernElectric = live.westernElectric;
    ++m_version;
}

void ChartHistory::Clear() {
    // Every reply with the control charts off clears it: nothing to draw again when it was empty.
    if (m_size == 0) {
        return;
    }
    m_first = 0;
    m_size = 0;
    ++m_version;
}

}  // namespace vantorel::ui
