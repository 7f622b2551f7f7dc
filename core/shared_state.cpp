#include "core/shared_state.h"

namespace vantorel::core {

std::string Bounded(std::string text, std::size_t max) {
    if (text.size() > max) {
        text.resize(max);
    }
    return text;
}

void InitSharedState(SharedState& s) {
    s = SharedState{};
    s.anzframe = kFrameWords;
    s.comport = 1;
    s.baudrate = 1;
    s.sync = 0x55;
    s.order = 1;
    s.aktSensor = kTestLink;
}

}  // namespace vantorel::core
