// Where the bands of a file come from when it is opened for review: the run log beside it, a band
// given on the command line or typed in, or the slot of its sensor name in a configuration file.
#pragma once

#include <optional>

#include "review/band.h"
#include "review/band_track.h"
#include "review/config_bands.h"
#include "review/run_log.h"

namespace vantorel::review {

enum class BandOrigin { None, RunLog, Given, Configuration };

struct FileBands {
    BandTrack track;
    BandOrigin origin = BandOrigin::None;
};

// The bands of a file, from the first source that has them: its slot in the run log (with the
// changes during the run), the band given, the slot of its sensor name in a configuration file.
[[nodiscard]] FileBands ChooseBands(const RecordedFile& file, const RunLog* log, std::optional<Band> given,
                                    const ConfiguredBands* configured);

}  // namespace vantorel::review
