// The sensor simulator as the station meets it: a child process reached over loopback TCP and over
// the slave side of its pseudo-terminal, driven with raw command frames.
#include <gtest/gtest.h>

#include <unistd.h>
#include <QElapsedTimer>
#include <QFile>
#include <QSerialPort>
#include <QTcpSocket>
#include <cmath>
#include <csignal>
#include <memory>
#include <set>
#include <vector>

#include "core/event_wait.h"
#include "tests/support/sim_process.h"

using vantorel::testing::ProgramPath;
using vantorel::testing::SimProcess;

namespace {

// Every command and reply is 36 bytes, read as 18 big-endian words numbered 0 to 17; the tests
// address fields by word index through Word().
constexpr int kFrame = 36;
constexpr int kWaitMs = 5000;

// Lays out a command frame: word 0 is 0x0055, word 1 the command code and word 2 the parameter,
// each high byte first, and all other bytes stay zero. For example, Command(50, 1) gives 00 55 00
// 32 00 01 followed by 30 zero bytes.
QByteArray Command(uint16_t code, uint16_t parameter = 0) {
    QByteArray frame(kFrame, '\0');
    frame[1] = 0x55;
    frame[2] = static_cast<char>(code >> 8);
    frame[3] = static_cast<char>(code & 0xFF);
    frame[4] = static_cast<char>(parameter >> 8);
    frame[5] = static_cast<char>(parameter & 0xFF);
    return frame;
}

// Word `index` of the frame that starts at byte `offset`.
uint16_t Word(const QByteArray& bytes, int index, qsizetype offset = 0) {
    // Byte position of the word: for example, word 13 of the second frame is at 36 + 26 = 62.
    // Callers must keep at + 1 inside `bytes`.
    const qsizetype at = offset + 2 * index;
    return static_cast<uint16_t>((static_cast<uint8_t>(bytes[at]) << 8) |
                                 static_cast<uint8_t>(bytes[at + 1]));
}

// The station's end of sensor `index`: a TCP connection, or the pseudo-terminal opened as a serial port.
std::unique_ptr<QIODevice> Open(const SimProcess& sim, int index) {
    // A TCP sensor is reached on loopback at the port the simulator reports, and a pty sensor
    // through its device path. A failed connect or open yields nullptr, so tests can simply
    // ASSERT_TRUE on the result.
    const auto& sensor = sim.sensors().at(index);
    if (sensor.tcp) {
        auto socket = std::make_unique<QTcpSocket>();
        socket->connectToHost(QStringLiteral("127.0.0.1"), static_cast<quint16>(sensor.port));
        if (!socket->waitForConnected(kWaitMs)) {
            return nullptr;
        }
        return socket;
    }
    auto port = std::make_unique<QSerialPort>(QString::fromStdString(sensor.device));
    // The port is always set to 115200, whatever --baud the simulator was given;
    // BaudRatePacesAutomaticSending still expects 3600-baud pacing, so the pacing comes from the
    // simulator's side.
    port->setBaudRate(QSerialPort::Baud115200);
    if (!port->open(QIODevice::ReadWrite)) {
        return nullptr;
    }
    return port;
}

// These tests run without an event loop, so a write only buffers; the flush pushes the bytes out
// before the caller starts waiting for replies.
void Send(QIODevice& io, const QByteArray& bytes) {
    io.write(bytes);
    // Serial ports have no bytesWritten wait that works on every line; flushing is enough here.
    if (auto* socket = qobject_cast<QTcpSocket*>(&io)) {
        socket->flush();
    } else if (auto* port = qobject_cast<QSerialPort*>(&io)) {
        port->flush();
    }
}

// Reads `n` bytes, waiting for them up to `ms`; returns fewer when they do not come.
QByteArray ReadExactly(QIODevice& io, qsizetype n, int ms = kWaitMs) {
    // Each read asks only for the bytes still missing, so bytes of a later reply stay in the
    // device for the next call. `ms` is one budget for all waits together, not a limit per wait.
    QByteArray bytes;
    QElapsedTimer clock;
    clock.start();
    while (bytes.size() < n) {
        if (io.bytesAvailable() == 0) {
            const auto left = ms - clock.elapsed();
            // The wait happens only when nothing is buffered. A timeout ends the loop with a short
            // result, which callers detect by checking the size.
            if (left <= 0 || !io.waitForReadyRead(static_cast<int>(left))) {
                break;
            }
        }
        bytes += io.read(n - bytes.size());
    }
    return bytes;
}

// Everything that arrives until the line has been quiet for `quietMs` (at most `ms` in all).
QByteArray ReadUntilQuiet(QIODevice& io, int quietMs, int ms = 10000) {
    // Each wait lasts at most `quietMs`, so the first silent stretch of that length ends the read.
    // `ms` caps the total time on a line that never goes quiet. An empty result therefore means
    // nothing arrived for `quietMs`.
    QByteArray bytes;
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < ms) {
        bytes += io.readAll();
        if (!io.waitForReadyRead(quietMs)) {
            break;
        }
    }
    // Takes in anything that arrived during the last, failed wait.
    return bytes + io.readAll();
}

// leftJustified pads with spaces up to 36 bytes and does not truncate, so a text longer than a
// frame stays longer.
QByteArray Padded(const char* text) {
    return QByteArray(text).leftJustified(kFrame, ' ');
}

// The same behaviour over both links.
class SimOverLink : public ::testing::TestWithParam<const char*> {
  protected:
    // Option list that declares one sensor on this test's link. With --tcp, port 0 lets the system
    // pick a port, which Open() then takes from sim.sensors().
    [[nodiscard]] QStringList Sensor() const {
        return QString::fromLatin1(GetParam()) == "tcp" ? QStringList{"--tcp", "0"} : QStringList{"--pty"};
    }
};

// The name generator makes the instances end in /tcp and /pty instead of /0 and /1.
INSTANTIATE_TEST_SUITE_P(Links, SimOverLink, ::testing::Values("tcp", "pty"),
                         [](const auto& info) { return std::string(info.param); });

TEST_P(SimOverLink, AnswersIdentificationAndDataRequests) {
    // Declares three sensors; the options that follow each Sensor() configure that sensor. The
    // second sensor has no --id and is expected to identify as VANTOREL SIM 2, the third with a
    // text longer than a frame.
    SimProcess sim(
        QStringList{"--quiet"} + Sensor() +
        QStringList{"--id", "UNIT 42", "--gf", "ramp:12.3:0.5", "--pp", "const:6553.6", "--channels", "7"} +
        Sensor() + QStringList{"--channels", "count", "--seq-word", "17", "--gf", "const:-3"} + Sensor() +
        QStringList{"--id", "A TEXT THAT IS LONGER THAN THIRTY-SIX BYTES"});
    ASSERT_TRUE(sim.ok()) << sim.errors().toStdString();

    auto first = Open(sim, 0);
    auto second = Open(sim, 1);
    auto third = Open(sim, 2);
    ASSERT_TRUE(first && second && third);

    Send(*first, Command(7));
    EXPECT_EQ(ReadExactly(*first, kFrame), Padded("UNIT 42"));
    Send(*second, Command(7));
    EXPECT_EQ(ReadExactly(*second, kFrame), Padded("VANTOREL SIM 2"));
    Send(*third, Command(7));
    // The long identification comes back cut to exactly 36 bytes.
    EXPECT_EQ(ReadExactly(*third, kFrame), QByteArray("A TEXT THAT IS LONGER THAN THIRTY-SI"));

    // Three requests in one write: three replies, GF on its ramp, PP clamped, sequence 0, 1, 2.
    Send(*first, Command(5) + Command(5) + Command(5));
    // Sensor 0 has --channels 7, so the channel words hold 7. Its GF ramp from 12.3 in steps of
    // 0.5 is 123, 128 and 133 in tenths (123 + 5r). PP 6553.6 would be 65536 tenths, one more than
    // a word holds, so it reads 65535. Word 13 carries the sequence.
    const QByteArray replies = ReadExactly(*first, 3 * kFrame);
    ASSERT_EQ(replies.size(), 3 * kFrame);
    for (int r = 0; r < 3; ++r) {
        SCOPED_TRACE(r);
        const qsizetype at = r * kFrame;
        EXPECT_EQ(Word(replies, 0, at), 0x0055);
        EXPECT_EQ(Word(replies, 1, at), 5);
        for (const int k : {2, 3, 4, 5, 6, 8, 9, 10, 12}) {
            EXPECT_EQ(Word(replies, k, at), 7) << "word " << k;
        }
        EXPECT_EQ(Word(replies, 7, at), 123 + 5 * r);
        EXPECT_EQ(Word(replies, 11, at), 65535);
        EXPECT_EQ(Word(replies, 13, at), r);
        for (int k = 14; k < 18; ++k) {
            EXPECT_EQ(Word(replies, k, at), 0) << "word " << k;
        }
    }

    // Counting channels and the sequence number in another word; a negative GF is clamped to 0.
    Send(*second, Command(5) + Command(5));
    // With --channels count, the channel words hold the reply count r. --seq-word 17 moves the
    // sequence into word 17, leaving word 13 at zero. GF const:-3 reads 0, and word 11 holds 10
    // for a sensor given no --pp.
    const QByteArray counted = ReadExactly(*second, 2 * kFrame);
    ASSERT_EQ(counted.size(), 2 * kFrame);
    for (int r = 0; r < 2; ++r) {
        const qsizetype at = r * kFrame;
        EXPECT_EQ(Word(counted, 2, at), r);
        EXPECT_EQ(Word(counted, 12, at), r);
        EXPECT_EQ(Word(counted, 7, at), 0);
        EXPECT_EQ(Word(counted, 11, at), 10);
        EXPECT_EQ(Word(counted, 13, at), 0);
        EXPECT_EQ(Word(counted, 17, at), r);
    }
}

TEST_P(SimOverLink, AutomaticSendingStreamsConsecutiveFramesUntilStopped) {
    // The same checks run with --rate 0 and with --rate 200.
    for (const char* rate : {"0", "200"}) {
        SCOPED_TRACE(rate);
        SimProcess sim(QStringList{"--quiet"} + Sensor() + QStringList{"--rate", rate});
        ASSERT_TRUE(sim.ok()) << sim.errors().toStdString();
        auto link = Open(sim, 0);
        ASSERT_TRUE(link);

        // Command 50 with parameter 1 starts automatic sending; parameter 0 stops it. Frames
        // already under way after the stop are collected by ReadUntilQuiet.
        Send(*link, Command(50, 1));
        QByteArray stream = ReadExactly(*link, 40 * kFrame);
        ASSERT_EQ(stream.size(), 40 * kFrame);
        Send(*link, Command(50, 0));
        stream += ReadUntilQuiet(*link, 500);
        // A length that is a whole number of frames shows the stop never cut a frame. The sequence
        // running 0, 1, 2, … with no gap shows no frame was lost or repeated.
        ASSERT_EQ(stream.size() % kFrame, 0);
        const auto frames = static_cast<int>(stream.size() / kFrame);
        for (int f = 0; f < frames; ++f) {
            ASSERT_EQ(Word(stream, 0, f * kFrame), 0x0055) << "frame " << f;
            ASSERT_EQ(Word(stream, 13, f * kFrame), f) << "frame " << f;
        }

        // Stopped, and the sequence goes on where the stream ended.
        Send(*link, Command(5));
        // Automatic and requested frames share one counter, so this reply carries the number of
        // frames streamed. The silence after it shows the stream really ended.
        const QByteArray next = ReadExactly(*link, kFrame);
        ASSERT_EQ(next.size(), kFrame);
        EXPECT_EQ(Word(next, 13), frames);
        EXPECT_TRUE(ReadUntilQuiet(*link, 300).isEmpty());
    }
}

TEST(SimTcp, ShapesReplies) {
    // `pieces` lists the sizes of successive readAll() results. `atLeastMs` is the least time the
    // whole reply may take, measured from just before the send.
    struct Case {
        const char* name;
        QStringList options;
        QByteArray commands;
        std::vector<qsizetype> pieces;  // expected arrivals; empty: one check of the whole
        QByteArray expected;
        int atLeastMs;
    };
    const QByteArray id = Padded("VANTOREL SIM 1");
    const QByteArray aa(4, static_cast<char>(0xAA));
    // --split 10,20 delivers the 36-byte reply as 10, 20 and the remaining 6 bytes, with two 300
    // ms gaps (checked as at least 550). With 30,30 the reply comes as 30 and 6, with one gap.
    // --extra 4 appends four 0xAA bytes after each reply.
    const Case cases[] = {
        {"split", {"--split", "10,20", "--gap", "300"}, Command(7), {10, 20, 6}, id, 550},
        {"split wider than the reply", {"--split", "30,30", "--gap", "300"}, Command(7), {30, 6}, id, 250},
        {"extra", {"--extra", "4"}, Command(7) + Command(7), {}, id + aa + id + aa, 0},
        {"delay", {"--delay", "300"}, Command(7), {}, id, 280},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SimProcess sim(QStringList{"--quiet", "--tcp", "0"} + c.options);
        ASSERT_TRUE(sim.ok()) << sim.errors().toStdString();
        auto link = Open(sim, 0);
        ASSERT_TRUE(link);
        QElapsedTimer clock;
        clock.start();
        Send(*link, c.commands);
        QByteArray received;
        // Each wait-and-readAll is expected to catch exactly one piece; the 300 ms gaps keep the
        // pieces apart.
        for (const qsizetype piece : c.pieces) {
            ASSERT_TRUE(link->waitForReadyRead(kWaitMs));
            const QByteArray bytes = link->readAll();
            EXPECT_EQ(bytes.size(), piece);
            received += bytes;
        }
        // When pieces were checked, this asks for zero bytes and returns at once. Otherwise it
        // reads the whole expected reply.
        received += ReadExactly(*link, c.expected.size() - received.size());
        EXPECT_EQ(received, c.expected);
        EXPECT_GE(clock.elapsed(), c.atLeastMs);
        EXPECT_TRUE(ReadUntilQuiet(*link, 300).isEmpty());
    }
}

TEST(SimTcp, FindsCommandsInGarbageAndByteByByteInput) {
    SimProcess sim({"--quiet", "--tcp", "0"});
    ASSERT_TRUE(sim.ok()) << sim.errors().toStdString();
    auto link = Open(sim, 0);
    ASSERT_TRUE(link);
    auto* socket = qobject_cast<QTcpSocket*>(link.get());
    // Disables Nagle's algorithm, so each one-byte write goes out as its own segment and the
    // simulator really receives the input byte by byte.
    socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);

    // Noise, an unknown command and a command 50 with an unknown parameter come to nothing; the
    // identification request behind them is found and answered, once.
    const QByteArray input = QByteArray("\x00\x01\x55\x00\xFF", 5) + Command(9) + Command(50, 7) + Command(7);
    for (const char byte : input) {
        socket->write(&byte, 1);
        socket->waitForBytesWritten(kWaitMs);
    }
    EXPECT_EQ(ReadExactly(*link, kFrame), Padded("VANTOREL SIM 1"));
    EXPECT_TRUE(ReadUntilQuiet(*link, 300).isEmpty());
}

TEST(SimTcp, SilentSensorNeverAnswers) {
    SimProcess sim({"--quiet", "--tcp", "0", "--silent", "--rate", "0"});
    ASSERT_TRUE(sim.ok()) << sim.errors().toStdString();
    auto link = Open(sim, 0);
    ASSERT_TRUE(link);
    Send(*link, Command(7) + Command(5) + Command(50, 1));
    // Neither identification, a data request nor a start of automatic sending may produce a single
    // byte.
    EXPECT_TRUE(ReadUntilQuiet(*link, 500).isEmpty());
}

TEST(SimTcp, GarbageSensorIdentifiesItselfThenFloodsNoise) {
    SimProcess sim({"--quiet", "--tcp", "0", "--garbage", "--rate", "0"});
    ASSERT_TRUE(sim.ok()) << sim.errors().toStdString();
    auto link = Open(sim, 0);
    ASSERT_TRUE(link);
    Send(*link, Command(7));
    EXPECT_EQ(ReadExactly(*link, kFrame), Padded("VANTOREL SIM 1"));
    Send(*link, Command(50, 1));
    // 256 frames' worth of flood. After the stop no further reads happen, so anything still in
    // flight does not matter.
    const QByteArray flood = ReadExactly(*link, 256 * kFrame);
    ASSERT_EQ(flood.size(), 256 * kFrame);
    Send(*link, Command(50, 0));
    // No frame's shape: the head word of a data reply is nowhere at a frame's start, and the
    // bytes take most of the values a byte can have.
    int heads = 0;
    std::set<char> values;
    for (qsizetype at = 0; at < flood.size(); at += kFrame) {
        // Only the 36-byte boundaries are checked, since a real data reply would begin there.
        heads += Word(flood, 0, at) == 0x0055 ? 1 : 0;
    }
    for (const char c : flood) {
        values.insert(c);
    }
    EXPECT_EQ(heads, 0);
    // The 250 threshold counts distinct byte values out of the 256 possible.
    EXPECT_GT(values.size(), 250u);
}

TEST(SimTcp, ClosesAfterNFramesAndKeepsListening) {
    // With --close-after 2 the sensor closes the connection after two frames, so the third request
    // in the same write gets no reply.
    SimProcess sim({"--quiet", "--tcp", "0", "--close-after", "2"});
    ASSERT_TRUE(sim.ok()) << sim.errors().toStdString();
    for (int connection = 0; connection < 2; ++connection) {
        SCOPED_TRACE(connection);
        auto link = Open(sim, 0);
        ASSERT_TRUE(link);
        auto* socket = qobject_cast<QTcpSocket*>(link.get());
        Send(*link, Command(5) + Command(5) + Command(5));
        const QByteArray replies = ReadExactly(*link, 2 * kFrame);
        ASSERT_EQ(replies.size(), 2 * kFrame);
        // The sequence counts the sensor's frames, across connections.
        EXPECT_EQ(Word(replies, 13, kFrame), 2 * connection + 1);
        // Qt's waitForDisconnected returns false on a socket that is already unconnected, so the
        // state is checked first.
        EXPECT_TRUE(socket->state() == QAbstractSocket::UnconnectedState ||
                    socket->waitForDisconnected(kWaitMs));
        // Nothing after the two replies: the third request was never answered.
        EXPECT_TRUE(socket->readAll().isEmpty());
    }
}

TEST(SimTcp, NewConnectionReplacesTheOldOne) {
    SimProcess sim({"--quiet", "--tcp", "0", "--rate", "0"});
    ASSERT_TRUE(sim.ok()) << sim.errors().toStdString();
    auto old = Open(sim, 0);
    ASSERT_TRUE(old);
    Send(*old, Command(50, 1));
    ASSERT_EQ(ReadExactly(*old, kFrame).size(), kFrame);

    auto fresh = Open(sim, 0);
    ASSERT_TRUE(fresh);
    auto* oldSocket = qobject_cast<QTcpSocket*>(old.get());
    // Drains the streaming old connection until the simulator drops it, or until no data comes for
    // kWaitMs.
    while (oldSocket->state() != QAbstractSocket::UnconnectedState && oldSocket->waitForReadyRead(kWaitMs)) {
        oldSocket->readAll();
    }
    EXPECT_EQ(oldSocket->state(), QAbstractSocket::UnconnectedState);
    // The new conversation starts without the old one's automatic sending.
    Send(*fresh, Command(7));
    EXPECT_EQ(ReadExactly(*fresh, kFrame), Padded("VANTOREL SIM 1"));
    EXPECT_TRUE(ReadUntilQuiet(*fresh, 300).isEmpty());
}

// CPU seconds a process has used so far.
double CpuSeconds(qint64 pid) {
    // CpuSeconds returns -1 when /proc/<pid>/stat cannot be read.
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly)) {
        return -1.0;
    }
    // Fields after the parenthesised command name; utime and stime are fields 14 and 15.
    const QByteArray text = stat.readAll();
    // The command name in parentheses may itself contain spaces and ')', so the fields are split
    // after the last ')', skipping ") ". The split starts at field 3, so field n is at index n -
    // 3, and utime (14) and stime (15) are indexes 11 and 12.
    const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
    // Both counts are in clock ticks and are turned into seconds by dividing by the ticks per
    // second.
    return (fields.at(11).toDouble() + fields.at(12).toDouble()) /
           static_cast<double>(::sysconf(_SC_CLK_TCK));
}

TEST(SimPty, SurvivesTheSerialPortBeingClosedAndReopened) {
    SimProcess sim({"--quiet", "--pty"});
    ASSERT_TRUE(sim.ok()) << sim.errors().toStdString();
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        auto link = Open(sim, 0);
        ASSERT_TRUE(link);
        Send(*link, Command(7));
        EXPECT_EQ(ReadExactly(*link, kFrame), Padded("VANTOREL SIM 1"));
    }
    // With no one on the line the simulator idles instead of spinning on the closed slave.
    const double before = CpuSeconds(sim.pid());
    vantorel::core::Pause(0.5);
    // Allows at most 0.2 CPU seconds over the half second after the last round's port was closed.
    EXPECT_LT(CpuSeconds(sim.pid()) - before, 0.2);
}

TEST(SimPty, BaudRatePacesAutomaticSending) {
    // 3600 baud carries at most 10 frames a second.
    SimProcess sim({"--quiet", "--pty", "--rate", "0", "--baud", "3600"});
    ASSERT_TRUE(sim.ok()) << sim.errors().toStdString();
    auto link = Open(sim, 0);
    ASSERT_TRUE(link);
    Send(*link, Command(50, 1));
    // The first frame is read before the clock starts, so start-up time does not count against the
    // rate.
    ASSERT_EQ(ReadExactly(*link, kFrame).size(), kFrame);
    QElapsedTimer clock;
    clock.start();
    const QByteArray stream = ReadExactly(*link, 100 * kFrame, 1000);
    const double seconds = static_cast<double>(clock.elapsed()) / 1000.0;
    EXPECT_GE(stream.size(), kFrame);
    // Whole frames are counted with integer division. The + 2 allows for frames already on the way
    // when the clock started.
    EXPECT_LE(static_cast<double>(stream.size() / kFrame), 10.0 * seconds + 2.0);
}

TEST(SimSignals, EndsWithExitCodeZeroOnSigintAndSigterm) {
    for (const int signal : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(signal);
        // One TCP sensor is streaming while a pty sensor is open; stop() must report success for
        // SIGTERM and for SIGINT alike.
        SimProcess sim({"--quiet", "--tcp", "0", "--rate", "0", "--pty"});
        ASSERT_TRUE(sim.ok()) << sim.errors().toStdString();
        auto link = Open(sim, 0);
        ASSERT_TRUE(link);
        Send(*link, Command(50, 1));
        ASSERT_EQ(ReadExactly(*link, kFrame).size(), kFrame);
        EXPECT_TRUE(sim.stop(signal));
    }
}

TEST(SimCommandLine, RejectsBadOptionsAndDocumentsAllOfThem) {
    // Each list must be refused with exit code 2, nothing on standard output and a message on
    // standard error. The empty list and --quiet alone declare no sensor, and port 70000 is above
    // 65535.
    const QStringList bad[] = {
        {},
        {"--quiet"},
        {"--tcp"},
        {"--tcp", "70000"},
        {"--tcp", "0", "--gf", "sine:1"},
        {"--tcp", "0", "--pp", "noise:1:2"},
        {"--tcp", "0", "--channels", "-1"},
        {"--tcp", "0", "--seq-word", "12"},
        {"--tcp", "0", "--split", "10,0"},
        {"--tcp", "0", "--rate", "-1"},
        {"--tcp", "0", "--frobnicate"},
        {"--tcp", "0", "--gf", "normal:50:0.5:1"},
        {"--tcp", "0", "--gf", "normal:50:2"},
        {"--tcp", "0", "--gf", "noise:50:2:1", "--shift", "1"},
        {"--tcp", "0", "--gf", "normal:50:2:1", "--shift-after", "-1"},
        {"--tcp", "0", "--gf", "normal:50:2:1", "--drift", "nan"},
    };
    for (const QStringList& args : bad) {
        SCOPED_TRACE(args.join(' ').toStdString());
        QProcess process;
        process.start(ProgramPath("vantorel-sensorsim"), args);
        ASSERT_TRUE(process.waitForFinished(kWaitMs));
        EXPECT_EQ(process.exitCode(), 2);
        EXPECT_TRUE(process.readAllStandardOutput().isEmpty());
        EXPECT_FALSE(process.readAllStandardError().isEmpty());
    }

    // --help exits with 0 and its standard output names every option and the normal: noise form.
    // contains() matches substrings.
    QProcess help;
    help.start(ProgramPath("vantorel-sensorsim"), {"--help"});
    ASSERT_TRUE(help.waitForFinished(kWaitMs));
    EXPECT_EQ(help.exitCode(), 0);
    const QString text = QString::fromUtf8(help.readAllStandardOutput());
    for (const char* option :
         {"--tcp",   "--pty",   "--id",    "--gf",          "--pp",     "--channels",    "--rate",
          "--delay", "--split", "--gap",   "--extra",       "--silent", "--close-after", "--seq-word",
          "--baud",  "--quiet", "normal:", "--shift-after", "--shift",  "--drift"}) {
        EXPECT_TRUE(text.contains(QLatin1String(option))) << option;
    }
}

TEST(SimCommandLine, PortInUseIsAnErrorAndNoiseIsReproducible) {
    // As the expectations below show, the --gf before the first --tcp applies to sensor 0, and the
    // second --gf, after the second --tcp, gives sensor 1 seed 8.
    SimProcess sim({"--quiet", "--gf", "noise:50:2:7", "--tcp", "0", "--tcp", "0", "--gf", "noise:50:2:8"});
    ASSERT_TRUE(sim.ok()) << sim.errors().toStdString();

    QProcess second;
    // A port that is already taken ends the second process with exit code 1, distinct from the 2
    // used for bad options.
    second.start(ProgramPath("vantorel-sensorsim"), {"--tcp", QString::number(sim.tcpPort(0))});
    ASSERT_TRUE(second.waitForFinished(kWaitMs));
    EXPECT_EQ(second.exitCode(), 1);

    // Same seed, same series in a second run; another seed, another series; all within 50 +- 2.
    auto series = [](SimProcess& s, int index) {
        std::vector<uint16_t> values;
        auto link = Open(s, index);
        if (link) {
            Send(*link, Command(5) + Command(5) + Command(5) + Command(5));
            const QByteArray replies = ReadExactly(*link, 4 * kFrame);
            for (qsizetype at = 0; at + kFrame <= replies.size(); at += kFrame) {
                values.push_back(Word(replies, 7, at));
            }
        }
        return values;
    };
    // A separate process with seed 7 must repeat sensor 0's series, while seed 8 must give a
    // different one. noise:50:2 keeps values within 480 to 520 tenths.
    SimProcess again({"--quiet", "--tcp", "0", "--gf", "noise:50:2:7"});
    ASSERT_TRUE(again.ok());
    const auto seven = series(sim, 0);
    ASSERT_EQ(seven.size(), 4u);
    EXPECT_EQ(series(again, 0), seven);
    EXPECT_NE(series(sim, 1), seven);
    for (const uint16_t v : seven) {
        EXPECT_GE(v, 480);
        EXPECT_LE(v, 520);
    }
}

// GF of the first `count` data replies of sensor `index`, in tenths as the wire carries them.
std::vector<int> GfSeries(const SimProcess& sim, int index, int count) {
    std::vector<int> values;
    auto link = Open(sim, index);
    if (!link) {
        return values;
    }
    QByteArray commands;
    for (int i = 0; i < count; ++i) {
        commands += Command(5);
    }
    Send(*link, commands);
    // The count is widened to qsizetype before multiplying. 20 s covers 4000 replies, which is
    // 144000 bytes.
    const QByteArray replies = ReadExactly(*link, qsizetype{count} * kFrame, 20000);
    for (qsizetype at = 0; at + kFrame <= replies.size(); at += kFrame) {
        values.push_back(Word(replies, 7, at));
    }
    return values;
}

// Normal noise has the mean and spread asked for and its tails: about 4.6 % beyond 2 sigma and a
// few readings beyond 3 sigma, where uniform noise of that sigma has none beyond 1.73 sigma.
TEST(SimNoise, NormalNoiseHasTheShapeOfTheNormalCurve) {
    SimProcess sim({"--quiet", "--tcp", "0", "--gf", "normal:500:10:42"});
    ASSERT_TRUE(sim.ok()) << sim.errors().toStdString();
    constexpr int kCount = 4000;
    const std::vector<int> tenths = GfSeries(sim, 0, kCount);
    ASSERT_EQ(tenths.size(), std::size_t{kCount});
    double sum = 0.0;
    for (const int t : tenths) {
        sum += t / 10.0;
    }
    const double mean = sum / kCount;
    double squares = 0.0;
    int beyond2 = 0;
    int beyond3 = 0;
    for (const int t : tenths) {
        const double v = t / 10.0;
        squares += (v - mean) * (v - mean);
        // 20 and 30 are 2 and 3 sigma for sigma 10. A normal curve puts 4.55 % of 4000 readings
        // (182) beyond 2 sigma and 0.27 % (10.8) beyond 3 sigma.
        beyond2 += std::fabs(v - 500.0) > 20.0 ? 1 : 0;
        beyond3 += std::fabs(v - 500.0) > 30.0 ? 1 : 0;
    }
    // Bounds of about five standard errors: a sound generator passes them for any seed.
    EXPECT_NEAR(mean, 500.0, 0.8);
    EXPECT_NEAR(std::sqrt(squares / (kCount - 1)), 10.0, 0.6);
    EXPECT_GE(beyond2, 120);  // 182 expected
    EXPECT_LE(beyond2, 250);
    EXPECT_GE(beyond3, 1);  // 10.8 expected
    EXPECT_LE(beyond3, 30);

    SimProcess again({"--quiet", "--tcp", "0", "--gf", "normal:500:10:42"});
    ASSERT_TRUE(again.ok());
    // The same seed in a new process must reproduce the first 50 readings.
    EXPECT_EQ(GfSeries(again, 0, 50), std::vector<int>(tenths.begin(), tenths.begin() + 50));
}

// The same seed with and without a change: the series are equal up to reading N and differ by
// exactly the shift and the drift's steps from reading N + 1 on (sigma 2: a shift of 1.5 sigma is
// 30 tenths, a drift of 50 sigma per 1000 readings one tenth a reading).
TEST(SimNoise, ShiftAndDriftActFromTheReadingAfterN) {
    // The --gf before the first sensor holds for all four. Sensor 1 shifts by 1.5 sigma after
    // reading 100, sensor 2 drifts after reading 100, and sensor 3 has --shift -1 with no
    // --shift-after.
    SimProcess sim({"--quiet",
                    "--gf",
                    "normal:300:2:9",
                    "--tcp",
                    "0",
                    "--tcp",
                    "0",
                    "--shift-after",
                    "100",
                    "--shift",
                    "1.5",
                    "--tcp",
                    "0",
                    "--shift-after",
                    "100",
                    "--drift",
                    "50",
                    "--tcp",
                    "0",
                    "--shift",
                    "-1"});
    ASSERT_TRUE(sim.ok()) << sim.errors().toStdString();
    constexpr int kCount = 300;
    const std::vector<int> plain = GfSeries(sim, 0, kCount);
    const std::vector<int> shifted = GfSeries(sim, 1, kCount);
    const std::vector<int> drifting = GfSeries(sim, 2, kCount);
    const std::vector<int> fromStart = GfSeries(sim, 3, kCount);
    ASSERT_EQ(plain.size(), std::size_t{kCount});
    ASSERT_EQ(shifted.size(), std::size_t{kCount});
    ASSERT_EQ(drifting.size(), std::size_t{kCount});
    ASSERT_EQ(fromStart.size(), std::size_t{kCount});
    for (int i = 0; i < kCount; ++i) {
        SCOPED_TRACE(i);
        // Index 100 is reading 101: 1.5 sigma of 2 is 3.0, which is 30 tenths.
        EXPECT_EQ(shifted[i] - plain[i], i < 100 ? 0 : 30);
        // 50 sigma per 1000 readings is 0.1 a reading, one tenth, so index i is i - 99 tenths up,
        // for example 1 at index 100.
        EXPECT_EQ(drifting[i] - plain[i], i < 100 ? 0 : i - 99);
        // Without --shift-after the shift holds from the first reading: -1 sigma is -2.0, which is
        // -20 tenths.
        EXPECT_EQ(fromStart[i] - plain[i], -20);
    }
}

}  // namespace
