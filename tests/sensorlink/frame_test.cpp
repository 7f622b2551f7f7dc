// The command frame: worked frames byte by byte and decoding of the unsigned words.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "core/shared_state.h"
#include "sensorlink/frame.h"

using namespace vantorel;

namespace {

// Each test gets its own state, prepared by InitSharedState, so no case sees buffers left behind
// by another test.
std::unique_ptr<core::SharedState> NewState() {
    auto s = std::make_unique<core::SharedState>();
    core::InitSharedState(*s);
    return s;
}

// Only the first kFrameBytes bytes of the write buffer are compared with the expected frames.
std::vector<uint8_t> Sent(const core::SharedState& s) {
    return {s.szWriteBuf.begin(), s.szWriteBuf.begin() + core::kFrameBytes};
}

// A frame of kFrameBytes bytes holding the given lead bytes, then zeros, so each case lists only
// the bytes that are not zero.
std::vector<uint8_t> Frame(std::initializer_list<uint8_t> head) {
    std::vector<uint8_t> f(core::kFrameBytes, 0);
    std::copy(head.begin(), head.end(), f.begin());
    return f;
}

}  // namespace

TEST(CommandFrame, WorkedFramesAreBigEndianWithZeroTail) {
    auto s = NewState();
    struct Case {
        uint16_t command, parameter;
        std::vector<uint8_t> expected;
    } cases[] = {
        {5, 0, Frame({0x00, 0x55, 0x00, 0x05})},
        {7, 0, Frame({0x00, 0x55, 0x00, 0x07})},
        {50, 1, Frame({0x00, 0x55, 0x00, 0x32, 0x00, 0x01})},
        {50, 0, Frame({0x00, 0x55, 0x00, 0x32, 0x00, 0x00})},
        // The parameter belongs to command 50 only; building 5 after 50/1 clears word 2 again.
        {5, 1, Frame({0x00, 0x55, 0x00, 0x05})},
    };
    for (const Case& c : cases) {
        // Filling with 0xEE first makes any byte that FillTxBuf does not write show up as 0xEE,
        // instead of passing as a zero.
        s->szWriteBuf.fill(0xEE);
        sensorlink::FillTxBuf(*s, c.command, c.parameter);
        EXPECT_EQ(Sent(*s), c.expected) << "command " << c.command << " parameter " << c.parameter;
    }
}

TEST(CommandFrame, DecodesUnsignedWordsIntoTheRecord) {
    auto s = NewState();
    // Each byte holds its own index, so word n decodes to a pair of bytes that is easy to
    // recognise; for example, bytes 6 and 7 give 0x0607.
    for (int i = 0; i < core::kFrameBytes; ++i) {
        s->szReadBuf[i] = static_cast<uint8_t>(i);
    }
    s->szReadBuf[0] = 0x00;
    s->szReadBuf[1] = 0x55;
    s->szReadBuf[4] = 0x01;  // word 2 = 0x0102
    s->szReadBuf[5] = 0x02;
    s->szReadBuf[14] = 0x04;  // word 7 = 1234
    s->szReadBuf[15] = 0xD2;
    s->szReadBuf[22] = 0x04;  // word 11 = 1234
    s->szReadBuf[23] = 0xD2;
    sensorlink::GetRxBufData(*s);
    sensorlink::CopyDatatoVars(*s);
    const core::MeasurementRecord& r = s->record;
    // Word 2 is 0x0102, which is 1*256 + 2 = 258.
    EXPECT_EQ(r.dataChRef, 258);
    EXPECT_EQ(r.dataChDir, 0x0607);
    EXPECT_EQ(r.dataNorm, 0x0A0B);
    EXPECT_EQ(r.dataGf, 1234);
    // A raw word of 1234 reads as 123.4, so the double is the word divided by ten.
    EXPECT_DOUBLE_EQ(r.dataGfDouble, 123.4);
    EXPECT_DOUBLE_EQ(r.dataPPDouble, 123.4);
    EXPECT_EQ(r.dataVec, 0x1011);
    EXPECT_EQ(r.dataTemp, 0x1213);
    EXPECT_EQ(r.dataGfRaw, 0x1415);
    EXPECT_EQ(r.dataTrigger, 0x1819);
}

TEST(CommandFrame, WordsOfAllOnesStayPositive) {
    auto s = NewState();
    // Every word is 0xFFFF, which must read as 65535 rather than as a negative signed value; the
    // doubles are 65535 / 10 = 6553.5.
    s->szReadBuf.fill(0xFF);
    sensorlink::GetRxBufData(*s);
    sensorlink::CopyDatatoVars(*s);
    const core::MeasurementRecord& r = s->record;
    for (uint16_t v : {r.dataChRef, r.dataChDir, r.dataChDif, r.dataNorm, r.dataInt, r.dataGf, r.dataVec,
                       r.dataTemp, r.dataGfRaw, r.dataPP, r.dataTrigger}) {
        EXPECT_EQ(static_cast<int>(v), 65535);
    }
    EXPECT_DOUBLE_EQ(r.dataGfDouble, 6553.5);
    EXPECT_DOUBLE_EQ(r.dataPPDouble, 6553.5);
}
