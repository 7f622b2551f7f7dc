// Finding the replies in a triggered byte stream, byte by byte: whatever head and length the
// sensor's replies have, stray and lost bytes, a stream that ends early, a stream that cannot be
// checked, and a stream that starts again after a lost connection.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "sensorlink/frame_sync.h"

using vantorel::sensorlink::FrameStep;
using vantorel::sensorlink::ReplyFramer;

namespace {

using Head = std::array<uint8_t, 4>;
using Bytes = std::vector<uint8_t>;

constexpr Head kPolled = {0x00, 0x55, 0x00, 0x05};
constexpr Head kEchoed = {0x00, 0x55, 0x00, 0x32};
constexpr Head kZero = {0x00, 0x00, 0x00, 0x00};
constexpr Head kOther = {0x12, 0x34, 0xAB, 0xCD};

// A reply of `length` bytes: the head, then bytes 4..35 all `tag` (so a reply cut at the wrong
// place shows at once), then 0xAA up to its length.
Bytes Reply(const Head& head, uint8_t tag, int length = 36) {
    Bytes r(static_cast<std::size_t>(length), 0xAA);
    std::copy(head.begin(), head.end(), r.begin());
    std::fill(r.begin() + 4, r.begin() + 36, tag);
    return r;
}

// Replies tagged 1..count, with `stray` bytes 0xEE after the replies whose tags are listed.
Bytes Stream(const Head& head, int count, int length, std::vector<int> strayAfter = {}, int stray = 0) {
    Bytes all;
    for (int tag = 1; tag <= count; ++tag) {
        const Bytes r = Reply(head, static_cast<uint8_t>(tag), length);
        all.insert(all.end(), r.begin(), r.end());
        if (std::find(strayAfter.begin(), strayAfter.end(), tag) != strayAfter.end()) {
            all.insert(all.end(), static_cast<std::size_t>(stray), 0xEE);
        }
    }
    return all;
}

// A link that hands out `bytes` in pieces of at most `piece` bytes per read.
struct Link {
    Bytes bytes;
    std::size_t at = 0;
    int piece = 1;
    int Read(uint8_t* into, int count) {
        const int n = std::min<int>({count, piece, static_cast<int>(bytes.size() - at)});
        std::copy_n(bytes.begin() + static_cast<std::ptrdiff_t>(at), n, into);
        at += static_cast<std::size_t>(n);
        return n;
    }
};

struct Outcome {
    std::vector<int> tags;  // of the replies handed out, in order; -1 for a reply cut wrongly
    int dropped = 0;
    int misses = 0;
    int uncheckable = 0;
};

// Feeds `link` through `framer` as a run reads it (one reply per call while replies come), then,
// with `close`, once more as after the link was closed.
void Drain(ReplyFramer& framer, Link& link, const Head& head, bool close, Outcome& out) {
    for (bool ended = false;; ended = close) {
        for (;;) {
            uint8_t reply[36] = {};
            const FrameStep step = framer.Next(
                reply, [&](uint8_t* into, int n) { return link.Read(into, n); }, ended);
            out.dropped += step.dropped;
            out.misses += step.headMisses;
            out.uncheckable += step.uncheckable ? 1 : 0;
            if (!step.complete) {
                break;
            }
            const bool whole = std::equal(head.begin(), head.end(), reply) &&
                               std::all_of(reply + 4, reply + 36, [&](uint8_t b) { return b == reply[4]; });
            out.tags.push_back(whole ? reply[4] : -1);
        }
        if (ended || !close) {
            return;
        }
    }
}

std::vector<int> Tags(int from, int to) {
    std::vector<int> tags;
    for (int t = from; t <= to; ++t) {
        tags.push_back(t);
    }
    return tags;
}

}  // namespace

TEST(ReplyFramer, EveryReplyOnceInOrderWhateverItsHeadLengthAndStrayBytes) {
    const struct {
        const char* what;
        Head head;
        Bytes stream;
        int count;  // replies tagged 1..count
        int dropped;
        int misses;
    } cases[] = {
        {"36-byte replies as polled", kPolled, Stream(kPolled, 8, 36), 8, 0, 0},
        {"50-byte replies echoing the start command", kEchoed, Stream(kEchoed, 8, 50), 8, 0, 0},
        {"a head of zeros, 256-byte replies", kZero, Stream(kZero, 5, 256), 5, 0, 0},
        {"stray bytes after replies 4 and 6", kOther, Stream(kOther, 9, 36, {4, 6}, 3), 9, 6, 2},
        {"50-byte replies, stray bytes after every second", kZero, Stream(kZero, 9, 50, {2, 4, 6, 8}, 5), 9,
         20, 4},
        // While the shape is still being learned.
        {"a stray byte after the first reply", kEchoed, Stream(kEchoed, 8, 50, {1}, 1), 8, 1, 1},
        // The end of the stream comes before the shape is confirmed: what came is still cut right.
        {"two 50-byte replies, then the close", kEchoed, Stream(kEchoed, 2, 50), 2, 0, 0},
        {"one reply, then the close", kOther, Stream(kOther, 1, 36), 1, 0, 0},
        {"three 40-byte replies, then the close", kPolled, Stream(kPolled, 3, 40), 3, 0, 0},
    };
    for (const auto& c : cases) {
        for (const int piece : {1, 5, 36, 1000}) {
            SCOPED_TRACE(std::string(c.what) + ", pieces of " + std::to_string(piece));
            ReplyFramer framer;
            Link link{c.stream, 0, piece};
            Outcome out;
            Drain(framer, link, c.head, true, out);
            EXPECT_EQ(out.tags, Tags(1, c.count));
            EXPECT_EQ(out.dropped, c.dropped);
            EXPECT_EQ(out.misses, c.misses);
            EXPECT_EQ(out.uncheckable, 0);
        }
    }
}

// Replies of 300 bytes: their head does not recur within the 768 bytes it is looked for in, so the
// stream is cut into consecutive 36-byte replies, said once, and not a byte is thrown away.
TEST(ReplyFramer, AStreamThatCannotBeCheckedLosesNothing) {
    const Bytes stream = Stream(kEchoed, 6, 300);
    for (const int piece : {1, 1000}) {
        SCOPED_TRACE(piece);
        ReplyFramer framer;
        Link link{stream, 0, piece};
        Outcome out;
        Drain(framer, link, kEchoed, true, out);
        EXPECT_EQ(out.uncheckable, 1);
        EXPECT_TRUE(framer.Uncheckable());
        EXPECT_EQ(out.dropped, 0);
        EXPECT_EQ(out.misses, 0);
        EXPECT_EQ(static_cast<int>(out.tags.size()) * 36 + framer.Held(), static_cast<int>(stream.size()));
        ASSERT_FALSE(out.tags.empty());
        EXPECT_EQ(out.tags.front(), 1) << "the first reply begins the stream";
    }
}

// Once the shape is known, a reply is handed out as soon as its 36 bytes are in: neither its extra
// bytes nor the next reply are waited for.
TEST(ReplyFramer, ALearnedShapeHandsEachReplyOutAtOnce) {
    ReplyFramer framer;
    Link link{Stream(kEchoed, 4, 50), 0, 1000};
    Outcome out;
    Drain(framer, link, kEchoed, false, out);
    ASSERT_EQ(out.tags, Tags(1, 4));
    EXPECT_EQ(framer.ReplyLength(), 50);

    const Bytes fifth = Reply(kEchoed, 5, 50);
    link.bytes.insert(link.bytes.end(), fifth.begin(), fifth.begin() + 36);
    Drain(framer, link, kEchoed, false, out);
    EXPECT_EQ(out.tags, Tags(1, 5));
}

// Bytes lost inside a reply: the stream is found again at the next head that the learned length
// confirms. The damaged reply cannot be told from a whole one when it is handed out (a reply is
// handed out as soon as its 36 bytes are in), the reply it ran into is lost, and every reply after
// them is taken as sent.
TEST(ReplyFramer, LostBytesCostTheDamagedReplyAndTheOneTheyRunInto) {
    Bytes stream = Stream(kPolled, 8, 36);
    stream.erase(stream.begin() + 2 * 36 + 10, stream.begin() + 2 * 36 + 20);  // inside reply 3
    ReplyFramer framer;
    Link link{stream, 0, 7};
    Outcome out;
    Drain(framer, link, kPolled, true, out);
    EXPECT_EQ(out.tags, (std::vector<int>{1, 2, -1, 5, 6, 7, 8}));
    EXPECT_EQ(out.misses, 1);
}

// After a lost connection the next stream begins with a reply: a learned shape holds for it at
// once; a shape taken only from the end of a short stream is learned again, with the new head.
TEST(ReplyFramer, ANewStreamAfterACut) {
    {
        ReplyFramer framer;
        Bytes first = Stream(kEchoed, 5, 50);
        first.insert(first.end(), {0x00, 0x55, 0x00});  // the start of a reply cut off by the close
        Link link{first, 0, 1000};
        Outcome out;
        Drain(framer, link, kEchoed, true, out);
        EXPECT_EQ(out.tags, Tags(1, 5));
        EXPECT_EQ(framer.Cut(), 3) << "the unfinished reply";
        const Bytes sixth = Reply(kEchoed, 6, 50);
        link.bytes.insert(link.bytes.end(), sixth.begin(), sixth.begin() + 36);
        Drain(framer, link, kEchoed, false, out);
        EXPECT_EQ(out.tags, Tags(1, 6));
        EXPECT_EQ(out.misses, 0);
    }
    {
        ReplyFramer framer;
        Link link{Stream(kPolled, 2, 36), 0, 1000};
        Outcome out;
        Drain(framer, link, kPolled, true, out);
        EXPECT_EQ(out.tags, Tags(1, 2));
        EXPECT_EQ(framer.Cut(), 0);
        Outcome again;
        link.bytes = Stream(kOther, 6, 44);
        link.at = 0;
        Drain(framer, link, kOther, true, again);
        EXPECT_EQ(again.tags, Tags(1, 6));
        EXPECT_EQ(again.misses, 0);
        EXPECT_EQ(framer.ReplyLength(), 44);
    }
}
