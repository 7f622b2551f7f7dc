// The messages the station publishes and their topics, as small JSON objects built by hand (one
// per reply, so they cost a few hundred nanoseconds, whatever the locale):
//   <prefix>/slot/<n>/reading  one per decoded reply
//   <prefix>/status            retained: idle, recording (with the mode), paused, stopped, offline
//   <prefix>/run               retained, at every Start: product parameters and enabled slots
// (the publisher gives the broker both retained messages again at every reconnect)
//   <prefix>/slot/<n>/band     when the operator changes slot n's set value or tolerance in a run
// Pure C++ (no Qt), so the texts can be checked byte by byte.
#pragma once

#include <cstdint>
#include <ctime>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/link_kinds.h"

namespace vantorel::publish {

[[nodiscard]] std::string ReadingTopic(const std::string& prefix, int slot);
[[nodiscard]] std::string StatusTopic(const std::string& prefix);
[[nodiscard]] std::string RunTopic(const std::string& prefix);
[[nodiscard]] std::string BandTopic(const std::string& prefix, int slot);

struct Reading {
    int slot = 0;
    std::string_view name;
    double gf = 0.0;
    double pp = 0.0;
    double mean = 0.0;
    double deviation = 0.0;
    double percentOut = 0.0;
    double lower = 0.0;  // tolerance band the reply was judged against
    double upper = 0.0;
    bool inTolerance = false;
    uint64_t seq = 0;  // number of the reply in its run, from 1
    // Process capability, carried only while its option is on; null until two values differ.
    bool capabilityOn = false;
    bool capabilityValid = false;
    double cp = 0.0;  // within
    double cpk = 0.0;
    double ppIndex = 0.0;  // overall; `pp` above is the PP channel
    double ppk = 0.0;
    // The control chart, only while its option is on: limits and moving range (absent: null), the
    // rule set's name and the numbers of the rules this reading completes.
    bool chartOn = false;
    std::optional<double> cl;
    std::optional<double> ucl;
    std::optional<double> lcl;
    std::optional<double> mr;
    std::string_view ruleSet;
    uint8_t rules = 0;
};

// {"time":"...","station":"...","slot":1,"name":"Tank A","gf":4.7,"pp":1,"mean":5.08,
//  "deviation":0.249,"percent_out":0,"lower":4.5,"upper":5.5,"in_tolerance":true,"seq":1}
// and, with the capability option on, "cp", "cpk" (within) and "pp_index", "ppk" (overall) after
// "seq" (null while they are blank). Pp is "pp_index" because "pp" is the PP channel. With the
// control charts on, then "cl", "ucl", "lcl", "mr" (null while there are none), "rule_set"
// ("nelson" or "western-electric") and "rules" (the numbers of the rules completed, [] when none).
[[nodiscard]] std::string ReadingJson(const Reading& r, std::string_view time, std::string_view station);

// "recording" with "mode" 0 counted, 1 continuous, 2 triggered; the other states without a mode.
[[nodiscard]] std::string StatusJson(std::string_view state, core::RecordMode mode, std::string_view time,
                                     std::string_view station);

struct RunSlot {
    int slot = 0;
    std::string name;
    double setValue = 0.0;
    double tolerance = 0.0;
};

struct RunParameter {
    int number = 0;     // 1..10
    std::string label;  // the label of a run-time parameter (6..10); empty for the fixed ones
    std::string value;
};

struct RunInfo {
    core::RecordMode mode = core::RecordMode::Counted;
    int interval = 0;  // seconds, interval modes
    int values = 0;    // cycles of a counted recording
    std::string configFile;
    std::vector<RunParameter> parameters;
    std::vector<RunSlot> sensors;
};

[[nodiscard]] std::string RunJson(const RunInfo& run, std::string_view time, std::string_view station);

struct BandChange {
    int slot = 0;
    std::string_view name;
    double setValue = 0.0;
    double tolerance = 0.0;
    double previousSetValue = 0.0;
    double previousTolerance = 0.0;
    double lower = 0.0;  // the band later readings are judged against
    double upper = 0.0;
    uint64_t afterSeq = 0;  // "seq" of the last reading published before the change (0: none yet)
};

// {"time":"...","station":"...","slot":1,"name":"Tank A","set_value":10.2,"tolerance":0.3,
//  "previous_set_value":10,"previous_tolerance":0.3,"lower":9.9,"upper":10.5,"after_seq":17}
[[nodiscard]] std::string BandJson(const BandChange& b, std::string_view time, std::string_view station);

[[nodiscard]] const char* RecordModeText(core::RecordMode mode);  // "counted", "continuous", "triggered"

// Appends `text` as a JSON string (quotes included); bytes that are not valid UTF-8 become U+FFFD.
void AppendJsonString(std::string& out, std::string_view text);

// Local time in ISO 8601 with milliseconds and the zone offset, "2026-12-12T15:17:45.115+01:00".
// The text up to the seconds is made once a second; one clock per thread.
class IsoClock {
  public:
    std::string_view Now();
    // The same for a given moment (milliseconds since the epoch).
    std::string_view Format(int64_t millisSinceEpoch);

  private:
    std::time_t m_second = -1;
    char m_secondText[24] = {};  // "YYYY-MM-DDTHH:MM:SS"
    char m_zone[8] = {};         // "+HH:MM"
    char m_text[40] = {};
};

}  // namespace vantorel::publish
