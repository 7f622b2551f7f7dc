// Copies of configuration fields that the slot displays show: the names, set values, tolerances
// and link settings, from a configuration into the shared state's display fields. The windows and the
// headless recorder both keep the displays in line through these, so a run reads the same display fields
// whichever front end runs it.
#pragma once

#include <string>

#include "config/configuration.h"
#include "core/shared_state.h"

namespace vantorel::config {

// All eight configured names to the slot display groups (and the main window's name displays).
void InsNameSensors(const Configuration& config, core::SharedState& s);
// All eight configured set values, or tolerances, to the slot display groups.
void SetvalueSensors(const Configuration& config, core::SharedState& s);
void TolSensors(const Configuration& config, core::SharedState& s);
// All eight COM port numbers and IP addresses through the working set; it ends holding slot 8's.
void SetComProtSensors(const Configuration& config, core::SharedState& s);

// The forbidden characters of names and product parameters, in the order they are searched.
inline constexpr char kForbiddenSigns[] = {'\\', '/', ':', '.', '*', '?', '"', '<', '>', '|'};
// True when the text holds one of them.
[[nodiscard]] bool HasForbiddenSign(const std::string& text);

}  // namespace vantorel::config

namespace vantorel::config {

// Everything the slot displays copy from the configuration: names, set values, tolerances and
// link displays. The windows do this as part of bringing the panels into line after a load; the
// headless recorder does only this.
void ApplyToDisplays(const Configuration& config, core::SharedState& s);

}  // namespace vantorel::config
