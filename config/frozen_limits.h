// Control limits an operator froze for a slot ("use these limits from now on"), kept in the station
// directory beside the station options. Each slot has at most one entry, which belongs to the
// sensor name and set value it was frozen with: a run applies it only while the slot still has both,
// so the limits of one product never judge another that runs in the same slot later. Pure C++ on
// the INI store; the station writes the file, the recorder only reads it.
#pragma once

#include <array>
#include <optional>
#include <string>

#include "core/shared_state.h"
#include "stats/control_chart.h"

namespace vantorel::config {

struct FrozenLimits {
    std::string sensorName;
    double setValue = 0.0;
    double centre = 0.0;           // CL
    double meanMovingRange = 0.0;  // MR-bar; the rest of the limits follow from these two
    std::string frozenAt;          // local time, "2026-12-13 15:20:11", for the operator
};

using FrozenLimitsTable = std::array<std::optional<FrozenLimits>, core::kSlotCount + 1>;  // [1..8]

struct FrozenLimitsLoad {
    FrozenLimitsTable table;
    bool damaged = false;  // the file is there but cannot be read, or an entry cannot be used
    std::string problem;   // what is wrong, for the one report at start
};

// Reads the file. A missing file holds no entries; an entry that lacks an item or holds one that
// does not convert (or limits that give no chart) is left out and named in `problem`: half an
// entry must never judge a run.
[[nodiscard]] FrozenLimitsLoad LoadFrozenLimits(const std::string& path);

// Sets (or with nullopt removes) the entry of `slot` and writes the file, replacing it only once the
// new one is complete; the other slots' entries and anything else in the file stay. 0 or a
// negative code of the INI store.
int SaveFrozenLimits(const std::string& path, int slot, const std::optional<FrozenLimits>& entry);

// The entry belongs to a slot that now has this sensor name and set value (set values compared at
// the three decimals the configuration keeps).
[[nodiscard]] bool FrozenLimitsMatch(const FrozenLimits& entry, const std::string& sensorName,
                                     double setValue);

// The chart limits of an entry; none when its numbers give no chart (MR-bar not above 0).
[[nodiscard]] std::optional<stats::ImrLimits> LimitsOf(const FrozenLimits& entry);

// The one line that reports a damaged file.
[[nodiscard]] std::string DamagedFrozenLimitsText(const std::string& path, const std::string& problem);

}  // namespace vantorel::config
