// What a configuration means once it is loaded. A file may hold values its fields cannot show (a
// check box item of 2, a set value with more decimals than its field, a record mode the selector
// does not offer, both file-naming check boxes set); these rules bring every such value to what the
// fields show and a run then does. The station, the headless recorder and vantorel-config all apply
// them after every load, so a file means the same in each.
#pragma once

#include "config/config_file.h"
#include "config/configuration.h"

namespace vantorel::config {

// Brings cfg to the values its fields show:
// - check box items (enables, flags, saving, naming, parameters in the file name, data columns)
//   hold 0 or 1: any other number is a ticked box, 1;
// - exactly one of the two file-naming check boxes is set, the automatic one deciding (both 0 or
//   both 1 in a file give manual, respectively automatic, naming);
// - a product parameter that is not enabled is not part of the file name;
// - a set value and a tolerance keep the decimals and range of their fields (a tolerance is never
//   negative);
// - a record mode the selector does not offer is continuous interval recording (1), which is what
//   a run does with it; a counted recording records at least one value.
// With a report, every item whose value changed gets its new value and a note why.
void ApplyAfterLoadRules(Configuration& cfg, LoadReport* report = nullptr);

// A number as a field with `decimals` decimals and the range min..max holds it.
[[nodiscard]] double AsFieldHoldsIt(double value, double min, double max, int decimals);

}  // namespace vantorel::config
