// The statistics of a selection of readings: count, mean, sample deviation, smallest, largest,
// the share out of tolerance (each reading judged by the band in force when it came) and the
// capability indices against the band at the selection's end: Cp and Cpk from the within
// deviation (mean moving range / 1.128), Pp and Ppk from the overall deviation. The arithmetic is
// the statistics library's, the same as the station's run summary.
#pragma once

#include <optional>
#include <span>
#include <string_view>

#include "review/band.h"
#include "review/band_track.h"
#include "review/recorded_file.h"
#include "review/selection.h"
#include "stats/capability.h"

namespace vantorel::review {

struct SelectionStats {
    int64_t count = 0;
    std::optional<double> mean;       // from 1 reading
    std::optional<double> deviation;  // sample deviation s, from 2 readings
    std::optional<double> smallest;
    std::optional<double> largest;
    std::optional<double> percentOut;   // none without readings or without a band
    stats::Capability capability;       // none without a band (see stats/capability.h otherwise)
    std::optional<Band> band;           // the band the indices are computed against
    std::optional<LocalSeconds> first;  // the time of the first and the last reading selected
    std::optional<LocalSeconds> last;
};

// One file's part of a selection: which readings, and the bands they are judged by.
struct FileSelection {
    const RecordedFile* file = nullptr;
    Selection selection;
    BandTrack bands;
};

// The statistics of column `column` (an index into file.columnNames) of the selected readings.
[[nodiscard]] SelectionStats StatsOf(const RecordedFile& file, int column, const Selection& selection,
                                     const BandTrack& bands);

// The statistics over several files taken one after the other (several runs of a slot): the
// readings of each in the order given, as one series; each judged by its own file's bands, the
// indices against the band at the end of the last file's part. Files without the column add
// nothing.
[[nodiscard]] SelectionStats StatsOf(std::span<const FileSelection> parts, std::string_view column);

}  // namespace vantorel::review
