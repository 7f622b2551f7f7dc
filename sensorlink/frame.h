// The 36-byte command frame: building the transmit frame and decoding a data reply into the shared
// measurement record. Frames carry 18 big-endian 16-bit words with no framing and no checksum.
#pragma once

#include <cstdint>

#include "core/shared_state.h"

namespace vantorel::sensorlink {

inline constexpr uint16_t kCmdDataRequest = 5;
inline constexpr uint16_t kCmdIdentify = 7;
inline constexpr uint16_t kCmdAutoSend = 50;

// Writes the transmit frame into szWriteBuf: word 0 = sync, word 1 = command, word 2 = parameter
// for command 50 (0 otherwise), all later words 0.
void FillTxBuf(core::SharedState& s, uint16_t command, uint16_t parameter);

// Converts the first 2 x anzframe bytes of szReadBuf into the words of databuf (high byte first).
void GetRxBufData(core::SharedState& s);

// Copies reply words 2..12 into the measurement record and derives GF and PP (raw / 10.0).
void CopyDatatoVars(core::SharedState& s);

}  // namespace vantorel::sensorlink
