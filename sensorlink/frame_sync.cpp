#include "sensorlink/frame_sync.h"

#include <algorithm>
#include <cstring>

#include "core/shared_state.h"

namespace vantorel::sensorlink {

namespace {

constexpr int kStartBytes = static_cast<int>(kDataReplyStart.size());

bool CanStartAt(const uint8_t* reply, int have, int at) {
    const int checked = std::min(kStartBytes, have - at);
    return std::equal(reply + at, reply + at + checked, kDataReplyStart.begin());
}

}  // namespace

int DropToReplyStart(uint8_t* reply, int& have) {
    int at = 0;
    while (at < have && !CanStartAt(reply, have, at)) {
        ++at;
    }
    if (at > 0) {
        std::memmove(reply, reply + at, static_cast<std::size_t>(have - at));
        have -= at;
    }
    return at;
}

GatherResult GatherReplyInStep(uint8_t* reply, int& have, const ReadSome& read) {
    GatherResult result;
    have = std::clamp(have, 0, core::kFrameBytes);
    result.dropped += DropToReplyStart(reply, have);
    while (have < core::kFrameBytes) {
        const int n = read(reply + have, core::kFrameBytes - have);
        if (n <= 0) {
            break;
        }
        have += std::min(n, core::kFrameBytes - have);
        result.dropped += DropToReplyStart(reply, have);
    }
    result.complete = have == core::kFrameBytes;
    return result;
}

}  // namespace vantorel::sensorlink
