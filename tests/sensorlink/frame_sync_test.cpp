// Gathering data replies in step with the frame structure, byte by byte: pieces of any size,
// bytes that cannot start a reply, a start split across reads, and a reply never read past its end.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/shared_state.h"
#include "sensorlink/frame_sync.h"

using namespace vantorel;

namespace {

// A data reply whose words 2..17 all hold `tag` (so a misaligned decode shows at once).
std::vector<uint8_t> Reply(uint8_t tag) {
    std::vector<uint8_t> r(core::kFrameBytes, 0);
    r[1] = 0x55;
    r[3] = 0x05;
    for (int k = 2; k < core::kFrameWords; ++k) {
        r[2 * k] = tag;
        r[2 * k + 1] = tag;
    }
    return r;
}

std::vector<uint8_t> Join(std::initializer_list<std::vector<uint8_t>> parts) {
    std::vector<uint8_t> all;
    for (const auto& p : parts) {
        all.insert(all.end(), p.begin(), p.end());
    }
    return all;
}

// A link that holds `bytes` and hands them out in pieces of at most `piece` bytes per read.
struct Stream {
    std::vector<uint8_t> bytes;
    std::size_t at = 0;
    int piece = 1;
    int largestAsk = 0;

    int Read(uint8_t* into, int count) {
        largestAsk = std::max(largestAsk, count);
        const int n = std::min<int>({count, piece, static_cast<int>(bytes.size() - at)});
        std::copy_n(bytes.begin() + static_cast<std::ptrdiff_t>(at), n, into);
        at += static_cast<std::size_t>(n);
        return n;
    }
};

}  // namespace

TEST(FrameSync, RepliesAreTakenWholeAndInStepWhateverComesBetween) {
    const std::vector<uint8_t> junk4(4, 0xAA);
    const std::vector<uint8_t> nine = Reply(9);
    const std::vector<uint8_t> tailOfNine(nine.begin() + 7, nine.end());
    const struct {
        const char* what;
        std::vector<uint8_t> stream;
        std::vector<uint8_t> expectedTags;
        int expectedDropped;
    } cases[] = {
        {"back to back", Join({Reply(1), Reply(2), Reply(3)}), {1, 2, 3}, 0},
        {"4 extra bytes after each reply",
         Join({Reply(1), junk4, Reply(2), junk4, Reply(3), junk4}),
         {1, 2, 3},
         12},  // the last 4 are dropped while looking for a fourth reply
        {"starts inside a reply", Join({tailOfNine, Reply(4)}), {4}, 29},
        // 00 55 00 at the end of junk looks like a start until the next byte says otherwise.
        {"a false start before a reply", Join({{0x00, 0x55, 0x00, 0x07, 0x00, 0x55}, Reply(5)}), {5}, 6},
        {"nothing but junk", std::vector<uint8_t>(100, 0x55), {}, 100},
    };
    for (const auto& c : cases) {
        for (const int piece : {1, 3, 7, 36, 1000}) {
            Stream link{c.stream, 0, piece};
            std::vector<uint8_t> tags;
            int dropped = 0;
            uint8_t reply[core::kFrameBytes] = {};
            int have = 0;
            for (;;) {
                const sensorlink::GatherResult r = sensorlink::GatherReplyInStep(
                    reply, have, [&](uint8_t* into, int count) { return link.Read(into, count); });
                dropped += r.dropped;
                if (!r.complete) {
                    break;
                }
                EXPECT_EQ(reply[1], 0x55);
                EXPECT_EQ(reply[3], 0x05);
                EXPECT_EQ(reply[4], reply[35]) << c.what << ": a reply mixed from two";
                tags.push_back(reply[4]);
                have = 0;
            }
            EXPECT_EQ(tags, c.expectedTags) << c.what << ", pieces of " << piece;
            EXPECT_EQ(dropped + have + 36 * static_cast<int>(tags.size()), static_cast<int>(c.stream.size()))
                << c.what;
            EXPECT_EQ(dropped, c.expectedDropped) << c.what << ", pieces of " << piece;
            EXPECT_LE(link.largestAsk, core::kFrameBytes) << "never more than a reply still needs";
        }
    }
}

TEST(FrameSync, TheBytesOfTheNextReplyStayWithTheLink) {
    const std::vector<uint8_t> two = Join({Reply(1), Reply(2)});
    Stream link{two, 0, 1000};
    uint8_t reply[core::kFrameBytes] = {};
    int have = 0;
    const auto r =
        sensorlink::GatherReplyInStep(reply, have, [&](uint8_t* into, int n) { return link.Read(into, n); });
    EXPECT_TRUE(r.complete);
    EXPECT_EQ(link.at, 36u) << "the second reply was not touched";
}
