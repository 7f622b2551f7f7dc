// The simulator's command line: which sensors to run, on which links, and how each behaves.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>
#include <vector>

#include "tools/sensorsim/generators.h"

namespace vantorel::sensorsim {

enum class LinkKind { Tcp, Pty };

struct SensorOptions {
    int number = 0;  // 1, 2, ... in the order given
    LinkKind link = LinkKind::Tcp;
    int port = 0;                  // TCP: 0 = any free port
    std::optional<QByteArray> id;  // unset: "VANTOREL SIM <number>"
    ValuePattern gf{ValuePattern::Kind::Const, 5.0, 0.0, 0};
    ValuePattern pp{ValuePattern::Kind::Const, 1.0, 0.0, 0};
    ProcessChange gfChange;  // --shift-after, --shift, --drift: normal GF only
    ChannelPattern channels;
    double rate = 10.0;  // automatic sending, frames per second; 0 = as fast as the link takes
    int delayMs = 0;     // before answering commands 5 and 7
    std::vector<int> split;
    int gapMs = 100;
    int extra = 0;      // after every reply
    int extraData = 0;  // after data replies only
    // Words 0 and 1 of every data reply: a sensor may put anything there.
    uint16_t headWord0 = 0x0055;
    uint16_t headWord1 = 5;
    // Line noise: after every strayEvery-th data reply, strayBytes bytes 0xEE.
    int strayEvery = 0;
    int strayBytes = 0;
    bool silent = false;
    // Data replies are random bytes without a frame's shape (seeded, the same every run): with
    // automatic sending at rate 0, a flood of noise after a proper identification.
    bool garbage = false;
    int closeAfter = 0;  // TCP: frames per connection, 0 = never close
    int seqWord = 13;
    bool quiet = false;
    int baud = 0;           // pty: paces automatic sending like a serial line; 0 = no pacing
    bool bytewise = false;  // pty with baud: every byte at the line's pace, frames back to back
};

struct Invocation {
    std::vector<SensorOptions> sensors;
    bool help = false;
    bool version = false;
    QString error;  // empty when the command line is good
};

// Parses the arguments that follow the program name.
[[nodiscard]] Invocation ParseCommandLine(const QStringList& args);

[[nodiscard]] QString UsageText();

// The 36 bytes the sensor sends for command 7: its text, cut or padded with blanks.
[[nodiscard]] QByteArray IdentificationText(const SensorOptions& options);

}  // namespace vantorel::sensorsim
