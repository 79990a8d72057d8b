// Rectangle helpers.
#include "platform/gdil/Gdi.h"

#include <gtest/gtest.h>

namespace {

// Exercises the rectangle helpers on literal RECT values and compares results edge by edge through
// Same, which turns EqualRect's BOOL into a bool. The right and bottom edges lie outside a
// rectangle, so touching rectangles do not intersect and one of zero height is empty.
bool Same(const RECT& a, const RECT& b) { return EqualRect(&a, &b) != 0; }

TEST(Rects, IntersectAndUnion) {
    struct Case {
        RECT a, b;
        BOOL intersects;
        RECT intersection;
        RECT unionRect;
        const char* why;
    } cases[] = {
        {{0, 0, 10, 10}, {5, 5, 15, 15}, 1, {5, 5, 10, 10}, {0, 0, 15, 15}, "overlap"},
        {{0, 0, 10, 10}, {10, 0, 20, 10}, 0, {0, 0, 0, 0}, {0, 0, 20, 10}, "touching edges do not intersect"},
        {{0, 0, 10, 10}, {2, 2, 2, 8}, 0, {0, 0, 0, 0}, {0, 0, 10, 10}, "an empty operand adds nothing"},
        {{5, 5, 1, 1}, {0, 0, 0, 0}, 0, {0, 0, 0, 0}, {0, 0, 0, 0}, "both empty"},
        {{-5, -5, 0, 0}, {-2, -8, 3, -1}, 1, {-2, -5, 0, -1}, {-5, -8, 3, 0}, "negative coordinates"},
    };
    for (const Case& c : cases) {
        // Starts from arbitrary values, so an empty result has to be written out as zeros and
        // cannot pass by leaving r alone.
        RECT r{1, 2, 3, 4};
        EXPECT_EQ(IntersectRect(&r, &c.a, &c.b), c.intersects) << c.why;
        EXPECT_TRUE(Same(r, c.intersection)) << c.why;
        UnionRect(&r, &c.a, &c.b);
        EXPECT_TRUE(Same(r, c.unionRect)) << c.why;
    }
}

TEST(Rects, PointsOnTheRightAndBottomEdgesAreOutside) {
    RECT r{0, 0, 10, 5};
    EXPECT_TRUE(PtInRect(&r, POINT{0, 0}));
    EXPECT_TRUE(PtInRect(&r, POINT{9, 4}));
    EXPECT_FALSE(PtInRect(&r, POINT{10, 4}));
    EXPECT_FALSE(PtInRect(&r, POINT{9, 5}));
    EXPECT_FALSE(PtInRect(nullptr, POINT{0, 0}));
}

TEST(Rects, InflateOffsetAndEmptiness) {
    RECT r;
    SetRect(&r, 2, 3, 6, 7);
    // Both sides move by the amount: left 2 - 1 = 1, right 6 + 1 = 7, top 3 + 2 = 5, bottom 7 - 2
    // = 5.
    InflateRect(&r, 1, -2);
    EXPECT_TRUE(Same(r, RECT{1, 5, 7, 5}));
    EXPECT_TRUE(IsRectEmpty(&r)) << "zero height";
    OffsetRect(&r, -1, 10);
    EXPECT_TRUE(Same(r, RECT{0, 15, 6, 15}));
    SetRectEmpty(&r);
    EXPECT_TRUE(Same(r, RECT{0, 0, 0, 0}));
    RECT copy;
    CopyRect(&copy, &r);
    EXPECT_TRUE(Same(copy, r));
    EXPECT_TRUE(IsRectEmpty(nullptr));
    EXPECT_FALSE(InflateRect(nullptr, 1, 1));
    // Adding 5 to INT32_MAX - 1 wraps to INT32_MIN + 3.
    RECT extreme{INT32_MAX - 1, 0, INT32_MAX, 1};
    OffsetRect(&extreme, 5, 0);  // wraps, as 32-bit arithmetic does, without overflowing
    EXPECT_LT(extreme.left, 0);
}

}  // namespace
