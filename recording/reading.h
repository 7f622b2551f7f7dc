// One decoded reply of a slot, evaluated: the value every output of the run takes its facts from.
// The evaluation builds it once per reply; the displays, the output file, the run log and the
// publisher each read what they need from it, never from what another output shows.
#pragma once

#include <cstdint>
#include <ctime>

#include "core/shared_state.h"
#include "stats/control_chart.h"

namespace vantorel::recording {

struct Reading {
    int slot = 0;
    std::time_t time = 0;              // when it was read (whole seconds; the files keep no more)
    int64_t timeMs = 0;                // the same moment in milliseconds since 1970
    core::MeasurementRecord channels;  // every decoded word of the reply
    double gf = 0.0;
    double pp = 0.0;
    // The band the reply was judged against: the slot's set value and tolerance when it came, the
    // lower limit never below 0.
    double setValue = 0.0;
    double tolerance = 0.0;
    double lower = 0.0;
    double upper = 0.0;
    bool inTolerance = false;
    // The statistics of the slot's history (its newest values, at most 1000) with this reply.
    int count = 0;
    double mean = 0.0;
    double deviation = 0.0;
    double percentOut = 0.0;
    bool meanInTolerance = false;
    // Capability, only while its option is on; not valid until two values differ. Cp and Cpk
    // from the within deviation (moving ranges), Pp and Ppk from the overall deviation.
    bool capabilityOn = false;
    bool capabilityValid = false;
    double cp = 0.0;
    double cpk = 0.0;
    double ppIndex = 0.0;  // Pp; `pp` above is the PP channel
    double ppk = 0.0;
    // The control chart, only while its option is on: the limits in effect with this reading (none
    // until the slot's baseline is complete), its moving range, the rules of `ruleFamily` it
    // completes, and whether it begins or ends an out-of-control episode.
    bool chartOn = false;
    stats::ChartPoint chart;
    stats::RuleFamily ruleFamily = stats::RuleFamily::Nelson;
};

// The operator changed a slot's set value or tolerance during the run: every later reply of the
// slot is judged against the new band, so the records say when it changed and from what.
struct BandChange {
    int slot = 0;
    int64_t timeMs = 0;  // when it changed, in milliseconds since 1970
    double previousSetValue = 0.0;
    double previousTolerance = 0.0;
    double setValue = 0.0;
    double tolerance = 0.0;
    // The new band, as the next reply is judged against it (the lower limit never below 0).
    double lower = 0.0;
    double upper = 0.0;
};

// Something a run hands each Reading to, in the order the run keeps its outputs.
class ReadingOutput {
  public:
    virtual ~ReadingOutput() = default;
    virtual void OnReading(const Reading& reading) = 0;
    // A slot's band changed between two of its Readings; an output that keeps no record of the
    // band may ignore it.
    virtual void OnBandChange(const BandChange& change) { (void)change; }
};

}  // namespace vantorel::recording
