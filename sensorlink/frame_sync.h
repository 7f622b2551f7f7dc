// Keeping a stream of data replies in step with the frame structure. In triggered recording the
// replies follow each other without a command in between, so nothing but their own structure
// marks where one ends and the next begins: a data reply starts with the words 0x0055 and 5.
// Bytes that cannot start a reply are dropped (and counted); a reply is gathered only from bytes
// that begin at such a start, and no more bytes are taken from the link than the reply still
// needs, so the bytes of the next reply stay with the link.
#pragma once

#include <array>
#include <cstdint>
#include <functional>

namespace vantorel::sensorlink {

// The first four bytes of every data reply: word 0 = 0x0055, word 1 = command 5.
inline constexpr std::array<uint8_t, 4> kDataReplyStart = {0x00, 0x55, 0x00, 0x05};

// Drops the leading bytes of reply[0..have) up to the first place where a data reply can start
// (the rest there agrees with kDataReplyStart as far as it goes). Returns how many were dropped.
int DropToReplyStart(uint8_t* reply, int& have);

// Reads up to `count` bytes into `buffer`: how many were read, 0 when none are waiting, negative
// on an error.
using ReadSome = std::function<int(uint8_t* buffer, int count)>;

struct GatherResult {
    bool complete = false;  // reply[0..36) holds a whole data reply
    int dropped = 0;        // bytes dropped on the way
};

// Gathers a data reply of 36 bytes in reply[0..have) from what `read` delivers, in step with the
// frame structure. `have` is the number of bytes already gathered (0..36).
GatherResult GatherReplyInStep(uint8_t* reply, int& have, const ReadSome& read);

}  // namespace vantorel::sensorlink
