// Opening a sensor's RS-232 port with the station's fixed settings. The caller fills the working set
// (comport, baudrate) first; the outcome is left in `ret` and, on failure, `szStatus`.
#pragma once

#include "core/station.h"

namespace vantorel::sensorlink {

inline constexpr double kPortTimeoutSeconds = 2.0;
inline constexpr int kQueueBytes = 1024;

// The baud rate for a baud-rate index (0..4); any other index gives 19200.
[[nodiscard]] long BaudRateForIndex(int index);

void InitRS232(core::Station& st);

// Sends the frame in szWriteBuf on a serial port: both queues flushed first, so only bytes that
// arrive after the command count as its reply. Returns the write result.
int SendFrameSerial(core::Station& st, int port);

}  // namespace vantorel::sensorlink
