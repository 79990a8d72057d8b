// The record bit sets.
#include "datasources/index/CSelectBitSet.h"
#include "datasources/index/CShapeBitSet.h"
#include "geometry/common/Exceptions.h"

#include <gtest/gtest.h>

#include <random>
#include <set>

namespace korvel {
namespace {

TEST(ShapeBitSetTest, SetTestAndCounts) {
    CShapeBitSet bits;
    EXPECT_TRUE(bits.IsEmpty());
    bits.Resize(20);
    EXPECT_EQ(bits.GetBitCount(), 20u);
    // Set returns the value the bit had before, so the first call gives 0 and the repeated one 1.
    EXPECT_EQ(bits.Set(3, 1), 0);
    EXPECT_EQ(bits.Set(3, 1), 1);
    EXPECT_EQ(bits.Set(19, 1), 0);
    EXPECT_EQ(bits.Set(20, 1), 0) << "outside the set";
    // Bit 3 counts once although it was set twice, and the out-of-range 20 isn't counted.
    EXPECT_EQ(bits.GetSetCount(), 2u);
    EXPECT_EQ(bits.Test(3), 1);
    EXPECT_EQ(bits.Test(4), 0);
    EXPECT_EQ(bits.Test(1000), 0);
    EXPECT_EQ(bits.NextSet(0), 3);
    EXPECT_EQ(bits.NextSet(4), 19);
    EXPECT_EQ(bits.NextSet(20), -1);
    EXPECT_EQ(bits.Set(3, 0), 1);
    EXPECT_EQ(bits.GetSetCount(), 1u);
    bits.Resize(0);
    EXPECT_TRUE(bits.IsEmpty());
    // A size just under 2^32 must end in an exception, not in a small or wrapped allocation.
    EXPECT_THROW(bits.Resize(0xFFFFFFF9ull), CMemoryException);
}

TEST(ShapeBitSetTest, NextSetCrossesLongClearRuns) {
    CShapeBitSet bits;
    bits.Resize(100000);
    // The members sit at the first and last bit and on both sides of a byte edge (7, 8) and of a
    // 64-bit edge (63, 64), with long gaps between the others.
    const std::set<uint32_t> members = {0, 7, 8, 63, 64, 4095, 50000, 99999};
    for (uint32_t m : members) bits.Set(m, 1);
    std::set<uint32_t> walked;
    // NextSet includes its starting bit, so the walk goes on from b + 1; starting at b again would
    // never end. The last step asks for bit 100000, past the end, and gets -1, which is why b is
    // signed and 64 bits wide.
    for (int64_t b = bits.NextSet(0); b >= 0; b = bits.NextSet(static_cast<uint32_t>(b + 1))) walked.insert(static_cast<uint32_t>(b));
    EXPECT_EQ(walked, members);
}

TEST(SelectBitSetTest, FindNthSet) {
    CSelectBitSet bits;
    bits.Reset(16);
    bits.Add(3);
    bits.Add(9);
    EXPECT_EQ(bits.FindNthSet(0), 3u);
    EXPECT_EQ(bits.FindNthSet(1), 9u);
    // Ranks count from 0. The 0 returned here could also be a member, so callers must compare the
    // rank with GetMemberCount first.
    EXPECT_EQ(bits.FindNthSet(2), 0u) << "past the last member";
    EXPECT_EQ(bits.FindNthSet(1), 9u) << "the cursor was reset";
    EXPECT_EQ(bits.Add(9), 0);
    EXPECT_EQ(bits.Remove(4), 0);
    EXPECT_EQ(bits.GetMemberCount(), 2u);
}

// Runs the same random steps on a std::set, whose order gives the true rank. The fixed seed makes
// a failure repeatable.
TEST(SelectBitSetTest, RanksFollowAddsAndRemovesAroundTheCursor) {
    std::mt19937 random(11);
    std::uniform_int_distribution<uint32_t> bit(0, 999);
    CSelectBitSet bits;
    bits.Reset(1000);
    std::set<uint32_t> members;
    for (int step = 0; step < 3000; ++step) {
        const uint32_t b = bit(random);
        // Two adds to one remove, so the set grows while members still leave it.
        if (step % 3 == 2) {
            EXPECT_EQ(bits.Remove(b), members.erase(b) ? 1 : 0);
        } else {
            EXPECT_EQ(bits.Add(b), members.insert(b).second ? 1 : 0);
        }
        // An empty set has no rank to ask for, and the modulo below would divide by zero.
        if (members.empty()) continue;
        // Ask for a rank near the middle, moving the cursor.
        const uint32_t k = static_cast<uint32_t>(step % members.size());
        // Asked after each change, so the next add or remove may fall before or behind the cursor.
        // A rank not adjusted for it would give a neighbouring member.
        EXPECT_EQ(bits.FindNthSet(k), *std::next(members.begin(), k)) << step;
    }
    EXPECT_EQ(bits.GetMemberCount(), members.size());
    bits.ClearAll();
    EXPECT_EQ(bits.GetMemberCount(), 0u);
    EXPECT_EQ(bits.GetSetCount(), 0u);
    EXPECT_EQ(bits.FindNthSet(0), 0u);
}

}  // namespace
}  // namespace korvel
