// A slot's replies in triggered recording, taken from its byte stream by the slot's framer: the
// reply is left where a read expects it, stray bytes are counted, and what the run log and the
// slot's status must hear of the stream (a head where none was expected, a stream that cannot be
// checked) is said.
#pragma once

#include "sensorlink/frame_sync.h"
#include "sensorlink/link_context.h"

namespace vantorel::sensorlink {

// Takes the slot's next reply from `read` into szReadBufTCP[0..36) and sets the link's
// bytesToRead to 0; while none is whole, bytesToRead is the part of 36 bytes still missing.
// `streamEnded`: the link will deliver nothing beyond what `read` still gives (it was closed).
// A whole reply not yet read stays where it is. Returns whether a reply is whole.
bool GatherSlotReply(LinkContext& st, int slot, const ReadSome& read, bool streamEnded);

// Bytes of an unfinished reply the slot holds (gathered, not yet whole).
[[nodiscard]] int PartialReplyBytes(LinkContext& st, int slot);

// The slot's stream broke off: the bytes of an unfinished reply go (returns how many); a whole
// reply not yet read stays.
int DropPartialReply(LinkContext& st, int slot);

}  // namespace vantorel::sensorlink
