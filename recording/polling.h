// Connection set-up before a run and the three operations of every cycle: sending the current
// command to all enabled slots, the interval wait, and reading one slot's reply into the display
// and the output file.
#pragma once

#include <functional>

#include "recording/run_outputs.h"
#include "sensorlink/link_check.h"
#include "station/station.h"

namespace vantorel::recording {

// Opens and checks the link of every enabled slot, slots 1..8 in order, before a run. Each wait
// (a TCP connect, the check's pause and its reply wait) is a state that returns to the event loop;
// only the question whether to go on without a slot that does not answer is modal. A slot that
// does not answer is dropped with the operator's consent.
class ConnectionSetUp {
  public:
    explicit ConnectionSetUp(station::Station& st);
    ~ConnectionSetUp();
    ConnectionSetUp(const ConnectionSetUp&) = delete;
    ConnectionSetUp& operator=(const ConnectionSetUp&) = delete;

    // `done(1)` once every enabled slot is checked, `done(0)` when the operator chose not to go on.
    void Start(std::function<void(int result)> done);
    // Stop or the end of the program: the set-up is given up where it is; `done` is not called.
    void Cancel();
    [[nodiscard]] bool Active() const { return static_cast<bool>(m_done); }
    // The slot being connected or checked (1..8).
    [[nodiscard]] int Slot() const { return m_slot; }

  private:
    void NextSlot();
    void Check();
    void Judge();
    void End(int result);

    station::Station& m_st;
    sensorlink::LinkCheck m_check;
    std::function<void(int)> m_done;
    int m_slot = 0;
    int m_connectId = -1;
};

// Sends the frame in szWriteBuf to every enabled slot.
void WriteOrderToSensors(station::Station& st);

// Takes the slot's complete reply, if there is one, decodes it and hands its Reading to the run's
// outputs (display, file, log, ...);
// otherwise shows the no-data indicators (interval recording) and drops a TCP slot, or a serial
// slot whose port has gone (said once on its status).
void ReadDataFromSensor(station::Station& st, int slot, RunOutputs& outputs);

// True when an enabled slot has a complete reply waiting (what triggered recording waits for).
[[nodiscard]] bool AnyReplyWaiting(station::Station& st);

// Triggered recording: every enabled slot's replies found in its byte stream by the shape learned
// from it (on), or no longer (off, which also shows the final count of bytes dropped). A slot in
// step never decodes a reply from bytes that begin inside another, and keeps the bytes of the next
// reply instead of flushing them; the stray bytes it drops are counted on its status.
void KeepInStep(station::Station& st, bool on);

// After a pause: the next read of each serial slot takes one reply and discards the whole replies
// queued behind it.
void DiscardBacklogAtNextRead(station::Station& st);

}  // namespace vantorel::recording
