#include "model/byte_cursor.h"

#include <gtest/gtest.h>

#include <vector>

namespace tess {
namespace {

TEST(ByteCursor, ReadsLittleEndianAndZeroFillsPastTheEnd) {
    const std::vector<uint8_t> bytes = {0x01, 0x02, 0x03, 0x04, 0xAA, 0xBB};
    ByteCursor cursor(bytes);
    EXPECT_EQ(cursor.readU32(), 0x04030201u);
    EXPECT_FALSE(cursor.truncated());
    // Two real bytes, two missing ones: the real ones are kept, the rest reads as zero.
    EXPECT_EQ(cursor.readU32(), 0x0000BBAAu);
    EXPECT_TRUE(cursor.truncated());
    EXPECT_EQ(cursor.position(), 8u);
    EXPECT_EQ(cursor.readU16(), 0u);
    EXPECT_EQ(cursor.remaining(), 0u);
}

TEST(ByteCursor, AdvancePastTheEndSaturatesAndCountsAsTruncated) {
    const std::vector<uint8_t> bytes(16, 0);
    ByteCursor cursor(bytes);
    cursor.advance(16);
    EXPECT_FALSE(cursor.truncated()) << "standing exactly at the end is not a truncation";
    cursor.advance(UINT64_MAX - 3);
    EXPECT_EQ(cursor.position(), UINT64_MAX);
    EXPECT_TRUE(cursor.truncated());
    EXPECT_EQ(cursor.readU32(), 0u);
    EXPECT_EQ(cursor.position(), UINT64_MAX);
}

TEST(ByteCursor, OptionalChunkPutsBackExactlyAndTreatsTheEndAsAbsent) {
    const std::vector<uint8_t> bytes = {'S', 'E', 'Q', 'S', 'G', 'E', 'O', 0};
    ByteCursor cursor(bytes);
    EXPECT_FALSE(cursor.optionalChunk("MODL"));
    EXPECT_EQ(cursor.position(), 0u);
    EXPECT_TRUE(cursor.optionalChunk("SEQS"));
    EXPECT_EQ(cursor.position(), 4u);
    // "GEO" then NUL: the tag text stops at the NUL and does not match the 4-character tag.
    EXPECT_FALSE(cursor.optionalChunk("GEOS"));
    EXPECT_EQ(cursor.currentTag(), "GEO");
    EXPECT_EQ(cursor.position(), 4u);
    cursor.advance(4);
    EXPECT_FALSE(cursor.optionalChunk("GEOS"));
    EXPECT_FALSE(cursor.truncated());
    EXPECT_EQ(cursor.position(), 8u);
}

TEST(ByteCursor, CountsAreCutToWhatTheLimitCanHold) {
    const std::vector<uint8_t> bytes(100, 0);
    struct Case {
        uint64_t count, elementSize, limit;
        int32_t expected;
        bool cut;
    };
    const Case cases[] = {
        {8, 12, ByteCursor::kNoLimit, 8, false},
        {9, 12, ByteCursor::kNoLimit, 8, true},                 // 96 of 100 bytes fit
        {0x80000000u, 1, ByteCursor::kNoLimit, 100, true},      // a "negative" count
        {5, 4, 20, 5, false},                                   // limit is an absolute offset
        {6, 4, 20, 5, true},
        {3, 4, 1000, 3, false},                                 // limit past the end: the end counts
        {30, 4, 1000, 25, true},
    };
    for (const Case& c : cases) {
        ByteCursor cursor(bytes);
        EXPECT_EQ(cursor.countThatFits(c.count, c.elementSize, c.limit), c.expected) << c.count << " x " << c.elementSize;
        EXPECT_EQ(cursor.countsCut(), c.cut) << c.count << " x " << c.elementSize;
    }
}

}  // namespace
}  // namespace tess
