/*
 * Test support for sensor faults: a fixed table of named faults, each giving simulator arguments
 * or a kind of hostile TCP server with the slot outcomes and status text a test expects, expanded
 * into interval and triggered cases. HostileSensor listens on a free loopback port and treats each
 * accepted connection by its kind: closing it at once, holding it without reading, or answering
 * identification and then flooding it through a GarbageSender. Two readers round it off, one for a
 * tab-separated output file and one for a memory figure from /proc.
 */
#include "tests/support/hostile_sensor.h"

#include <QFile>
#include <QTcpSocket>
#include <algorithm>

#include "core/shared_state.h"

namespace vantorel::testing {

std::ostream& operator<<(std::ostream& os, const Fault& f) {
    return os << f.name;
}

namespace {

// 36 one-byte pieces, 1 ms apart.
QStringList OneBytePieces() {
    QStringList sizes;
    for (int i = 0; i < 35; ++i) {
        sizes << "1";
    }
    return {"--split", sizes.join(','), "--gap", "1"};
}

}  // namespace

const std::vector<Fault>& SensorFaults() {
    // Built once on first use. Each row gives name and simulator arguments, then optionally a
    // hostile kind, a flag, two Slot1 outcomes and a status text; rows that stop early take
    // Fault's defaults for the rest.
    static const std::vector<Fault> faults = {
        {"SoundTcp", {"--tcp", "0"}},
        {"SilentTcp",
         {"--tcp", "0", "--silent"},
         Hostile::None,
         false,
         Slot1::Dropped,
         Slot1::Dropped,
         kConnectionFailure},
        {"SilentSerial",
         {"--pty", "--silent"},
         Hostile::None,
         false,
         Slot1::Dropped,
         Slot1::Dropped,
         kConnectionFailure},
        {"LateSerial", {"--pty", "--delay", "2500"}, Hostile::None, false, Slot1::NoData, Slot1::Recorded},
        {"OverlongReplies", {"--tcp", "0", "--extra-data", "14"}},
        {"OverlongSerialReplies", {"--pty", "--extra-data", "14"}},
        {"OneBytePiecesTcp", QStringList{"--tcp", "0"} + OneBytePieces()},
        {"OneBytePiecesSerial", QStringList{"--pty"} + OneBytePieces()},
        {"ClosesAfterTwoFrames",
         {"--tcp", "0", "--close-after", "2"},
         Hostile::None,
         false,
         Slot1::Dropped,
         Slot1::Dropped,
         "Sensor is Disconnected."},
        {"PseudoTerminalGoesAway",
         {"--pty"},
         Hostile::None,
         true,
         Slot1::Dropped,
         Slot1::Dropped,
         ") gone: "},
        {"GarbageWithoutPause", {}, Hostile::Garbage, false, Slot1::Unchecked, Slot1::Unchecked},
        {"AcceptsAndNeverReads",
         {},
         Hostile::NeverReads,
         false,
         Slot1::Dropped,
         Slot1::Dropped,
         kConnectionFailure},
        {"ClosesAtOnce", {}, Hostile::CloseAtOnce, false, Slot1::Dropped, Slot1::Dropped, kConnectionFailure},
    };
    return faults;
}

// Every fault gives an interval case; only those whose status is not kConnectionFailure also give
// a triggered one, so SilentTcp yields one case and ClosesAfterTwoFrames two.
std::vector<std::tuple<Fault, bool>> SensorFaultCases() {
    std::vector<std::tuple<Fault, bool>> cases;
    for (const Fault& f : SensorFaults()) {
        cases.emplace_back(f, false);
        if (std::string(f.status) != kConnectionFailure) {
            cases.emplace_back(f, true);
        }
    }
    return cases;
}

std::string SensorFaultCaseName(const std::tuple<Fault, bool>& c) {
    return std::string(std::get<0>(c).name) + (std::get<1>(c) ? "Triggered" : "Interval");
}

QStringList FaultySimArguments(const Fault& fault) {
    return fault.sim + QStringList{"--channels", "count", "--rate", "20", "--quiet"};
}

GarbageSender::GarbageSender(QTcpSocket* socket) : m_socket(socket) {
    // A 16 KiB chunk filled once by a linear congruential generator seeded with 7, each byte taken
    // from bits 16 to 23 of its state, so every run sends the same bytes.
    QByteArray chunk(16 * 1024, '\0');
    uint32_t seed = 7;
    for (char& c : chunk) {
        seed = seed * 1103515245u + 12345u;
        c = static_cast<char>(seed >> 16);
    }
    m_chunk = chunk;
    // The zero-interval timer fires whenever the event loop is free; writing only while connected
    // and under 64 KiB queued keeps the flood going without unbounded queuing. A failed write
    // returns -1 and adds nothing to m_sent.
    connect(&m_timer, &QTimer::timeout, this, [this] {
        if (m_socket->state() == QAbstractSocket::ConnectedState && m_socket->bytesToWrite() < 64 * 1024) {
            m_sent += std::max<qint64>(0, m_socket->write(m_chunk));
        }
    });
    m_timer.start(0);
}

HostileSensor::HostileSensor(Hostile kind) : m_kind(kind) {
    m_server.listen(QHostAddress::LocalHost, 0);
    // One signal may stand for several connections, so all pending ones are taken.
    QObject::connect(&m_server, &QTcpServer::newConnection, [this] {
        while (QTcpSocket* s = m_server.nextPendingConnection()) {
            Accept(s);
        }
    });
}

void HostileSensor::Accept(QTcpSocket* s) {
    ++m_accepted;
    if (m_kind == Hostile::CloseAtOnce) {
        // Closed as soon as the event loop comes round, so the station sees the connection open
        // first (mostly) and then its end.
        QTimer::singleShot(1, s, [s] {
            s->abort();
            s->deleteLater();
        });
        return;
    }
    if (m_kind == Hostile::NeverReads) {
        m_kept.push_back(s);  // nothing read, nothing sent
        return;
    }
    // Garbage: a proper identification to the first identification request, then the flood.
    QObject::connect(s, &QTcpSocket::readyRead, s, [this, s] {
        m_in += s->readAll();
        while (m_in.size() >= core::kFrameBytes && !m_flooding) {
            // Frames are read as big-endian 16-bit words: word i is bytes 2i and 2i+1, so the
            // command is bytes 2-3 and the parameter bytes 4-5.
            const auto word = [this](int i) {
                return (static_cast<uint8_t>(m_in[2 * i]) << 8) | static_cast<uint8_t>(m_in[2 * i + 1]);
            };
            const int command = word(1);
            const int parameter = word(2);
            m_in.remove(0, core::kFrameBytes);
            if (command == 7) {
                s->write(QByteArray("HOSTILE GARBAGE SENSOR").leftJustified(core::kFrameBytes, ' '));
            } else if (command == 5 || (command == 50 && parameter == 1)) {
                m_flooding = true;
                m_garbage = std::make_unique<GarbageSender>(s);
            }
        }
        // Once flooding, nothing more is parsed; clearing keeps the buffer from growing.
        if (m_flooding) {
            m_in.clear();
        }
    });
    m_kept.push_back(s);
}

FileLines ReadLines(const QString& path) {
    FileLines r;
    QFile f(path);
    if (path.isEmpty() || !f.open(QIODevice::ReadOnly)) {
        return r;
    }
    r.exists = true;
    const QByteArray bytes = f.readAll();
    // whole: the file is empty or its last line ends with CRLF, so nothing was cut mid-line.
    r.whole = bytes.isEmpty() || bytes.endsWith("\r\n");
    bool data = false;  // after the header, which ends with the column names
    for (const QByteArray& line : bytes.split('\n')) {
        const QList<QByteArray> fields = line.trimmed().split('\t');
        if (!data) {
            // The line starting "Date\t" is itself skipped; data begins after it.
            data = line.startsWith("Date\t");
            continue;
        }
        // Lines with fewer than three fields, such as the empty piece after the last newline, are
        // ignored; trimmed also removes the CR.
        if (fields.size() >= 3) {
            // The third field as a number (0 if it is not one); `last` keeps the fields of the
            // latest such line.
            r.numbers.push_back(fields[2].toInt());
            r.last.clear();
            for (const QByteArray& field : fields) {
                r.last << QString::fromLatin1(field);
            }
        }
    }
    return r;
}

// Finds the line "field:" in /proc/<process>/status and returns its first number, e.g. "VmRSS:
// 1234 kB" gives 1234; an unreadable file or a missing field gives 0.
long ProcessMemoryKiB(const QString& process, const char* field) {
    QFile f(QStringLiteral("/proc/%1/status").arg(process));
    if (!f.open(QIODevice::ReadOnly)) {
        return 0;
    }
    const QByteArray key = QByteArray(field) + ':';
    for (const QByteArray& line : f.readAll().split('\n')) {
        if (line.startsWith(key)) {
            return line.mid(key.size()).trimmed().split(' ').value(0).toLong();
        }
    }
    return 0;
}

}  // namespace vantorel::testing
