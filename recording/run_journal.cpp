/*
 * Tallies every reply of each slot over a run and, with the run log option on, writes the run as
 * timestamped lines into one file. Begin resets the tallies, notes which slots take part and, when
 * the log opens, writes the run's settings and starts the sync timer. Reply and OnReading then
 * fold each reading into a running mean and moving range and follow tolerance and control-chart
 * episodes. End closes open episodes, builds one summary line per slot with capability figures and
 * closes the file. Every line goes through Line, and m_fd below 0 means no log while the tallies
 * are still kept.
 */
#include "recording/run_journal.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstring>
#include <ctime>

#include "recording/capability.h"
#include "recording/record_vars.h"

namespace vantorel::recording {

namespace {

// Period of the sync timer: the log's data is flushed at most once a second.
constexpr int kSyncIntervalMs = 1000;

// Numbers with a decimal point whatever the locale.
std::string Num(double value, int decimals = 4) {
    // Fixed notation through to_chars, which ignores the locale; Num(2.5) gives "2.5000" and a
    // failed conversion gives "nan".
    char buffer[64];
    const auto result =
        std::to_chars(buffer, buffer + sizeof(buffer), value, std::chars_format::fixed, decimals);
    return result.ec == std::errc() ? std::string(buffer, result.ptr) : std::string("nan");
}

// Local date and time to the second, then a dot and three digits of milliseconds, all taken from
// one reading of the clock.
std::string Now() {
    using Clock = std::chrono::system_clock;
    const auto now = Clock::now();
    const std::time_t seconds = Clock::to_time_t(now);
    std::tm tm{};
    localtime_r(&seconds, &tm);
    char text[40];
    const std::size_t n = std::strftime(text, sizeof(text), "%Y-%m-%d %H:%M:%S", &tm);
    const auto millis =
        std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
    std::snprintf(text + n, sizeof(text) - n, ".%03d", static_cast<int>(millis));
    return text;
}

// The fallback return covers a value outside the three listed modes.
const char* ModeText(core::RecordMode mode) {
    switch (mode) {
        case core::RecordMode::Counted:
            return "counted interval recording";
        case core::RecordMode::Continuous:
            return "continuous interval recording";
        case core::RecordMode::Triggered:
            return "triggered recording";
    }
    return "unknown record mode";
}

}  // namespace

// Sample deviation from the Welford sum: for replies 2 and 4, m2 is 2, so the result is sqrt(2 /
// 1), about 1.414.
double RunTally::Deviation() const {
    return replies < 2 ? 0.0 : std::sqrt(m2 / static_cast<double>(replies - 1));
}

// Replies 2, 4, 3 give moving ranges 2 and 1, a sum of 3 over two ranges, so 1.5.
double RunTally::MeanMovingRange() const {
    return replies < 2 ? 0.0 : rangeSum / static_cast<double>(replies - 1);
}

RunJournal::RunJournal() {
    m_syncTimer.setInterval(kSyncIntervalMs);
    // The timer only starts in Begin, after the log has been opened.
    connect(&m_syncTimer, &QTimer::timeout, this, &RunJournal::Sync);
}

// A log still open because End was not reached is flushed and closed here.
RunJournal::~RunJournal() {
    if (m_fd >= 0) {
        ::fsync(m_fd);
        ::close(m_fd);
    }
}

// "out" and "out_" both become "out_run.log"; an empty base becomes "_run.log".
std::string RunJournal::LogPathFor(const std::string& base) {
    std::string path = base;
    if (path.empty() || path.back() != '_') {
        path += '_';
    }
    return path + "run.log";
}

bool RunJournal::Begin(station::Station& st) {
    core::SharedState& s = st.s();
    // Tallies and summary start again even with the log off, so Tally and Summary always describe
    // the latest run.
    m_tally.fill(RunTally{});
    m_summary.clear();
    m_problem.clear();
    m_path.clear();
    for (int n = 1; n <= core::kSlotCount; ++n) {
        // Taking part is fixed here; only these slots get a summary line at End.
        m_inRun[n] = s.slot[n].enableSensor == 1;
    }
    if (!st.options.runLog) {
        return true;
    }
    m_path = LogPathFor(s.outputBase);
    // O_TRUNC replaces a log left by an earlier run with the same base; O_APPEND puts every write
    // at the end.
    m_fd = ::open(m_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_APPEND | O_CLOEXEC, 0644);
    if (m_fd < 0) {
        // The errno text is kept for Problem(); the sync timer is not started and m_fd stays
        // negative.
        m_problem = std::strerror(errno);
        return false;
    }
    // "-" stands in the start line when no configuration file is named.
    const std::string config = s.configFile.empty() ? std::string("-") : s.configFile;
    Line("Start\tconfiguration " + config + "\t" + ModeText(s.recordMode) + "\tinterval " +
         std::to_string(s.recordInterval) + " s\tvalues " + std::to_string(s.recordValues));
    for (int p = 1; p <= 10; ++p) {
        // As the output files' headers name them, so the log says what a run-time answer is.
        if (st.config.product.enable[p] != 0) {
            Line("Parameter " + std::to_string(p) + "\t" + ProductParameterText(st, p));
        }
    }
    for (int n = 1; n <= core::kSlotCount; ++n) {
        if (!m_inRun[n]) {
            continue;
        }
        const core::SensorSlot& sl = s.slot[n];
        const std::string link = sl.comProtocolSens == core::Protocol::Tcp
                                     ? "TCP " + sl.ipBufSens + ":" + std::to_string(sl.portNumSens)
                                     : "COM " + std::to_string(sl.compPortSens);
        Line(SlotPrefix(st, n) + "\tset value " + Num(sl.displaySetValue) + "\ttolerance " +
             Num(sl.displayTolerance) + "\t" + link + "\tfile " + sl.recordFileNameSens);
    }
    // From here on Sync runs once a second while the run lasts.
    m_syncTimer.start();
    return true;
}

void RunJournal::OnReading(station::Station& st, const Reading& r) {
    // The reply is tallied and judged for tolerance whether or not the control chart is on.
    Reply(st, r.slot, r.gf, r.setValue, r.lower, r.upper);
    if (!r.chartOn || !core::IsSlot(r.slot)) {
        return;
    }
    RunTally& t = m_tally[r.slot];
    for (int rule = 1; rule <= 8; ++rule) {
        // Each set bit of the mask counts once for its rule: a mask of 0b101 adds one to rules 1
        // and 3.
        t.violations[static_cast<std::size_t>(rule - 1)] += (r.chart.rules >> (rule - 1)) & 1U;
    }
    // An ended episode is logged only when this tally had one under way.
    if (r.chart.episodeEnded && t.outOfControl) {
        t.outOfControl = false;
        if (m_fd >= 0) {
            Line(SlotPrefix(st, r.slot) + "\tback in control\tafter " +
                 std::to_string(r.chart.episodeEnded->readings) + " readings");
        }
    }
    if (r.chart.rules != 0) {
        // A new out-of-control episode starts when the chart says so or when none is under way;
        // its reading count restarts and then includes this reading.
        if (r.chart.episodeBegins || !t.outOfControl) {
            t.outOfControl = true;
            t.controlEpisodeReadings = 0;
            if (m_fd >= 0 && r.chart.limits) {
                Line(SlotPrefix(st, r.slot) + "\tout of control\t" + RuleNames(r.ruleFamily, r.chart.rules) +
                     "\t" + Num(r.gf) + "\tlimits " + Num(r.chart.limits->lower) + " .. " +
                     Num(r.chart.limits->upper));
            }
        }
        t.controlEpisodeReadings += 1;
    }
}

void RunJournal::End(station::Station& st) {
    for (int n = 1; n <= core::kSlotCount; ++n) {
        // Open episodes are closed with wording that says they lasted until the Stop.
        if (m_tally[n].inEpisode) {
            CloseEpisode(st, n, true);
        }
        if (m_tally[n].outOfControl) {
            m_tally[n].outOfControl = false;
            if (m_fd >= 0) {
                Line(SlotPrefix(st, n) + "\tout of control until Stop\tafter " +
                     std::to_string(m_tally[n].controlEpisodeReadings) + " readings");
            }
        }
    }
    // Line returns at once without a log, so this and the summary lines write nothing then.
    Line("Stop");
    for (int n = 1; n <= core::kSlotCount; ++n) {
        if (!m_inRun[n]) {
            continue;
        }
        const RunTally& t = m_tally[n];
        const core::SensorSlot& sl = st.s().slot[n];
        // The capability band is the one in force at the Stop, with its lower edge clamped at 0:
        // set value 10 and tolerance 12 give 0 .. 22.
        const double upper = sl.displaySetValue + sl.displayTolerance;
        const double lower = std::max(0.0, sl.displaySetValue - sl.displayTolerance);
        std::string line = SlotPrefix(st, n) + "\treplies " + std::to_string(t.replies);
        // Statistics appear only after at least one reply, and each capability figure becomes "-"
        // when the computation is not valid.
        if (t.replies > 0) {
            const Capability c = ComputeCapability(static_cast<int64_t>(t.replies), t.mean, t.Deviation(),
                                                   t.MeanMovingRange(), lower, upper);
            line += "\tmean " + Num(t.mean) + "\tdeviation " + Num(t.Deviation()) + "\tsmallest " +
                    Num(t.smallest) + "\tlargest " + Num(t.largest) + "\tout of tolerance " +
                    Num(100.0 * static_cast<double>(t.outOfTolerance) / static_cast<double>(t.replies), 2) +
                    " %\tCp " + (c.valid ? Num(c.cp, 3) : "-") + "\tCpk " + (c.valid ? Num(c.cpk, 3) : "-") +
                    "\tPp " + (c.valid ? Num(c.pp, 3) : "-") + "\tPpk " + (c.valid ? Num(c.ppk, 3) : "-");
        }
        if (st.options.controlCharts) {
            // Readings that completed each rule in use.
            const auto set = stats::ParseRuleSet(st.options.controlRules).set.value_or(stats::RuleSet{});
            line += "\trule violations";
            const char* separator = " ";
            for (int rule = 1; rule <= stats::RuleCount(set.family); ++rule) {
                // Only rules in the option's mask are listed, for example "rule violations N1 4,
                // N5 0".
                if (((set.rules >> (rule - 1)) & 1U) != 0) {
                    line += separator +
                            RuleNames(set.family, static_cast<stats::RuleMask>(1U << (rule - 1))) + " " +
                            std::to_string(t.violations[static_cast<std::size_t>(rule - 1)]);
                    separator = ", ";
                }
            }
        }
        // The summary is kept in memory with or without a log.
        m_summary.push_back(line);
        Line("Summary\t" + line);
    }
    m_syncTimer.stop();
    if (m_fd >= 0) {
        ::fsync(m_fd);
        ::close(m_fd);
        // Later events and the destructor see no open file.
        m_fd = -1;
    }
    m_dirty = false;
}

std::string RuleNames(stats::RuleFamily family, stats::RuleMask rules) {
    return stats::RuleSetText(stats::RuleSet{family, rules});
}

std::string RunJournal::SlotPrefix(station::Station& st, int slot) const {
    return "Slot " + std::to_string(slot) + " " + st.s().slot[slot].displayName;
}

void RunJournal::Reply(station::Station& st, int slot, double value, double setValue, double lower,
                       double upper) {
    RunTally& t = m_tally[slot];
    t.replies += 1;
    // The first reply sets both extremes; a moving range needs a previous reply, so it starts with
    // the second.
    if (t.replies == 1) {
        t.smallest = t.largest = value;
    } else {
        t.smallest = std::min(t.smallest, value);
        t.largest = std::max(t.largest, value);
        t.rangeSum += std::fabs(value - t.previous);
    }
    t.previous = value;
    // Welford update, with delta from the old mean and the second factor from the new one: values
    // 2 then 4 give mean 3 and m2 = 2 * 1 = 2.
    const double delta = value - t.mean;
    t.mean += delta / static_cast<double>(t.replies);
    t.m2 += delta * (value - t.mean);

    // Both band edges count as inside.
    const bool inside = lower <= value && value <= upper;
    if (inside) {
        if (t.inEpisode) {
            CloseEpisode(st, slot, false);
        }
        // A value inside the band ends an open episode and is not counted as out of tolerance.
        return;
    }
    t.outOfTolerance += 1;
    // The first value outside the band opens an episode and logs it with the band that value met.
    if (!t.inEpisode) {
        t.inEpisode = true;
        t.episodeReplies = 0;
        t.episodeExtreme = value;
        if (m_fd >= 0) {
            Line(SlotPrefix(st, slot) + "\tout of tolerance\t" + Num(value) + "\tband " + Num(lower) +
                 " .. " + Num(upper));
        }
    }
    t.episodeReplies += 1;
    // The extreme is the value furthest from the set value: with set value 10, a 6 (4 away)
    // replaces an earlier 13 (3 away).
    if (std::fabs(value - setValue) > std::fabs(t.episodeExtreme - setValue)) {
        t.episodeExtreme = value;
    }
}

void RunJournal::CloseEpisode(station::Station& st, int slot, bool atStop) {
    RunTally& t = m_tally[slot];
    t.inEpisode = false;
    if (m_fd >= 0) {
        Line(SlotPrefix(st, slot) +
             (atStop ? "\tout of tolerance until Stop\tafter " : "\tback in tolerance\tafter ") +
             std::to_string(t.episodeReplies) + " values\textreme " + Num(t.episodeExtreme));
    }
}

void RunJournal::OnBandChange(station::Station& st, const BandChange& c) {
    if (m_fd < 0 || !core::IsSlot(c.slot)) {
        return;
    }
    std::string line = SlotPrefix(st, c.slot);
    if (c.setValue != c.previousSetValue) {
        line += "\tset value " + Num(c.previousSetValue) + " -> " + Num(c.setValue);
    }
    if (c.tolerance != c.previousTolerance) {
        line += "\ttolerance " + Num(c.previousTolerance) + " -> " + Num(c.tolerance);
    }
    Line(line + "\tband " + Num(c.lower) + " .. " + Num(c.upper));
}

void RunJournal::WriteResult(station::Station& st, int slot, bool written) {
    RunTally& t = m_tally[slot];
    if (!written) {
        // Only the first of consecutive failures is logged; three failures and then a success log
        // "3 lines lost" and reset the count.
        if (t.failedWrites++ == 0) {
            SlotEvent(st, slot, "write to the output file failed");
        }
        return;
    }
    if (t.failedWrites > 0) {
        SlotEvent(st, slot,
                  "writes to the output file resume, " + std::to_string(t.failedWrites) + " lines lost");
        t.failedWrites = 0;
    }
}

void RunJournal::SlotEvent(station::Station& st, int slot, const std::string& text) {
    // Slot events need both an open log and a valid slot number.
    if (m_fd >= 0 && core::IsSlot(slot)) {
        Line(SlotPrefix(st, slot) + "\t" + text);
    }
}

void RunJournal::RunEvent(const std::string& text) {
    if (m_fd >= 0) {
        Line(text);
    }
}

void RunJournal::Line(const std::string& text) {
    if (m_fd < 0) {
        return;
    }
    // One write per line, so a line is whole in the file once the call returns.
    const std::string line = Now() + "\t" + text + "\r\n";
    const char* p = line.data();
    std::size_t left = line.size();
    while (left > 0) {
        const ssize_t n = ::write(m_fd, p, left);
        // An interrupted write is tried again; any other error or a zero write ends the line
        // there.
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return;  // a log that cannot be written must not disturb the run
        }
        // A partial write moves on to the unwritten rest.
        p += n;
        left -= static_cast<std::size_t>(n);
    }
    // Marks unsynced data for the next Sync.
    m_dirty = true;
}

void RunJournal::Sync() {
    if (m_fd >= 0 && m_dirty) {
        ::fdatasync(m_fd);
        m_dirty = false;
    }
}

}  // namespace vantorel::recording
