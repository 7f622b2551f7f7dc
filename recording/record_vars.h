// What every Start takes from the working configuration: the record settings and each slot's link
// settings, the cleared live statistics and the data-saving settings, and the product parameters,
// the fixed ones checked and the run-time ones asked for.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "station/station.h"

namespace vantorel::recording {

// Record mode, interval and number of values; per slot the enable flag and the link settings.
void GetDataRecVariables(station::Station& st);

// Clears the count and histories of all eight slots (their charts show three flat traces at 0)
// and the lost-line counts, and takes the data-saving flag and the nine column flags.
void InitDataRecVariables(station::Station& st);

// Gives the slot's control chart its frozen limits when the slot's sensor name and set value are
// still the ones they were frozen with, else the limits of its baseline. Returns whether they apply.
bool ApplyFrozenLimits(station::Station& st, int slot);

// Takes the fixed product parameters 1..5 and asks for the run-time ones 6..10. Returns 1 when
// all enabled parameters are valid; 0 after showing the message for a fixed parameter that holds
// a forbidden sign. A run-time answer with a forbidden sign is asked for again.
[[nodiscard]] int InitProductParameters(station::Station& st);

// Whether a Start asks for run-time parameters (one of 6..10 is enabled): somebody must type them.
[[nodiscard]] bool AsksRunTimeParameters(const config::ProductParameters& pp);

// How product parameter `p` (1..10) is named in the records: a fixed parameter by its text, a
// run-time one by its label and the answer ("Batch = B-17").
[[nodiscard]] std::string ProductParameterText(station::Station& st, int p);

// The message for a parameter value that holds a forbidden sign.
[[nodiscard]] std::string ForbiddenSignMessage(int parameter);

}  // namespace vantorel::recording
