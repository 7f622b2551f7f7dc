// The protocol logic of one sensor. Replies go through one outbox so that pieces of different
// replies never interleave; data replies are built only when they start to go out, so the sequence
// number counts frames actually sent.
#include "tools/sensorsim/sensor.h"

#include <algorithm>
#include <cstdio>

namespace vantorel::sensorsim {

Sensor::Sensor(const SensorOptions& options, Transport* transport, QObject* parent)
    : QObject(parent),
      m_options(options),
      m_transport(transport),
      m_gf(options.gf, options.gfChange),
      m_pp(options.pp) {
    m_autoRate = m_options.rate;
    if (m_options.link == LinkKind::Pty && m_options.baud > 0) {
        // A frame is 36 bytes of 10 bits each on a serial line.
        const double lineRate = m_options.baud / 360.0;
        if (m_options.bytewise) {
            // The line paces every byte; a reply is built when the one before it is on its way,
            // so the frames follow each other without a gap and none waits long in the queue.
            if (m_autoRate >= lineRate) {
                m_autoRate = 0.0;
            }
            m_backlogLimit = kFrameBytes;
        } else {
            if (m_autoRate == 0.0 || m_autoRate > lineRate) {
                m_autoRate = lineRate;
            }
            m_lineLimited = m_autoRate == lineRate;
        }
    }
    m_gapTimer.setSingleShot(true);
    m_gapTimer.setTimerType(Qt::PreciseTimer);
    m_rateTimer.setTimerType(Qt::PreciseTimer);
    if (m_autoRate > 0.0) {
        // A line-limited sensor ticks every millisecond to place each frame close to its time.
        const double interval = m_lineLimited ? 1.0 : std::clamp(1000.0 / m_autoRate, 1.0, 3.6e6);
        m_rateTimer.setInterval(static_cast<int>(interval));
    }
    connect(&m_gapTimer, &QTimer::timeout, this, &Sensor::pump);
    connect(&m_rateTimer, &QTimer::timeout, this, &Sensor::onRateTick);
    connect(m_transport, &Transport::peerConnected, this, &Sensor::onPeerConnected);
    connect(m_transport, &Transport::peerGone, this, &Sensor::onPeerGone);
    connect(m_transport, &Transport::received, this, &Sensor::onReceived);
    connect(m_transport, &Transport::drained, this, &Sensor::pump);
}

void Sensor::onPeerConnected(const QString& who) {
    resetSession();
    log(QStringLiteral("connection from %1").arg(who));
}

void Sensor::onPeerGone() {
    resetSession();
    log(QStringLiteral("connection closed"));
}

void Sensor::onReceived(const QByteArray& bytes) {
    const std::vector<Command> commands = m_assembler.feed(bytes);
    if (const qsizetype skipped = m_assembler.takeSkipped(); skipped > 0) {
        log(QStringLiteral("skipped %1 bytes to find the next frame").arg(skipped));
    }
    const quint64 session = m_session;
    for (const Command& command : commands) {
        if (session != m_session) {
            break;  // the connection was closed by an earlier command's reply
        }
        handle(command);
    }
}

void Sensor::handle(const Command& command) {
    const QString silent = m_options.silent ? QStringLiteral(" (silent)") : QString();
    switch (command.code) {
        case kCmdIdentify:
            log(QStringLiteral("command 7, identification") + silent);
            if (!m_options.silent) {
                answerAfterDelay(Reply::Identification);
            }
            return;
        case kCmdData:
            log(QStringLiteral("command 5, data request") + silent);
            if (!m_options.silent) {
                answerAfterDelay(Reply::Data);
            }
            return;
        case kCmdAutoSend:
            if (command.parameter == 1 || command.parameter == 0) {
                log(QStringLiteral("command 50, automatic sending %1").arg(command.parameter ? "on" : "off") +
                    silent);
                setAutoSending(command.parameter == 1 && !m_options.silent);
                return;
            }
            break;
        default:
            break;
    }
    log(QStringLiteral("command %1 (parameter %2) ignored").arg(command.code).arg(command.parameter));
}

void Sensor::answerAfterDelay(Reply reply) {
    if (m_options.delayMs == 0) {
        m_outbox.push_back(reply);
        pump();
        return;
    }
    QTimer::singleShot(m_options.delayMs, Qt::PreciseTimer, this, [this, reply, session = m_session] {
        if (session == m_session) {
            m_outbox.push_back(reply);
            pump();
        }
    });
}

void Sensor::setAutoSending(bool on) {
    if (on == m_autoSending) {
        return;
    }
    m_autoSending = on;
    if (!on) {
        m_rateTimer.stop();
        return;
    }
    if (m_autoRate == 0.0) {
        pump();
        return;
    }
    m_autoClock.start();
    m_autoCount = 0;
    m_rateTimer.start();
    onRateTick();
}

void Sensor::onRateTick() {
    // Frames due by now, the first one at once. The timer cannot tick faster than once a
    // millisecond, so high rates send several frames per tick.
    const auto due =
        static_cast<qint64>(static_cast<double>(m_autoClock.nsecsElapsed()) * 1e-9 * m_autoRate) + 1;
    if (m_lineLimited && due - m_autoCount > 1) {
        // A serial line carries one frame after the other; frames whose time has passed while the
        // simulator was late are not sent at all rather than back to back.
        m_autoCount = due - 1;
    }
    while (m_autoCount < due) {
        if (!m_transport->hasPeer() || !m_outbox.empty() || !m_current.isEmpty() ||
            m_transport->backlog() >= m_backlogLimit) {
            // A link that cannot keep up loses these ticks rather than getting them in a burst later.
            m_autoCount = due;
            return;
        }
        ++m_autoCount;
        m_outbox.push_back(Reply::Data);
        pump();
    }
}

void Sensor::pump() {
    if (m_pumping) {
        return;
    }
    m_pumping = true;
    while (m_transport->hasPeer() && !m_gapTimer.isActive() && m_transport->backlog() < m_backlogLimit) {
        if (m_current.isEmpty()) {
            if (m_outbox.empty()) {
                if (!m_autoSending || m_autoRate > 0.0) {
                    break;
                }
                m_outbox.push_back(Reply::Data);
            }
            m_current = build(m_outbox.front());
            m_outbox.pop_front();
            m_sentOfCurrent = 0;
            m_pieceIndex = 0;
        }
        const qsizetype size = nextPieceSize();
        m_transport->write(m_current.mid(m_sentOfCurrent, size));
        m_sentOfCurrent += size;
        ++m_pieceIndex;
        if (m_sentOfCurrent < m_current.size()) {
            if (m_options.gapMs > 0) {
                m_gapTimer.start(m_options.gapMs);
            }
            continue;
        }
        m_current.clear();
        ++m_framesToPeer;
        if (m_options.closeAfter > 0 && m_framesToPeer >= m_options.closeAfter &&
            m_options.link == LinkKind::Tcp) {
            log(QStringLiteral("closing the connection after %1 frames").arg(m_framesToPeer));
            m_transport->dropPeer();
            resetSession();
            break;
        }
    }
    m_pumping = false;
}

QByteArray Sensor::build(Reply reply) {
    QByteArray bytes;
    if (reply == Reply::Identification) {
        bytes = IdentificationText(m_options);
    } else if (m_options.garbage) {
        bytes.resize(kFrameBytes);
        for (char& c : bytes) {
            m_noise = m_noise * 1103515245u + 12345u;
            c = static_cast<char>(m_noise >> 16);
        }
    } else {
        Words words{};
        words[0] = m_options.headWord0;
        words[1] = m_options.headWord1;
        const uint16_t channel = m_options.channels.counting ? m_sequence : m_options.channels.value;
        for (const int k : {2, 3, 4, 5, 6, 8, 9, 10, 12}) {
            words[k] = channel;
        }
        words[7] = TenthsWord(m_gf.next());
        words[11] = TenthsWord(m_pp.next());
        words[m_options.seqWord] = m_sequence++;  // wraps at 65536
        bytes = EncodeFrame(words);
        bytes.append(QByteArray(m_options.extraData, static_cast<char>(0xAA)));
        if (m_options.strayEvery > 0 && m_sequence % m_options.strayEvery == 0) {
            bytes.append(QByteArray(m_options.strayBytes, static_cast<char>(0xEE)));
        }
    }
    bytes.append(QByteArray(m_options.extra, static_cast<char>(0xAA)));
    return bytes;
}

qsizetype Sensor::nextPieceSize() const {
    const qsizetype remaining = m_current.size() - m_sentOfCurrent;
    if (m_pieceIndex < m_options.split.size()) {
        return std::min<qsizetype>(m_options.split[m_pieceIndex], remaining);
    }
    return remaining;
}

void Sensor::resetSession() {
    ++m_session;
    m_assembler.clear();
    m_outbox.clear();
    m_current.clear();
    m_gapTimer.stop();
    m_framesToPeer = 0;
    m_autoSending = false;
    m_rateTimer.stop();
}

void Sensor::log(const QString& text) const {
    if (!m_options.quiet) {
        std::fprintf(stderr, "sensor %d: %s\n", m_options.number, qPrintable(text));
    }
}

}  // namespace vantorel::sensorsim
