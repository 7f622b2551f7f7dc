/*
 * Tries the sources in order of priority: the run log's slot for the file when it has bands, then
 * the given band, then a configuration that was read and has the sensor name. Otherwise the
 * default FileBands is returned: no track and origin None.
 */
#include "review/file_bands.h"

namespace vantorel::review {

FileBands ChooseBands(const RecordedFile& file, const RunLog* log, std::optional<Band> given,
                      const ConfiguredBands* configured) {
    if (log != nullptr) {
        const RunLogSlot* slot = SlotForFile(*log, file);
        if (slot != nullptr && !slot->bands.empty()) {
            return FileBands{BandTrack(*slot), BandOrigin::RunLog};
        }
    }
    if (given) {
        return FileBands{BandTrack(*given), BandOrigin::Given};
    }
    if (configured != nullptr && configured->read) {
        if (const auto band = BandForSensor(*configured, file.sensorName)) {
            return FileBands{BandTrack(*band), BandOrigin::Configuration};
        }
    }
    return {};
}

}  // namespace vantorel::review
