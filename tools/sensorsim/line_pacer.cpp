// The pacer hands the line every byte whose time has come, checked every millisecond: at 115200
// baud that is about 12 bytes a tick, at 19200 about 2. While the queue never runs dry the clock
// keeps running, so the bytes of consecutive frames follow each other without a pause.
#include "tools/sensorsim/line_pacer.h"

#include <algorithm>

namespace vantorel::sensorsim {

namespace {

// A late tick may catch up on what was due, but never by more than this: a line does not burst.
constexpr double kMaxCatchUpSeconds = 0.005;
// Bytes the line may hold unread before the pacer waits for the reader (a full receive buffer).
constexpr qint64 kLineHoldLimit = 4096;

}  // namespace

LinePacer::LinePacer(Transport* line, int baud, QObject* parent)
    : Transport(parent), m_line(line), m_bytesPerSecond(baud / 10.0) {
    m_tick.setTimerType(Qt::PreciseTimer);
    m_tick.setInterval(1);
    connect(&m_tick, &QTimer::timeout, this, &LinePacer::onTick);
    connect(m_line, &Transport::peerConnected, this, &Transport::peerConnected);
    connect(m_line, &Transport::received, this, &Transport::received);
    connect(m_line, &Transport::peerGone, this, [this] {
        m_queue.clear();
        m_tick.stop();
        emit peerGone();
    });
}

void LinePacer::write(const QByteArray& bytes) {
    if (bytes.isEmpty()) {
        return;
    }
    m_queue.append(bytes);
    if (!m_tick.isActive()) {
        m_clock.start();
        m_sent = 0;
        m_tick.start();
        onTick();
    }
}

void LinePacer::dropPeer() {
    m_queue.clear();
    m_tick.stop();
    m_line->dropPeer();
}

void LinePacer::onTick() {
    const double seconds = static_cast<double>(m_clock.nsecsElapsed()) * 1e-9;
    qint64 due = static_cast<qint64>(seconds * m_bytesPerSecond) + 1 - m_sent;
    const auto maxBurst = static_cast<qint64>(kMaxCatchUpSeconds * m_bytesPerSecond) + 1;
    if (due > maxBurst) {
        // The simulator was late; the line's time goes on from here, without a burst.
        m_sent += due - maxBurst;
        due = maxBurst;
    }
    if (m_line->backlog() >= kLineHoldLimit) {
        // Nobody reads: the time passes without bytes, as on a line whose receiver is full.
        m_sent += std::max<qint64>(due, 0);
        return;
    }
    const qint64 count = std::min<qint64>(due, m_queue.size());
    if (count > 0) {
        m_line->write(m_queue.left(count));
        m_queue.remove(0, count);
        m_sent += count;
        emit drained();
    }
    if (m_queue.isEmpty()) {
        m_tick.stop();  // the line falls idle; the next write starts its clock again
    }
}

}  // namespace vantorel::sensorsim
