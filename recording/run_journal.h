// What happened in a run, slot by slot: every reply is tallied over the whole run (count, mean,
// deviation, smallest, largest, replies out of tolerance), out-of-tolerance episodes are followed
// with their extreme value, and link and file events are noted. With the run log on, all of it goes
// as it happens into "<output base>_run.log" beside the output files, and a summary per slot at the
// end; the recorder prints the same summary on stderr after every run.
//
// Lines are appended with one write each (complete on return, so a crash of the program loses
// nothing) and the file is synced once a second, so a power cut loses at most the last second.
#pragma once

#include <QObject>
#include <QTimer>
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "recording/reading.h"
#include "station/station.h"

namespace vantorel::recording {

// One slot's tally over the whole run.
struct RunTally {
    uint64_t replies = 0;
    uint64_t outOfTolerance = 0;  // replies judged out of the band they met
    double mean = 0.0;
    double m2 = 0.0;  // sum of squared differences from the mean (Welford)
    double smallest = 0.0;
    double largest = 0.0;
    // Moving ranges of consecutive replies, for the within deviation of the whole run.
    double previous = 0.0;
    double rangeSum = 0.0;
    // The episode under way: replies out of tolerance one after the other.
    bool inEpisode = false;
    uint64_t episodeReplies = 0;
    double episodeExtreme = 0.0;  // the value furthest from the set value
    // Writes to the output file failing one after the other.
    uint64_t failedWrites = 0;
    // Control chart: readings that completed each rule (index rule - 1), and the out-of-control
    // episode under way.
    std::array<uint64_t, 8> violations{};
    bool outOfControl = false;
    uint64_t controlEpisodeReadings = 0;

    [[nodiscard]] double Deviation() const;        // sample standard deviation; 0 below two replies
    [[nodiscard]] double MeanMovingRange() const;  // 0 below two replies
};

// The names of the rules of `family` in a mask, as the options write them: "N1,N5", "WE2".
[[nodiscard]] std::string RuleNames(stats::RuleFamily family, stats::RuleMask rules);

class RunJournal : public QObject {
    Q_OBJECT
  public:
    RunJournal();
    ~RunJournal() override;

    // A run has started (its output files are named): the tallies start again and, with the run
    // log on, the log is created with the run's settings. False when the log cannot be created
    // (the run goes on without it; the reason is in Problem()).
    bool Begin(station::Station& st);
    // The run has ended: open episodes are closed, the summary goes into the log, the log is
    // synced and closed.
    void End(station::Station& st);

    // One reply of `slot`, judged against the band it met.
    void Reply(station::Station& st, int slot, double value, double setValue, double lower, double upper);
    // The run log as an output of the run: a reply's tally and tolerance episode,
    // and, with the control charts on, its rules and out-of-control episode.
    void OnReading(station::Station& st, const Reading& r);
    // The operator changed the slot's band during the run: the log says from what to what.
    void OnBandChange(station::Station& st, const BandChange& change);
    // The result of appending a data line to the slot's output file.
    void WriteResult(station::Station& st, int slot, bool written);
    // Any other event of a slot ("disconnected", "reconnecting (2)", "no reply", ...).
    void SlotEvent(station::Station& st, int slot, const std::string& text);
    // An event of the whole run ("Pause", "Continue").
    void RunEvent(const std::string& text);

    // The summary of the last run, one line per slot that took part in it.
    [[nodiscard]] std::vector<std::string> Summary() const { return m_summary; }
    [[nodiscard]] const RunTally& Tally(int slot) const { return m_tally[slot]; }
    [[nodiscard]] const std::string& Path() const { return m_path; }
    [[nodiscard]] const std::string& Problem() const { return m_problem; }

    // The log's file name for an output base path (as the output files' names start).
    [[nodiscard]] static std::string LogPathFor(const std::string& base);

  private:
    void Line(const std::string& text);
    void Sync();
    [[nodiscard]] std::string SlotPrefix(station::Station& st, int slot) const;
    void CloseEpisode(station::Station& st, int slot, bool atStop);

    std::array<RunTally, core::kSlotCount + 1> m_tally{};
    std::array<bool, core::kSlotCount + 1> m_inRun{};
    std::vector<std::string> m_summary;
    std::string m_path;
    std::string m_problem;
    int m_fd = -1;
    bool m_dirty = false;
    QTimer m_syncTimer;
};

}  // namespace vantorel::recording
