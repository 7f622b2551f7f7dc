/*
 * Records each StationView call in public members and answers questions by popping the front of
 * the matching script queue. A test fills the queues before driving the core and inspects the
 * records afterwards.
 */
#include "tests/support/scripted_view.h"

namespace vantorel::testing {

void ScriptedView::ShowSlotStatus(int slot, const std::string& text) {
    statusLog.emplace_back(slot, text);
    // Only slots 0 to 8 index the nine-entry arrays; any other slot number still goes to statusLog
    // but not to lastStatus.
    if (slot >= 0 && slot <= 8) {
        lastStatus[slot] = text;
    }
}

void ScriptedView::ShowNoData(int slot, bool visible) {
    if (slot >= 0 && slot <= 8) {
        noData[slot] = visible;
    }
}

void ScriptedView::ShowTestReply(const std::string& text) {
    testReplies.push_back(text);
}

void ScriptedView::ShowLive(int slot, const core::LiveDisplay& display) {
    if (slot >= 0 && slot <= 8) {
        lastLive[slot] = display;
        ++liveCount[slot];
    }
}

void ScriptedView::ShowChartCleared(int slot, const std::array<double, core::kChartHistory>&) {
    if (slot >= 0 && slot <= 8) {
        ++chartClears[slot];
    }
}

void ScriptedView::ShowRunStatus(const core::RunStatus& status) {
    runStatuses.push_back(status);
}

void ScriptedView::SetWaitCursor(bool on) {
    // A counter rather than a flag: each on adds one and each off takes one. It is 0 after a
    // balanced sequence, and a negative value means more offs than ons.
    waitCursorOn += on ? 1 : -1;
}

void ScriptedView::Message(const std::string& title, const std::string& text) {
    messages.push_back({title, text});
}

bool ScriptedView::Confirm(const std::string& title, const std::string& text) {
    confirms.push_back({title, text});
    // An empty script answers No.
    if (confirmAnswers.empty()) {
        return false;
    }
    const bool answer = confirmAnswers.front();
    confirmAnswers.pop_front();
    return answer;
}

std::string ScriptedView::Prompt(const std::string& title, const std::string& message, int maxLength) {
    prompts.push_back({title, message});
    std::string answer;
    if (!promptAnswers.empty()) {
        answer = promptAnswers.front();
        promptAnswers.pop_front();
    }
    // A negative maxLength means no limit. Otherwise a scripted "abcdef" with maxLength 4 comes
    // back as "abcd".
    if (maxLength >= 0 && answer.size() > static_cast<std::size_t>(maxLength)) {
        answer.resize(static_cast<std::size_t>(maxLength));
    }
    return answer;
}

core::FileChoice ScriptedView::SelectFile(const core::FileSelectRequest& request) {
    fileRequests.push_back(request);
    if (fileChoices.empty()) {
        // An empty script returns a default-constructed choice.
        return {};
    }
    core::FileChoice choice = fileChoices.front();
    fileChoices.pop_front();
    return choice;
}

// Unlike SelectFile's request, the directory and title arguments are not recorded.
core::DirChoice ScriptedView::SelectDirectory(const std::string&, const std::string&) {
    if (dirChoices.empty()) {
        return {};
    }
    core::DirChoice choice = dirChoices.front();
    dirChoices.pop_front();
    return choice;
}

}  // namespace vantorel::testing
