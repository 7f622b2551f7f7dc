// The sensor's side of the 36-byte frame (18 big-endian 16-bit words, no framing, no checksum).
// The simulator keeps its own copy of this small codec: it stands for a device on the far end of the
// wire and must not share code with the station it talks to.
#pragma once

#include <QByteArray>
#include <array>
#include <cstdint>
#include <vector>

namespace vantorel::sensorsim {

inline constexpr int kFrameWords = 18;
inline constexpr int kFrameBytes = 2 * kFrameWords;
inline constexpr uint16_t kSync = 0x0055;
inline constexpr uint16_t kCmdData = 5;
inline constexpr uint16_t kCmdIdentify = 7;
inline constexpr uint16_t kCmdAutoSend = 50;

using Words = std::array<uint16_t, kFrameWords>;

[[nodiscard]] QByteArray EncodeFrame(const Words& words);

// Word `index` of a frame that starts at `offset` in `bytes` (high byte first).
[[nodiscard]] uint16_t WordAt(const QByteArray& bytes, qsizetype offset, int index);

struct Command {
    uint16_t code = 0;
    uint16_t parameter = 0;
};

// Builds commands from bytes that come in any chunking. A block that does not start with the sync
// word is resynchronised by dropping one byte at a time, so line noise or a stray partial frame
// costs at most the frames it overlaps.
class CommandAssembler {
  public:
    // Adds `bytes` and returns the commands they complete, in order.
    std::vector<Command> feed(const QByteArray& bytes);
    // Bytes dropped while resynchronising since the last call (then reset to 0).
    [[nodiscard]] qsizetype takeSkipped();
    void clear();

  private:
    QByteArray m_pending;
    qsizetype m_skipped = 0;
};

}  // namespace vantorel::sensorsim
