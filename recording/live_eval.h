// The live display of a slot: every decoded reply is judged against the slot's set value and
// tolerance, added to the slot's rolling histories and statistics, and shown with its colours and
// chart. Runs once per reply, so it works on the slot's fixed buffers and allocates nothing.
#pragma once

#include "recording/reading.h"
#include "station/station.h"

namespace vantorel::recording {

// Evaluates the reply now held in the shared measurement record for `slot` (1..8): judged against
// the set value and tolerance its display fields hold right now, added to the slot's histories,
// with the statistics (and capability, when on) of the history. Allocates nothing.
[[nodiscard]] Reading EvaluateReply(station::Station& st, int slot);

// The display output: a Reading's values, colours and chart on the slot's display group.
void ShowReading(station::Station& st, const Reading& reading);

// Both at once: evaluates the reply in the shared record and shows it.
void SetDataSensor(station::Station& st, int slot);

// The Reset button of `slot`: its count and histories start again and its displays show zeros in
// green on a light grey chart.
void ResetSlot(station::Station& st, int slot);

}  // namespace vantorel::recording
