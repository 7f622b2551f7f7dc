// Opening a sensor's RS-232 port with the station's fixed settings. The caller fills the working set
// (comport, baudrate) first; the outcome is left in `ret` and, on failure, `szStatus`.
#pragma once

#include <string>

#include "sensorlink/link_context.h"

namespace vantorel::sensorlink {

inline constexpr double kPortTimeoutSeconds = 2.0;
inline constexpr int kQueueBytes = 1024;

// The baud rate for a baud-rate index (0..4); any other index gives 19200.
[[nodiscard]] long BaudRateForIndex(int index);

void InitRS232(LinkContext& st);

// Opens `port` at the baud rate of `baudIndex` with the station's fixed settings (8 data bits, no
// parity, one stop bit, no handshake, both queues empty). Returns 0 or the serial error code; the
// device and the system's reason of a failure are in st.serial.LastOpenError().
int OpenSensorPort(LinkContext& st, int port, int baudIndex);

// "COM11 (/dev/ttyUSB0) gone: Input/output error": what a slot whose port went away says.
[[nodiscard]] std::string GonePortText(LinkContext& st, int port);

// Sends the frame in szWriteBuf on a serial port: both queues flushed first, so only bytes that
// arrive after the command count as its reply. Returns the write result.
int SendFrameSerial(LinkContext& st, int port);

}  // namespace vantorel::sensorlink
