#include "config/display_copy.h"

#include <algorithm>

namespace vantorel::config {

namespace {

// The name displays take up to 255 characters of the name field; the name check and the file
// keep names to 99, so this cuts only what a longer field could hold.
constexpr std::size_t kNameDisplayMax = 255;

}  // namespace

void InsNameSensors(core::Station& st) {
    for (int n = 1; n <= core::kSlotCount; ++n) {
        st.s().slot[n].displayName = core::Bounded(st.config.sensor[n].name, kNameDisplayMax);
    }
}

void SetvalueSensors(core::Station& st) {
    for (int n = 1; n <= core::kSlotCount; ++n) {
        st.s().slot[n].displaySetValue = st.config.sensor[n].setValue;
    }
}

void TolSensors(core::Station& st) {
    for (int n = 1; n <= core::kSlotCount; ++n) {
        st.s().slot[n].displayTolerance = st.config.sensor[n].tolerance;
    }
}

void SetComProtSensors(core::Station& st) {
    core::SharedState& s = st.s();
    for (int n = 1; n <= core::kSlotCount; ++n) {
        s.comport = st.config.sensor[n].comPort;
        s.ipBuf = core::Bounded(st.config.sensor[n].ipAddress, core::kIpAddressMax);
    }
}

bool HasForbiddenSign(const std::string& text) {
    return std::any_of(std::begin(kForbiddenSigns), std::end(kForbiddenSigns),
                       [&](char c) { return text.find(c) != std::string::npos; });
}

}  // namespace vantorel::config

namespace vantorel::config {

void ApplyToDisplays(core::Station& st) {
    InsNameSensors(st);
    SetvalueSensors(st);
    TolSensors(st);
    SetComProtSensors(st);
}

}  // namespace vantorel::config
