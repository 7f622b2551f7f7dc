#include "config/display_copy.h"

#include <algorithm>

namespace vantorel::config {

namespace {

// The name displays take up to 255 characters of the name field; the name check and the file
// keep names to 99, so this cuts only what a longer field could hold.
constexpr std::size_t kNameDisplayMax = 255;

}  // namespace

void InsNameSensors(const Configuration& config, core::SharedState& s) {
    for (int n = 1; n <= core::kSlotCount; ++n) {
        s.slot[n].displayName = core::Bounded(config.sensor[n].name, kNameDisplayMax);
    }
}

void SetvalueSensors(const Configuration& config, core::SharedState& s) {
    for (int n = 1; n <= core::kSlotCount; ++n) {
        s.slot[n].displaySetValue = config.sensor[n].setValue;
    }
}

void TolSensors(const Configuration& config, core::SharedState& s) {
    for (int n = 1; n <= core::kSlotCount; ++n) {
        s.slot[n].displayTolerance = config.sensor[n].tolerance;
    }
}

void SetComProtSensors(const Configuration& config, core::SharedState& s) {
    for (int n = 1; n <= core::kSlotCount; ++n) {
        s.comport = config.sensor[n].comPort;
        s.ipBuf = core::Bounded(config.sensor[n].ipAddress, core::kIpAddressMax);
    }
}

bool HasForbiddenSign(const std::string& text) {
    return std::any_of(std::begin(kForbiddenSigns), std::end(kForbiddenSigns),
                       [&](char c) { return text.find(c) != std::string::npos; });
}

}  // namespace vantorel::config

namespace vantorel::config {

void ApplyToDisplays(const Configuration& config, core::SharedState& s) {
    InsNameSensors(config, s);
    SetvalueSensors(config, s);
    TolSensors(config, s);
    SetComProtSensors(config, s);
}

}  // namespace vantorel::config
