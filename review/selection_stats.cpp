/*
 * Computes the statistics of a selection by passing the readings through one Accumulator. The
 * readings come either from one file or from several files' parts in turn, so a series across
 * files shares one running spread, one smallest and largest pair and one count of readings out.
 * Result turns these figures into SelectionStats. The share out and the capability indices appear
 * only when every reading had a band to be judged by.
 */
#include "review/selection_stats.h"

#include <algorithm>
#include <vector>

namespace vantorel::review {

namespace {

// The figures of readings taken one after the other, over one or more files.
class Accumulator {
  public:
    // A column index outside the file's columns adds nothing. This is how the several-file StatsOf
    // passes over files that lack the column.
    void Add(const RecordedFile& file, int column, const Selection& selection, const BandTrack& track) {
        if (column < 0 || static_cast<std::size_t>(column) >= file.columns.size()) {
            return;
        }
        const std::vector<double>& values = file.columns[static_cast<std::size_t>(column)];
        // Per-reading bands are needed only when the band changed during the run.
        const std::vector<Band> perReading = track.Changes() ? track.PerReading(file) : std::vector<Band>{};
        const std::optional<Band> constant = track.Last();
        for (const IndexRange& range : selection) {
            // A range that ends past the column's values is clipped to them.
            const std::size_t end = std::min(range.end, values.size());
            for (std::size_t i = range.begin; i < end; ++i) {
                const double v = values[i];
                m_spread.add(v);
                m_smallest = m_count == 0 ? v : std::min(m_smallest, v);
                m_largest = m_count == 0 ? v : std::max(m_largest, v);
                ++m_count;
                // A reading with no band is still counted but is not judged. One such reading sets
                // m_unjudged, which withholds percentOut and capability for the whole result,
                // including the readings from other files.
                if (constant) {
                    const Band& band = perReading.empty() ? *constant : perReading[i];
                    m_out += band.Holds(v) ? 0 : 1;
                    // Overwritten for each reading, so m_band ends as the band of the last reading
                    // added, and the indices are computed against that band.
                    m_band = band;
                } else {
                    m_unjudged = true;
                }
                // Set only once, from the first reading of the first part added; m_last follows
                // every reading.
                if (!m_first) {
                    m_first = file.seconds[i];
                }
                m_last = file.seconds[i];
            }
        }
    }

    [[nodiscard]] SelectionStats Result() const {
        SelectionStats s;
        s.count = m_count;
        if (m_count == 0) {
            return s;
        }
        const stats::Spread spread = m_spread.spread();
        s.mean = spread.mean;
        s.deviation = spread.deviation;
        s.smallest = m_smallest;
        s.largest = m_largest;
        s.first = m_first;
        s.last = m_last;
        // A share out of tolerance needs every reading judged.
        if (!m_unjudged && m_band) {
            // Example: 3 readings out of 40 give 7.5.
            s.percentOut = 100.0 * static_cast<double>(m_out) / static_cast<double>(m_count);
            s.band = m_band;
            s.capability = stats::CapabilityOf(spread, m_band->Limits());
        }
        return s;
    }

  private:
    stats::RunningSpread m_spread;
    int64_t m_count = 0;
    int64_t m_out = 0;
    bool m_unjudged = false;
    double m_smallest = 0.0;
    double m_largest = 0.0;
    std::optional<Band> m_band;  // of the last reading
    std::optional<LocalSeconds> m_first;
    std::optional<LocalSeconds> m_last;
};

}  // namespace

SelectionStats StatsOf(const RecordedFile& file, int column, const Selection& selection,
                       const BandTrack& bands) {
    Accumulator accumulator;
    accumulator.Add(file, column, selection, bands);
    return accumulator.Result();
}

SelectionStats StatsOf(std::span<const FileSelection> parts, std::string_view column) {
    Accumulator accumulator;
    for (const FileSelection& part : parts) {
        if (part.file != nullptr) {
            accumulator.Add(*part.file, part.file->ColumnIndex(column), part.selection, part.bands);
        }
    }
    return accumulator.Result();
}

}  // namespace vantorel::review
