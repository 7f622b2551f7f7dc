// The band each reading of a file was judged by: the run log's band and its changes during the
// run, or one band given from outside (--band, a configuration file, typed in the window), or none.
#pragma once

#include <optional>
#include <vector>

#include "review/band.h"
#include "review/run_log.h"

namespace vantorel::review {

class BandTrack {
  public:
    BandTrack() = default;  // no band: nothing is judged
    explicit BandTrack(Band band);
    // The slot's bands from the log. A change applies to the readings from its moment on; readings
    // of the change's own second are placed within it as the time axis spreads them.
    explicit BandTrack(const RunLogSlot& slot);

    [[nodiscard]] bool Known() const { return !m_changes.empty(); }
    [[nodiscard]] bool Changes() const { return m_changes.size() > 1; }
    [[nodiscard]] const std::vector<BandChange>& Steps() const { return m_changes; }

    // The band of every reading of the file, in file order (empty when no band is known). A clock
    // step backwards keeps the band in force: the log's changes are taken in its own order.
    [[nodiscard]] std::vector<Band> PerReading(const RecordedFile& file) const;
    // The band after the last change (the one a run's summary judges by).
    [[nodiscard]] std::optional<Band> Last() const;

  private:
    std::vector<BandChange> m_changes;  // the first one holds from the beginning
};

}  // namespace vantorel::review
