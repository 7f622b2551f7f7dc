#include "sensorlink/frame_sync.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace vantorel::sensorlink {

void ReplyFramer::Restart() {
    *this = ReplyFramer();
}

int ReplyFramer::Cut() {
    const int held = Held();
    m_have = 0;
    m_skip = 0;
    m_firstOut = false;
    m_searching = false;
    if (m_phase == Phase::Learning || m_tentative) {
        m_phase = Phase::Learning;
        m_tentative = false;
        m_length = 0;
    }
    return held;
}

int ReplyFramer::Held() const {
    return m_phase == Phase::Learning && m_firstOut ? m_have - kReplyBytes : m_have;
}

bool ReplyFramer::HeadAt(int at) const {
    return at + kHeadBytes <= m_have && std::equal(m_head.begin(), m_head.end(), m_buf.begin() + at);
}

int ReplyFramer::LengthRepeated(int times) const {
    std::vector<int> at;
    for (int i = 0; i + kHeadBytes <= m_have; ++i) {
        if (HeadAt(i)) {
            at.push_back(i);
        }
    }
    // From the stream's head, each step goes to the head's next occurrence at least a shortest
    // reply on (so the same four bytes among a reply's values are passed over), and votes for its
    // length. Stray bytes, even at regular places, then cost a vote or two instead of hiding the
    // shape, and two replies with stray bytes between them are not taken for one long reply.
    std::array<int, kLongestReply + 1> votes{};
    for (auto from = at.begin(); from != at.end();) {
        const auto next = std::lower_bound(from, at.end(), *from + kReplyBytes);
        if (next == at.end() || *next - *from > kLongestReply) {
            break;
        }
        ++votes[static_cast<std::size_t>(*next - *from)];
        from = next;
    }
    int best = 0;
    for (int length = kReplyBytes; length <= kLongestReply; ++length) {
        if (votes[length] >= times && (best == 0 || votes[length] > votes[best])) {
            best = length;
        }
    }
    return best;
}

void ReplyFramer::HandOut(uint8_t* reply) {
    std::copy_n(m_buf.begin(), kReplyBytes, reply);
}

void ReplyFramer::Consume(int n) {
    n = std::clamp(n, 0, m_have);
    std::memmove(m_buf.data(), m_buf.data() + n, static_cast<std::size_t>(m_have - n));
    m_have -= n;
}

void ReplyFramer::Lock(int length, bool tentative) {
    m_phase = length > 0 ? Phase::Locked : Phase::Unchecked;
    m_length = length;
    m_tentative = tentative;
    // The first reply was handed out as soon as it was whole; it and its extra bytes go now, and
    // the buffer then begins at the second reply.
    if (m_firstOut) {
        const int first = length > 0 ? length : kReplyBytes;
        m_skip = std::max(0, first - m_have);
        Consume(first);
        m_firstOut = false;
    }
}

bool ReplyFramer::CutLearning(uint8_t* reply, FrameStep& step, bool atEnd) {
    if (m_have >= kHeadBytes) {
        std::copy_n(m_buf.begin(), kHeadBytes, m_head.begin());
    }
    // The stream begins with a reply, so the first one needs no confirmation: it is shown at once,
    // and the replies behind it once their shape is known.
    if (!m_firstOut && m_have >= kReplyBytes) {
        HandOut(reply);
        m_firstOut = true;
        return true;
    }
    if (const int length = LengthRepeated(3); length > 0) {
        Lock(length, false);
        return false;
    }
    if (m_have >= kLearnWindowBytes + kHeadBytes) {
        Lock(0, false);
        if (!m_saidUncheckable) {
            m_saidUncheckable = true;
            step.uncheckable = true;
        }
        return false;
    }
    if (atEnd && m_firstOut) {
        // Nothing follows: the best guess is the length at which the head recurs most often in
        // what was received, else consecutive 36-byte replies. The next stream is learned again.
        int length = 0;
        for (int times = (m_have - kHeadBytes) / kReplyBytes; times >= 1 && length == 0; --times) {
            length = LengthRepeated(times);
        }
        Lock(length, true);
    }
    return false;
}

bool ReplyFramer::CutLocked(uint8_t* reply, FrameStep& step, bool atEnd) {
    if (m_skip > 0) {
        const int n = std::min(m_skip, m_have);
        Consume(n);
        m_skip -= n;
        if (m_skip > 0) {
            return false;
        }
    }
    if (!m_searching) {
        if (m_have < kHeadBytes) {
            return false;
        }
        if (HeadAt(0)) {
            if (m_have < kReplyBytes) {
                return false;
            }
            HandOut(reply);
            Consume(kReplyBytes);
            m_skip = m_length - kReplyBytes;
            return true;
        }
        ++step.headMisses;
        m_searching = true;
    }
    // A head found after stray or lost bytes counts when the next reply's head follows it at the
    // learned length: the same four bytes inside a reply's values are not taken for a reply. Only
    // at the end of the stream, with nothing to follow, is a head with 36 bytes behind it enough.
    int at = 0;
    bool found = false;
    for (; at + kHeadBytes <= m_have; ++at) {
        if (!HeadAt(at)) {
            continue;
        }
        if (at + m_length + kHeadBytes <= m_have) {
            if (HeadAt(at + m_length)) {
                found = true;
                break;
            }
            continue;
        }
        found = atEnd && at + kReplyBytes <= m_have;
        break;  // too few bytes yet to tell
    }
    step.dropped += at;
    Consume(at);
    if (found) {
        m_searching = false;
        return TryCut(reply, step, atEnd);
    }
    return false;
}

bool ReplyFramer::TryCut(uint8_t* reply, FrameStep& step, bool atEnd) {
    for (;;) {
        const Phase before = m_phase;
        bool cut = false;
        switch (m_phase) {
            case Phase::Learning:
                cut = CutLearning(reply, step, atEnd);
                break;
            case Phase::Locked:
                cut = CutLocked(reply, step, atEnd);
                break;
            case Phase::Unchecked:
                if (m_have >= kReplyBytes) {
                    HandOut(reply);
                    Consume(kReplyBytes);
                    cut = true;
                }
                break;
        }
        if (cut || m_phase == before) {
            return cut;
        }
    }
}

FrameStep ReplyFramer::Next(uint8_t* reply, const ReadSome& read, bool streamEnded) {
    FrameStep step;
    bool atEnd = false;
    for (;;) {
        if (TryCut(reply, step, atEnd)) {
            step.complete = true;
            return step;
        }
        const int room = kCapacity - m_have;
        const int n = room > 0 ? read(m_buf.data() + m_have, room) : 0;
        if (n > 0) {
            m_have += std::min(n, room);
            continue;
        }
        if (streamEnded && !atEnd) {
            atEnd = true;  // all there is has been read: cut it without waiting for more
            continue;
        }
        return step;
    }
}

}  // namespace vantorel::sensorlink
