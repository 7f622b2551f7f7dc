/*
 * Packs outgoing frames and unpacks incoming ones as big-endian 16-bit words in the shared state's
 * buffers. Decoded words are then copied into the measurement record, so GetRxBufData must run
 * before CopyDatatoVars.
 */
#include "sensorlink/frame.h"

#include <algorithm>

namespace vantorel::sensorlink {

namespace {

void PutWord(uint8_t* buf, int word, uint16_t value) {
    // The high byte goes first; 0x1234 is written as 0x12 then 0x34.
    buf[2 * word] = static_cast<uint8_t>(value >> 8);
    buf[2 * word + 1] = static_cast<uint8_t>(value & 0xFF);
}

// The frame length is fixed at start; bound it by the buffers anyway.
int FrameWords(const core::SharedState& s) {
    return std::min<int>(s.anzframe, core::kFrameWords);
}

}  // namespace

void FillTxBuf(core::SharedState& s, uint16_t command, uint16_t parameter) {
    uint8_t* buf = s.szWriteBuf.data();
    const int words = FrameWords(s);
    // The whole frame is cleared first, so every word after the header is sent as zero.
    std::fill(buf, buf + 2 * words, uint8_t{0});
    PutWord(buf, 0, s.sync);
    PutWord(buf, 1, command);
    // Word 2 carries the parameter only for kCmdAutoSend; any other command sends zero there.
    PutWord(buf, 2, command == kCmdAutoSend ? parameter : 0);
}

void GetRxBufData(core::SharedState& s) {
    const uint8_t* buf = s.szReadBuf.data();
    const int words = FrameWords(s);
    for (int k = 0; k < words; ++k) {
        // Bytes 0x01 0x02 give 1*256 + 2 = 258.
        s.databuf[k] = static_cast<uint16_t>(buf[2 * k] * 256 + buf[2 * k + 1]);
    }
}

void CopyDatatoVars(core::SharedState& s) {
    core::MeasurementRecord& r = s.record;
    const auto& w = s.databuf;
    // Words 0 and 1 are not copied; the record takes words 2 to 12.
    r.dataChRef = w[2];
    r.dataChDir = w[3];
    r.dataChDif = w[4];
    r.dataNorm = w[5];
    r.dataInt = w[6];
    r.dataGf = w[7];
    r.dataVec = w[8];
    r.dataTemp = w[9];
    r.dataGfRaw = w[10];
    r.dataPP = w[11];
    r.dataTrigger = w[12];
    // These two readings arrive in tenths, so a word of 123 becomes 12.3.
    r.dataGfDouble = r.dataGf / 10.0;
    r.dataPPDouble = r.dataPP / 10.0;
}

}  // namespace vantorel::sensorlink
