// Rectangle operations, including the canonical empty value.
#include "geometry/DRect.h"

#include <gtest/gtest.h>

using namespace korvel;

namespace {

// Default construction gives the empty value, and the tests share this constant as their empty
// operand.
const DRect kEmpty;

TEST(DRect, EmptinessAndClosedContainment) {
    // Arguments run xmin, ymax, xmax, ymin, so this value is inverted on both axes: xmin 1 exceeds
    // xmax 0 and ymin 1 exceeds ymax 0. One inverted axis is already enough to be empty.
    EXPECT_EQ(kEmpty, DRect(1, 0, 0, 1));
    EXPECT_TRUE(kEmpty.IsEmpty());
    EXPECT_TRUE(DRect(0, 5, -1, 0).IsEmpty());  // x-max below x-min
    EXPECT_TRUE(DRect(0, 0, 1, 1).IsEmpty());   // y-min above y-max
    // Equal bounds are not inverted, so a rectangle of no size is a real one that holds exactly
    // its own point.
    const DRect point(5, 5, 5, 5);
    EXPECT_FALSE(point.IsEmpty());
    EXPECT_TRUE(point.ContainsPoint({5, 5}));
    EXPECT_FALSE(kEmpty.ContainsPoint({0.5, 0.5}));

    const DRect r(0, 10, 10, 0);
    struct Case {
        CPointFloat64 p;
        bool inside;
    } cases[] = {{{0, 0}, true}, {{10, 10}, true}, {{10, 5}, true}, {{10.000001, 5}, false}, {{5, -1e-300}, false}};
    for (const Case& c : cases) EXPECT_EQ(r.ContainsPoint(c.p), c.inside) << c.p.x << "," << c.p.y;
}

TEST(DRect, ContainsIntersectsAndUnion) {
    const DRect a(0, 10, 10, 0);
    struct Case {
        DRect b;
        bool contains, intersects;
        DRect intersection, united;
    } cases[] = {
        {kEmpty, true, false, DRect(1, 0, 0, 1), a},
        {DRect(10, 20, 20, 10), false, true, DRect(10, 10, 10, 10), DRect(0, 20, 20, 0)},  // shared corner
        {DRect(10, 5, 12, 3), false, true, DRect(10, 5, 10, 3), DRect(0, 10, 12, 0)},      // shared edge
        {DRect(2, 8, 8, 2), true, true, DRect(2, 8, 8, 2), a},
        {DRect(11, 5, 12, 3), false, false, DRect(11, 5, 10, 3), DRect(0, 10, 12, 0)},
        {a, true, true, a, a},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.b.xmin << " " << c.b.ymax << " " << c.b.xmax << " " << c.b.ymin);
        EXPECT_EQ(a.ContainsRect(c.b), c.contains);
        EXPECT_EQ(RectsIntersect(a, c.b), c.intersects);
        EXPECT_EQ(RectsIntersect(c.b, a), c.intersects);
        // Intersect and Union change their target in place, so each starts from a fresh copy of a.
        DRect i = a;
        i.Intersect(c.b);
        // With an empty operand only the false overlap answer is checked, not the bounds Intersect
        // leaves. For disjoint rectangles the bounds are checked: x from 11 to 12 against 0 to 10
        // gives xmin 11 and xmax 10, which is empty by inversion.
        if (!c.b.IsEmpty()) {
            EXPECT_EQ(i, c.intersection);
        }
        DRect u = a;
        u.Union(c.b);
        // Union with an empty operand must leave a alone; folding in the bounds 1 and 0 blindly
        // would distort rectangles that lie elsewhere.
        EXPECT_EQ(u, c.united);
    }
    DRect target;
    target.Union(DRect(1, 2, 3, 0));  // an empty target takes the operand
    EXPECT_EQ(target, DRect(1, 2, 3, 0));
    EXPECT_TRUE(kEmpty.ContainsRect(kEmpty));
}

TEST(DRect, GrowsByPointsFromEmpty) {
    DRect r;
    // The first point must replace the inverted bounds, not stretch them, or the values 1 and 0
    // would leak into the result.
    r.ExtendToPoint({3, 4});
    EXPECT_EQ(r, DRect(3, 4, 3, 4));
    const CPointFloat64 more[] = {{-1, 7}, {2, -2}};
    r.ExtendToPoints(more, 2);
    EXPECT_EQ(r, DRect(-1, 7, 3, -2));
    // The centre is the mean of opposite bounds: (-1 + 3) / 2 = 1 and (7 - 2) / 2 = 2.5.
    EXPECT_EQ(r.Center(), (CPointFloat64{1, 2.5}));
}

TEST(DRect, RingIsClosedAndClockwise) {
    CPointFloat64 ring[5];
    // The ring needs room for five points: it starts at (xmin, ymax), goes along the top first,
    // and repeats the start to close.
    DRect(-1, 1, 2, -3).GetRingPoints(ring);
    const CPointFloat64 expected[5] = {{-1, 1}, {2, 1}, {2, -3}, {-1, -3}, {-1, 1}};
    for (int i = 0; i < 5; ++i) EXPECT_EQ(ring[i], expected[i]) << i;
}

TEST(DRect, ShapefileBoxSwapsTheYValues) {
    double box[4];
    // The box array runs xmin, ymin, xmax, ymax, so ymin 2 lands in slot 1 and ymax 4 in slot 3.
    // The way back must undo the same swap.
    RectToShpBox(DRect(1, 4, 3, 2), box);
    EXPECT_EQ(box[0], 1);
    EXPECT_EQ(box[1], 2);
    EXPECT_EQ(box[2], 3);
    EXPECT_EQ(box[3], 4);
    EXPECT_EQ(RectFromShpBox(box), DRect(1, 4, 3, 2));
}

TEST(IntRectsIntersect, ClosedOnEveryEdge) {
    // Any type with these four integer fields will do. Here top is the smaller y, unlike in DRect.
    struct R {
        int left, top, right, bottom;
    };
    const R a{0, 0, 10, 10};
    struct Case {
        R b;
        bool meets;
    } cases[] = {{{10, 10, 20, 20}, true}, {{11, 0, 20, 10}, false}, {{-5, 10, 0, 12}, true}, {{2, 2, 3, 3}, true},
                 {{0, 11, 10, 12}, false}};
    for (const Case& c : cases) EXPECT_EQ(IntRectsIntersect(a, c.b), c.meets) << c.b.left << "," << c.b.top;
}

}  // namespace
