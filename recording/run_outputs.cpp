/*
 * Hands each Reading to the displays, the output file, the run journal when there is one, and then
 * the outputs the front end added, in that order. It also records the operator's band changes: the
 * journal and the added outputs hear of a change only when the slot's display fields really
 * changed. Deliver(int) first evaluates the slot's reply and then takes the same path as a
 * Reading.
 */
#include "recording/run_outputs.h"

#include <algorithm>
#include <chrono>

#include "recording/live_eval.h"
#include "recording/output_files.h"
#include "recording/run_journal.h"

namespace vantorel::recording {

RunOutputs::RunOutputs(station::Station& st) : m_st(st) {}

void RunOutputs::Add(ReadingOutput* output) {
    // A null pointer is ignored, and so is an output that is already listed, so an output added
    // twice still gets each reading once.
    if (output != nullptr && std::find(m_added.begin(), m_added.end(), output) == m_added.end()) {
        m_added.push_back(output);
    }
}

void RunOutputs::Remove(ReadingOutput* output) {
    // The erase-remove step keeps the other outputs in their order; removing an output that is not
    // listed does nothing.
    m_added.erase(std::remove(m_added.begin(), m_added.end(), output), m_added.end());
}

void RunOutputs::Deliver(int slot) {
    Deliver(EvaluateReply(m_st, slot));
}

void RunOutputs::Deliver(const Reading& reading) {
    ShowReading(m_st, reading);
    WriteReading(m_st, reading);
    // A reply came: whatever its lamp said, the slot has data again.
    m_st.ui().ShowNoData(reading.slot, false);
    if (m_st.journal) {
        m_st.journal->OnReading(m_st, reading);
    }
    for (ReadingOutput* output : m_added) {
        output->OnReading(reading);
    }
}

void RunOutputs::ChangeBand(int slot, double setValue, double tolerance) {
    if (!core::IsSlot(slot)) {
        return;
    }
    core::SensorSlot& sl = m_st.s().slot[slot];
    BandChange change;
    change.slot = slot;
    // The old values are taken before the fields are overwritten, so the change carries both the
    // old and the new band.
    change.previousSetValue = sl.displaySetValue;
    change.previousTolerance = sl.displayTolerance;
    sl.displaySetValue = setValue;
    sl.displayTolerance = tolerance;
    // The comparison is exact: typing the same set value and tolerance again reports nothing.
    const bool changed = setValue != change.previousSetValue || tolerance != change.previousTolerance;
    // Between runs the band is only configuration; the next Start records it.
    if (!changed || m_st.journal == nullptr || sl.enableSensor != 1) {
        return;
    }
    const auto now = std::chrono::system_clock::now();
    change.timeMs = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count();
    change.setValue = setValue;
    change.tolerance = tolerance;
    change.upper = setValue + tolerance;
    // The lower limit is clamped at 0, as the station judges: set 2.0 with tolerance 3.0 gives
    // lower 0.0 and upper 5.0.
    change.lower = std::max(0.0, setValue - tolerance);
    m_st.journal->OnBandChange(m_st, change);
    for (ReadingOutput* output : m_added) {
        output->OnBandChange(change);
    }
}

}  // namespace vantorel::recording
