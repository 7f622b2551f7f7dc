// Finding the replies in the byte stream of triggered recording. The replies follow each other
// without a command between them, and nothing but their own shape marks where one ends: what a
// sensor puts in words 0 and 1 and how many bytes it sends after the 36 that are decoded are its
// own business. So the shape is learned from the stream itself. The head is the first four bytes
// after the start command; the reply length is the distance from the head to its next occurrence
// (36 to 256 bytes), once three such distances agree. From then on the first 36 bytes
// of each reply are handed out and the rest of it is skipped, and after stray or lost bytes the
// stream is found again by looking for the head. A stream whose head does not recur within 768
// bytes cannot be checked: it is cut into consecutive 36-byte replies and nothing is thrown away.
#pragma once

#include <array>
#include <cstdint>
#include <functional>

namespace vantorel::sensorlink {

inline constexpr int kHeadBytes = 4;
inline constexpr int kReplyBytes = 36;         // what is decoded of each reply
inline constexpr int kLongestReply = 256;      // longer replies are not looked for
inline constexpr int kLearnWindowBytes = 768;  // where the head must recur, or the stream is uncheckable

// Reads up to `count` bytes into `buffer`: how many were read, 0 when none are waiting, negative
// on an error.
using ReadSome = std::function<int(uint8_t* buffer, int count)>;

struct FrameStep {
    bool complete = false;     // the next reply's first 36 bytes are in `reply`
    int dropped = 0;           // stray bytes dropped while looking for the head
    int headMisses = 0;        // places where the learned head should have begun a reply and did not
    bool uncheckable = false;  // just found that the stream cannot be checked (said once a run)
};

class ReplyFramer {
  public:
    // A new run: the shape is learned afresh from the next byte on.
    void Restart();
    // The stream broke off (the link was lost) and starts again at a reply's first byte: the
    // bytes of an unfinished reply go, and their number is returned. A learned shape stays; one
    // still being learned is learned again from the new stream.
    int Cut();

    // Takes bytes from `read` until a reply is whole and copies its first 36 bytes to `reply`.
    // `streamEnded`: no bytes will follow those `read` still delivers (the link was closed), so
    // what is held is cut into replies without waiting for the confirmations that would follow.
    FrameStep Next(uint8_t* reply, const ReadSome& read, bool streamEnded = false);

    // Bytes received and not yet handed out as part of a reply.
    [[nodiscard]] int Held() const;
    // The learned reply length, 0 while none is known.
    [[nodiscard]] int ReplyLength() const { return m_phase == Phase::Locked ? m_length : 0; }
    [[nodiscard]] bool Uncheckable() const { return m_phase == Phase::Unchecked; }

  private:
    enum class Phase { Learning, Locked, Unchecked };

    bool TryCut(uint8_t* reply, FrameStep& step, bool atEnd);
    bool CutLearning(uint8_t* reply, FrameStep& step, bool atEnd);
    bool CutLocked(uint8_t* reply, FrameStep& step, bool atEnd);
    [[nodiscard]] bool HeadAt(int at) const;
    // The smallest length at which the head recurs `times` times; 0 when there is none.
    [[nodiscard]] int LengthRepeated(int times) const;
    void HandOut(uint8_t* reply);
    void Consume(int n);
    void Lock(int length, bool tentative);

    // Learning needs the head three reply lengths on; the rest is room to read into.
    static constexpr int kCapacity = 1024;
    std::array<uint8_t, kCapacity> m_buf{};
    int m_have = 0;
    Phase m_phase = Phase::Learning;
    std::array<uint8_t, kHeadBytes> m_head{};
    int m_length = 0;
    bool m_firstOut = false;   // learning: the reply at the start of the buffer has been handed out
    bool m_tentative = false;  // the shape was taken at the end of a stream, without confirmation
    int m_skip = 0;            // bytes of the last reply beyond its 36, still to come
    bool m_searching = false;  // the head was not where the next reply should begin
    bool m_saidUncheckable = false;
};

}  // namespace vantorel::sensorlink
