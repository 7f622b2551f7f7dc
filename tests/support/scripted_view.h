// A StationView for tests: it records everything the core shows and answers the core's questions
// from a script. Unscripted questions get the safe answer (No, nothing chosen, empty text).
#pragma once

#include <deque>
#include <string>
#include <utility>
#include <vector>

#include "core/station_view.h"

namespace vantorel::testing {

struct ShownMessage {
    std::string title;
    std::string text;
};

class ScriptedView : public core::StationView {
  public:
    // --- the script ---
    std::deque<bool> confirmAnswers;
    std::deque<std::string> promptAnswers;
    std::deque<core::FileChoice> fileChoices;
    std::deque<core::DirChoice> dirChoices;

    // --- what was shown or asked, in order ---
    std::vector<ShownMessage> messages;  // Message pop-ups
    std::vector<ShownMessage> confirms;  // questions asked
    std::vector<ShownMessage> prompts;   // (title, message) of every prompt
    std::vector<core::FileSelectRequest> fileRequests;
    std::vector<std::pair<int, std::string>> statusLog;  // (slot, text) in order
    std::vector<std::string> testReplies;
    std::vector<core::RunStatus> runStatuses;
    std::string lastStatus[9];
    bool noData[9] = {};
    core::LiveDisplay lastLive[9];
    int liveCount[9] = {};
    int chartClears[9] = {};
    int waitCursorOn = 0;

    void ShowSlotStatus(int slot, const std::string& text) override;
    void ShowNoData(int slot, bool visible) override;
    void ShowTestReply(const std::string& text) override;
    void ShowLive(int slot, const core::LiveDisplay& display) override;
    void ShowChartCleared(int slot, const std::array<double, core::kChartHistory>& chart) override;
    void ShowRunStatus(const core::RunStatus& status) override;
    void SetWaitCursor(bool on) override;

    void Message(const std::string& title, const std::string& text) override;
    bool Confirm(const std::string& title, const std::string& text) override;
    std::string Prompt(const std::string& title, const std::string& message, int maxLength) override;
    core::FileChoice SelectFile(const core::FileSelectRequest& request) override;
    core::DirChoice SelectDirectory(const std::string& defaultDirectory, const std::string& title) override;
};

}  // namespace vantorel::testing
