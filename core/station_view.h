// The one narrow interface through which the core shows things and asks the operator questions.
// The station's windows implement it with widgets and modal pop-ups, the headless recorder with
// console output and command-line answers, and the tests with a script of answers.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "core/shared_state.h"

namespace vantorel::core {

// Colours as 0xRRGGBB.
inline constexpr uint32_t kGreen = 0x00FF00;
inline constexpr uint32_t kRed = 0xFF0000;
inline constexpr uint32_t kYellow = 0xFFFF00;
inline constexpr uint32_t kLightGrey = 0xE0E0E0;

// What one reply (or a Reset) puts on a slot's display group and its summary line.
struct LiveDisplay {
    double value = 0.0;  // GF
    double pp = 0.0;
    uint16_t vector = 0;
    double mean = 0.0;
    double deviation = 0.0;
    double percentOut = 0.0;
    uint32_t valueColour = kGreen;  // value display and main value display
    uint32_t meanColour = kGreen;
    uint32_t plotColour = kLightGrey;
    double yMin = -2.0;
    double yMax = 2.0;
    // The chart history, oldest first: 1000 triples (value, upper limit, lower limit).
    const std::array<double, kChartHistory>* chart = nullptr;
    // A Reset of the slot: only its own display group shows the zeros (the main window's value
    // display turns green but keeps its value, as does its vector display), and the chart keeps
    // its axis.
    bool reset = false;
    // Capability, only while its option is on; blank (not valid) until two values differ.
    bool capabilityOn = false;
    bool capabilityValid = false;
    double cp = 0.0;  // within: Cp, Cpk
    double cpk = 0.0;
    double ppIndex = 0.0;  // overall: Pp (not the PP channel above), Ppk
    double ppk = 0.0;
    // The band the reply was judged against.
    double setValue = 0.0;
    double lower = 0.0;
    double upper = 0.0;
    // The control chart, only while its option is on: the reading's number since Start or the
    // slot's Reset, the rules of the set in use it completes (bit k - 1 for rule k), the limits in
    // effect with it (none until the baseline is complete) and its moving range (none for the
    // first reading).
    bool chartOn = false;
    bool westernElectric = false;  // the rule set: Western Electric, else Nelson
    uint8_t rules = 0;
    int64_t chartNumber = 0;
    bool limitsValid = false;
    double centre = 0.0;
    double upperControl = 0.0;
    double lowerControl = 0.0;
    double meanMovingRange = 0.0;
    double rangeUpper = 0.0;  // the moving-range chart's limit, D4 * MR-bar
    bool movingRangeValid = false;
    double movingRange = 0.0;
};

enum class RunState { Idle, Preparing, Running, Paused, Ending };

// Run state and the menu states that follow from it; the windows show it, the recorder ignores it.
struct RunStatus {
    RunState state = RunState::Idle;
    RecordMode mode = RecordMode::Counted;
    uint16_t cycles = 0;
    bool startEnabled = true;
    bool pauseEnabled = false;
    bool continueEnabled = false;
    bool stopEnabled = false;
    bool configMenusDimmed = false;  // File, Configure, Password
    bool printDimmed = false;
};

struct FileSelectRequest {
    std::string defaultDirectory;
    std::string defaultFileName;
    std::string fileTypes;  // e.g. "*.cfg"; empty = any
    std::string title;
    bool restrictExtension = false;
    bool allowCancel = true;
    bool allowMakeDirectory = true;
};

// Result of a file choice: 0 nothing chosen, 1 an existing file, 2 a new file name.
struct FileChoice {
    int result = 0;
    std::string path;
};

// Result of a directory choice: 0 nothing chosen, 1 a directory chosen.
struct DirChoice {
    int result = 0;
    std::string path;
};

class StationView {
  public:
    virtual ~StationView() = default;

    // --- what the system shows ---
    // A slot's status display ("TRY", "CONNECTION FAILURE", the identification, ...).
    virtual void ShowSlotStatus(int slot, const std::string& text) = 0;
    // Both no-data indicators of a slot (display panel and main window).
    virtual void ShowNoData(int slot, bool visible) = 0;
    // The reply display of the connection test panel.
    virtual void ShowTestReply(const std::string& text) = 0;
    // One reply's values, colours and chart, or the zeroed display after a Reset.
    virtual void ShowLive(int slot, const LiveDisplay& display) = 0;
    // The chart of a slot cleared and redrawn from its (zeroed) history at Start.
    virtual void ShowChartCleared(int slot, const std::array<double, kChartHistory>& chart) = 0;
    virtual void ShowRunStatus(const RunStatus& status) = 0;
    virtual void SetWaitCursor(bool on) = 0;

    // --- what the system asks ---
    virtual void Message(const std::string& title, const std::string& text) = 0;
    // true = Yes.
    virtual bool Confirm(const std::string& title, const std::string& text) = 0;
    // The text typed, at most maxLength bytes.
    virtual std::string Prompt(const std::string& title, const std::string& message, int maxLength) = 0;
    virtual FileChoice SelectFile(const FileSelectRequest& request) = 0;
    virtual DirChoice SelectDirectory(const std::string& defaultDirectory, const std::string& title) = 0;
};

}  // namespace vantorel::core
