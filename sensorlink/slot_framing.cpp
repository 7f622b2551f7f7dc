/*
 * Keeps a slot's reply state in step with its framer. GatherSlotReply passes bytes through the
 * framer into the slot's read buffer, reports drops, head misses and an uncheckable stream, and
 * sets the link's bytesToRead. The other two functions read bytesToRead back to size or discard an
 * unfinished reply. In bytesToRead, 0 means a whole reply is waiting, 36 means nothing has been
 * gathered, and values in between mean a partial reply.
 */
#include "sensorlink/slot_framing.h"

#include <algorithm>
#include <string>

namespace vantorel::sensorlink {

bool GatherSlotReply(LinkContext& st, int slot, const ReadSome& read, bool streamEnded) {
    core::SharedState& s = st.s();
    core::LinkState& link = s.link[slot];
    if (link.bytesToRead == 0) {
        return true;  // the reply gathered before has not been read yet
    }
    ReplyFramer& framer = st.framers[slot];
    const FrameStep step = framer.Next(s.slot[slot].szReadBufTCP.data(), read, streamEnded);
    s.slot[slot].droppedBytes += static_cast<uint64_t>(step.dropped);
    if (st.slotEvent) {
        for (int i = 0; i < step.headMisses; ++i) {
            st.slotEvent(slot, "head differs from the learned head");
        }
        // What the slot's status counts up, the run log gets as it happens.
        if (step.dropped > 0) {
            st.slotEvent(slot, std::to_string(step.dropped) +
                                   (step.dropped == 1 ? " byte dropped" : " bytes dropped"));
        }
    }
    if (step.uncheckable) {
        if (st.notice) {
            st.notice(slot, LinkNotice::Unaligned);
        }
        if (st.slotEvent) {
            st.slotEvent(slot, "replies cannot be checked for alignment: their head does not recur within " +
                                   std::to_string(kLearnWindowBytes) + " bytes; taken 36 bytes at a time");
        }
    }
    // Held is clamped to 35 so an unfinished reply never sets bytesToRead to 0, which would read
    // as a whole reply; for example, 10 held bytes leave 26 missing.
    link.bytesToRead =
        step.complete ? 0 : core::kFrameBytes - std::clamp(framer.Held(), 0, core::kFrameBytes - 1);
    return step.complete;
}

int PartialReplyBytes(LinkContext& st, int slot) {
    const core::SharedState& s = st.s();
    if (s.slot[slot].inStep) {
        return st.framers[slot].Held();
    }
    // Outside a step the count is derived from bytesToRead: 30 missing means 6 gathered, while 0
    // (a whole reply) and 36 both give 0.
    const int missing = std::clamp(s.link[slot].bytesToRead, 0, core::kFrameBytes);
    return missing == 0 ? 0 : core::kFrameBytes - missing;
}

int DropPartialReply(LinkContext& st, int slot) {
    core::SharedState& s = st.s();
    core::LinkState& link = s.link[slot];
    int dropped = 0;
    if (s.slot[slot].inStep) {
        // A whole reply waiting to be read is no longer in the framer; only bytes behind it go.
        dropped = st.framers[slot].Cut();
    } else if (link.bytesToRead != 0) {
        dropped = core::kFrameBytes - std::clamp(link.bytesToRead, 0, core::kFrameBytes);
    }
    // Re-arming to 36 makes the next reply start at offset 0 of the buffer; a whole reply that is
    // waiting (0) is left alone.
    if (link.bytesToRead != 0) {
        link.bytesToRead = core::kFrameBytes;
    }
    return dropped;
}

}  // namespace vantorel::sensorlink
