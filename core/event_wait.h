// Waiting without spinning. Every wait of the station processes events the whole time, as the
// operator's Pause, Stop and Reset and the links' data callbacks must run during it, but it blocks
// in the event loop between events instead of polling.
#pragma once

#include <functional>

namespace vantorel::core {

// Seconds as a double from a fixed origin (the first call), on a monotonic clock.
[[nodiscard]] double Timer();

// Runs the event loop until `done()` holds or `deadline` (a Timer() value) has passed. `done` is
// checked at entry and again after every batch of events, just before the loop would block.
// Returns the last value of `done()`. Waits may nest; an inner wait does not end an outer one.
bool WaitUntil(double deadline, const std::function<bool()>& done);

// Blocks in the event loop for `seconds`, processing events; ends early when `abort()` holds.
void Pause(double seconds, const std::function<bool()>& abort = {});

// Dispatches every pending event once and returns at once.
void ProcessSystemEvents();

}  // namespace vantorel::core
