// The shapes built point by point: CGenericShape, COnePartShape and the
// CSinglePartOfShape view.
#include "geometry/common/Exceptions.h"
#include "geometry/shape/COnePartShape.h"
#include "geometry/shape/CSinglePartOfShape.h"

#include "geometry/support/ShapeTestSupport.h"

#include <gtest/gtest.h>

using namespace korvel;
using namespace korvel::testsupport;

namespace {

// Builds small shapes point by point, through MakeShape or a shape's own edit calls, and compares
// the parts, counts and bounds read back with whole expected values. The generic shape is checked
// for keeping its other parts intact when one grows, the one-part shape for edits at and past its
// ends, and the view for showing a part that another shape stores. Extents are written left, top,
// right, bottom with y growing upwards, so DRect(0, 10, 10, -3) spans x 0 to 10 and y -3 to 10.
TEST(CGenericShape, StartsWithoutPartsAndWithTheEmptyExtent) {
    ComPtr<CGenericShape> shape(new CGenericShape(ShapeKind::Polygon));
    EXPECT_EQ(shape->GetShapeType(), ShapeKind::Polygon);
    EXPECT_EQ(shape->GetPartCount(), 0);
    int n = -1;
    shape->GetPointCount(&n);
    EXPECT_EQ(n, 0);
    DRect extent(5, 5, 5, 5);
    shape->GetExtent(&extent);
    // The empty extent is inverted, left 1 above right 0 and bottom 1 above top 0. The rectangle
    // starts at 5, 5, 5, 5 to show that GetExtent overwrites it even without points.
    EXPECT_EQ(extent, DRect(1, 0, 0, 1));
    EXPECT_EQ(shape->GetPartPoints(0), nullptr);
}

TEST(CGenericShape, AddPointToAMiddlePartMovesOnlyLaterParts) {
    auto shape = MakeShape(ShapeKind::Line, {{{0, 0}, {1, 0}}, {{5, 5}, {6, 5}}, {{9, 9}}});
    // The new point has to land between {6, 5} and {9, 9}, so the start of part 2 must shift by
    // one while part 0 stays put.
    shape->AddPointToPart(1, {7, -3});
    EXPECT_EQ(PartsOf(shape.get()), (Parts{{{0, 0}, {1, 0}}, {{5, 5}, {6, 5}, {7, -3}}, {{9, 9}}}));
    shape->AddPointToPart(2, {10, 10});  // the last part appends
    shape->AddPointToPart(0, {2, 0});
    EXPECT_EQ(PartsOf(shape.get()), (Parts{{{0, 0}, {1, 0}, {2, 0}}, {{5, 5}, {6, 5}, {7, -3}}, {{9, 9}, {10, 10}}}));
    DRect extent;
    shape->GetExtent(&extent);
    // The points added last set three of the sides: {7, -3} gives the bottom, {10, 10} the top and
    // the right.
    EXPECT_EQ(extent, DRect(0, 10, 10, -3));
    // Three parts make 0 to 2 valid; 3 and -1 are the nearest indexes outside.
    EXPECT_THROW(shape->AddPointToPart(3, {0, 0}), CInvalidArgException);
    EXPECT_THROW(shape->AddPointToPart(-1, {0, 0}), CInvalidArgException);
}

TEST(CGenericShape, CentreIsTheCentreOfTheBounds) {
    auto shape = MakeShape(ShapeKind::Polygon, {{{0, 0}, {0, 10}, {2, 10}, {2, 0}, {0, 0}}});
    shape->SetExtent(DRect(-4, 4, 0, 0));  // replaced bounds decide
    CPointFloat64 centre;
    EXPECT_EQ(shape->GetCenter(&centre), 1);
    // The points alone would give the centre (1, 5); the replaced bounds give ((-4 + 0) / 2, (4 +
    // 0) / 2) = (-2, 2).
    EXPECT_EQ(centre, (CPointFloat64{-2, 2}));
}

TEST(COnePartShape, KindsOutsideTheKnownOnesAreRefused) {
    struct Case {
        int constructed, set, expected;
    } cases[] = {
        {7, -100, 0},  // an unknown kind becomes a point; an unknown set is ignored
        {2, 9, 9},     // 9 is stored
        {1, 5, 1},     // 5 is ignored
        {9, 3, 3},
        {-1, 2, 2},    // the null kind is not storable either
    };
    for (const Case& c : cases) {
        COnePartShape shape(c.constructed);
        // The constructor and SetType treat a bad kind differently: 7 is constructed as 0, and
        // setting -100 afterwards leaves that 0 in place.
        shape.SetType(c.set);
        EXPECT_EQ(shape.GetShapeType(), c.expected) << c.constructed << " then " << c.set;
    }
}

TEST(COnePartShape, EditsAtAndBeyondTheEnd) {
    COnePartShape shape(ShapeKind::Line);
    const Ring three = {{0, 0}, {1, 1}, {2, 2}};
    shape.SetPoints(three.data(), 3);
    shape.RemovePoint(3);  // ignored
    shape.SetPoint(3, {9, 9});  // ignored
    CPointFloat64 untouched{-7, -7};
    shape.GetPoint(3, &untouched);
    // An index past the end leaves the caller's point as it was, so a caller cannot tell a miss
    // from the output alone.
    EXPECT_EQ(untouched, (CPointFloat64{-7, -7}));
    EXPECT_EQ(PartsOf(&shape), Parts{three});

    // InsertPoint takes an index equal to the count, unlike SetPoint and RemovePoint, which ignore
    // it.
    shape.InsertPoint(3, {3, 3});  // appends
    shape.InsertPoint(0, {-1, -1});
    EXPECT_EQ(PartsOf(&shape), (Parts{{{-1, -1}, {0, 0}, {1, 1}, {2, 2}, {3, 3}}}));
    EXPECT_THROW(shape.InsertPoint(-1, {0, 0}), CInvalidArgException);
    // Five points are held, so 5 would still append and 7 lies beyond that. The count checked next
    // shows that the refused inserts added nothing.
    EXPECT_THROW(shape.InsertPoint(7, {0, 0}), CInvalidArgException);
    EXPECT_EQ(shape.GetCount(), 5);

    int n = -1;
    EXPECT_EQ(shape.GetPartPointCount(1, &n), 0);
    EXPECT_EQ(n, 0);
    EXPECT_EQ(shape.GetPartPoints(1), nullptr);
}

TEST(COnePartShape, BoundsFollowEveryEdit) {
    // Each step's expected extent over all the points it leaves.
    COnePartShape shape(ShapeKind::Line);
    const Ring two = {{0, 0}, {10, 10}};
    DRect extent;

    shape.SetPoints(two.data(), 2);
    shape.AddPoint({5, 20});  // grows bounds that are not known yet
    shape.GetExtent(&extent);
    EXPECT_EQ(extent, DRect(0, 20, 10, 0));

    shape.RemovePoint(1);  // shrinks
    shape.GetExtent(&extent);
    // {10, 10} was the only point at x = 10, so the right side falls back to 5. Bounds that could
    // only grow would still say 10.
    EXPECT_EQ(extent, DRect(0, 20, 5, 0));

    shape.SetPoint(0, {4, 19});
    shape.InsertPoint(0, {-3, 19});
    CPointFloat64 centre;
    shape.GetCenter(&centre);
    // The points are now {-3, 19}, {4, 19} and {5, 20}, so the centre is ((-3 + 5) / 2, (19 + 20)
    // / 2) = (1, 19.5).
    EXPECT_EQ(centre, (CPointFloat64{1, 19.5}));

    shape.Clear();
    shape.GetExtent(&extent);
    EXPECT_TRUE(extent.IsEmpty());
    shape.AddPoint({2, 3});
    shape.GetExtent(&extent);
    // The first point after Clear sets all four sides; nothing of the old bounds or of the origin
    // may remain.
    EXPECT_EQ(extent, DRect(2, 3, 2, 3));
}

TEST(COnePartShape, CountsOnItsOwner) {
    struct Owner : IUnknown {
        ULONG refs = 1;
        HRESULT QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
        ULONG AddRef() override { return ++refs; }
        // Only counts down and deletes nothing, because the owner lives on the stack.
        ULONG Release() override { return --refs; }
    } owner;
    COnePartShape shape(ShapeKind::Point, &owner);
    // The 2 and 1 returned here are the owner's count, which starts at 1.
    EXPECT_EQ(shape.AddRef(), 2u);
    EXPECT_EQ(shape.Release(), 1u);
    CSinglePartOfShape view;
    EXPECT_EQ(view.AddRef(), 1u);  // alone it counts nothing
    EXPECT_EQ(view.Release(), 1u);
}

TEST(CSinglePartOfShape, PresentsOnePartOfAnotherShape) {
    auto shape = MakeShape(ShapeKind::Polygon, {{{0, 0}, {0, 1}, {1, 0}, {0, 0}}, {{5, 5}, {5, 9}, {8, 5}, {5, 5}}});
    CSinglePartOfShape view;
    view.SetFromPart(shape.get(), 1);
    EXPECT_EQ(view.GetShapeType(), ShapeKind::Polygon);
    EXPECT_EQ(PartsOf(&view), (Parts{{{5, 5}, {5, 9}, {8, 5}, {5, 5}}}));
    // Equal pointers show that the view reads the source's own storage, so the source has to
    // outlive the use of the view.
    EXPECT_EQ(view.GetPartPoints(3), shape->GetPartPoints(1));  // every index is the part
    DRect extent;
    view.GetExtent(&extent);
    EXPECT_EQ(extent, DRect(5, 9, 8, 5));

    // The shape has parts 0 and 1 only. Reusing the same view shows that a failed choice also
    // drops the part set before.
    view.SetFromPart(shape.get(), 2);  // no such part: an empty view
    int n = -1;
    view.GetPointCount(&n);
    EXPECT_EQ(n, 0);
    view.GetExtent(&extent);
    EXPECT_TRUE(extent.IsEmpty());
}

}  // namespace
