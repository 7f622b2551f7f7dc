// Command-line parsing. Options before the first sensor build a template that every sensor starts
// from; options after a sensor change that sensor only.
#include "tools/sensorsim/options.h"

#include <cmath>
#include <map>
#include <tuple>

#include "tools/sensorsim/frame.h"

namespace vantorel::sensorsim {

namespace {

// One hour in milliseconds, 3,600,000: the upper bound of --delay and --gap.
constexpr int kMaxMs = 3600 * 1000;
// 1,048,576 bytes: the upper bound for every byte count the options take.
constexpr int kMaxBytes = 1 << 20;

// Parses a decimal int and keeps it only inside the inclusive range [low, high]. Text that is
// empty, not a number or too large for int fails the conversion. For example, IntIn("0", 1, 10)
// gives nullopt.
std::optional<int> IntIn(const QString& text, int low, int high) {
    bool ok = false;
    const int value = text.toInt(&ok);
    if (!ok || value < low || value > high) {
        return std::nullopt;
    }
    return value;
}

// Every comma-separated part must be a size from 1 to kMaxBytes, or the whole list is refused. An
// empty part, as in "4,,8", fails, so the result is never empty. "4,8" gives {4, 8}.
std::optional<std::vector<int>> SplitSizes(const QString& text) {
    std::vector<int> sizes;
    for (const QString& part : text.split(',')) {
        const auto size = IntIn(part, 1, kMaxBytes);
        if (!size) {
            return std::nullopt;
        }
        sizes.push_back(*size);
    }
    return sizes;
}

// Refuses infinities and NaN as well as text that is no number, so only finite values reach the
// options.
std::optional<double> FiniteNumber(const QString& text) {
    bool ok = false;
    const double value = text.toDouble(&ok);
    if (!ok || !std::isfinite(value)) {
        return std::nullopt;
    }
    return value;
}

// Applies one option that takes a value; returns false when the value is not acceptable, with the
// reason in `why` where a plain "bad value" would not say it.
bool ApplyValue(SensorOptions& o, const QString& name, const QString& value, QString* why) {
    if (name == "--id") {
        // Any text is taken, even empty; its length is dealt with only later, by
        // IdentificationText.
        o.id = value.toUtf8();
        return true;
    }
    if (name == "--shift" || name == "--drift") {
        const auto number = FiniteNumber(value);
        // The conditional yields a reference to the member to set, so one assignment serves both
        // options.
        if (number) {
            (name == "--shift" ? o.gfChange.shift : o.gfChange.drift) = *number;
        }
        return number.has_value();
    }
    if (name == "--shift-after") {
        bool ok = false;
        const qlonglong after = value.toLongLong(&ok);
        // Zero is allowed and is the default: the change then starts with the first data reply.
        if (!ok || after < 0) {
            return false;
        }
        o.gfChange.after = after;
        return true;
    }
    if (name == "--gf" || name == "--pp") {
        // ParseValuePattern may write its own reason into why, which the caller then reports
        // instead of the generic message.
        const auto pattern = ParseValuePattern(value, why);
        if (pattern) {
            (name == "--gf" ? o.gf : o.pp) = *pattern;
        }
        return pattern.has_value();
    }
    if (name == "--channels") {
        const auto pattern = ParseChannelPattern(value);
        if (pattern) {
            o.channels = *pattern;
        }
        return pattern.has_value();
    }
    if (name == "--rate") {
        bool ok = false;
        const double rate = value.toDouble(&ok);
        // 0 is kept as the value meaning "as fast as the link takes". Anything above a million per
        // second, or not finite, is refused.
        if (!ok || !std::isfinite(rate) || rate < 0.0 || rate > 1e6) {
            return false;
        }
        o.rate = rate;
        return true;
    }
    if (name == "--head") {
        const QStringList words = value.split(',');
        bool ok0 = false;
        bool ok1 = false;
        // Without exactly two words, the ok flags stay false and the check below refuses the
        // value. Words are hexadecimal, so "55,5" gives 0x0055 and 0x0005, and a word above 0xFFFF
        // is refused before the narrowing cast.
        const uint value0 = words.size() == 2 ? words[0].toUInt(&ok0, 16) : 0;
        const uint value1 = words.size() == 2 ? words[1].toUInt(&ok1, 16) : 0;
        if (!ok0 || !ok1 || value0 > 0xFFFF || value1 > 0xFFFF) {
            return false;
        }
        o.headWord0 = static_cast<uint16_t>(value0);
        o.headWord1 = static_cast<uint16_t>(value1);
        return true;
    }
    if (name == "--stray") {
        const QStringList parts = value.split(',');
        // K may be up to 2^30 replies and N up to kMaxBytes. Both must be present, in exactly two
        // parts.
        const auto every = parts.size() == 2 ? IntIn(parts[0], 1, 1 << 30) : std::nullopt;
        const auto bytes = parts.size() == 2 ? IntIn(parts[1], 1, kMaxBytes) : std::nullopt;
        if (!every || !bytes) {
            return false;
        }
        o.strayEvery = *every;
        o.strayBytes = *bytes;
        return true;
    }
    if (name == "--split") {
        const auto sizes = SplitSizes(value);
        if (sizes) {
            o.split = *sizes;
        }
        return sizes.has_value();
    }
    // Options that each set one int member, with the inclusive range of accepted values; the
    // member pointer lets one parse serve them all. --seq-word runs from 13, past the channel
    // words 2..12, to the last word of the frame.
    static const std::map<QString, std::tuple<int SensorOptions::*, int, int>> kInts = {
        {"--delay", {&SensorOptions::delayMs, 0, kMaxMs}},
        {"--gap", {&SensorOptions::gapMs, 0, kMaxMs}},
        {"--extra", {&SensorOptions::extra, 0, kMaxBytes}},
        {"--extra-data", {&SensorOptions::extraData, 0, kMaxBytes}},
        {"--close-after", {&SensorOptions::closeAfter, 0, 1 << 30}},
        {"--seq-word", {&SensorOptions::seqWord, 13, kFrameWords - 1}},
        {"--baud", {&SensorOptions::baud, 0, 100'000'000}},
    };
    // at() throws for a name missing from the table. Only names that TakesValue accepts reach
    // here, and each of those not handled above is in the table, so both lists must change
    // together.
    const auto& [member, low, high] = kInts.at(name);
    const auto number = IntIn(value, low, high);
    if (number) {
        o.*member = *number;
    }
    return number.has_value();
}

// Options that consume the next argument. --tcp does too, but ParseCommandLine handles it
// separately.
bool TakesValue(const QString& name) {
    static const QStringList kNames = {"--id",       "--gf",    "--pp",         "--channels", "--rate",
                                       "--delay",    "--split", "--gap",        "--extra",    "--close-after",
                                       "--seq-word", "--baud",  "--extra-data", "--head",     "--stray",
                                       "--shift",    "--drift", "--shift-after"};
    return kNames.contains(name);
}

}  // namespace

Invocation ParseCommandLine(const QStringList& args) {
    Invocation result;
    SensorOptions defaults;
    // Every error path clears the sensors, so a result with an error never carries a partial
    // sensor list.
    auto fail = [&result](const QString& message) {
        result.error = message;
        result.sensors.clear();
        return result;
    };
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString& arg = args[i];
        // Options before the first sensor go to defaults, later ones to the newest sensor. The
        // reference is taken anew on each pass because push_back can move the vector's elements.
        // Since defaults stop changing at the first sensor and each sensor copies them when
        // created, every sensor starts from the same template.
        SensorOptions& target = result.sensors.empty() ? defaults : result.sensors.back();
        // Help and version end the parse at once; arguments after them are not examined, not even
        // for errors.
        if (arg == "--help" || arg == "-h") {
            result.help = true;
            return result;
        }
        if (arg == "--version") {
            result.version = true;
            return result;
        }
        if (arg == "--pty") {
            result.sensors.push_back(defaults);
            // Sensors are numbered from 1 in command-line order; this number names the sensor in
            // logs and in the default identification.
            result.sensors.back().number = static_cast<int>(result.sensors.size());
            result.sensors.back().link = LinkKind::Pty;
            continue;
        }
        if (arg == "--silent") {
            target.silent = true;
            continue;
        }
        if (arg == "--quiet") {
            target.quiet = true;
            continue;
        }
        if (arg == "--garbage") {
            target.garbage = true;
            continue;
        }
        if (arg == "--bytewise") {
            target.bytewise = true;
            continue;
        }
        // Flags without a value were handled above, so anything else must be --tcp or a name that
        // takes a value.
        if (arg != "--tcp" && !TakesValue(arg)) {
            return fail(QStringLiteral("unknown option '%1'").arg(arg));
        }
        if (i + 1 >= args.size()) {
            return fail(QStringLiteral("%1 needs a value").arg(arg));
        }
        // The next argument is taken as the value whatever it looks like: in "--id --pty" the
        // identification becomes "--pty" and no pty sensor is made.
        const QString& value = args[++i];
        if (arg == "--tcp") {
            // The range check here keeps the later cast to quint16 in main from wrapping.
            const auto port = IntIn(value, 0, 65535);
            if (!port) {
                return fail(QStringLiteral("bad TCP port '%1'").arg(value));
            }
            result.sensors.push_back(defaults);
            result.sensors.back().number = static_cast<int>(result.sensors.size());
            result.sensors.back().link = LinkKind::Tcp;
            result.sensors.back().port = *port;
            continue;
        }
        QString why;
        if (!ApplyValue(target, arg, value, &why)) {
            // A reason from ApplyValue replaces the generic message. Otherwise a bad --rate "x",
            // for example, gives "bad value 'x' for --rate".
            return fail(why.isEmpty() ? QStringLiteral("bad value '%1' for %2").arg(value, arg)
                                      : QStringLiteral("%1: %2").arg(arg, why));
        }
    }
    // A command line with only defaults, or with no arguments at all, is an error.
    if (result.sensors.empty()) {
        return fail(QStringLiteral("no sensor given (--tcp PORT or --pty)"));
    }
    for (const SensorOptions& o : result.sensors) {
        // Checked after the whole line is read, so --gf may come before or after --shift and
        // --drift. A change set among the defaults is checked in every sensor that inherits it.
        if (!o.gfChange.none() && o.gf.kind != ValuePattern::Kind::Normal) {
            return fail(
                QStringLiteral("sensor %1: --shift and --drift need --gf normal:MEAN:SIGMA:SEED (they are "
                               "in units of its SIGMA)")
                    .arg(o.number));
        }
        // --bytewise needs a line speed to pace bytes at, which only a pty sensor with a non-zero
        // --baud has.
        if (o.bytewise && (o.link != LinkKind::Pty || o.baud == 0)) {
            return fail(
                QStringLiteral("sensor %1: --bytewise needs a --pty sensor with --baud").arg(o.number));
        }
    }
    return result;
}

// Uses --id when given, else "VANTOREL SIM <number>". The bytes are cut to kFrameBytes and then
// padded with blanks, so with the 36-byte frame "SIM" becomes "SIM" followed by 33 blanks.
QByteArray IdentificationText(const SensorOptions& options) {
    QByteArray text = options.id.value_or(QStringLiteral("VANTOREL SIM %1").arg(options.number).toUtf8());
    text.truncate(kFrameBytes);
    return text.leftJustified(kFrameBytes, ' ');
}

// Several defaults stated here, such as --rate 10, --gap 100 and --head 0055,0005, are set in
// SensorOptions, so changing one needs the other.
QString UsageText() {
    return QStringLiteral(
        R"(Usage: vantorel-sensorsim [defaults...] SENSOR [options...] [SENSOR [options...]]...

Simulates measuring sensors that speak the station's 36-byte frame protocol. Each sensor prints
one line to stdout as soon as it is ready, in the order given:
  --tcp PORT      a TCP sensor listening on 127.0.0.1:PORT (0 = pick a free port); prints "tcp 127.0.0.1:PORT"
  --pty           a serial sensor on a new pseudo-terminal; prints "pty DEVICE" (e.g. pty /dev/pts/7)

Options after a sensor apply to that sensor; options before the first sensor are defaults for all sensors:
  --id TEXT            identification text (cut or blank-padded to 36 bytes); default "VANTOREL SIM <n>"
                       (n = sensor number from 1)
  --gf FORM            GF values: const:V | ramp:START:STEP | noise:MEAN:SPREAD:SEED |
                       normal:MEAN:SIGMA:SEED   (default const:5.0)
                       ramp gives START + n*STEP for the n-th data reply (from 0); noise is uniform
                       within MEAN +- SPREAD, normal is normally distributed with MEAN and standard
                       deviation SIGMA (at least 1, so the wire's 0.1 steps seldom tie); both give
                       the same series for the same SEED
  --shift-after N      with --gf normal: the process changes after N data replies (default 0):
  --shift SIGMAS       from the (N+1)-th reply on, the mean is SIGMAS * SIGMA higher (default 0)
  --drift SIGMAS_PER_1000
                       and moves on by SIGMAS_PER_1000 * SIGMA per 1000 replies, one step of it on
                       the (N+1)-th reply already (default 0)
  --pp FORM            PP values, same forms (default const:1.0)
  --channels FORM      the other channels (CH_REF..INT, VECTOR, TEMP, GF_RAW, TRIGGER): a number N
                       (all set to N) or "count" (each counts up per reply, from 0); default 0
  --rate HZ            frames per second in automatic sending; 0 = as fast as the link takes (default 10)
  --delay MS           delay before answering commands 5 and 7 (default 0)
  --split A,B,...      send each reply in pieces of these byte sizes (the rest in a last piece),
                       with --gap MS between pieces (default gap 100)
  --gap MS
  --extra N            append N extra bytes (0xAA) after each reply
  --extra-data N       append N extra bytes (0xAA) after each data reply only
  --head W0,W1         words 0 and 1 of each data reply, in hexadecimal (default 0055,0005)
  --stray K,N          after every K-th data reply, N stray bytes (0xEE), as line noise would add
  --silent             never answer
  --garbage            data replies are 36 random bytes each (the identification stays proper);
                       with --rate 0 automatic sending floods the link with noise
  --close-after N      TCP: close the connection after sending N frames (any replies) on it
  --seq-word K         word (13..17) that carries the sequence number (default 13)
  --baud B             pty: pace automatic sending to a serial line of B baud (10 bits per byte,
                       at most B/360 frames per second); default 0 = no pacing
  --bytewise           pty with --baud: send every byte at the line's pace (B/10 bytes per second),
                       one after another as a UART does, instead of each frame in one piece; with
                       --rate 0 (or a rate the line cannot carry) automatic sending fills the line
                       with frames back to back
  --quiet              no log on stderr
  --help               this text
  --version            the version and licence

Commands understood (word 0 = 0x0055, word 1 = command, word 2 = parameter):
  7       reply with the 36-byte identification text
  5       reply with one data frame
  50, 1   start automatic sending of data frames at the set rate
  50, 0   stop automatic sending (no reply)
Other commands are ignored. Data frame words: 0 = 0x0055, 1 = 5 (or as --head says), 2..12 = CH_REF, CH_DIR, CH_DIF,
NORM, INT, GF, VECTOR, TEMP, GF_RAW, PP, TRIGGER (GF and PP as value x 10, rounded, clamped to
0..65535), and in the sequence word a count of the data frames this sensor sent (from 0, wrapping
at 65536), so a reader can count lost frames.

A TCP sensor serves one connection at a time: a new connection replaces the old one. SIGINT and
SIGTERM end the simulator with exit code 0.
)");
}

}  // namespace vantorel::sensorsim
