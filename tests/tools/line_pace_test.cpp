// The simulator's serial line at its own pace (--bytewise): bytes arrive one after another at the
// line's byte rate, never a frame in one piece, and automatic sending keeps the line full with
// frames back to back.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QProcess>
#include <QSerialPort>
#include <algorithm>
#include <utility>
#include <vector>

#include "tests/support/sim_process.h"

using vantorel::testing::ProgramPath;
using vantorel::testing::SimProcess;

namespace {

constexpr int kFrame = 36;

uint16_t Word(const QByteArray& bytes, qsizetype at) {
    return static_cast<uint16_t>((static_cast<uint8_t>(bytes[at]) << 8) |
                                 static_cast<uint8_t>(bytes[at + 1]));
}

}  // namespace

TEST(SimLinePace, BytesComeAtTheLinesPaceWithFramesBackToBack) {
    for (const int baud : {19200, 115200}) {
        SCOPED_TRACE(baud);
        SimProcess sim({"--quiet", "--channels", "count", "--rate", "0", "--pty", "--baud",
                        QString::number(baud), "--bytewise"});
        ASSERT_TRUE(sim.ok()) << sim.errors().toStdString();
        QSerialPort port(QString::fromStdString(sim.device(0)));
        ASSERT_TRUE(port.open(QIODevice::ReadWrite));
        QByteArray start(kFrame, '\0');
        start[1] = 0x55;
        start[3] = 50;
        start[5] = 1;
        port.write(start);
        port.flush();

        QByteArray stream;
        std::vector<qsizetype> pieces;
        std::vector<std::pair<qint64, qsizetype>> arrivals;  // (ns since the first, bytes so far)
        QElapsedTimer clock;
        ASSERT_TRUE(port.waitForReadyRead(5000));
        clock.start();
        while (clock.elapsed() < 1500) {
            const QByteArray piece = port.readAll();
            if (!piece.isEmpty()) {
                pieces.push_back(piece.size());
                stream += piece;
                arrivals.emplace_back(clock.nsecsElapsed(), stream.size());
            }
            port.waitForReadyRead(50);
        }

        // The line's byte rate (10 bits a byte) over the fastest half second: a loaded machine
        // holds the simulator back now and then (a tick more than 5 ms late loses its time, as the
        // line does not burst to catch up), while a line that is slow is so in every stretch, and
        // one that bursts is above the upper bound in its fastest one.
        constexpr qint64 kWindowNs = 500'000'000;
        double rate = 0.0;
        size_t end = 0;
        for (size_t begin = 0; begin < arrivals.size(); ++begin) {
            while (end + 1 < arrivals.size() &&
                   arrivals[end + 1].first - arrivals[begin].first <= kWindowNs) {
                ++end;
            }
            if (arrivals.back().first - arrivals[begin].first < kWindowNs) {
                break;  // the rest is shorter than a window
            }
            rate = std::max(rate, static_cast<double>(arrivals[end].second - arrivals[begin].second) / 0.5);
        }
        EXPECT_GT(rate, 0.85 * baud / 10.0);
        EXPECT_LT(rate, 1.1 * baud / 10.0);
        // Bytes come in small pieces, not a frame at a time.
        std::sort(pieces.begin(), pieces.end());
        EXPECT_LT(pieces[pieces.size() / 2], kFrame) << "median piece";
        // One frame after the other, each starting right where the one before ended.
        ASSERT_GE(stream.size(), 4 * kFrame);
        int previous = -1;
        for (qsizetype at = 0; at + kFrame <= stream.size(); at += kFrame) {
            ASSERT_EQ(Word(stream, at), 0x55) << "frame at byte " << at;
            ASSERT_EQ(Word(stream, at + 2), 5);
            const int sequence = Word(stream, at + 26);
            if (previous >= 0) {
                ASSERT_EQ(sequence, previous + 1);
            }
            previous = sequence;
        }
    }
}

TEST(SimLinePace, BytewiseNeedsASerialSensorWithABaudRate) {
    for (const QStringList& args :
         {QStringList{"--pty", "--bytewise"}, QStringList{"--tcp", "0", "--bytewise"},
          QStringList{"--baud", "9600", "--tcp", "0", "--bytewise"}}) {
        QProcess p;
        p.start(ProgramPath("vantorel-sensorsim"), args);
        ASSERT_TRUE(p.waitForFinished(5000));
        EXPECT_EQ(p.exitCode(), 2) << args.join(' ').toStdString();
        EXPECT_TRUE(p.readAllStandardError().contains("--bytewise"));
    }
}
