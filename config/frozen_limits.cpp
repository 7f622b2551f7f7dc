/*
 * Reads and writes an INI file of frozen control limits, with one section "Slot n" per slot
 * holding a sensor name, a set value, a centre, a mean moving range and an optional time of
 * freezing. LoadFrozenLimits keeps an entry only when the name and all three numbers read and
 * LimitsOf gives chart limits for it; every other entry is left out and described in one problem
 * text. SaveFrozenLimits reads the current file, rebuilds the whole store with one slot's section
 * replaced or dropped, and then writes it. FrozenLimitsMatch pairs an entry with a slot by exact
 * name and by set value at three decimals.
 */
#include "config/frozen_limits.h"

#include <charconv>
#include <cmath>
#include <filesystem>
#include <system_error>

#include "config/configuration.h"
#include "config/inifile/ini_store.h"

namespace vantorel::config {

namespace {

std::string SectionOf(int slot) {
    return "Slot " + std::to_string(slot);
}

// Joins problems with "; ", e.g. two bad slots give "[Slot 2] is incomplete ...; [Slot 5] is
// incomplete ...".
void Note(std::string& problems, const std::string& text) {
    if (!problems.empty()) {
        problems += "; ";
    }
    problems += text;
}

// The shortest text that reads back as exactly this number: limits frozen in one session judge the
// readings of the next one against the same lines (the store's own format keeps 16 digits).
std::string ExactText(double value) {
    // to_chars without a precision gives the shortest text that reads back exactly, e.g. 0.1 as
    // "0.1". If it fails, the store's 16-digit format is used.
    char buffer[64];
    const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
    return ec == std::errc() ? std::string(buffer, end) : ini::FormatDouble(value);
}

// Set values are kept with three decimals: two that show the same are the same.
long long Thousandths(double value) {
    // Example: 12.3454 and 12.3449 both give 12345. llround rounds halves away from zero.
    return std::llround(value * 1000.0);
}

}  // namespace

FrozenLimitsLoad LoadFrozenLimits(const std::string& path) {
    FrozenLimitsLoad result;
    std::error_code ec;
    // A path whose existence cannot be checked counts as missing (exists returns false and sets
    // ec), which leaves an empty table that is not marked damaged.
    if (!std::filesystem::exists(path, ec)) {
        return result;
    }
    ini::IniStore store;
    const int read = store.ReadFromFile(path);
    if (read != ini::kSuccess) {
        result.damaged = true;
        result.problem = read == ini::kCannotOpen ? "it cannot be opened" : "it cannot be read";
        return result;
    }
    for (int slot = 1; slot <= core::kSlotCount; ++slot) {
        const std::string section = SectionOf(slot);
        FrozenLimits entry;
        // A section holding none of the four items is treated as absent, not damaged; one that
        // holds only some of them is reported as damaged.
        const bool any = store.FindItem(section, "Sensor Name") || store.FindItem(section, "Set Value") ||
                         store.FindItem(section, "Centre") || store.FindItem(section, "Mean Moving Range");
        if (!any) {
            continue;
        }
        // Every item must give kFound, so a missing item, a blank one or a number that does not
        // convert leaves the entry out. The Frozen text is optional.
        const bool whole =
            store.GetString(section, "Sensor Name", entry.sensorName) == ini::kFound &&
            store.GetDouble(section, "Set Value", entry.setValue) == ini::kFound &&
            store.GetDouble(section, "Centre", entry.centre) == ini::kFound &&
            store.GetDouble(section, "Mean Moving Range", entry.meanMovingRange) == ini::kFound;
        if (!whole || !LimitsOf(entry)) {
            result.damaged = true;
            Note(result.problem, "[" + section + "] is incomplete or holds limits that give no chart");
            continue;
        }
        (void)store.GetString(section, "Frozen", entry.frozenAt);
        result.table[slot] = entry;
    }
    return result;
}

int SaveFrozenLimits(const std::string& path, int slot, const std::optional<FrozenLimits>& entry) {
    if (!core::IsSlot(slot)) {
        return ini::kNoStore;
    }
    ini::IniStore read;
    std::error_code ec;
    if (std::filesystem::exists(path, ec) && read.ReadFromFile(path) != ini::kSuccess) {
        read = ini::IniStore();
    }
    // The store has no removal: the file is built again, the slot's section left out or replaced.
    const std::string section = SectionOf(slot);
    ini::IniStore store;
    bool placed = false;
    // Puts the slot's entry at most once: where the slot's first section stood in the old file, or
    // at the end if there was none. With nullopt it only marks the slot as handled, so its section
    // disappears.
    const auto put = [&] {
        placed = true;
        if (!entry) {
            return ini::kSuccess;
        }
        // All five puts run as the list is built; the loop then returns the first failure among
        // them. Centre and MR-bar go in raw, in their shortest exact form, instead of through
        // PutDouble.
        for (const int r :
             {store.PutString(section, "Sensor Name", entry->sensorName),
              store.PutDouble(section, "Set Value", entry->setValue),
              store.PutRawString(section, "Centre", ExactText(entry->centre), false),
              store.PutRawString(section, "Mean Moving Range", ExactText(entry->meanMovingRange), false),
              store.PutString(section, "Frozen", entry->frozenAt)}) {
            if (r != ini::kSuccess) {
                return r;
            }
        }
        return ini::kSuccess;
    };
    // Every other section is copied item by item with its raw text and its quoting, so escapes are
    // kept as they were. Every section matching the slot's name, compared ignoring case and
    // surrounding white space, is dropped.
    for (const ini::IniSection& s : read.sections()) {
        if (ini::StrICmpWithoutSurrWhiteSpace(s.name, section)) {
            if (!placed) {
                if (const int r = put(); r != ini::kSuccess) {
                    return r;
                }
            }
            continue;
        }
        for (const ini::IniItem& item : s.items) {
            if (const int r = store.PutRawString(s.name, item.tag, item.value, item.quoted);
                r != ini::kSuccess) {
                return r;
            }
        }
    }
    if (!placed) {
        if (const int r = put(); r != ini::kSuccess) {
            return r;
        }
    }
    // Nothing is written until the new store is complete; WriteToFile then replaces the file as a
    // whole.
    return store.WriteToFile(path);
}

bool FrozenLimitsMatch(const FrozenLimits& entry, const std::string& sensorName, double setValue) {
    return entry.sensorName == sensorName && Thousandths(entry.setValue) == Thousandths(setValue);
}

std::optional<stats::ImrLimits> LimitsOf(const FrozenLimits& entry) {
    return stats::MakeLimits(entry.centre, entry.meanMovingRange);
}

std::string DamagedFrozenLimitsText(const std::string& path, const std::string& problem) {
    return "The frozen control limits file " + path + " is damaged (" + problem +
           "); the slots it names use the limits of their baseline.";
}

}  // namespace vantorel::config
