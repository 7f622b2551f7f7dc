// Encoding of replies and assembly of incoming commands.
#include "tools/sensorsim/frame.h"

namespace vantorel::sensorsim {

QByteArray EncodeFrame(const Words& words) {
    QByteArray bytes(kFrameBytes, '\0');
    for (int k = 0; k < kFrameWords; ++k) {
        bytes[2 * k] = static_cast<char>(words[k] >> 8);
        bytes[2 * k + 1] = static_cast<char>(words[k] & 0xFF);
    }
    return bytes;
}

uint16_t WordAt(const QByteArray& bytes, qsizetype offset, int index) {
    const qsizetype at = offset + 2 * index;
    return static_cast<uint16_t>((static_cast<uint8_t>(bytes[at]) << 8) |
                                 static_cast<uint8_t>(bytes[at + 1]));
}

std::vector<Command> CommandAssembler::feed(const QByteArray& bytes) {
    m_pending.append(bytes);
    std::vector<Command> commands;
    qsizetype at = 0;
    // The sync word is checked as soon as two bytes are there, so garbage is dropped without
    // waiting for a whole block behind it.
    while (m_pending.size() - at >= 2) {
        if (WordAt(m_pending, at, 0) != kSync) {
            ++at;
            ++m_skipped;
            continue;
        }
        if (m_pending.size() - at < kFrameBytes) {
            break;
        }
        commands.push_back({WordAt(m_pending, at, 1), WordAt(m_pending, at, 2)});
        at += kFrameBytes;
    }
    m_pending.remove(0, at);
    return commands;
}

qsizetype CommandAssembler::takeSkipped() {
    const qsizetype skipped = m_skipped;
    m_skipped = 0;
    return skipped;
}

void CommandAssembler::clear() {
    m_pending.clear();
    m_skipped = 0;
}

}  // namespace vantorel::sensorsim
