/*
 * Checks the integer vector Vec2: equality, the 32-bit hash, the text form and use as a key in a
 * hashed set. The expected hash is worked out separately in 64-bit arithmetic, so that wrapping in
 * GetHashCode is compared with a result that did not overflow on the way.
 */
#include "model/Vec2.h"
#include "platform/geometry.h"

#include <gtest/gtest.h>

#include <concepts>
#include <unordered_set>
#include <utility>

using Tintora1::Vec2;

namespace {

// The hash written out in 64-bit arithmetic and reduced to 32 bits by hand.
int32_t expectedHash(int64_t x, int64_t y) {
    // The largest product is about 3.3e18, well inside int64, so no step overflows. For (3,7) it
    // gives 1809320515 - 4563402885 + 7 = -2754082363.
    const int64_t wide = 1809320515LL - 1521134295LL * x + y;
    const uint32_t low = static_cast<uint32_t>(static_cast<uint64_t>(wide) & 0xFFFFFFFFu);
    return static_cast<int32_t>(low);
}

} // namespace

// Vec2 compares with Vec2 only; a float vector or a pair of ints is another type.
static_assert(std::equality_comparable<Vec2>);
// Checked at compile time: an implicit conversion that made the mixed comparison possible would
// stop the build here.
static_assert(!std::equality_comparable_with<Vec2, plat::Vec2f>);
static_assert(!std::equality_comparable_with<Vec2, std::pair<int, int>>);

TEST(Vec2, EqualityNeedsSameXAndY) {
    EXPECT_EQ(Vec2(3, 7), Vec2(3, 7));
    EXPECT_NE(Vec2(3, 7), Vec2(7, 3));
    EXPECT_NE(Vec2(3, 7), Vec2(3, 8));
    EXPECT_EQ(Vec2(), Vec2(0, 0));
}

TEST(Vec2, HashWrapsIn32Bits) {
    const struct {
        int32_t x, y;
    } cases[] = {
        {3, 7}, {0, 0}, {1, 0}, {-1, -1}, {1024, 1023}, {INT32_MAX, INT32_MIN}, {INT32_MIN, INT32_MAX}};
    // The pairs with INT32_MAX and INT32_MIN push the product far past 32 bits.
    for (const auto& c : cases) {
        EXPECT_EQ(Vec2(c.x, c.y).GetHashCode(), expectedHash(c.x, c.y)) << c.x << "," << c.y;
    }
    // Adding 2^32 once brings the value into range, 1540884933. This check does not depend on
    // expectedHash.
    EXPECT_EQ(Vec2(3, 7).GetHashCode(), static_cast<int32_t>(-2754082363LL + 4294967296LL));
}

TEST(Vec2, TextForm) {
    EXPECT_EQ(Vec2(3, 7).ToString(), "(3,7)");
    EXPECT_EQ(Vec2(12, 40).ToString(), "(12,40)");
    EXPECT_EQ(Vec2(-5, 0).ToString(), "(-5,0)");
}

TEST(Vec2, WorksAsHashedSetKey) {
    // The repeated (3,7) must collapse into one entry, which needs equal vectors to have equal
    // hashes.
    std::unordered_set<Vec2> set{{3, 7}, {7, 3}, {3, 7}};
    EXPECT_EQ(set.size(), 2u);
    EXPECT_TRUE(set.contains(Vec2(7, 3)));
    EXPECT_FALSE(set.contains(Vec2(7, 7)));
}
