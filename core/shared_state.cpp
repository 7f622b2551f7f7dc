#include "core/shared_state.h"

namespace vantorel::core {

std::string Bounded(std::string text, std::size_t max) {
    if (text.size() > max) {
        // Never inside a character: the bytes of a UTF-8 sequence cut in two would reach displays,
        // headers and file names as broken text.
        std::size_t cut = max;
        while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) {
            --cut;
        }
        text.resize(cut);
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
