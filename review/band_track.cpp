#include "review/band_track.h"

namespace vantorel::review {

BandTrack::BandTrack(Band band) : m_changes{BandChange{0, band}} {}

BandTrack::BandTrack(const RunLogSlot& slot) : m_changes(slot.bands) {}

std::optional<Band> BandTrack::Last() const {
    return m_changes.empty() ? std::nullopt : std::optional<Band>(m_changes.back().band);
}

std::vector<Band> BandTrack::PerReading(const RecordedFile& file) const {
    std::vector<Band> bands;
    if (m_changes.empty()) {
        return bands;
    }
    const std::size_t n = file.Size();
    bands.resize(n, m_changes.front().band);
    if (m_changes.size() == 1) {
        return bands;
    }
    // A reading's moment in milliseconds, its second's readings spread within it as on the time
    // axis; the log's changes are followed in their order and never go back.
    std::size_t step = 0;
    std::size_t begin = 0;
    while (begin < n) {
        std::size_t end = begin + 1;
        while (end < n && file.seconds[end] == file.seconds[begin]) {
            ++end;
        }
        const auto count = static_cast<int64_t>(end - begin);
        for (std::size_t i = begin; i < end; ++i) {
            const LocalMillis moment =
                file.seconds[begin] * 1000 + static_cast<int64_t>(i - begin) * 1000 / count;
            while (step + 1 < m_changes.size() && m_changes[step + 1].time <= moment) {
                ++step;
            }
            bands[i] = m_changes[step].band;
        }
        begin = end;
    }
    return bands;
}

}  // namespace vantorel::review
