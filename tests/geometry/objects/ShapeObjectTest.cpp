// The Shape object through the factory: parts shared with the host, shapes
// attached from blobs and WKT, measures, relations, and GEOS operations
// checked against GEOS called directly.
#include <korvel/korvel.h>

#include "geometry/IShape.h"
#include "geometry/encoding/ByteArrayVariant.h"
#include "geometry/objects/CCShape.h"
#include "geometry/support/GeosOracle.h"
#include "geometry/support/ObjectTestSupport.h"
#include "geometry/support/ShapeTestSupport.h"
#include "platform/comrt/BStr.h"
#include "support/TestData.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>

#include <cmath>
#include <string>

using namespace korvel;
using namespace korvel::testsupport;

namespace {

ComPtr<ICShape> NewShape() { return Create<ICShape>(CLSID_Shape, IID_ICShape); }

// Builds a single ring or line as its own points object. The type belongs to the part and is
// separate from the type of a Shape it is later added to.
ComPtr<IPoints> NewPart(int type, const Ring& ring) {
    auto part = Create<IPoints>(CLSID_points, IID_IPoints);
    part->put_ShapeType(static_cast<eShapeType>(type));
    for (const CPointFloat64& p : ring) part->AddPoint(p.x, p.y);
    return part;
}

// Each part is a temporary that the test lets go of once AddPart returns, so the Shape has to hold
// its own reference. The type is set after the parts, and an empty list would give a typed Shape
// without any.
ComPtr<ICShape> ShapeOfParts(int type, const Parts& parts) {
    auto shape = NewShape();
    for (const Ring& ring : parts) {
        VARIANT_BOOL added = VARIANT_FALSE;
        EXPECT_EQ(shape->AddPart(NewPart(type, ring).get(), &added), S_OK);
        EXPECT_EQ(added, VARIANT_TRUE);
    }
    shape->put_ShapeType(static_cast<eShapeType>(type));
    return shape;
}

ComPtr<ICShape> ShapeFromWkt(const char* wkt) {
    auto shape = NewShape();
    // Widens byte by byte, which is right for ASCII text only; WKT needs nothing more.
    std::u16string text(wkt, wkt + std::strlen(wkt));
    BSTR b = SysAllocString(text.c_str());
    EXPECT_EQ(shape->put_WktData(b), S_OK) << wkt;
    // The text belongs to the caller and is freed straight after the put, so the Shape cannot go
    // on using this pointer.
    SysFreeString(b);
    return shape;
}

std::string WktOf(ICShape* shape) {
    BSTR text = nullptr;
    EXPECT_EQ(shape->get_WktData(&text), S_OK);
    std::string out;
    // The loop accepts a null pointer, so a getter that gives no text yields an empty string.
    // Narrowing each character is lossless because WKT is ASCII.
    for (const OLECHAR* c = text; c && *c; ++c) out.push_back(char(*c));
    // The string returned by the getter belongs to the caller. SysFreeString accepts null, so the
    // failing case needs no branch.
    SysFreeString(text);
    return out;
}

// Gives access to the geometry behind a COM object, which the part and ring helpers work on. The
// result is null if the object does not offer IShape, so callers that dereference it must know
// that it does.
ComPtr<IShape> InternalOf(IUnknown* object) {
    ComPtr<IShape> shape;
    object->QueryInterface(IID_IShape, reinterpret_cast<void**>(shape.put()));
    return shape;
}

// Copies the bytes out so that callers need not deal with the VARIANT. A shape without an encoding
// gives an empty vector.
std::vector<uint8_t> WkbOf(ICShape* shape) {
    VARIANT blob;
    EXPECT_EQ(shape->get_WkbData(&blob), S_OK);
    std::vector<uint8_t> bytes;
    {
        // The inner block ends the view before VariantClear below frees the array that it points
        // into.
        ByteArrayView view(&blob);
        if (view.valid()) bytes.assign(view.data(), view.data() + view.size());
    }
    VariantClear(&blob);
    return bytes;
}

// Takes the getter as a member pointer so that both counters share one check. The -1 start makes a
// getter that writes nothing visible.
int32_t Count(ICShape* shape, HRESULT (ICShape::*member)(int32_t*)) {
    int32_t n = -1;
    EXPECT_EQ((shape->*member)(&n), S_OK);
    return n;
}
int32_t PointCount(ICShape* s) { return Count(s, &ICShape::get_PointCount); }
int32_t PartCount(ICShape* s) { return Count(s, &ICShape::get_PartCount); }

int TypeOf(ICShape* shape) {
    eShapeType type{};
    EXPECT_EQ(shape->get_ShapeType(&type), S_OK);
    return type;
}

double AreaOf(ICShape* shape) {
    // NaN makes an area that was not written fail comparisons, where a 0 could pass for the area
    // of a line.
    double area = NAN;
    EXPECT_EQ(shape->get_Area(&area), S_OK);
    return area;
}

DRect ExtentOf(ICShape* shape) {
    ComPtr<IRectangle> rect;
    EXPECT_EQ(shape->get_Extent(rect.put()), S_OK);
    DRect r;
    GetRectFromIRectangle(rect.get(), &r);
    return r;
}

// A 10 x 10 square (clockwise) with a 2 x 2 hole (counter-clockwise), and a
// 1 x 1 island (clockwise) beside it.
const Parts kSquareWithHoleAndIsland = {
    {{0, 0}, {0, 10}, {10, 10}, {10, 0}, {0, 0}},
    {{4, 4}, {6, 4}, {6, 6}, {4, 6}, {4, 4}},
    {{20, 0}, {20, 1}, {21, 1}, {21, 0}, {20, 0}},
};
// The same geometry as the parts above, in the same ring order: shell, hole, island. Results from
// either source can therefore be compared index by index.
const char* kSquareWithHoleAndIslandWkt =
    "MULTIPOLYGON (((0 0, 0 10, 10 10, 10 0, 0 0), (4 4, 6 4, 6 6, 4 6, 4 4)), ((20 0, 20 1, 21 1, 21 0, 20 0)))";

TEST(ShapeObject, NewShapeIsEmpty) {
    auto shape = NewShape();
    ASSERT_TRUE(shape);
    EXPECT_EQ(TypeOf(shape.get()), 0);
    EXPECT_EQ(PartCount(shape.get()), 0);
    EXPECT_EQ(PointCount(shape.get()), 0);
    // The inverted extent, left 1 above right 0, is how a Shape without points reports that it
    // covers nothing, just as a points object does.
    EXPECT_EQ(ExtentOf(shape.get()), DRect(1, 0, 0, 1));
    EXPECT_EQ(shape->get_ShapeType(nullptr), E_POINTER);
    EXPECT_EQ(shape->get_Extent(nullptr), E_POINTER);
    // The Shape answers no error-info query.
    void* none = reinterpret_cast<void*>(1);
    EXPECT_EQ(shape->QueryInterface(IID_ISupportErrorInfo, &none), E_NOINTERFACE);
}

TEST(ShapeObject, MeasuresOfHolesAndParts) {
    auto shape = ShapeOfParts(2, kSquareWithHoleAndIsland);
    EXPECT_EQ(PartCount(shape.get()), 3);
    // Three closed rings of five points each; the repeated closing points are counted.
    EXPECT_EQ(PointCount(shape.get()), 15);
    // The right edge comes from the island at x = 21 and the top from the large square at y = 10,
    // so the extent has to take in more than the first part.
    EXPECT_EQ(ExtentOf(shape.get()), DRect(0, 10, 21, 0));
    EXPECT_DOUBLE_EQ(AreaOf(shape.get()), 100 - 4 + 1) << "the counter-clockwise hole subtracts";
    double length = 0;
    EXPECT_EQ(shape->get_Length(&length), S_OK);
    // The hole's outline adds to the length although its area subtracts: 40 for the square, 8 for
    // the hole, 4 for the island.
    EXPECT_DOUBLE_EQ(length, 40 + 8 + 4);

    // GEOS measures the same polygon given as WKT.
    Geos geos;
    auto oracle = geos.FromWkt(kSquareWithHoleAndIslandWkt);
    EXPECT_DOUBLE_EQ(AreaOf(shape.get()), geos.Area(oracle.get()));
    ComPtr<IPoint> centroid;
    ASSERT_EQ(shape->get_Centroid(centroid.put()), S_OK);
    // Weighted by signed area, x is (100 * 5 - 4 * 5 + 1 * 20.5) / 97, about 5.16. Taking the hole
    // as solid or leaving out the island would move it by far more than the tolerance.
    auto expected = geos.Own(GEOSGetCentroid_r(geos.handle(), oracle.get()));
    double x = 0, y = 0;
    GEOSGeomGetX_r(geos.handle(), expected.get(), &x);
    GEOSGeomGetY_r(geos.handle(), expected.get(), &y);
    EXPECT_NEAR(Coordinates(centroid.get()).x, x, 1e-12);
    EXPECT_NEAR(Coordinates(centroid.get()).y, y, 1e-12);

    // A line of two parts: the centroid lies halfway along the total length.
    auto line = ShapeOfParts(1, {{{0, 0}, {2, 0}}, {{0, 5}, {0, 9}}});
    ASSERT_EQ(line->get_Centroid(centroid.put()), S_OK);
    // The parts are 2 and 4 long, so halfway is 3 units along. The first part uses up 2 of them,
    // and the last one leads from (0, 5) to (0, 6).
    EXPECT_EQ(Coordinates(centroid.get()), (CPointFloat64{0, 6}));
    // A Shape without geometry fails with E_OUTOFMEMORY, where an empty points object reports
    // E_INVALIDARG. The centroid left from the call before is gone afterwards.
    EXPECT_EQ(NewShape()->get_Centroid(centroid.put()), E_OUTOFMEMORY);
    EXPECT_FALSE(centroid);
}

TEST(ShapeObject, GetPointCountsAcrossParts) {
    auto shape = ShapeOfParts(1, {{{0, 0}, {1, 0}}, {{5, 5}, {6, 6}, {7, 7}}});
    ComPtr<IPoint> point;
    // Points are numbered through the parts in order. The first part holds indexes 0 and 1, so 3
    // is the second point of the second part.
    ASSERT_EQ(shape->GetPoint(3, point.put()), S_OK);
    EXPECT_EQ(Coordinates(point.get()), (CPointFloat64{6, 6}));
    // The two parts hold five points together, so 4 is the last valid index and 5 the first bad
    // one.
    EXPECT_EQ(shape->GetPoint(5, point.put()), E_INVALIDARG);
    EXPECT_EQ(shape->GetPoint(-1, point.put()), E_INVALIDARG);
    EXPECT_EQ(shape->GetPoint(4, nullptr), S_OK) << "the out-parameter may be left out";
}

TEST(ShapeObject, MakeCircleRectangleAndEllipse) {
    auto shape = NewShape();
    ASSERT_EQ(shape->MakeCircle(0, 0, 1), S_OK);
    EXPECT_EQ(TypeOf(shape.get()), 2);
    EXPECT_EQ(PartCount(shape.get()), 1);
    // 360 steps of one degree and one closing point, which is why index 90 is a quarter turn and
    // index 360 is the start again.
    EXPECT_EQ(PointCount(shape.get()), 361);
    ComPtr<IPoint> p;
    shape->GetPoint(0, p.put());
    // The walk begins at the bottom, (0, -1), and reaches (1, 0) after a quarter turn, which makes
    // it counter-clockwise.
    CPointFloat64 first = Coordinates(p.get());
    EXPECT_NEAR(first.x, 0, 1e-12);
    EXPECT_NEAR(first.y, -1, 1e-12);
    shape->GetPoint(90, p.put());
    EXPECT_NEAR(Coordinates(p.get()).x, 1, 1e-9);
    EXPECT_NEAR(Coordinates(p.get()).y, 0, 1e-9);
    shape->GetPoint(360, p.put());
    // Compared exactly, not within a tolerance: the ring must close on the very same coordinates,
    // and a last point off by a rounding error would leave it open.
    EXPECT_EQ(Coordinates(p.get()), first);
    // Counter-clockwise, so the signed area is negative; GEOS agrees on its size.
    Geos geos;
    const double geosArea = geos.Area(geos.FromWkb(WkbOf(shape.get())).get());
    // GEOS gives areas without a sign, so the expected value is negated to match a
    // counter-clockwise ring.
    EXPECT_NEAR(AreaOf(shape.get()), -geosArea, 1e-12);
    // A polygon of 360 sides inscribed in the unit circle has the area 180 * sin(1 degree), about
    // 3.14143. That is some 0.00016 short of pi and within the tolerance.
    EXPECT_NEAR(geosArea, M_PI, 1e-3);

    // The arguments run left, top, right, bottom. The area of +100 checked below shows that the
    // ring is laid out clockwise, unlike the circle.
    ASSERT_EQ(shape->MakeRectangle(0, 10, 10, 0), S_OK);
    EXPECT_EQ(PartCount(shape.get()), 1) << "the circle was cleared";
    EXPECT_DOUBLE_EQ(AreaOf(shape.get()), 100);
    double length = 0;
    shape->get_Length(&length);
    EXPECT_DOUBLE_EQ(length, 40);
    EXPECT_EQ(shape->Clear(), S_OK);
    EXPECT_EQ(ExtentOf(shape.get()), DRect(1, 0, 0, 1));
    EXPECT_EQ(TypeOf(shape.get()), 2) << "Clear keeps the type";

    struct Case {
        const char* why;
        // These two are radii, not full sizes: the call with 4 and 2 around (100, 200) further
        // down reaches from 96 to 104 and up to 202.
        double width, height;
        HRESULT hr;
        int points;
    } cases[] = {
        {"radius 1: a step of pi/32", 1, 0.5, S_OK, 64 + 1},
        {"a radius of 50 km in metres is capped", 50000, 20000, S_OK, 360 + 1},
        {"zero radii", 0, 0, E_INVALIDARG, 0},
        {"negative radii", -2, -3, E_INVALIDARG, 0},
        {"not a number", NAN, 1, E_INVALIDARG, 0},
    };
    for (const Case& c : cases) {
        // Fills the Shape again before each case. A refused ellipse is expected to leave 0 points,
        // so the old geometry goes even when the call fails.
        shape->MakeRectangle(0, 1, 1, 0);
        EXPECT_EQ(shape->MakeEllipse(100, 200, c.width, c.height), c.hr) << c.why;
        EXPECT_EQ(PointCount(shape.get()), c.points) << c.why;
    }
    shape->MakeEllipse(100, 200, 4, 2);
    DRect extent = ExtentOf(shape.get());
    EXPECT_NEAR(extent.xmin, 96, 1e-9);
    EXPECT_NEAR(extent.xmax, 104, 1e-9);
    // The tolerance is looser than for the left and right ends, which leaves room for a polygon
    // whose highest vertex is slightly short of the true top.
    EXPECT_NEAR(extent.ymax, 202, 1e-3);
}

// A Shape holds references to its parts and not copies. Totals such as the point count and the
// extent must therefore be right after a part was edited without the Shape being told.
TEST(ShapeObject, PartsAreSharedWithTheHost) {
    auto shape = ShapeOfParts(1, {{{0, 0}, {1, 1}}});
    ComPtr<IPoints> part;
    ASSERT_EQ(shape->get_Part(0, part.put()), S_OK);
    part->AddPoint(5, 7);
    EXPECT_EQ(PointCount(shape.get()), 3);
    EXPECT_EQ(ExtentOf(shape.get()), DRect(0, 7, 5, 0)) << "the extent follows an edit of a shared part";

    auto other = NewPart(1, {{9, 9}, {10, 10}});
    // The new part replaces the old one in place, and the extent of (9, 10, 10, 9) shows that
    // nothing of the old coordinates lingers.
    EXPECT_EQ(shape->putref_Part(0, other.get()), S_OK);
    EXPECT_EQ(ExtentOf(shape.get()), DRect(9, 10, 10, 9));
    // With one part, index 1 is out of range, and putting a part there does not append it. This is
    // an error here, while putref_Point on a points object ignores a bad index.
    EXPECT_EQ(shape->putref_Part(1, other.get()), E_INVALIDARG);
    EXPECT_EQ(shape->putref_Part(0, nullptr), E_INVALIDARG);
    // The variable still held the first part. A failed get leaves it null.
    EXPECT_EQ(shape->get_Part(1, part.put()), E_INVALIDARG);
    EXPECT_FALSE(part);
    // Set to true first, so the refusal has to write the false itself.
    VARIANT_BOOL added = VARIANT_TRUE;
    EXPECT_EQ(shape->AddPart(nullptr, &added), E_INVALIDARG);
    EXPECT_EQ(added, VARIANT_FALSE);
    // Removing an index that does not exist succeeds and changes nothing, as RemovePoint does on a
    // points object.
    EXPECT_EQ(shape->RemovePart(3), S_OK);
    EXPECT_EQ(PartCount(shape.get()), 1);
    EXPECT_EQ(shape->RemovePart(0), S_OK);
    EXPECT_EQ(PartCount(shape.get()), 0);
    EXPECT_EQ(ExtentOf(shape.get()), DRect(1, 0, 0, 1));
}

TEST(ShapeObject, ImportSharesAndChecksItsArgument) {
    auto points = NewPart(3, {{1, 1}, {2, 2}});
    auto shape = NewShape();
    ASSERT_EQ(shape->Import(points.get()), S_OK);
    // The type is taken from the imported object; nothing else in this test sets it.
    EXPECT_EQ(TypeOf(shape.get()), 3);
    points->AddPoint(3, 3);
    EXPECT_EQ(PointCount(shape.get()), 3) << "imported by reference";

    NotAShape stranger;
    SetErrorInfo(0, nullptr);
    EXPECT_EQ(shape->Import(&stranger), E_INVALIDARG);
    EXPECT_EQ(ErrorReported(), u"Korvel.Shape.1: Shape required.");
    EXPECT_EQ(shape->Import(nullptr), E_INVALIDARG);
    // Both refused imports must come before any change to the Shape, so the three points taken in
    // earlier are still there.
    EXPECT_EQ(PointCount(shape.get()), 3);

    // A Shape importing itself stays as it is (and is still released).
    auto parts = ShapeOfParts(1, {{{0, 0}, {1, 0}}});
    // If the Shape dropped its old geometry before taking the new one, importing itself would
    // leave it empty. The two points show that it does not.
    EXPECT_EQ(parts->Import(parts.get()), S_OK);
    EXPECT_EQ(PointCount(parts.get()), 2);
}

TEST(ShapeObject, ShapeDataAndWkbRoundTrips) {
    auto source = ShapeOfParts(2, kSquareWithHoleAndIsland);
    VARIANT blob;
    ASSERT_EQ(source->get_ShapeData(&blob), S_OK);
    ASSERT_EQ(blob.vt, VT_ARRAY | VT_UI1);
    auto copy = NewShape();
    ASSERT_EQ(copy->put_ShapeData(blob), S_OK);
    // The blob is freed before the copy is read, so the copy cannot be relying on the caller's
    // array.
    VariantClear(&blob);
    EXPECT_EQ(TypeOf(copy.get()), 2);
    // Compares the rings point by point, so the directions, and with them hole and shell, survive
    // the trip as well as the counts.
    EXPECT_EQ(PartsOf(InternalOf(copy.get()).get()), kSquareWithHoleAndIsland);

    // Part(0) turns the attached record into parts: a copy of the first ring
    // that then belongs to the Shape.
    ComPtr<IPoints> part;
    ASSERT_EQ(copy->get_Part(0, part.put()), S_OK);
    int32_t n = 0;
    part->get_Count(&n);
    EXPECT_EQ(n, 5);
    part->AddPoint(50, 50);
    // The added point raises the copy from 15 to 16 because the part now belongs to it. The source
    // stays at 15, as the two were linked only by the blob.
    EXPECT_EQ(PointCount(copy.get()), 16);
    EXPECT_EQ(PointCount(source.get()), 15);

    // WKB: the hole is nested in its shell, the island is a polygon of its
    // own; GEOS reads it as a valid multipolygon of the same area.
    Geos geos;
    auto read = geos.FromWkb(WkbOf(source.get()));
    ASSERT_TRUE(read);
    EXPECT_TRUE(geos.Valid(read.get()));
    EXPECT_EQ(geos.TypeId(read.get()), GEOS_MULTIPOLYGON);
    EXPECT_DOUBLE_EQ(geos.Area(read.get()), 97);
    VARIANT wkb;
    VariantInit(&wkb);
    auto bytes = WkbOf(source.get());
    ASSERT_TRUE(SetByteArrayVariant(&wkb, bytes.data(), bytes.size()));
    auto fromWkb = NewShape();
    ASSERT_EQ(fromWkb->put_WkbData(wkb), S_OK);
    VariantClear(&wkb);
    // 2 marks an outer ring and 1 a hole. The nested polygons come back flattened into the part
    // order they started in.
    EXPECT_EQ(RingTypesOf(InternalOf(fromWkb.get()).get()), (std::vector<int>{2, 1, 2}));
    // The area is the signed one, so 97 also requires that the rings come back with the directions
    // of the source.
    EXPECT_DOUBLE_EQ(AreaOf(fromWkb.get()), 97);

    // Blobs that cannot be read change nothing and still succeed.
    VARIANT bad;
    VariantInit(&bad);
    const uint8_t junk[] = {1, 3, 0};  // shorter than any type word
    SetByteArrayVariant(&bad, junk, sizeof junk);
    // The result code does not tell a host whether the blob was taken in. Only the unchanged area
    // of 97 below shows that it was not.
    EXPECT_EQ(fromWkb->put_WkbData(bad), S_OK);
    EXPECT_EQ(fromWkb->put_ShapeData(bad), S_OK);
    VariantClear(&bad);
    VARIANT empty;
    VariantInit(&empty);
    // An empty VARIANT does not clear the Shape either; hosts have Clear for that.
    EXPECT_EQ(fromWkb->put_ShapeData(empty), S_OK);
    EXPECT_DOUBLE_EQ(AreaOf(fromWkb.get()), 97);

    // A shape of type 9 has no encoding: an empty VARIANT.
    auto unmeasured = ShapeOfParts(9, {{{0, 0}}});
    VARIANT none;
    // The VARIANT is not set up before the call, so the getter has to write VT_EMPTY itself rather
    // than leave it alone.
    ASSERT_EQ(unmeasured->get_ShapeData(&none), S_OK);
    EXPECT_EQ(none.vt, VT_EMPTY);
    ASSERT_EQ(unmeasured->get_WkbData(&none), S_OK);
    EXPECT_EQ(none.vt, VT_EMPTY);
}

TEST(ShapeObject, WktRoundTrip) {
    auto shape = ShapeFromWkt(kSquareWithHoleAndIslandWkt);
    EXPECT_EQ(TypeOf(shape.get()), 2);
    EXPECT_EQ(PartCount(shape.get()), 3);
    EXPECT_EQ(RingTypesOf(InternalOf(shape.get()).get()), (std::vector<int>{2, 1, 2}));
    // Reads back the text the Shape wrote and compares coordinates, not strings, so the number
    // format is free to differ from the text of the test.
    auto again = ShapeFromWkt(WktOf(shape.get()).c_str());
    EXPECT_EQ(PartsOf(InternalOf(again.get()).get()), PartsOf(InternalOf(shape.get()).get()));
    // Coordinates are written with 16 decimals, which makes even whole numbers long.
    EXPECT_EQ(WktOf(ShapeFromWkt("POINT (1 2)").get()), "POINT (1.0000000000000000 2.0000000000000000)");

    auto kept = ShapeFromWkt("LINESTRING (0 0, 3 4)");
    BSTR junk = SysAllocString(u"LINESTRING (0 0,");
    // Text that breaks off fails with E_OUTOFMEMORY, unlike an unreadable blob, which reports
    // success. The length of 5 checked below, from (0, 0) to (3, 4), shows that the old line is
    // kept.
    EXPECT_EQ(kept->put_WktData(junk), E_OUTOFMEMORY);
    SysFreeString(junk);
    EXPECT_EQ(kept->put_WktData(nullptr), E_INVALIDARG);
    EXPECT_EQ(kept->get_WktData(nullptr), E_INVALIDARG);
    double length = 0;
    kept->get_Length(&length);
    EXPECT_EQ(length, 5) << "a failed put leaves the shape";
    BSTR text = nullptr;
    // Type 9 cannot be written while it holds a point. Without points it has a form of its own,
    // GEOMETRYCOLLECTION EMPTY.
    EXPECT_EQ(ShapeOfParts(9, {{{0, 0}}})->get_WktData(&text), E_OUTOFMEMORY);
    EXPECT_EQ(text, nullptr);
}

// Shapes without geometry read and write their WKT in EMPTY forms: a new
// Shape, and GEOS results that leave nothing.
TEST(ShapeObject, EmptyShapesInWkt) {
    EXPECT_EQ(WktOf(NewShape().get()), "POINT EMPTY");
    ComPtr<ICShape> nothing;
    // Two different points have nothing in common, yet the call succeeds and returns an object. An
    // empty result is told apart by its content, not by a null pointer.
    ASSERT_EQ(ShapeFromWkt("POINT (1 2)")->Intersect(ShapeFromWkt("POINT (3 4)").get(), nothing.put()), S_OK);
    EXPECT_EQ(WktOf(nothing.get()), "POINT EMPTY");
    ComPtr<ICShape> hull;
    ASSERT_EQ(NewShape()->ConvexHull(hull.put()), S_OK);
    EXPECT_EQ(WktOf(hull.get()), "POINT EMPTY");
    ComPtr<ICShape> sea;
    ASSERT_EQ(ShapeFromWkt("POLYGON ((0 0, 0 1, 1 1, 1 0, 0 0))")
                  ->Intersect(ShapeFromWkt("POLYGON ((5 5, 5 6, 6 6, 6 5, 5 5))").get(), sea.put()),
              S_OK);
    EXPECT_EQ(WktOf(sea.get()), "POLYGON EMPTY");

    // The type kept by the Shape has no separate value for the multi forms of lines and polygons,
    // so these are written back as the single form. MULTIPOINT has type 3 to itself and keeps its
    // name.
    const struct {
        const char* text;
        int type;
        const char* written;
    } forms[] = {
        {"POINT EMPTY", 0, "POINT EMPTY"},
        {"MULTIPOINT EMPTY", 3, "MULTIPOINT EMPTY"},
        {"LINESTRING EMPTY", 1, "LINESTRING EMPTY"},
        {"MULTILINESTRING EMPTY", 1, "LINESTRING EMPTY"},
        {"POLYGON EMPTY", 2, "POLYGON EMPTY"},
        {"MULTIPOLYGON EMPTY", 2, "POLYGON EMPTY"},
        {"GEOMETRYCOLLECTION EMPTY", 9, "GEOMETRYCOLLECTION EMPTY"},
    };
    for (const auto& form : forms) {
        SCOPED_TRACE(form.text);
        auto shape = ShapeFromWkt(form.text);
        EXPECT_EQ(TypeOf(shape.get()), form.type);
        EXPECT_EQ(PointCount(shape.get()), 0);
        EXPECT_EQ(PartCount(shape.get()), 0);
        EXPECT_EQ(WktOf(shape.get()), form.written);
        // The written form must read back as itself; otherwise an empty shape would change its
        // kind with each save and load.
        EXPECT_EQ(WktOf(ShapeFromWkt(form.written).get()), form.written);
        // The parts view of an emptied Shape of the same type writes the
        // same form.
        auto cleared = ShapeOfParts(form.type, {{{1, 2}}});
        // Clear keeps the type, which is all that is left to choose the EMPTY form from.
        cleared->Clear();
        EXPECT_EQ(WktOf(cleared.get()), form.written);
    }
}

TEST(ShapeObject, CloneIsIndependent) {
    auto original = ShapeOfParts(2, kSquareWithHoleAndIsland);
    ComPtr<ICShape> copy;
    ASSERT_EQ(original->Clone(copy.put()), S_OK);
    EXPECT_EQ(TypeOf(copy.get()), 2);
    EXPECT_EQ(PartsOf(InternalOf(copy.get()).get()), kSquareWithHoleAndIsland);
    // The edits go through a part of the copy as well as its part list. A clone that copied only
    // the list would still share the points objects, and clearing one would empty the original's
    // first ring.
    ComPtr<IPoints> part;
    copy->get_Part(0, part.put());
    part->Clear();
    copy->RemovePart(2);
    EXPECT_EQ(PartsOf(InternalOf(original.get()).get()), kSquareWithHoleAndIsland);

    // An attached shape clones into parts with its ring types.
    auto attached = ShapeFromWkt(kSquareWithHoleAndIslandWkt);
    ASSERT_EQ(attached->Clone(copy.put()), S_OK);
    EXPECT_EQ(RingTypesOf(InternalOf(copy.get()).get()), (std::vector<int>{2, 1, 2}));
    copy->get_Part(1, part.put());
    part->AddPoint(0, 0);
    // The original was read from WKT and holds its 15 points. Editing a part of the clone must not
    // reach them.
    EXPECT_EQ(PointCount(attached.get()), 15);
}

TEST(ShapeObject, ContainsAndIntersects) {
    auto shape = ShapeOfParts(2, kSquareWithHoleAndIsland);
    auto solid = NewPointAt(2, 2), inHole = NewPointAt(5, 5), island = NewPointAt(20.5, 0.5),
         outside = NewPointAt(15, 5);
    // Runs at y = 2, below the hole, and leaves the square at x = 10, so only the outer edge
    // decides this case.
    auto leaving = ShapeOfParts(1, {{{2, 2}, {15, 2}}});
    // Starts in the solid part and ends at the centre of the hole without touching the outer ring.
    auto intoHole = ShapeOfParts(1, {{{2, 5}, {5, 5}}});
    auto rectangle = Create<IRectangle>(CLSID_MyRectangle, IID_IRectangle);
    SetIRectangleFromRect(rectangle.get(), DRect(1, 3, 3, 1));
    // The hole's edge is the polygon's boundary, as the outer ring's is.
    auto onHoleEdge = NewPointAt(5, 4);
    auto alongHoleEdge = ShapeOfParts(1, {{{4, 4}, {6, 4}}});
    auto fillingHole = ShapeOfParts(2, {{{4, 4}, {4, 6}, {6, 6}, {6, 4}, {4, 4}}});
    auto besideHole = ShapeOfParts(2, {{{6, 4}, {6, 6}, {8, 6}, {8, 4}, {6, 4}}});
    // An object lying wholly on the boundary, such as the point or the line on the hole's edge, is
    // met but not contained. An area may share that boundary and still be contained, as the
    // polygon beside the hole and the polygon itself show. The one filling the hole shares only
    // the edge.
    struct Case {
        const char* why;
        IDispatch* other;
        bool contains, intersects;
    } cases[] = {
        {"point in the solid part", solid.get(), true, true},
        {"point in the hole", inHole.get(), false, false},
        {"point on the island", island.get(), true, true},
        {"point outside", outside.get(), false, false},
        {"line leaving the polygon", leaving.get(), false, true},
        {"line ending in the hole", intoHole.get(), false, true},
        {"rectangle in the solid part", rectangle.get(), true, true},
        {"point on the hole's edge", onHoleEdge.get(), false, true},
        {"line along the hole's edge", alongHoleEdge.get(), false, true},
        {"polygon filling the hole", fillingHole.get(), false, true},
        {"polygon in the solid part sharing the hole's edge", besideHole.get(), true, true},
        {"the polygon itself", shape.get(), true, true},
    };
    for (const Case& c : cases) {
        VARIANT_BOOL contains = 7, intersects = 7;
        EXPECT_EQ(shape->Contains(c.other, &contains), S_OK) << c.why;
        EXPECT_EQ(shape->Intersects(c.other, &intersects), S_OK) << c.why;
        EXPECT_EQ(contains, c.contains ? VARIANT_TRUE : VARIANT_FALSE) << c.why;
        EXPECT_EQ(intersects, c.intersects ? VARIANT_TRUE : VARIANT_FALSE) << c.why;
    }
    NotAShape stranger;
    VARIANT_BOOL answer = VARIANT_TRUE;
    SetErrorInfo(0, nullptr);
    EXPECT_EQ(shape->Contains(&stranger, &answer), E_INVALIDARG);
    EXPECT_EQ(ErrorReported(), u"Korvel.Shape.1: Shape required.");
    // A null shape is E_POINTER here, while the overlay operations answer E_INVALIDARG to the same
    // mistake.
    EXPECT_EQ(shape->Intersects(nullptr, &answer), E_POINTER);

    // Meeting is symmetric: the polygon filling the hole meets the polygon.
    EXPECT_EQ(fillingHole->Intersects(shape.get(), &answer), S_OK);
    EXPECT_EQ(answer, VARIANT_TRUE);
    // Containment is not symmetric: the small polygon touches the large one along the hole's edge
    // and holds none of its area.
    EXPECT_EQ(fillingHole->Contains(shape.get(), &answer), S_OK);
    EXPECT_EQ(answer, VARIANT_FALSE);

    // The same through an attached WKT polygon.
    auto attached = ShapeFromWkt(kSquareWithHoleAndIslandWkt);
    EXPECT_EQ(attached->Contains(inHole.get(), &answer), S_OK);
    EXPECT_EQ(answer, VARIANT_FALSE);
    EXPECT_EQ(attached->Contains(island.get(), &answer), S_OK);
    EXPECT_EQ(answer, VARIANT_TRUE);
    EXPECT_EQ(attached->Contains(attached.get(), &answer), S_OK);
    EXPECT_EQ(answer, VARIANT_TRUE);
    EXPECT_EQ(attached->Intersects(fillingHole.get(), &answer), S_OK);
    EXPECT_EQ(answer, VARIANT_TRUE);
}

// Contains and Intersects keep the Shape's search region between calls:
// every way of changing the geometry must show in the next answer. Each
// edit moves the square (0, 0)-(10, 10) off the point (5, 5).
TEST(ShapeObject, RelationsFollowEveryEdit) {
    const Ring square = {{0, 0}, {0, 10}, {10, 10}, {10, 0}, {0, 0}};
    // Spans 20 to 30 in x, so it shares no point with the square and is well away from (5, 5).
    const Ring far = {{20, 0}, {20, 10}, {30, 10}, {30, 0}, {20, 0}};
    auto farShape = ShapeOfParts(2, {far});
    // Frees the VARIANT in its destructor, so the two blobs are released even if an ASSERT leaves
    // the test early.
    struct Blob {
        VARIANT value;
        Blob() { VariantInit(&value); }
        ~Blob() { VariantClear(&value); }
    } farWkb, farData;
    const std::vector<uint8_t> bytes = WkbOf(farShape.get());
    ASSERT_TRUE(SetByteArrayVariant(&farWkb.value, bytes.data(), bytes.size()));
    ASSERT_EQ(farShape->get_ShapeData(&farData.value), S_OK);
    // A Shape imported by another is its live geometry.
    auto imported = ShapeOfParts(2, {square});

    using Edit = std::function<void(ICShape*, IPoints*)>;
    // Each edit receives the Shape and the part it was built from, because changes can come in
    // through either. An ASSERT inside one of these functions ends only that function, and the
    // checks after the edit still run.
    const struct {
        const char* why;
        Edit edit;
    } edits[] = {
        {"a vertex of a part handed out moved",
         [](ICShape* shape, IPoints*) {
             ComPtr<IPoints> part;
             ASSERT_EQ(shape->get_Part(0, part.put()), S_OK);
             // Moves the corner (10, 10) to (1, 1), which folds the square in past (5, 5). The
             // Shape itself is not called, so it has to notice the change in its part.
             ASSERT_EQ(part->putref_Point(2, NewPointAt(1, 1).get()), S_OK);
         }},
        {"the part handed in cleared and drawn again",
         [&](ICShape*, IPoints* kept) {
             // The ring ends up with five points again, so a kept region cannot be judged by the
             // number of points.
             ASSERT_EQ(kept->Clear(), S_OK);
             for (const CPointFloat64& p : far) ASSERT_EQ(kept->AddPoint(p.x, p.y), S_OK);
         }},
        {"a point of the part handed in removed, one inserted",
         [](ICShape*, IPoints* kept) {
             // Takes out (10, 10) and puts (1, 1) in its place. The count returns to five, leaving
             // only the coordinates to tell the difference.
             ASSERT_EQ(kept->RemovePoint(2), S_OK);
             ASSERT_EQ(kept->Insert(2, NewPointAt(1, 1).get()), S_OK);
         }},
        {"a hole added",
         [](ICShape* shape, IPoints*) {
             VARIANT_BOOL added = VARIANT_FALSE;
             // The ring runs counter-clockwise from 4 to 6 around (5, 5). The outer square is
             // untouched, but the point now lies in a hole.
             ASSERT_EQ(shape->AddPart(NewPart(2, {{4, 4}, {6, 4}, {6, 6}, {4, 6}, {4, 4}}).get(), &added), S_OK);
         }},
        {"the part replaced", [&](ICShape* shape, IPoints*) { ASSERT_EQ(shape->putref_Part(0, NewPart(2, far).get()), S_OK); }},
        {"the part removed", [](ICShape* shape, IPoints*) { ASSERT_EQ(shape->RemovePart(0), S_OK); }},
        {"cleared", [](ICShape* shape, IPoints*) { ASSERT_EQ(shape->Clear(), S_OK); }},
        {"made a line", [](ICShape* shape, IPoints*) { ASSERT_EQ(shape->put_ShapeType(eShapeType(1)), S_OK); }},
        {"made a rectangle", [](ICShape* shape, IPoints*) { ASSERT_EQ(shape->MakeRectangle(20, 10, 30, 0), S_OK); }},
        {"made a circle", [](ICShape* shape, IPoints*) { ASSERT_EQ(shape->MakeCircle(50, 50, 1), S_OK); }},
        {"made an ellipse", [](ICShape* shape, IPoints*) { ASSERT_EQ(shape->MakeEllipse(50, 50, 2, 1), S_OK); }},
        {"WKT put", [](ICShape* shape, IPoints*) {
             BSTR text = SysAllocString(u"POLYGON ((20 0, 20 10, 30 10, 30 0, 20 0))");
             ASSERT_EQ(shape->put_WktData(text), S_OK);
             SysFreeString(text);
         }},
        {"WKB put", [&](ICShape* shape, IPoints*) { ASSERT_EQ(shape->put_WkbData(farWkb.value), S_OK); }},
        {"shape data put", [&](ICShape* shape, IPoints*) { ASSERT_EQ(shape->put_ShapeData(farData.value), S_OK); }},
        {"another Shape imported", [&](ICShape* shape, IPoints*) { ASSERT_EQ(shape->Import(farShape.get()), S_OK); }},
        {"the Shape imported edited",
         [&](ICShape* shape, IPoints*) {
             ASSERT_EQ(shape->Import(imported.get()), S_OK);
             VARIANT_BOOL answer = VARIANT_FALSE;
             // Asking here first builds a region from the imported geometry. Without this call the
             // later edit would have no kept answer to make stale.
             ASSERT_EQ(shape->Contains(NewPointAt(5, 5).get(), &answer), S_OK);
             ASSERT_EQ(answer, VARIANT_TRUE);
             // Changes the imported Shape only. The importing Shape has to look through to it
             // before using its own region again.
             ASSERT_EQ(imported->MakeRectangle(20, 10, 30, 0), S_OK);
         }},
    };
    for (const auto& e : edits) {
        SCOPED_TRACE(e.why);
        auto shape = NewShape();
        // Contains needs the Shape to be a polygon; as a line the square would hold nothing but
        // its outline.
        shape->put_ShapeType(eShapeType(2));
        auto kept = NewPart(2, square);
        VARIANT_BOOL answer = VARIANT_FALSE;
        ASSERT_EQ(shape->AddPart(kept.get(), &answer), S_OK);
        auto inside = NewPointAt(5, 5);
        // The first round builds the search region and the second asks again with nothing changed,
        // so both a fresh and a kept region are covered before the edit.
        for (int call = 0; call < 2; ++call) {
            ASSERT_EQ(shape->Contains(inside.get(), &answer), S_OK);
            EXPECT_EQ(answer, VARIANT_TRUE);
            ASSERT_EQ(shape->Intersects(inside.get(), &answer), S_OK);
            EXPECT_EQ(answer, VARIANT_TRUE);
        }
        e.edit(shape.get(), kept.get());
        ASSERT_EQ(shape->Contains(inside.get(), &answer), S_OK);
        EXPECT_EQ(answer, VARIANT_FALSE);
        ASSERT_EQ(shape->Intersects(inside.get(), &answer), S_OK);
        EXPECT_EQ(answer, VARIANT_FALSE);
    }
}

TEST(ShapeObject, GeosOperationsAgreeWithGeos) {
    Geos geos;
    const char* a = "POLYGON ((0 0, 0 10, 10 10, 10 0, 0 0))";
    const char* b = "POLYGON ((5 5, 5 15, 15 15, 15 5, 5 5))";
    auto shapeA = ShapeFromWkt(a);
    auto shapeB = ShapeFromWkt(b);
    auto geosA = geos.FromWkt(a);
    auto geosB = geos.FromWkt(b);
    GEOSContextHandle_t h = geos.handle();

    // Pairs what the Shape returns with the geometry GEOS computes from the same input, so one
    // loop can compare the operations.
    struct Case {
        const char* what;
        HRESULT hr;
        ComPtr<ICShape> result;
        Geos::Geometry expected;
    };
    Case cases[5];
    // The last argument is the number of segments GEOS uses for a quarter circle. Rounded corners
    // change the area, so the Shape's own Buffer has to use the same 18 to agree within 1e-9.
    cases[0] = {"buffer 1", S_OK, {}, geos.Own(GEOSBuffer_r(h, geosA.get(), 1, 18))};
    // Called after the entry is in place, because the result pointer lives inside the array
    // element that the line above assigns.
    cases[0].hr = shapeA->Buffer(1, cases[0].result.put());
    cases[1] = {"intersection", S_OK, {}, geos.Own(GEOSIntersection_r(h, geosA.get(), geosB.get()))};
    cases[1].hr = shapeA->Intersect(shapeB.get(), cases[1].result.put());
    cases[2] = {"union", S_OK, {}, geos.Own(GEOSUnion_r(h, geosA.get(), geosB.get()))};
    cases[2].hr = shapeA->Union(shapeB.get(), cases[2].result.put());
    cases[3] = {"difference", S_OK, {}, geos.Own(GEOSDifference_r(h, geosA.get(), geosB.get()))};
    cases[3].hr = shapeA->Difference(shapeB.get(), cases[3].result.put());
    // (1, 1) lies inside the triangle of the other three points, so the hull drops it and covers 4
    // * 3 / 2 = 6.
    auto triangle = ShapeOfParts(3, {{{0, 0}, {4, 0}, {1, 1}, {0, 3}}});
    auto geosTriangle = geos.FromWkt("MULTIPOINT ((0 0), (4 0), (1 1), (0 3))");
    cases[4] = {"convex hull", S_OK, {}, geos.Own(GEOSConvexHull_r(h, geosTriangle.get()))};
    cases[4].hr = triangle->ConvexHull(cases[4].result.put());
    for (Case& c : cases) {
        ASSERT_EQ(c.hr, S_OK) << c.what;
        ASSERT_TRUE(c.result) << c.what;
        // Reads the result back as WKB, so the comparison covers the encoding of an operation's
        // result as well as the operation.
        auto got = geos.FromWkb(WkbOf(c.result.get()));
        ASSERT_TRUE(got) << c.what;
        EXPECT_NEAR(geos.Area(got.get()), geos.Area(c.expected.get()), 1e-9) << c.what;
        // The Shape's area has a sign that follows the ring direction and the area from GEOS has
        // none, hence the absolute value.
        EXPECT_NEAR(std::fabs(AreaOf(c.result.get())), geos.Area(c.expected.get()), 1e-9) << c.what;
        EXPECT_EQ(TypeOf(c.result.get()), 2) << c.what;
    }
    // The squares overlap from 5 to 10 on both axes. The check is signed, so this result's outer
    // ring has to be clockwise.
    EXPECT_NEAR(AreaOf(cases[1].result.get()), 25, 1e-12);

    // A square minus a square inside it: a shell and a hole.
    auto inner = ShapeFromWkt("POLYGON ((2 2, 2 4, 4 4, 4 2, 2 2))");
    ComPtr<ICShape> holed;
    ASSERT_EQ(shapeA->Difference(inner.get(), holed.put()), S_OK);
    EXPECT_EQ(RingTypesOf(InternalOf(holed.get()).get()), (std::vector<int>{2, 1}));
    // The outer 100 less the inner 2 x 2 square; the hole must run against the shell for the
    // signed sum to come out at 96.
    EXPECT_DOUBLE_EQ(AreaOf(holed.get()), 96);
}

// GEOS succeeds with an empty result where nothing is left: an empty Shape
// of the result's kind, which further overlays take as nothing.
TEST(ShapeObject, EmptyOverlaysGiveEmptyShapes) {
    auto square = ShapeFromWkt("POLYGON ((0 0, 0 1, 1 1, 1 0, 0 0))");
    auto far = ShapeFromWkt("POLYGON ((5 5, 5 6, 6 6, 6 5, 5 5))");
    auto farLine = ShapeFromWkt("LINESTRING (7 7, 8 9)");
    struct Case {
        const char* why;
        // Intersect and Difference have the same signature, so a member pointer lets one table
        // cover both.
        HRESULT (ICShape::*operation)(IDispatch*, ICShape**);
        ICShape* a;
        ICShape* b;
        // An empty result keeps a kind: a polygon met with a line gives an empty line, since a
        // line is the most the two could share.
        int type;
    } cases[] = {
        {"disjoint squares meet in nothing", &ICShape::Intersect, square.get(), far.get(), 2},
        {"a square minus itself", &ICShape::Difference, square.get(), square.get(), 2},
        {"a line minus itself", &ICShape::Difference, farLine.get(), farLine.get(), 1},
        {"a square and a line apart", &ICShape::Intersect, square.get(), farLine.get(), 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        ComPtr<ICShape> result;
        ASSERT_EQ((c.a->*c.operation)(c.b, result.put()), S_OK);
        ASSERT_TRUE(result);
        EXPECT_EQ(PartCount(result.get()), 0);
        EXPECT_EQ(PointCount(result.get()), 0);
        EXPECT_EQ(TypeOf(result.get()), c.type);
        EXPECT_EQ(ExtentOf(result.get()), DRect());
    }

    // A buffer that swallows its shape, and the buffer and hull of an empty
    // Shape, leave nothing too.
    auto fresh = NewShape();
    const struct {
        const char* why;
        ICShape* shape;
        double distance;  // NaN for the hull
        int type;
    } unary[] = {
        {"a square's buffer by -1", square.get(), -1, 2},
        {"a new Shape's buffer", fresh.get(), 1, 2},
        {"a new Shape's hull", fresh.get(), std::numeric_limits<double>::quiet_NaN(), 0},
    };
    for (const auto& c : unary) {
        SCOPED_TRACE(c.why);
        ComPtr<ICShape> result;
        // NaN serves as a mark in the table only and is not passed to Buffer, which refuses it.
        ASSERT_EQ(std::isnan(c.distance) ? c.shape->ConvexHull(result.put()) : c.shape->Buffer(c.distance, result.put()),
                  S_OK);
        ASSERT_TRUE(result);
        EXPECT_EQ(PartCount(result.get()), 0);
        EXPECT_EQ(PointCount(result.get()), 0);
        EXPECT_EQ(TypeOf(result.get()), c.type);
    }

    // The empty result is nothing in the next overlay.
    ComPtr<ICShape> empty, joined, met;
    ASSERT_EQ(square->Intersect(far.get(), empty.put()), S_OK);
    // Joining nothing to the far square gives that square back, with an area of 1. The absolute
    // value leaves the ring direction open.
    ASSERT_EQ(empty->Union(far.get(), joined.put()), S_OK);
    EXPECT_DOUBLE_EQ(std::fabs(AreaOf(joined.get())), 1);
    ASSERT_EQ(far->Intersect(empty.get(), met.put()), S_OK);
    EXPECT_EQ(PartCount(met.get()), 0);
}

TEST(ShapeObject, GeosFailuresAndArgumentErrors) {
    auto square = ShapeFromWkt("POLYGON ((0 0, 0 1, 1 1, 1 0, 0 0))");
    auto far = ShapeFromWkt("POLYGON ((5 5, 5 6, 6 6, 6 5, 5 5))");
    ComPtr<ICShape> result;
    NotAShape stranger;
    SetErrorInfo(0, nullptr);
    EXPECT_EQ(square->Union(&stranger, result.put()), E_INVALIDARG);
    EXPECT_EQ(ErrorReported(), u"Korvel.Shape.1: Shape required.");
    // For the overlays a missing shape is an invalid argument, the same code as for an object that
    // is no shape. A missing place for the result is E_POINTER.
    EXPECT_EQ(square->Difference(nullptr, result.put()), E_INVALIDARG);
    EXPECT_EQ(square->Intersect(far.get(), nullptr), E_POINTER);
    // A ring the host left open is refused by GEOS, which says why.
    auto open = ShapeOfParts(2, {{{0, 0}, {0, 1}, {1, 1}, {1, 0}}});
    SetErrorInfo(0, nullptr);
    EXPECT_EQ(open->Buffer(1, result.put()), E_OUTOFMEMORY);
    EXPECT_FALSE(result);
    const std::u16string bufferError = ErrorReported();
    // rfind with position 0 tests for a prefix. The wording after it comes from GEOS and is left
    // open; it is printed if the check fails.
    EXPECT_EQ(bufferError.rfind(u"Korvel.Shape.1: GEOS: ", 0), 0u) << std::string(bufferError.begin(), bufferError.end());
    SetErrorInfo(0, nullptr);
    // The failure lies in the Shape the method is called on, so the code is E_OUTOFMEMORY although
    // the argument is a good square.
    EXPECT_EQ(open->Intersect(square.get(), result.put()), E_OUTOFMEMORY);
    EXPECT_EQ(ErrorReported().rfind(u"Korvel.Shape.1: GEOS: ", 0), 0u);
}

// Each of these took the host process down inside GEOS. The distance is
// the argument to blame in Buffer; the other shape in the overlays. A
// Shape whose own coordinates GEOS cannot take just fails.
TEST(ShapeObject, NumbersGeosCannotTakeAreRefused) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    auto square = ShapeFromWkt("POLYGON ((0 0, 0 1, 1 1, 1 0, 0 0))");
    ComPtr<ICShape> result;
    // 1e308 is an ordinary finite number and is refused with the rest, so testing for NaN and
    // infinity alone would not be enough.
    for (double distance : {nan, inf, -inf, 1e308}) {
        SCOPED_TRACE(distance);
        SetErrorInfo(0, nullptr);
        EXPECT_EQ(square->Buffer(distance, result.put()), E_INVALIDARG);
        EXPECT_EQ(ErrorReported(), u"Korvel.Shape.1: Invalid distance.");
        EXPECT_FALSE(result);
    }
    auto ellipse = NewShape();
    // One negative radius is accepted when the other is positive. A radius of 1e308 makes the
    // ellipse 2e308 wide, more than the largest double of about 1.8e308 can express.
    ASSERT_EQ(ellipse->MakeEllipse(0, 0, -1e308, 1), S_OK);
    EXPECT_EQ(ellipse->ConvexHull(result.put()), E_OUTOFMEMORY);
    EXPECT_EQ(ellipse->Buffer(1, result.put()), E_OUTOFMEMORY);
    EXPECT_FALSE(result);
    auto infinite = ShapeOfParts(2, {{{0, 0}, {0, inf}, {1, 1}, {1, 0}, {0, 0}}});
    // The same bad shape gives two codes. As the argument it is the caller's mistake, E_INVALIDARG
    // with a message; as the object being called it is a plain failure, E_OUTOFMEMORY.
    for (ICShape* bad : {ellipse.get(), infinite.get()}) {
        SetErrorInfo(0, nullptr);
        EXPECT_EQ(square->Intersect(bad, result.put()), E_INVALIDARG);
        EXPECT_EQ(ErrorReported(), u"Korvel.Shape.1: Invalid shape coordinates.");
        EXPECT_EQ(square->Union(bad, result.put()), E_INVALIDARG);
        EXPECT_EQ(square->Difference(bad, result.put()), E_INVALIDARG);
        EXPECT_EQ(bad->Union(square.get(), result.put()), E_OUTOFMEMORY);
        EXPECT_FALSE(result);
    }
    // Through IDispatch, as a script passes the NaN.
    VARIANT out;
    EXPECT_EQ(CallByName(square.get(), u"Buffer", DISPATCH_METHOD, {DoubleArg(nan)}, &out), E_INVALIDARG);
}

TEST(ShapeObject, ResultsStayAttachedUntilEdited) {
    auto square = ShapeFromWkt("POLYGON ((0 0, 0 1, 1 1, 1 0, 0 0))");
    ComPtr<ICShape> buffer;
    ASSERT_EQ(square->Buffer(1, buffer.put()), S_OK);
    const int32_t points = PointCount(buffer.get());
    EXPECT_GT(points, 5);
    // Changing the type first turns the GEOS result into parts, of the type
    // the Shape had until then.
    ASSERT_EQ(buffer->put_ShapeType(static_cast<eShapeType>(1)), S_OK);
    // Turning the result into parts must not lose or add a point.
    EXPECT_EQ(PointCount(buffer.get()), points);
    ComPtr<IPoints> part;
    ASSERT_EQ(buffer->get_Part(0, part.put()), S_OK);
    eShapeType type{};
    part->get_ShapeType(&type);
    // The part stays a polygon although the Shape is a line by now, so the conversion has to
    // happen before the new type is stored.
    EXPECT_EQ(type, 2);
    part->AddPoint(100, 100);
    EXPECT_EQ(PointCount(buffer.get()), points + 1) << "the parts are the Shape's now";
    // 4 is not a type the Shape knows. As on a points object the call succeeds and the type set
    // before, 1, stays.
    EXPECT_EQ(buffer->put_ShapeType(static_cast<eShapeType>(4)), S_OK);
    EXPECT_EQ(TypeOf(buffer.get()), 1);
}

TEST(ShapeObject, LabelPointLiesInside) {
    // A U whose bounding-box centre lies in the gap.
    auto u = ShapeOfParts(2, {{{0, 0}, {0, 10}, {2, 10}, {2, 2}, {8, 2}, {8, 10}, {10, 10}, {10, 0}, {0, 0}}});
    ComPtr<IPoint> label;
    ASSERT_EQ(u->get_LabelPoint(label.put()), S_OK);
    ASSERT_TRUE(label);
    VARIANT_BOOL inside = VARIANT_FALSE;
    // Containment is strict, so a label on the outline would fail too. The centre of the bounding
    // box, (5, 5), lies between the arms of the U and would not do.
    EXPECT_EQ(u->Contains(label.get(), &inside), S_OK);
    EXPECT_EQ(inside, VARIANT_TRUE) << Coordinates(label.get()).x << " " << Coordinates(label.get()).y;

    auto line = ShapeOfParts(1, {{{0, 0}, {4, 2}}});
    ASSERT_EQ(line->get_LabelPoint(label.put()), S_OK);
    EXPECT_EQ(Coordinates(label.get()), (CPointFloat64{2, 1})) << "a line's own centre";
    EXPECT_EQ(line->get_LabelPoint(nullptr), E_POINTER);
}

TEST(ShapeObject, NaturalEarthCountryThroughShapeData) {
    const auto path = TestDataFile(kNaturalEarthShp);
    if (path.empty()) KORVEL_DATA_SKIP() << "no test data";
    auto records = ReadShapefile(path);
    ASSERT_FALSE(records.empty());
    // Points at a record owned by the vector, which therefore has to outlive it. The loop moves on
    // only for a larger part count, so the first of several equal records is kept.
    CShapeImpl* most = records.front().get();
    for (auto& r : records)
        if (r->GetPartCount() > most->GetPartCount()) most = r.get();
    // Guards the purpose of the test: a country of one or two parts would say little about many
    // islands.
    ASSERT_GT(most->GetPartCount(), 10);

    // The record, as a database blob column would hold it.
    std::vector<uint8_t> blob(4 + most->GetContentLength());
    // 5 is the shapefile code for a polygon. The four bytes of the code come first and the record
    // content follows at offset 4, which is why the blob is four bytes longer than the content.
    const int32_t code = 5;
    std::memcpy(blob.data(), &code, 4);
    std::memcpy(blob.data() + 4, most->GetContent(), most->GetContentLength());
    VARIANT v;
    VariantInit(&v);
    ASSERT_TRUE(SetByteArrayVariant(&v, blob.data(), blob.size()));
    auto country = NewShape();
    ASSERT_EQ(country->put_ShapeData(v), S_OK);
    VariantClear(&v);
    EXPECT_EQ(PartCount(country.get()), most->GetPartCount());

    Geos geos;
    auto g = geos.FromWkb(WkbOf(country.get()));
    ASSERT_TRUE(g);
    EXPECT_TRUE(geos.Valid(g.get())) << "islands stay islands";
    // The Shape sums signed rings while GEOS subtracts the nested holes. The two agree only if
    // each ring was sorted correctly into shell or hole.
    EXPECT_NEAR(AreaOf(country.get()), geos.Area(g.get()), 1e-9);

    // Intersection with a box across it, against GEOS on the same input.
    auto box = NewShape();
    DRect extent = ExtentOf(country.get());
    const double midX = (extent.xmin + extent.xmax) / 2;
    // The box reaches one unit past the country on the left, top and bottom and ends at the middle
    // of its extent, so only the right edge cuts through it.
    box->MakeRectangle(extent.xmin - 1, extent.ymax + 1, midX, extent.ymin - 1);
    ComPtr<ICShape> half;
    ASSERT_EQ(country->Intersect(box.get(), half.put()), S_OK);
    auto geosBox = geos.FromWkb(WkbOf(box.get()));
    auto expected = geos.Own(GEOSIntersection_r(geos.handle(), g.get(), geosBox.get()));
    EXPECT_NEAR(std::fabs(AreaOf(half.get())), geos.Area(expected.get()), 1e-9);
}

TEST(ShapeObject, ByNameThroughIDispatch) {
    auto shape = Create<IDispatch>(CLSID_Shape, IID_IDispatch);
    // The arguments are left 0, top 10, right 10 and bottom 0, a square with the area of 100 that
    // is read back below.
    ASSERT_EQ(CallByName(shape.get(), u"MakeRectangle", DISPATCH_METHOD,
                         {DoubleArg(0), DoubleArg(10), DoubleArg(10), DoubleArg(0)}, nullptr),
              S_OK);
    VARIANT result;
    ASSERT_EQ(CallByName(shape.get(), u"Area", DISPATCH_PROPERTYGET, {}, &result), S_OK);
    EXPECT_EQ(result.dblVal, 100);
    ASSERT_EQ(CallByName(shape.get(), u"WktData", DISPATCH_PROPERTYGET, {}, &result), S_OK);
    ASSERT_EQ(result.vt, VT_BSTR);
    // Compares the nine characters up to the bracket and leaves the number format to the WKT
    // tests.
    EXPECT_EQ(std::u16string(result.bstrVal).substr(0, 9), u"POLYGON (");
    // The VARIANT owns the string, so it has to be cleared before the next call reuses the
    // variable.
    VariantClear(&result);
    ASSERT_EQ(CallByName(shape.get(), u"Buffer", DISPATCH_METHOD, {DoubleArg(1)}, &result), S_OK);
    ASSERT_EQ(result.vt, VT_DISPATCH);
    // The reference passes from the VARIANT to the pointer, which releases it at the end, so the
    // variable can be reused without clearing it.
    auto buffer = ComPtr<IDispatch>::Adopt(result.pdispVal);
    // A buffer of 1 surrounds the square on each side, so the square lies well inside it.
    ASSERT_EQ(CallByName(buffer.get(), u"Contains", DISPATCH_METHOD, {ObjectArg(shape.get())}, &result), S_OK);
    EXPECT_EQ(result.boolVal, VARIANT_TRUE);
    ASSERT_EQ(CallByName(shape.get(), u"Part", DISPATCH_PROPERTYGET, {LongArg(0)}, &result), S_OK);
    ASSERT_EQ(result.vt, VT_DISPATCH);
    auto part = ComPtr<IDispatch>::Adopt(result.pdispVal);
    ASSERT_EQ(CallByName(part.get(), u"Count", DISPATCH_PROPERTYGET, {}, &result), S_OK);
    EXPECT_EQ(result.lVal, 5);
}

TEST(ShapeObject, MakeAndWrapForOtherObjects) {
    auto line = MakeShape(ShapeKind::Line, {{{0, 0}, {1, 1}}, {{2, 2}, {3, 3}}});
    // MakeShapeObject returns a raw pointer with a reference that belongs to the caller, which
    // Adopt takes over without adding another.
    auto made = ComPtr<ICShape>::Adopt(MakeShapeObject(line.get()));
    ASSERT_TRUE(made);
    EXPECT_EQ(TypeOf(made.get()), 1);
    EXPECT_EQ(PartsOf(InternalOf(made.get()).get()), PartsOf(line.get()));
    EXPECT_NE(InternalOf(made.get()).get(), static_cast<IShape*>(line.get())) << "a copy";

    auto wrapped = ComPtr<ICShape>::Adopt(WrapShapeObject(line.get()));
    ASSERT_TRUE(wrapped);
    // The wrapper hands out the very object it was given, so the addresses match, while the made
    // Shape above has equal points at another address.
    EXPECT_EQ(InternalOf(wrapped.get()).get(), static_cast<IShape*>(line.get())) << "attached, not copied";
    // The line has four points in two parts. One more added behind the wrapper's back gives it
    // five, and the copy stays at four.
    line->AddPoint({4, 4});
    EXPECT_EQ(PointCount(wrapped.get()), 5);
    EXPECT_EQ(PointCount(made.get()), 4);
}

}  // namespace
