// The points object through the factory: editing, measures, relations with
// other shapes, and the errors hosts see.
#include <korvel/korvel.h>

#include "geometry/IShape.h"
#include "geometry/objects/CPointsObj.h"
#include "geometry/support/ObjectTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace korvel;
using namespace korvel::testsupport;

namespace {

// The type goes in before the points, so an empty list still gives a typed object with nothing in
// it. Callers have to pass a type that the setter accepts: 5, for one, would leave the type at 0.
// The returned pointer carries the reference that Create handed over.
ComPtr<IPoints> NewPoints(int type, std::initializer_list<CPointFloat64> points) {
    auto object = Create<IPoints>(CLSID_points, IID_IPoints);
    EXPECT_TRUE(object);
    object->put_ShapeType(static_cast<eShapeType>(type));
    for (const CPointFloat64& p : points) EXPECT_EQ(object->AddPoint(p.x, p.y), S_OK);
    return object;
}

// Reads the points back one index at a time through the interface a host uses, so comparing two of
// these vectors checks the count, the order and the coordinates together. An empty object gives an
// empty vector.
std::vector<CPointFloat64> PointsOf(IPoints* object) {
    int32_t count = 0;
    EXPECT_EQ(object->get_Count(&count), S_OK);
    std::vector<CPointFloat64> points;
    for (int32_t i = 0; i < count; ++i) {
        ComPtr<IPoint> p;
        EXPECT_EQ(object->get_Point(i, p.put()), S_OK);
        points.push_back(Coordinates(p.get()));
    }
    return points;
}

// Returns a plain int so that tests can compare with bare numbers, including values such as 9. The
// variable starts at 0, so a failing getter would look like type 0, and it is the check on the
// result code that tells the two apart.
int TypeOf(IPoints* object) {
    eShapeType type{};
    EXPECT_EQ(object->get_ShapeType(&type), S_OK);
    return type;
}

// The extent arrives as a rectangle object and is flattened to a DRect, whose values run left,
// top, right, bottom. The points (9, 9), (1, 1) and (5, 5) therefore give DRect(1, 9, 9, 1).
DRect ExtentOf(IPoints* object) {
    ComPtr<IRectangle> rect;
    EXPECT_EQ(object->get_Extent(rect.put()), S_OK);
    DRect r;
    GetRectFromIRectangle(rect.get(), &r);
    return r;
}

// The first edge goes up and the second goes right, which is clockwise and gives a positive area.
// The first corner is repeated at the end, so the square counts five points, a number the tests
// below rely on.
const std::initializer_list<CPointFloat64> kClockwiseSquare = {{0, 0}, {0, 1}, {1, 1}, {1, 0}, {0, 0}};

TEST(PointsObject, NewObjectAndTypeSetter) {
    auto points = Create<IPoints>(CLSID_points, IID_IPoints);
    ASSERT_TRUE(points);
    // Starting from -1 makes a getter that succeeds without writing anything fail the next
    // comparison.
    int32_t count = -1;
    EXPECT_EQ(points->get_Count(&count), S_OK);
    EXPECT_EQ(count, 0);
    // Without points the extent is inverted: left 1 is greater than right 0, and bottom 1 is
    // greater than top 0. That keeps it distinct from the extent of a single point at the origin.
    EXPECT_EQ(ExtentOf(points.get()), DRect(1, 0, 0, 1));
    EXPECT_EQ(TypeOf(points.get()), 0);

    // A type that is not known is ignored rather than refused. The call reports success, so only
    // reading the type back shows that nothing changed.
    EXPECT_EQ(points->put_ShapeType(static_cast<eShapeType>(5)), S_OK);
    EXPECT_EQ(TypeOf(points.get()), 0) << "5 is no shape type";
    EXPECT_EQ(points->put_ShapeType(static_cast<eShapeType>(9)), S_OK);
    EXPECT_EQ(TypeOf(points.get()), 9);

    EXPECT_EQ(points->get_Count(nullptr), E_POINTER);
    EXPECT_EQ(points->get_Extent(nullptr), E_POINTER);
    EXPECT_EQ(points->get_ShapeType(nullptr), E_POINTER);
}

TEST(PointsObject, AreaAndLengthByType) {
    // The area is signed by direction, so the same unit square gives 1 clockwise and -1 the other
    // way round. The length adds up the stored segments only: the two-point ring from (0, 0) to
    // (3, 4) measures 5, not the 10 that an implied way back would give.
    struct Case {
        const char* why;
        int type;
        std::initializer_list<CPointFloat64> points;
        double area, length;
    } cases[] = {
        {"clockwise ring", 2, kClockwiseSquare, 1, 4},
        {"counter-clockwise ring", 2, {{0, 0}, {1, 0}, {1, 1}, {0, 1}, {0, 0}}, -1, 4},
        {"the same points as a line", 1, kClockwiseSquare, 0, 4},
        {"a multipoint has neither", 3, kClockwiseSquare, 0, 0},
        {"a two-point ring has no area", 2, {{0, 0}, {3, 4}}, 0, 5},
        {"type 9 is not measured", 9, kClockwiseSquare, 0, 0},
    };
    for (const Case& c : cases) {
        auto points = NewPoints(c.type, c.points);
        // NaN equals nothing, itself included, so an output left unwritten fails even where the
        // expected value is 0.
        double area = NAN, length = NAN;
        EXPECT_EQ(points->get_Area(&area), S_OK) << c.why;
        EXPECT_EQ(points->get_Length(&length), S_OK) << c.why;
        EXPECT_DOUBLE_EQ(area, c.area) << c.why;
        EXPECT_DOUBLE_EQ(length, c.length) << c.why;
    }
}

// Follows one list through a series of edits, so each step depends on the ones before it. Insert
// and get_Point refuse a bad index, while RemovePoint and putref_Point accept it and do nothing.
TEST(PointsObject, EditingByIndex) {
    auto points = NewPoints(1, {{0, 0}, {1, 1}});
    auto p = NewPointAt(5, 5);
    EXPECT_EQ(points->Insert(2, p.get()), S_OK) << "Count appends";
    EXPECT_EQ(points->Insert(0, NewPointAt(-1, -1).get()), S_OK);
    // The point appended at index 2 has moved to index 3, because the later insert at 0 shifted
    // the rest up by one.
    EXPECT_EQ(PointsOf(points.get()), (std::vector<CPointFloat64>{{-1, -1}, {0, 0}, {1, 1}, {5, 5}}));
    // With four points the valid insert positions are 0 to 4, so -1 and 5 are the nearest values
    // outside the range on either side.
    EXPECT_EQ(points->Insert(-1, p.get()), E_INVALIDARG);
    EXPECT_EQ(points->Insert(5, p.get()), E_INVALIDARG);
    EXPECT_EQ(points->Insert(0, nullptr), E_INVALIDARG);

    EXPECT_EQ(points->RemovePoint(4), S_OK) << "Count is no point: nothing happens";
    EXPECT_EQ(points->RemovePoint(-1), S_OK);
    // Index 4 equals Count here. Putting a point there neither appends nor fails, unlike Insert at
    // the same index.
    EXPECT_EQ(points->putref_Point(4, p.get()), S_OK);
    EXPECT_EQ(PointsOf(points.get()).size(), 4u);

    // Replaces (-1, -1) with (9, 9), after which removing index 1 drops (0, 0). What remains is
    // (9, 9), (1, 1), (5, 5).
    EXPECT_EQ(points->putref_Point(0, NewPointAt(9, 9).get()), S_OK);
    EXPECT_EQ(points->RemovePoint(1), S_OK);
    EXPECT_EQ(PointsOf(points.get()), (std::vector<CPointFloat64>{{9, 9}, {1, 1}, {5, 5}}));
    // An extent that only grew with the points would still reach down to -1, from the point that
    // has since been replaced.
    EXPECT_EQ(ExtentOf(points.get()), DRect(1, 9, 9, 1)) << "the extent follows removals";

    ComPtr<IPoint> none;
    // Three points are left, so 3 is the first index past the end. The out pointer stays null
    // after both failures.
    EXPECT_EQ(points->get_Point(3, none.put()), E_INVALIDARG);
    EXPECT_EQ(points->get_Point(-1, none.put()), E_INVALIDARG);
    EXPECT_FALSE(none);

    EXPECT_EQ(points->Clear(), S_OK);
    EXPECT_EQ(PointsOf(points.get()).size(), 0u);
    EXPECT_EQ(ExtentOf(points.get()), DRect(1, 0, 0, 1));
    EXPECT_EQ(TypeOf(points.get()), 1) << "Clear keeps the type";
}

TEST(PointsObject, ContainsAndIntersects) {
    auto ring = NewPoints(2, {{0, 0}, {0, 10}, {10, 10}, {10, 0}, {0, 0}});
    auto insideLine = NewPoints(1, {{2, 2}, {8, 8}});
    auto crossingLine = NewPoints(1, {{5, 5}, {15, 5}});
    auto rectangle = Create<IRectangle>(CLSID_MyRectangle, IID_IRectangle);
    // The rectangle spans 1 to 9 on both axes and so keeps clear of the ring's edges at 0 and 10.
    SetIRectangleFromRect(rectangle.get(), DRect(1, 9, 9, 1));
    auto inside = NewPointAt(5, 5), onEdge = NewPointAt(0, 5), outside = NewPointAt(11, 5);
    struct Case {
        const char* why;
        IDispatch* other;
        bool contains, intersects;
    } cases[] = {
        {"point inside", inside.get(), true, true},
        {"point on the edge: strict containment", onEdge.get(), false, true},
        {"point outside", outside.get(), false, false},
        {"line inside", insideLine.get(), true, true},
        {"line leaving the ring", crossingLine.get(), false, true},
        {"rectangle inside", rectangle.get(), true, true},
    };
    for (const Case& c : cases) {
        // 7 is neither VARIANT_TRUE (-1) nor VARIANT_FALSE (0), so an answer that was not written
        // cannot pass for either.
        VARIANT_BOOL contains = 7, intersects = 7;
        EXPECT_EQ(ring->Contains(c.other, &contains), S_OK) << c.why;
        EXPECT_EQ(ring->Intersects(c.other, &intersects), S_OK) << c.why;
        EXPECT_EQ(contains, c.contains ? VARIANT_TRUE : VARIANT_FALSE) << c.why;
        EXPECT_EQ(intersects, c.intersects ? VARIANT_TRUE : VARIANT_FALSE) << c.why;
    }

    // A line region: a point along it.
    VARIANT_BOOL answer = VARIANT_FALSE;
    // The line runs from (5, 5) to (15, 5), so (10, 5) lies in the middle of its only segment.
    // Matching the end points alone would not find it.
    EXPECT_EQ(crossingLine->Intersects(NewPointAt(10, 5).get(), &answer), S_OK);
    EXPECT_EQ(answer, VARIANT_TRUE);
}

// Separates the ways a relation can fail: an object that is no shape is an invalid argument with a
// message, a null pointer is E_POINTER, and a ring without points fails while its region is built.
TEST(PointsObject, RelationErrors) {
    auto ring = NewPoints(2, kClockwiseSquare);
    NotAShape stranger;
    VARIANT_BOOL answer = VARIANT_TRUE;
    // Clears the calling thread's error object, so the message read below cannot be left over from
    // earlier calls.
    SetErrorInfo(0, nullptr);
    EXPECT_EQ(ring->Contains(&stranger, &answer), E_INVALIDARG);
    EXPECT_EQ(ErrorReported(), u"Korvel.Points.1: Shape required.");
    EXPECT_EQ(ring->Intersects(&stranger, &answer), E_INVALIDARG);
    EXPECT_EQ(ErrorReported(), u"Korvel.Points.1: Shape required.");
    EXPECT_EQ(ring->Contains(nullptr, &answer), E_POINTER);
    EXPECT_EQ(ring->Intersects(NewPointAt(0, 0).get(), nullptr), E_POINTER);

    // Type 9 has no region: always false, and the argument is still checked.
    auto unmeasured = NewPoints(9, kClockwiseSquare);
    // Set to true beforehand, so the false expected below has to be written by the call. As a ring
    // of type 2 the same points would hold (0.5, 0.5).
    answer = VARIANT_TRUE;
    EXPECT_EQ(unmeasured->Intersects(NewPointAt(0.5, 0.5).get(), &answer), S_OK);
    EXPECT_EQ(answer, VARIANT_FALSE);
    EXPECT_EQ(unmeasured->Contains(&stranger, &answer), E_INVALIDARG);

    // No points: the region cannot be built.
    auto empty = NewPoints(2, {});
    // The argument is a proper point, so the error comes from the empty ring itself. The answer
    // reads false even though the call fails.
    EXPECT_EQ(empty->Contains(NewPointAt(0, 0).get(), &answer), E_OUTOFMEMORY);
    EXPECT_EQ(answer, VARIANT_FALSE);

    // Error info is offered for IPoints only.
    auto info = ring.query<ISupportErrorInfo>(IID_ISupportErrorInfo);
    ASSERT_TRUE(info);
    // ISupportErrorInfo answers S_OK for an interface whose errors carry information and S_FALSE
    // for one whose errors do not. The second is still a success code, so callers have to compare
    // it exactly.
    EXPECT_EQ(info->InterfaceSupportsErrorInfo(IID_IPoints), S_OK);
    EXPECT_EQ(info->InterfaceSupportsErrorInfo(IID_ICShape), S_FALSE);
}

TEST(PointsObject, CloneIsIndependent) {
    auto original = NewPoints(2, kClockwiseSquare);
    ComPtr<IPoints> copy;
    ASSERT_EQ(original->Clone(copy.put()), S_OK);
    EXPECT_EQ(TypeOf(copy.get()), 2);
    EXPECT_EQ(PointsOf(copy.get()), PointsOf(original.get()));
    // One edit changes the number of points and the other changes a point in place. Storage shared
    // between the two objects would show up in the original through either of them.
    copy->AddPoint(7, 7);
    copy->putref_Point(0, NewPointAt(-3, -3).get());
    EXPECT_EQ(PointsOf(original.get()), std::vector<CPointFloat64>(kClockwiseSquare));

    // Without points the type still passes on.
    auto empty = NewPoints(3, {});
    ASSERT_EQ(empty->Clone(copy.put()), S_OK);
    EXPECT_EQ(TypeOf(copy.get()), 3);

    // The ring type of the storage goes with the points.
    auto shaped = ComPtr<CPointsObj>::Adopt(NewPointsObject(2, nullptr, 0, RingType::Unknown));
    // The vector is a temporary that is gone after this statement, so the pointer passed here is
    // good for the length of the call only.
    shaped->Storage().SetPoints(std::vector<CPointFloat64>(kClockwiseSquare).data(), 5);
    // The points run clockwise, which the tests use for outer rings. Finding Hole in the clone
    // therefore shows that the stored tag was copied and not worked out again from the direction.
    shaped->Storage().SetRingType(RingType::Hole);
    ASSERT_EQ(shaped->Clone(copy.put()), S_OK);
    EXPECT_EQ(copy.query<IShape>(IID_IShape)->GetPartRingType(0), RingType::Hole);
}

TEST(PointsObject, CentroidCrossingsAndNearestPoint) {
    ComPtr<IPoint> centroid;
    EXPECT_EQ(NewPoints(2, kClockwiseSquare)->get_Centroid(centroid.put()), S_OK);
    EXPECT_EQ(Coordinates(centroid.get()), (CPointFloat64{0.5, 0.5}));
    // A line's centroid is the point halfway along it, here 2 of 4 units from the start.
    EXPECT_EQ(NewPoints(1, {{0, 0}, {4, 0}})->get_Centroid(centroid.put()), S_OK);
    EXPECT_EQ(Coordinates(centroid.get()), (CPointFloat64{2, 0}));
    // The pointer still held the line's centroid before this call. After the failure it is null,
    // so a caller cannot mistake an older result for a new one.
    EXPECT_EQ(NewPoints(2, {})->get_Centroid(centroid.put()), E_INVALIDARG);
    EXPECT_FALSE(centroid);

    // Two diagonals of a square cross at its centre; a third line misses.
    auto diagonal = NewPoints(1, {{0, 0}, {2, 2}});
    auto other = NewPoints(1, {{0, 2}, {2, 0}});
    ComPtr<IPoints> crossings;
    ASSERT_EQ(diagonal->GetCrossings(other.get(), crossings.put()), S_OK);
    ASSERT_TRUE(crossings);
    EXPECT_EQ(TypeOf(crossings.get()), 3);
    EXPECT_EQ(PointsOf(crossings.get()), (std::vector<CPointFloat64>{{1, 1}}));
    // This segment lies away from the diagonal. No crossing is reported as success with a null
    // result, so callers must test the pointer as well as the code.
    EXPECT_EQ(diagonal->GetCrossings(NewPoints(1, {{5, 0}, {6, 0}}).get(), crossings.put()), S_OK);
    EXPECT_FALSE(crossings);
    NotAShape stranger;
    // Unlike Contains and Intersects, which refuse an object that is no shape, GetCrossings treats
    // it as something that crosses nowhere.
    EXPECT_EQ(diagonal->GetCrossings(&stranger, crossings.put()), S_OK);
    EXPECT_FALSE(crossings);
    EXPECT_EQ(diagonal->GetCrossings(other.get(), nullptr), E_POINTER);

    // A multipoint is walked as a polyline: the answer may lie between points.
    ComPtr<IPoint> nearest;
    // (4, 3) drops straight down to (4, 0) at distance 3. The nearer of the two stored points is
    // (0, 0) at distance 5, so the expected answer can only come from the segment between them.
    ASSERT_EQ(NewPoints(3, {{0, 0}, {10, 0}})->FindNearestPoint(NewPointAt(4, 3).get(), nearest.put()), S_OK);
    EXPECT_EQ(Coordinates(nearest.get()), (CPointFloat64{4, 0}));
    EXPECT_EQ(NewPoints(3, {{1, 1}})->FindNearestPoint(NewPointAt(4, 3).get(), nearest.put()), S_OK);
    EXPECT_FALSE(nearest) << "one point has no segment";
    EXPECT_EQ(diagonal->FindNearestPoint(nullptr, nearest.put()), E_INVALIDARG);
}

TEST(PointsObject, SharesItsStorageAsIShape) {
    auto points = NewPoints(1, {{0, 0}, {1, 1}});
    ComPtr<IShape> shape = points.query<IShape>(IID_IShape);
    ASSERT_TRUE(shape);
    // The point is added after the IShape was fetched, so the count read through it shows whether
    // both interfaces see the same storage.
    points->AddPoint(2, 2);
    int count = 0;
    shape->GetPointCount(&count);
    EXPECT_EQ(count, 3) << "the storage itself, not a copy";
    void* none = reinterpret_cast<void*>(1);
    // The way back is closed: the IShape refuses to hand out IPoints and answers E_ABORT. Code
    // that needs both has to keep the IPoints pointer it started from.
    EXPECT_EQ(shape->QueryInterface(IID_IPoints, &none), E_ABORT);
}

// Drives the object as a script would, with names and VARIANT arguments only, and checks which
// VARIANT type each result comes back in.
TEST(PointsObject, ByNameThroughIDispatch) {
    auto points = Create<IDispatch>(CLSID_points, IID_IDispatch);
    EXPECT_EQ(CallByName(points.get(), u"ShapeType", DISPATCH_PROPERTYPUT, {LongArg(2)}, nullptr), S_OK);
    for (const CPointFloat64& p : kClockwiseSquare)
        EXPECT_EQ(CallByName(points.get(), u"AddPoint", DISPATCH_METHOD, {DoubleArg(p.x), DoubleArg(p.y)}, nullptr),
                  S_OK);
    VARIANT result;
    // The name is written in lower case here, so names have to be matched without regard to case.
    ASSERT_EQ(CallByName(points.get(), u"area", DISPATCH_PROPERTYGET, {}, &result), S_OK);
    EXPECT_EQ(result.vt, VT_R8);
    EXPECT_EQ(result.dblVal, 1);
    ASSERT_EQ(CallByName(points.get(), u"Count", DISPATCH_PROPERTYGET, {}, &result), S_OK);
    EXPECT_EQ(result.lVal, 5);
    // An indexed property is a property get with an argument. Index 2 of the square is its third
    // point, (1, 1).
    ASSERT_EQ(CallByName(points.get(), u"Point", DISPATCH_PROPERTYGET, {LongArg(2)}, &result), S_OK);
    ASSERT_EQ(result.vt, VT_DISPATCH);
    // Adopt takes over the reference held in the VARIANT, so the VARIANT must not be cleared as
    // well; that would release the object twice.
    auto corner = ComPtr<IDispatch>::Adopt(result.pdispVal).query<IPoint>(IID_IPoint);
    EXPECT_EQ(Coordinates(corner.get()), (CPointFloat64{1, 1}));
    ASSERT_EQ(CallByName(points.get(), u"Contains", DISPATCH_METHOD, {ObjectArg(corner.get())}, &result), S_OK);
    EXPECT_EQ(result.vt, VT_BOOL);
    EXPECT_EQ(result.boolVal, VARIANT_FALSE) << "a corner lies on the outline";
}

}  // namespace
