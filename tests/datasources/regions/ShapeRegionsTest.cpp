// Whole shapes as regions: rings with holes, islands in holes, multi-part
// lines, and the regions built from a search's automation arguments.
#include "datasources/regions/CLineShapeSearchRegion.h"
#include "datasources/regions/CPointSearchRegion.h"
#include "datasources/regions/CPolygonShapeSearchRegion.h"
#include "datasources/regions/CreateShapeSearchRegion.h"
#include "datasources/support/AutomationFakes.h"
#include "geometry/geos/GeosBridge.h"
#include "geometry/support/ShapeTestSupport.h"

#include <gtest/gtest.h>

#include <utility>

namespace korvel {
namespace {

using testsupport::FakePoint;
using testsupport::FakeRectangle;
using testsupport::FakeShapeObject;
using testsupport::MakeFake;
using testsupport::MakeShape;
using testsupport::Parts;

// The caller receives the only reference taken here. With a WKT that fails to parse, the test is
// marked as failed but carries on.
ComPtr<IShape> FromWkt(const char* wkt) {
    IShape* shape = nullptr;
    EXPECT_EQ(ShapeFromWkt(wkt, &shape), 1) << wkt;
    return ComPtr<IShape>::Adopt(shape);
}

// A result of 1 does not guarantee a region: for some shape kinds the factory succeeds and leaves
// the pointer null, as FactoryKindsAndFailures shows. The shapes passed to this helper are of
// kinds that do give one.
ComPtr<ISearchRegion> RegionOf(IShape* shape) {
    ComPtr<ISearchRegion> region;
    EXPECT_EQ(CreateShapeSearchRegion(shape, region.put()), 1);
    return region;
}

TEST(ShapeRegions, HoleFromWkbRingTypes) {
    auto polygon = FromWkt("POLYGON ((0 0, 0 10, 10 10, 10 0, 0 0), (3 3, 7 3, 7 7, 3 7, 3 3))");
    auto region = RegionOf(polygon.get());
    // The cast relies on the factory building this class for polygons. The pointer is borrowed, so
    // region has to stay alive while rings is used.
    auto* rings = static_cast<CPolygonShapeSearchRegion*>(region.get());
    ASSERT_EQ(rings->Parts().size(), 2u);
    // The WKT lists the outer ring first, so the region has reordered the rings: part 0 here is
    // the second ring of the text.
    EXPECT_EQ(rings->Parts()[0].hole, 1);  // holes first
    EXPECT_EQ(rings->Parts()[1].hole, 0);
    struct Case {
        CPointFloat64 p;
        int contains;
        int interior;
        const char* why;
    } cases[] = {
        {{5, 5}, 0, 0, "strictly inside the hole"},
        {{3, 5}, 1, 0, "on the hole's edge: the boundary, contained but not interior"},
        {{1, 5}, 1, 1, "in the solid part"},
        {{0, 5}, 1, 0, "on the outer edge"},
        {{11, 5}, 0, 0, "outside"},
    };
    // The two queries differ only on the boundary, where ContainsPoint says yes and
    // ContainsPointInterior says no.
    for (const Case& c : cases) {
        EXPECT_EQ(region->ContainsPoint(c.p), c.contains) << c.why;
        EXPECT_EQ(region->ContainsPointInterior(c.p), c.interior) << c.why;
    }
}

TEST(ShapeRegions, UnknownRingTypesByOrientation) {
    // Shapefile rings: clockwise outer, counter-clockwise hole, types 0.
    const Parts outerThenHole = {{{0, 0}, {0, 10}, {10, 10}, {10, 0}, {0, 0}},
                                 {{3, 3}, {7, 3}, {7, 7}, {3, 7}, {3, 3}}};
    // The first ring goes up from (0, 0) to (0, 10) and then right, which is clockwise; the second
    // goes right from (3, 3) to (7, 3) and then up, which is counter-clockwise. With no ring types
    // to go by, that direction alone makes the second a hole. The shape is a temporary, so the
    // region is queried after this reference to it has gone.
    auto region = RegionOf(MakeShape(ShapeKind::Polygon, outerThenHole).get());
    EXPECT_FALSE(region->ContainsPoint({5, 5}));
    EXPECT_TRUE(region->ContainsPoint({1, 1}));
    // A single ring is never a hole, whatever its direction.
    auto single = RegionOf(MakeShape(ShapeKind::Polygon, {outerThenHole[1]}).get());
    // This is the ring that served as a hole above, so the same point (5, 5) now gets the opposite
    // answer.
    EXPECT_TRUE(single->ContainsPoint({5, 5}));
}

// A country with a lake holding an island: rings outer (0..20), hole
// (5..15), island (8..12). The island is land; the old visit that stopped at
// the first hole holding a point called it water.
class IslandInLake : public ::testing::Test {
protected:
    // The island is the second polygon of the multipolygon, not a ring of the first, so the region
    // has to weigh the rings of both together. gtest makes a new fixture for each test, and so a
    // new region.
    void SetUp() override {
        polygon_ = FromWkt(
            "MULTIPOLYGON (((0 0, 0 20, 20 20, 20 0, 0 0), (5 5, 15 5, 15 15, 5 15, 5 5)),"
            " ((8 8, 8 12, 12 12, 12 8, 8 8)))");
        region_ = RegionOf(polygon_.get());
    }
    ComPtr<IShape> polygon_;
    ComPtr<ISearchRegion> region_;
};

TEST_F(IslandInLake, Points) {
    struct Case {
        CPointFloat64 p;
        int contains;
        const char* why;
    } cases[] = {
        {{10, 10}, 1, "on the island"},
        {{8, 10}, 1, "on the island's shore"},
        {{6, 6}, 0, "in the lake"},
        {{2, 2}, 1, "on the mainland"},
        {{25, 2}, 0, "at sea"},
    };
    for (const Case& c : cases) EXPECT_EQ(region_->ContainsPoint(c.p), c.contains) << c.why;
    // The island's shore runs along x = 8, so (8, 10) is contained, as the table says, but is not
    // interior.
    EXPECT_TRUE(region_->ContainsPointInterior({10, 10}));
    EXPECT_FALSE(region_->ContainsPointInterior({8, 10}));
}

// A multi-part shape meets the region as soon as one part does, but is contained only if each part
// is. So a line in the lake paired with one on the island gives 1 and 0. The square from 4 to 16
// has its four corners on the mainland and still is not contained, because it covers the lake:
// testing the corners alone would give the wrong answer.
TEST_F(IslandInLake, Shapes) {
    struct Case {
        const char* wkt;
        int intersects;
        int contains;
        const char* why;
    } cases[] = {
        {"POINT (10 10)", 1, 1, "a point on the island"},
        {"LINESTRING (9 9, 11 11)", 1, 1, "a road on the island"},
        {"POLYGON ((9 9, 9 11, 11 11, 11 9, 9 9))", 1, 1, "a field on the island"},
        {"LINESTRING (6 6, 7 7)", 0, 0, "a ferry line in the lake"},
        {"POLYGON ((6 6, 6 7, 7 7, 7 6, 6 6))", 0, 0, "a patch of water"},
        {"LINESTRING (6 10, 10 10)", 1, 0, "from the lake onto the island"},
        {"LINESTRING (1 1, 2 2)", 1, 1, "on the mainland"},
        {"POLYGON ((4 4, 4 16, 16 16, 16 4, 4 4))", 1, 0, "around the lake"},
        {"MULTIPOINT ((6 6), (10 10))", 1, 0, "one point in the lake, one on the island"},
        {"MULTILINESTRING ((6 6, 7 7), (30 30, 31 31))", 0, 0, "water and sea"},
        {"MULTILINESTRING ((6 6, 7 7), (9 9, 10 10))", 1, 0, "water and island"},
    };
    for (const Case& c : cases) {
        auto shape = FromWkt(c.wkt);
        EXPECT_EQ(region_->IntersectsShape(shape.get()), c.intersects) << c.why;
        EXPECT_EQ(region_->ContainsShape(shape.get()), c.contains) << c.why;
    }
}

// DRect takes left, top, right, bottom with y growing upwards, so (9, 11, 11, 9) covers 9 to 11
// both ways and fits on the island. (6, 7, 7, 6) lies wholly in the lake.
TEST_F(IslandInLake, Rectangles) {
    EXPECT_TRUE(region_->IntersectsRect(DRect(9, 11, 11, 9)));
    EXPECT_TRUE(region_->ContainsRect(DRect(9, 11, 11, 9)));
    EXPECT_FALSE(region_->IntersectsRect(DRect(6, 7, 7, 6)));
    EXPECT_FALSE(region_->ContainsRect(DRect(6, 7, 7, 6)));
    // Overlapping both water and land meets the polygon but is not in it.
    EXPECT_TRUE(region_->IntersectsRect(DRect(2, 7, 7, 2)));
    // The rectangle runs from 2 to 7 both ways and the lake starts at 5, so its corner (2, 2) is
    // on land and (7, 7) in water.
    EXPECT_FALSE(region_->ContainsRect(DRect(2, 7, 7, 2)));
}

// A line region consists of the points on its parts, not of the space between them. Containing a
// shape means that each of its parts runs along the region.
TEST(ShapeRegions, TwoPartLine) {
    auto line = MakeShape(ShapeKind::Line, {{{0, 0}, {10, 0}}, {{0, 5}, {10, 5}}});
    auto region = RegionOf(line.get());
    EXPECT_TRUE(region->ContainsShape(MakeShape(ShapeKind::Line, {{{0, 5}, {10, 5}}}).get()));
    EXPECT_TRUE(region->ContainsShape(MakeShape(ShapeKind::Line, {{{0, 0}, {10, 0}}, {{0, 5}, {10, 5}}}).get()));
    // The first part matches, but the second lies at y = 6 where the region has y = 5, and one
    // stray part is enough to refuse the whole.
    EXPECT_FALSE(region->ContainsShape(MakeShape(ShapeKind::Line, {{{0, 0}, {10, 0}}, {{0, 6}, {10, 6}}}).get()));
    EXPECT_TRUE(region->ContainsPoint({5, 5}));
    // Halfway between the parts: within the bounds, but on neither line.
    EXPECT_FALSE(region->ContainsPoint({5, 2.5}));
    EXPECT_TRUE(region->IntersectsShape(MakeShape(ShapeKind::Line, {{{5, -1}, {5, 1}}}).get()));
    EXPECT_TRUE(region->IntersectsRect(DRect(4, 6, 6, 4)));
    DRect bounds;
    region->GetBounds(&bounds);
    // The bounds join both parts: x from 0 to 10, y from 0 up to 5.
    EXPECT_EQ(bounds, DRect(0, 5, 10, 0));
}

TEST(ShapeRegions, FactoryKindsAndFailures) {
    ComPtr<ISearchRegion> region;
    // Success without a region is a result of its own: the kinds Null and Unmeasured return 1 and
    // leave the pointer null. Callers have to check the pointer as well as the return value.
    EXPECT_EQ(CreateShapeSearchRegion(MakeShape(ShapeKind::Null, {}).get(), region.put()), 1);
    EXPECT_FALSE(region);
    EXPECT_EQ(CreateShapeSearchRegion(MakeShape(ShapeKind::Unmeasured, {{{0, 0}}}).get(), region.put()), 1);
    EXPECT_FALSE(region);
    // A part without points fails the whole build.
    EXPECT_EQ(CreateShapeSearchRegion(MakeShape(ShapeKind::Polygon, {{{0, 0}, {1, 1}, {1, 0}}, {}}).get(),
                                      region.put()),
              0);
    // Lines and multipoints also need points: a line with one empty part fails, and so does a
    // multipoint with no parts.
    EXPECT_EQ(CreateShapeSearchRegion(MakeShape(ShapeKind::Line, {{}}).get(), region.put()), 0);
    EXPECT_EQ(CreateShapeSearchRegion(MakeShape(ShapeKind::MultiPoint, {}).get(), region.put()), 0);
    EXPECT_FALSE(region);
    // Points and multipoints: a point set bounded by the extent.
    EXPECT_EQ(CreateShapeSearchRegion(MakeShape(ShapeKind::MultiPoint, {{{1, 2}, {3, 4}}}).get(), region.put()), 1);
    // A dynamic_cast, so that a region of another class shows up as null in the next assertion.
    auto* set = dynamic_cast<CPointSearchRegion*>(region.get());
    ASSERT_NE(set, nullptr);
    EXPECT_EQ(set->Points().size(), 2u);
    DRect bounds;
    region->GetBounds(&bounds);
    // The points (1, 2) and (3, 4) give left 1, top 4, right 3 and bottom 2.
    EXPECT_EQ(bounds, DRect(1, 4, 3, 2));
}

TEST(SearchArguments, ShapeArgToSearch) {
    ComPtr<ISearchRegion> region;
    EXPECT_EQ(ShapeArgToSearch(nullptr, region.put()), E_INVALIDARG);
    // A Point object offers no internal shape here.
    EXPECT_EQ(ShapeArgToSearch(MakeFake<FakePoint>(1, 2).get(), region.put()), E_INVALIDARG);
    auto kind9 = MakeFake<FakeShapeObject>(MakeShape(ShapeKind::Unmeasured, {{{0, 0}}}).get());
    // The factory's success without a region passes through as S_OK, so the HRESULT alone does not
    // tell a caller that there is something to search with.
    EXPECT_EQ(ShapeArgToSearch(kind9.get(), region.put()), S_OK);
    EXPECT_FALSE(region);
    auto broken = MakeFake<FakeShapeObject>(MakeShape(ShapeKind::Line, {{}}).get());
    // The factory returns 0 for a line with an empty part, and that failure comes out here as
    // E_OUTOFMEMORY, whatever its cause.
    EXPECT_EQ(ShapeArgToSearch(broken.get(), region.put()), E_OUTOFMEMORY);
    auto square = MakeFake<FakeShapeObject>(FromWkt("POLYGON ((0 0, 0 10, 10 10, 10 0, 0 0))").get());
    EXPECT_EQ(ShapeArgToSearch(square.get(), region.put()), S_OK);
    ASSERT_TRUE(region);
    EXPECT_TRUE(region->ContainsPoint({5, 5}));
}

TEST(SearchArguments, BufferSearchShape) {
    ComPtr<ISearchRegion> region;
    EXPECT_EQ(BufferSearchShape(nullptr, 1, region.put()), E_INVALIDARG);
    auto point = MakeFake<FakeShapeObject>(MakeShape(ShapeKind::Point, {{{0, 0}}}).get());
    ASSERT_EQ(BufferSearchShape(point.get(), 2, region.put()), S_OK);
    EXPECT_TRUE(region->ContainsPoint({1.9, 0}));
    // The point lies inside the buffer's bounding box, which reaches 2 each way, so this tells a
    // round buffer from a mere box test.
    EXPECT_FALSE(region->ContainsPoint({1.5, 1.5}));  // 2.12 from the centre
    // A negative buffer of a point, and any buffer of an empty shape, leave
    // nothing: a region that holds and meets nothing (no region at all would
    // put no condition on a search).
    auto nothing = MakeFake<FakeShapeObject>(MakeShape(ShapeKind::Polygon, {}).get());
    auto square = MakeShape(ShapeKind::Polygon, {{{-1, -1}, {-1, 1}, {1, 1}, {1, -1}, {-1, -1}}});
    // The probes sit at or around the origin, where the point shape lies, so a buffer that wrongly
    // kept the original point would be noticed.
    for (auto [shape, distance] : {std::pair{point.get(), -1.0}, std::pair{nothing.get(), 1.0}}) {
        ASSERT_EQ(BufferSearchShape(shape, distance, region.put()), S_OK);
        ASSERT_TRUE(region);
        EXPECT_FALSE(region->ContainsPoint({0, 0}));
        EXPECT_FALSE(region->IntersectsRect(DRect(-1, 1, 1, -1)));
        EXPECT_FALSE(region->IntersectsShape(square.get()));
        EXPECT_FALSE(region->ContainsShape(square.get()));
    }
    auto nullShape = MakeFake<FakeShapeObject>(MakeShape(ShapeKind::Null, {}).get());
    // A shape of kind Null is an error here, while the empty polygon above gives a region that
    // matches nothing. The factory on its own accepts Null and gives no region.
    EXPECT_EQ(BufferSearchShape(nullShape.get(), 1, region.put()), E_OUTOFMEMORY);
}

// Whatever the argument's type, it is reduced to one point: X and Y, the top left corner, or the
// first vertex. The line from (7, 8) to (9, 9) therefore searches at (7, 8) only.
TEST(SearchArguments, BuildSearchRegionTestPoint) {
    auto square = MakeShape(ShapeKind::Polygon, {{{0, 0}, {0, 10}, {10, 10}, {10, 0}, {0, 0}}});
    struct Case {
        // Each row holds its own reference, because the fakes are temporaries that go once the
        // table is built.
        ComPtr<IDispatch> argument;
        HRESULT hr;
        CPointFloat64 point;
        const char* why;
    } cases[] = {
        {ComPtr<IDispatch>(MakeFake<FakePoint>(3, 4).get()), S_OK, {3, 4}, "a Point's X and Y"},
        {ComPtr<IDispatch>(MakeFake<FakeRectangle>(1, 9, 5, 2).get()), S_OK, {1, 9}, "a rectangle's Left and Top"},
        {ComPtr<IDispatch>(MakeFake<FakeShapeObject>(MakeShape(ShapeKind::Line, {{{7, 8}, {9, 9}}}).get()).get()),
         S_OK,
         {7, 8},
         "a shape's first point"},
        {ComPtr<IDispatch>(MakeFake<FakeShapeObject>(MakeShape(ShapeKind::Polygon, {}).get()).get()),
         E_INVALIDARG,
         {},
         "a shape without points"},
        {ComPtr<IDispatch>(), E_INVALIDARG, {}, "nothing"},
    };
    for (Case& c : cases) {
        ComPtr<ISearchRegion> region;
        EXPECT_EQ(BuildSearchRegion(c.argument.get(), region.put()), c.hr) << c.why;
        // A failed call also has to leave the region empty, and the checks below would dereference
        // it, so the loop moves on.
        if (c.hr != S_OK) {
            EXPECT_FALSE(region) << c.why;
            continue;
        }
        DRect bounds;
        region->GetBounds(&bounds);
        // A single point has bounds of zero size, with left equal to right and top equal to
        // bottom. Comparing them pins down the exact coordinates, which the next check alone would
        // not.
        EXPECT_EQ(bounds, DRect(c.point.x, c.point.y, c.point.x, c.point.y)) << c.why;
        // The expected points (3, 4), (1, 9) and (7, 8) all lie inside the square from 0 to 10, so
        // a point region has to meet the polygon around it.
        EXPECT_TRUE(region->IntersectsShape(square.get())) << c.why;
    }
}

}  // namespace
}  // namespace korvel
