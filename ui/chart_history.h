// The newest readings of one slot's control chart (at most as many as the slot's history), as the
// control-chart window draws them: each reading with the limits and the band it was judged by, and
// the rules it completed. Every reply adds one (a copy of a few numbers); the window reads them only
// when it paints.
#pragma once

#include <array>
#include <cstdint>

#include "core/station_view.h"

namespace vantorel::ui {

struct ChartSample {
    int64_t number = 0;  // since Start or the slot's Reset
    double value = 0.0;
    // NaN where there is none: no moving range for the first reading, no limits before the
    // baseline is complete.
    double movingRange = 0.0;
    double centre = 0.0;
    double upperControl = 0.0;
    double lowerControl = 0.0;
    double meanMovingRange = 0.0;
    double rangeUpper = 0.0;
    double setValue = 0.0;
    double lower = 0.0;  // the tolerance band
    double upper = 0.0;
    uint8_t rules = 0;
};

class ChartHistory {
  public:
    static constexpr int kCapacity = core::kValueHistory;

    // Takes the reading of a reply with the control charts on; a Reset's display or a reply with
    // them off empties the history.
    void Add(const core::LiveDisplay& live);
    void Clear();

    [[nodiscard]] int Size() const { return m_size; }
    // 0 is the oldest kept.
    [[nodiscard]] const ChartSample& At(int i) const { return m_ring[(m_first + i) % kCapacity]; }
    [[nodiscard]] bool WesternElectric() const { return m_westernElectric; }
    // Changes with every reading and every clearing, so a view knows whether it is behind.
    [[nodiscard]] uint64_t Version() const { return m_version; }

  private:
    std::array<ChartSample, kCapacity> m_ring{};
    int m_first = 0;
    int m_size = 0;
    bool m_westernElectric = false;
    uint64_t m_version = 0;
};

}  // namespace vantorel::ui
