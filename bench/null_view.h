// A StationView for benchmarks: shows nothing, asks nothing (Yes to every question), and keeps
// what it is shown from being optimised away.
#pragma once

#include <benchmark/benchmark.h>

#include "core/station_view.h"

namespace vantorel::bench {

class NullView : public core::StationView {
  public:
    void ShowSlotStatus(int, const std::string&) override {}
    void ShowNoData(int, bool) override {}
    void ShowTestReply(const std::string&) override {}
    void ShowLive(int, const core::LiveDisplay& d) override { benchmark::DoNotOptimize(d.deviation); }
    void ShowChartCleared(int, const std::array<double, core::kChartHistory>&) override {}
    void ShowRunStatus(const core::RunStatus&) override {}
    void SetWaitCursor(bool) override {}
    void Message(const std::string&, const std::string&) override {}
    bool Confirm(const std::string&, const std::string&) override { return true; }
    std::string Prompt(const std::string&, const std::string&, int) override { return {}; }
    core::FileChoice SelectFile(const core::FileSelectRequest&) override { return {}; }
    core::DirChoice SelectDirectory(const std::string&, const std::string&) override { return {}; }
};

}  // namespace vantorel::bench
