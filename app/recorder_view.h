// The headless recorder's answer to the station's windows: replies go to stdout, one line each;
// messages and status texts go to stderr; questions are answered from the command line.
#pragma once

#include <array>
#include <cstdio>
#include <ctime>
#include <string>

#include "station/station.h"

namespace vantorel::app {

struct RecorderAnswers {
    std::array<std::string, 11> params;  // [6..10]: values of the run-time product parameters
    std::array<bool, 11> paramGiven{};
    bool proceed = false;    // go on without a sensor that does not answer
    bool overwrite = false;  // replace existing output files
    std::string outputBase;  // the chosen file for manual naming
};

class RecorderView : public core::StationView {
  public:
    // Reply lines go to `out` one whole line at a time, as they happen, and only when `out` can take
    // the line at once: recording never waits for whoever reads them. quiet leaves them out.
    RecorderView(station::Station& st, RecorderAnswers answers, std::FILE* out, std::FILE* err,
                 bool quiet = false);
    ~RecorderView() override;
    RecorderView(const RecorderView&) = delete;
    RecorderView& operator=(const RecorderView&) = delete;

    void ShowSlotStatus(int slot, const std::string& text) override;
    void ShowNoData(int slot, bool visible) override;
    void ShowTestReply(const std::string&) override {}
    void ShowLive(int slot, const core::LiveDisplay& display) override;
    void ShowChartCleared(int, const std::array<double, core::kChartHistory>&) override {}
    void ShowRunStatus(const core::RunStatus&) override {}
    void SetWaitCursor(bool) override {}

    void Message(const std::string& title, const std::string& text) override;
    bool Confirm(const std::string& title, const std::string& text) override;
    std::string Prompt(const std::string& title, const std::string& message, int maxLength) override;
    core::FileChoice SelectFile(const core::FileSelectRequest& request) override;
    core::DirChoice SelectDirectory(const std::string& defaultDirectory, const std::string& title) override;

    // Reply lines that `out` could not take at once (or at all) and were left out of it.
    [[nodiscard]] unsigned long long DroppedLines() const { return m_dropped; }

  private:
    void PutReplyLine(const char* line, std::size_t length);

    // Writes the local time with milliseconds into out (at least 32 bytes); returns its length.
    std::size_t FormatNow(char* out);

    station::Station& m_st;
    RecorderAnswers m_answers;
    std::FILE* m_out;
    std::FILE* m_err;
    int m_outFd;
    bool m_ownOutFd = false;  // m_outFd is a description of stdout's pipe of our own
    bool m_quiet;
    unsigned long long m_dropped = 0;
    int m_nextParam = 6;
    std::array<bool, 9> m_noData{};
    std::time_t m_formattedSecond = -1;
    char m_secondText[32] = {};
};

}  // namespace vantorel::app
