// Connection set-up before a run and the three operations of every cycle: sending the current
// command to all enabled slots, the interval wait, and reading one slot's reply into the display
// and the output file.
#pragma once

#include <functional>

#include "core/station.h"

namespace vantorel::recording {

// Opens and checks the link of every enabled slot, slots 1..8 in order. A slot that does not answer
// is dropped with the operator's consent; 0 when the operator chose not to go on, or when
// `abandon()` (Stop or the end of the program during the set-up) held between two slots.
int EstablishConnectionToSensors(core::Station& st, const std::function<bool()>& abandon = {});

// Sends the frame in szWriteBuf to every enabled slot.
void WriteOrderToSensors(core::Station& st);

// The wait of one interval cycle: until recordInterval seconds after recstart, then while paused.
// Returns at once when the run is stopped.
void SlowDown(core::Station& st);

// Takes the slot's complete reply, if there is one, decodes it, shows it and writes it to the file;
// otherwise shows the no-data indicators (interval recording) and drops a TCP slot, or a serial
// slot whose port has gone (said once on its status).
void ReadDataFromSensor(core::Station& st, int slot);

// True when an enabled slot has a complete reply waiting (what triggered recording waits for).
[[nodiscard]] bool AnyReplyWaiting(core::Station& st);

// Triggered recording: every enabled slot's stream kept in step with the frame structure (on), or
// no longer (off, which also shows the final count of bytes dropped). A slot in step never
// decodes a reply from bytes that begin inside another, and keeps the bytes of the next reply
// instead of flushing them; the bytes it drops are counted on its status.
void KeepInStep(core::Station& st, bool on);

// After a pause: the next read of each serial slot takes one reply and discards the whole replies
// queued behind it.
void DiscardBacklogAtNextRead(core::Station& st);

}  // namespace vantorel::recording
