// The ordered outputs of a run. Each decoded reply becomes one Reading, handed to the displays,
// then the output file, then the run log, then whatever the front end added (the publisher), in
// that order: the operator sees a value before it is in its file, and every output takes its
// facts from the Reading.
#pragma once

#include <vector>

#include "recording/reading.h"
#include "station/station.h"

namespace vantorel::recording {

class RunOutputs {
  public:
    explicit RunOutputs(station::Station& st);

    // Adds an output after the ones there are; it must outlive the runs it is in, or be removed.
    void Add(ReadingOutput* output);
    void Remove(ReadingOutput* output);

    // Evaluates the reply in the shared measurement record for `slot` and hands the Reading to
    // every output in order.
    void Deliver(int slot);
    void Deliver(const Reading& reading);

    // The operator's set value and tolerance for `slot`, as its display fields hold them: the next
    // reply is judged against them. While a run records and the slot is in it, a change goes to
    // the run log and then to the added outputs, in the order readings do.
    void ChangeBand(int slot, double setValue, double tolerance);

  private:
    station::Station& m_st;
    std::vector<ReadingOutput*> m_added;
};

}  // namespace vantorel::recording
