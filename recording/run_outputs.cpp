#include "recording/run_outputs.h"

#include <algorithm>

#include "recording/live_eval.h"
#include "recording/output_files.h"
#include "recording/run_journal.h"

namespace vantorel::recording {

RunOutputs::RunOutputs(station::Station& st) : m_st(st) {}

void RunOutputs::Add(ReadingOutput* output) {
    if (output != nullptr && std::find(m_added.begin(), m_added.end(), output) == m_added.end()) {
        m_added.push_back(output);
    }
}

void RunOutputs::Remove(ReadingOutput* output) {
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

}  // namespace vantorel::recording
