// The connection check and the stop command, on whichever link aktSensor names, over RS-232 or TCP.
#pragma once

#include <string>

#include "core/station.h"

namespace vantorel::sensorlink {

inline constexpr double kStopPauseSeconds = 0.1;
inline constexpr double kReplyTimeoutSeconds = 3.0;

// Sends command 50 with parameter 0 to the current link; waits for nothing.
void StopAutoSend(core::Station& st);

// Asks the current link for its identification and waits up to 3.0 s. Returns the missing-byte
// count (0 = exactly 36 bytes came back), also left in bytesToRead and the slot's count. Shows the
// identification or "TIMEOUT" in the connection test panel's reply display.
int CheckConfComLine(core::Station& st);

// Why the connection check of `slot`, just made, failed, to follow "CONNECTION FAILURE": the
// serial or TCP error text and the system's reason when the port could not be opened or the
// server not reached ("Cannot open port (/dev/ttyS9: No such file or directory)"), otherwise how
// much of the reply came and from where. Read it before the link is used again.
[[nodiscard]] std::string LinkFailureReason(const core::Station& st, int slot);

// The 36 bytes of an identification as display text: at most 36 characters, up to the first NUL.
[[nodiscard]] std::string IdentificationText(const std::array<uint8_t, core::kFrameBytes>& version);

}  // namespace vantorel::sensorlink
