// Screen shapes: parts, label anchors and clones.
#include "drawing/screen/CShape32scr.h"
#include "geometry/common/Exceptions.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using korvel::CShape32scr;

// Builds small shapes from literal points and checks what they report: the label anchor, part and
// point counts, copied ranges and clones. The constructor takes one reference, sets the kind, then
// passes each index from BeginPart straight to SetPart, so parts keep the order of the list. Kind
// 0 is used with a single point, 1 with lines and 2 with rings. The anchor is cached inside the
// shape, so several checks depend on the order in which it is read and the parts are changed.
struct Shape {
    CShape32scr shape;
    Shape(int kind, const std::vector<std::vector<POINT>>& parts) {
        shape.AddRef();  // lives here, never deleted by Release
        shape.SetKind(kind);
        for (const auto& part : parts) shape.SetPart(shape.BeginPart(), part.data(), static_cast<int>(part.size()));
    }
};

// A line's anchor lies at half its total length, and the gap between parts adds nothing: parts of
// 10 and 30 give 20, so 10 remain for the second part and the anchor is (10,10). Rings use the
// area centroid: 10000 centred on 50 less a hole of 400 centred on 70 gives (500000 - 28000) /
// 9600 = 49.17, stored as 49.
TEST(CShape32scr, LabelAnchors) {
    struct Case {
        const char* name;
        int kind;
        std::vector<std::vector<POINT>> parts;
        // When this is false the anchor column is a filler and is not compared.
        bool found;
        POINT anchor;
    } cases[] = {
        {"halfway falls in the second part", 1, {{{0, 0}, {10, 0}}, {{0, 10}, {30, 10}}}, true, {10, 10}},
        {"halfway inside a bent part", 1, {{{0, 0}, {10, 0}, {10, 30}}}, true, {10, 10}},
        {"a line of one repeated point has no length", 1, {{{5, 5}, {5, 5}, {5, 5}}}, false, {0, 0}},
        {"a square ring: its centre", 2, {{{0, 0}, {100, 0}, {100, 100}, {0, 100}, {0, 0}}}, true, {50, 50}},
        {"a hole wound the other way is subtracted",
         2,
         {{{0, 0}, {100, 0}, {100, 100}, {0, 100}, {0, 0}}, {{60, 60}, {60, 80}, {80, 80}, {80, 60}, {60, 60}}},
         true,
         {49, 49}},
        {"one point is its own anchor", 0, {{{7, 9}}}, true, {7, 9}},
    };
    for (const Case& c : cases) {
        Shape s(c.kind, c.parts);
        // Starts at a value no row expects, so a call that reports success without writing the
        // point fails.
        POINT anchor{-1, -1};
        EXPECT_EQ(s.shape.GetLabelPoint(&anchor) != 0, c.found) << c.name;
        if (c.found) {
            EXPECT_EQ(anchor.x, c.anchor.x) << c.name;
            EXPECT_EQ(anchor.y, c.anchor.y) << c.name;
        }
    }
}

// With no part set, the bounds decide: (10 + 31) / 2 = 20.5 and (20 + 41) / 2 = 30.5, and the
// halves are dropped.
TEST(CShape32scr, AnchorOfAShapeWithoutPointsIsTheMiddleOfItsBounds) {
    CShape32scr shape;
    shape.AddRef();
    shape.SetBounds(RECT{10, 20, 31, 41});
    POINT anchor{};
    ASSERT_TRUE(shape.GetLabelPoint(&anchor));
    EXPECT_EQ(anchor.x, 20);
    EXPECT_EQ(anchor.y, 30);
}

TEST(CShape32scr, AnExtraRingChangesTheAnchorUntilItIsRemoved) {
    Shape s(2, {{{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}}});
    POINT before{}, during{}, after{};
    // This first read fills the cache; without it the later reads could not show that a change of
    // parts drops the old anchor.
    ASSERT_TRUE(s.shape.GetLabelPoint(&before));
    ASSERT_TRUE(s.shape.AddRectPart(RECT{100, 0, 110, 10}));
    EXPECT_EQ(s.shape.GetPartCount(), 2);
    // The added rectangle is stored as a closed ring of five points, its first corner repeated,
    // like the ring already there.
    EXPECT_EQ(s.shape.GetPointCount(), 10);
    ASSERT_TRUE(s.shape.GetLabelPoint(&during));
    EXPECT_GT(during.x, before.x) << "the cached anchor was dropped";
    s.shape.RemoveLastPart();
    EXPECT_EQ(s.shape.GetPartCount(), 1);
    EXPECT_EQ(s.shape.GetPointCount(), 5);
    ASSERT_TRUE(s.shape.GetLabelPoint(&after));
    EXPECT_EQ(after.x, before.x);
    EXPECT_EQ(after.y, before.y);
}

// Two kinds of bad index are kept apart: a part inside the table but not in use makes the call
// return false, while an index outside the table throws.
TEST(CShape32scr, ReadsOfMissingPartsFailAndIndexesOutsideTheTableThrow) {
    Shape s(1, {{{0, 0}, {5, 5}}, {{1, 1}, {2, 2}, {3, 3}}});
    int n = 0;
    POINT p{};
    EXPECT_TRUE(s.shape.GetPartPointCount(1, &n));
    EXPECT_EQ(n, 3);
    EXPECT_FALSE(s.shape.GetPartPointCount(2, &n)) << "beyond the parts in use";
    EXPECT_FALSE(s.shape.GetPoint(1, 3, &p)) << "beyond the part's points";
    POINT range[2];
    // The arguments are part, first point, target and count: points 1 and 2 of part 1 are (2,2)
    // and (3,3).
    EXPECT_TRUE(s.shape.CopyPartRange(1, 1, range, 2));
    EXPECT_EQ(range[1].x, 3);
    // Starting at point 2, two points would need index 3, one past the end, so the whole copy is
    // refused.
    EXPECT_FALSE(s.shape.CopyPartRange(1, 2, range, 2));
    s.shape.SetPartFlag(0, 1);
    EXPECT_FALSE(s.shape.GetPartPointCount(0, &n)) << "a flagged part is absent";
    int counts[2] = {-1, -1};
    // A flagged part still takes its slot with a count of 0, so the counts stay aligned with the
    // part indexes.
    s.shape.GetPartCounts(counts);
    EXPECT_EQ(counts[0], 0);
    EXPECT_EQ(counts[1], 3);
    EXPECT_THROW(s.shape.GetPartPointCount(-1, &n), korvel::CInvalidArgException);
    EXPECT_THROW(s.shape.GetPartPointCount(16, &n), korvel::CInvalidArgException);
}

TEST(CShape32scr, CloneOwnsItsPointsAndStartsWithOneReference) {
    Shape s(2, {{{0, 0}, {4, 0}, {4, 4}, {0, 0}}});
    s.shape.SetBounds(RECT{0, 0, 4, 4});
    CShape32scr* clone = nullptr;
    ASSERT_TRUE(s.shape.Create(&clone));
    // Emptying the source after cloning shows whether the clone shares its points; the reset also
    // puts the kind back to -1.
    s.shape.ResetParts();
    EXPECT_EQ(s.shape.GetKind(), -1);
    EXPECT_EQ(clone->GetKind(), 2);
    EXPECT_EQ(clone->GetPointCount(), 4);
    POINT p{};
    ASSERT_TRUE(clone->GetPoint(0, 1, &p));
    EXPECT_EQ(p.x, 4);
    RECT bounds{};
    clone->GetScreenBounds(&bounds);
    EXPECT_EQ(bounds.right, 4);
    // Create hands over the clone's single reference, so this one Release must bring the count to
    // 0.
    EXPECT_EQ(clone->Release(), 0u);
}

}  // namespace
