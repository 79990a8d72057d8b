// Polygons with holes as search regions and as searched shapes, against
// GEOS: a hole's edge is part of the polygon's boundary, so what touches it
// meets the polygon, what lies on it is not inside, and a polygon lies
// within itself. The answers are the same whichever side is the region.
#include "datasources/regions/CRectangleSearchRegion.h"
#include "datasources/regions/CreateShapeSearchRegion.h"
#include "geometry/encoding/WkbWriter.h"
#include "geometry/geos/GeosBridge.h"
#include "geometry/support/GeosOracle.h"
#include "geometry/support/ShapeTestSupport.h"
#include "support/TestData.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <random>
#include <string>

namespace korvel {
namespace {

using testsupport::Geos;
using testsupport::MakeShape;
using testsupport::Parts;
using testsupport::Ring;

ComPtr<IShape> Adopt(IShape* raw) { return ComPtr<IShape>::Adopt(raw); }

ComPtr<IShape> Make(int kind, const Parts& parts) { return ComPtr<IShape>(MakeShape(kind, parts).get()); }

ComPtr<IShape> FromWkt(const char* wkt) {
    IShape* raw = nullptr;
    EXPECT_EQ(ShapeFromWkt(wkt, &raw), 1) << wkt;
    return Adopt(raw);
}

ComPtr<ISearchRegion> RegionOf(IShape* shape) {
    ComPtr<ISearchRegion> region;
    EXPECT_EQ(CreateShapeSearchRegion(shape, region.put()), 1);
    return region;
}

Geos::Geometry ToGeos(const Geos& geos, IShape* shape) {
    std::vector<uint8_t> wkb;
    EXPECT_EQ(ShapeToWkbBuffer(shape, wkb), 1);
    return geos.FromWkb(wkb);
}

// The ring of a polygon's part, as the points of a ring.
Ring PartRing(IShape* shape, int part) {
    int count = 0;
    shape->GetPartPointCount(part, &count);
    const CPointFloat64* points = shape->GetPartPoints(part);
    return Ring(points, points + count);
}

// `a` as a region against `b`, both ways, against GEOS: intersects, and
// within (the region's ContainsShape of the other).
void ExpectAsGeos(const Geos& geos, IShape* a, IShape* b, const std::string& why) {
    SCOPED_TRACE(why);
    auto ga = ToGeos(geos, a);
    auto gb = ToGeos(geos, b);
    ASSERT_TRUE(ga && gb);
    const GEOSContextHandle_t h = geos.handle();
    auto regionA = RegionOf(a);
    auto regionB = RegionOf(b);
    ASSERT_TRUE(regionA && regionB);
    EXPECT_EQ(regionA->IntersectsShape(b), GEOSIntersects_r(h, ga.get(), gb.get())) << "A meets B";
    EXPECT_EQ(regionB->IntersectsShape(a), GEOSIntersects_r(h, gb.get(), ga.get())) << "B meets A";
    EXPECT_EQ(regionA->ContainsShape(b), GEOSWithin_r(h, gb.get(), ga.get())) << "B within A";
    EXPECT_EQ(regionA->ContainsShape(b), GEOSContains_r(h, ga.get(), gb.get())) << "A contains B";
    EXPECT_EQ(regionB->ContainsShape(a), GEOSWithin_r(h, ga.get(), gb.get())) << "A within B";
}

// The same with B an axis-parallel rectangle, as a rectangle region.
void ExpectRectangleAsGeos(const Geos& geos, IShape* polygon, const DRect& box, const std::string& why) {
    SCOPED_TRACE(why + " (rectangle region)");
    auto rectangle = Make(ShapeKind::Polygon, {{{box.xmin, box.ymin},
                                                {box.xmin, box.ymax},
                                                {box.xmax, box.ymax},
                                                {box.xmax, box.ymin},
                                                {box.xmin, box.ymin}}});
    auto gp = ToGeos(geos, polygon);
    auto gr = ToGeos(geos, rectangle.get());
    ComPtr<CRectangleSearchRegion> region(new CRectangleSearchRegion);
    region->Init(box);
    EXPECT_EQ(region->IntersectsShape(polygon), GEOSIntersects_r(geos.handle(), gr.get(), gp.get()));
    EXPECT_EQ(region->ContainsShape(polygon), GEOSWithin_r(geos.handle(), gp.get(), gr.get()));
    auto own = RegionOf(polygon);
    EXPECT_EQ(own->IntersectsRect(box), GEOSIntersects_r(geos.handle(), gp.get(), gr.get()));
    EXPECT_EQ(own->ContainsRect(box), GEOSWithin_r(geos.handle(), gr.get(), gp.get()));
}

// The shapes that matter around the hole (part `hole`) of `polygon`.
void ExpectHoleCasesAsGeos(IShape* polygon, int hole, const std::string& name) {
    Geos geos;
    const Ring ring = PartRing(polygon, hole);
    ASSERT_GE(ring.size(), 4u);
    CPointFloat64 middle{0, 0};
    for (size_t i = 0; i + 1 < ring.size(); ++i) middle = {middle.x + ring[i].x, middle.y + ring[i].y};
    middle = {middle.x / static_cast<double>(ring.size() - 1), middle.y / static_cast<double>(ring.size() - 1)};
    Ring shrunk;
    for (const CPointFloat64& p : ring) shrunk.push_back({middle.x + 0.25 * (p.x - middle.x), middle.y + 0.25 * (p.y - middle.y)});
    Ring reversed(ring.rbegin(), ring.rend());

    struct Case {
        std::string why;
        ComPtr<IShape> shape;
    } cases[] = {
        {"the polygon filling the hole", Make(ShapeKind::Polygon, {ring})},
        {"the filling polygon, other way round", Make(ShapeKind::Polygon, {reversed})},
        {"a point on a hole vertex", Make(ShapeKind::Point, {{ring[1]}})},
        {"a multipoint on the hole's edge and inside the hole", Make(ShapeKind::MultiPoint, {{ring[0], middle}})},
        {"a line along one edge of the hole", Make(ShapeKind::Line, {{ring[0], ring[1]}})},
        {"a line along the whole hole", Make(ShapeKind::Line, {ring})},
        {"a line from the hole's edge into the hole", Make(ShapeKind::Line, {{ring[0], middle}})},
        {"a polygon inside the hole, not touching", Make(ShapeKind::Polygon, {shrunk})},
        {"a point inside the hole", Make(ShapeKind::Point, {{middle}})},
        {"the polygon itself", ComPtr<IShape>(polygon)},
    };
    for (const Case& c : cases) ExpectAsGeos(geos, polygon, c.shape.get(), name + ": " + c.why);
}

TEST(HoleCases, SquareWithSquareHole) {
    auto polygon = FromWkt("POLYGON ((0 0, 0 10, 10 10, 10 0, 0 0), (3 3, 7 3, 7 7, 3 7, 3 3))");
    ExpectHoleCasesAsGeos(polygon.get(), 1, "square");

    // Rectangles, also as rectangle regions: the hole's own, one in the
    // solid part sharing the hole's edge, one straddling the hole's edge,
    // one inside the hole.
    Geos geos;
    const struct {
        DRect box;
        const char* why;
    } boxes[] = {
        {DRect(3, 7, 7, 3), "the hole's own rectangle"},
        {DRect(7, 6, 8, 4), "in the solid part, sharing an edge with the hole"},
        {DRect(6, 6, 8, 4), "across the hole's edge"},
        {DRect(4, 6, 6, 4), "inside the hole"},
        {DRect(0, 10, 10, 0), "the outer ring's rectangle"},
    };
    for (const auto& b : boxes) {
        auto shape = Make(ShapeKind::Polygon, {{{b.box.xmin, b.box.ymin},
                                                {b.box.xmin, b.box.ymax},
                                                {b.box.xmax, b.box.ymax},
                                                {b.box.xmax, b.box.ymin},
                                                {b.box.xmin, b.box.ymin}}});
        ExpectAsGeos(geos, polygon.get(), shape.get(), b.why);
        ExpectRectangleAsGeos(geos, polygon.get(), b.box, b.why);
    }
    // A point in the middle of the hole's edge: on the boundary.
    ExpectAsGeos(geos, polygon.get(), Make(ShapeKind::Point, {{{5, 3}}}).get(), "a point mid-edge of the hole");
    ExpectAsGeos(geos, polygon.get(), Make(ShapeKind::Line, {{{4, 7}, {6, 7}}}).get(), "a line on part of an edge");
}

TEST(HoleCases, SlantedPolygonWithoutRingTypes) {
    // As shapefiles store them: clockwise outer ring, counter-clockwise
    // hole, no ring types.
    auto polygon = Make(ShapeKind::Polygon,
                        {{{0.1, 0.2}, {3.3, 9.1}, {10.3, 7.7}, {7.123456789, -2.987654321}, {0.1, 0.2}},
                         {{3.1, 2.7}, {6.7, 1.9}, {5.3, 5.9}, {3.1, 2.7}}});
    ExpectHoleCasesAsGeos(polygon.get(), 1, "slanted");
}

TEST(HoleCases, BufferWithAHole) {
    // The buffer of a closed line is a band: an outer ring and a hole.
    auto line = FromWkt("LINESTRING (0 0, 4 -1, 9 2, 8 8, 1 7, 0 0)");
    IShape* raw = nullptr;
    ASSERT_EQ(ShapeBuffer(line.get(), 0.75, &raw), 1);
    auto band = Adopt(raw);
    ASSERT_EQ(band->GetPartCount(), 2);
    ExpectHoleCasesAsGeos(band.get(), 1, "buffer");
}

// A ring as a GEOS geometry built from its coordinates, not through our
// WKB writer.
Geos::Geometry GeosPolygon(const Geos& geos, const std::vector<Ring>& rings) {
    const GEOSContextHandle_t h = geos.handle();
    auto ringOf = [&](const Ring& ring) {
        GEOSCoordSequence* sequence = GEOSCoordSeq_create_r(h, static_cast<unsigned>(ring.size()), 2);
        for (size_t i = 0; i < ring.size(); ++i) GEOSCoordSeq_setXY_r(h, sequence, static_cast<unsigned>(i), ring[i].x, ring[i].y);
        return GEOSGeom_createLinearRing_r(h, sequence);
    };
    std::vector<GEOSGeometry*> holes;
    for (size_t i = 1; i < rings.size(); ++i) holes.push_back(ringOf(rings[i]));
    return geos.Own(GEOSGeom_createPolygon_r(h, ringOf(rings[0]), holes.data(), static_cast<unsigned>(holes.size())));
}

// An island that fills a hole of the sea, its vertices moved off the hole's
// by rounding: never inside the sea, which holds none of the hole. Whichever
// way the jitter falls, the island's shore leaves the sea or the island
// covers the hole; GEOS, deciding exactly, agrees.
TEST(HoleCases, JitteredHoleFillsAreNotInside) {
    Geos geos;
    const GEOSContextHandle_t h = geos.handle();
    // Holes of a few, and of many, vertices; the sea's outer ring clockwise
    // and its holes counter-clockwise, as shapefiles store them.
    Ring circle;
    for (int i = 0; i < 400; ++i) {
        const double angle = 2 * 3.141592653589793 * i / 400;
        circle.push_back({-20.3 + 3.7 * std::cos(angle), 41.7 + 2.9 * std::sin(angle)});
    }
    circle.push_back(circle.front());
    const Ring seaOuter = {{-40.5, 20.25}, {-40.5, 60.75}, {10.125, 60.75}, {10.125, 20.25}, {-40.5, 20.25}};
    const std::vector<Ring> holes = {
        {{-30.1, 30.3}, {-25.7, 30.9}, {-26.2, 34.4}, {-30.1, 30.3}},
        {{-10.123456789, 25.987654321}, {-3.3, 26.1}, {-2.9, 33.3}, {-8.7, 31.1}, {-10.123456789, 25.987654321}},
        circle,
    };
    std::vector<Ring> seaRings = {seaOuter};
    seaRings.insert(seaRings.end(), holes.begin(), holes.end());
    auto sea = Make(ShapeKind::Polygon, seaRings);
    auto geosSea = GeosPolygon(geos, seaRings);
    ASSERT_TRUE(geos.Valid(geosSea.get()));
    auto region = RegionOf(sea.get());
    ASSERT_TRUE(region);

    // Every vertex moved, or one in three, by up to the jitter; or only
    // the hole's highest vertex, moved down into the hole.
    enum Moved { kEvery, kSome, kHighest };
    std::mt19937_64 random(45);
    int cases = 0;
    for (const Ring& hole : holes) {
        const size_t highest = static_cast<size_t>(
            std::max_element(hole.begin(), hole.end() - 1, [](auto& a, auto& b) { return a.y < b.y; }) - hole.begin());
        for (double jitter : {1e-14, 1e-13, 1e-12, 1e-11, 1e-10, 1e-9}) {
            for (Moved moved : {kEvery, kSome, kHighest}) {
                for (int reversed = 0; reversed < 2; ++reversed) {
                    for (int draw = 0; draw < (moved == kHighest ? 1 : 6); ++draw) {
                        std::uniform_real_distribution<double> offset(-jitter, jitter);
                        Ring island(hole.begin(), hole.end() - 1);
                        for (size_t i = 0; i < island.size(); ++i) {
                            if (moved == kHighest) {
                                if (i == highest) island[i].y -= jitter;
                            } else if (moved == kEvery || random() % 3 == 0) {
                                island[i] = {island[i].x + offset(random), island[i].y + offset(random)};
                            }
                        }
                        island.push_back(island.front());
                        if (reversed) std::reverse(island.begin(), island.end());
                        auto shape = Make(ShapeKind::Polygon, {island});
                        auto theirs = GeosPolygon(geos, {island});
                        char why[128];
                        std::snprintf(why, sizeof why, "hole of %zu points, jitter %g, moved %d%s, draw %d", hole.size(),
                                      jitter, static_cast<int>(moved), reversed ? ", reversed" : "", draw);
                        EXPECT_EQ(region->ContainsShape(shape.get()), GEOSContains_r(h, geosSea.get(), theirs.get()))
                            << why;
                        EXPECT_EQ(region->ContainsShape(shape.get()), GEOSWithin_r(h, theirs.get(), geosSea.get()))
                            << why;
                        EXPECT_EQ(GEOSWithin_r(h, theirs.get(), geosSea.get()), 0) << why;
                        ++cases;
                    }
                }
            }
        }
    }
    EXPECT_EQ(cases, 3 * 6 * 2 * (6 + 6 + 1));
    // Without jitter, and the sea against itself, as before.
    for (const Ring& hole : holes) EXPECT_EQ(region->ContainsShape(Make(ShapeKind::Polygon, {hole}).get()), 0);
    EXPECT_EQ(region->ContainsShape(sea.get()), 1);
}

// Slivers on a hole's edge, a few units of rounding thick: a triangle on the
// edge whose third vertex lies just off it, in the sea or in the hole. In
// the sea it lies within the sea, touching the hole; in the hole it does not.
TEST(HoleCases, SliversOnAHoleEdgeAsGeos) {
    Geos geos;
    const GEOSContextHandle_t h = geos.handle();
    const std::vector<Ring> rings = {
        {{80.5, 120.25}, {80.5, 160.75}, {130.125, 160.75}, {130.125, 120.25}, {80.5, 120.25}},
        {{90.123456789, 125.987654321}, {96.7, 126.1}, {97.1, 133.3}, {91.3, 131.1}, {90.123456789, 125.987654321}},
    };
    auto sea = Make(ShapeKind::Polygon, rings);
    auto geosSea = GeosPolygon(geos, rings);
    auto region = RegionOf(sea.get());
    ASSERT_TRUE(region);
    const Ring& hole = rings[1];
    int within = 0;
    for (size_t k = 0; k + 1 < hole.size(); ++k) {
        const CPointFloat64 s = hole[k];
        const CPointFloat64 t = hole[k + 1];
        const double length = std::hypot(t.x - s.x, t.y - s.y);
        // The hole runs counter-clockwise: the sea lies to the right.
        const CPointFloat64 right{(t.y - s.y) / length, -(t.x - s.x) / length};
        for (double thickness : {-1e-12, -3e-14, -1e-14, 1e-14, 2e-14, 3e-14, 1e-13, 1e-12}) {
            for (double along : {0.5, 0.01, 0.99}) {
                const CPointFloat64 m{s.x + along * (t.x - s.x) + thickness * right.x,
                                      s.y + along * (t.y - s.y) + thickness * right.y};
                for (int reversed = 0; reversed < 2; ++reversed) {
                    Ring sliver = {s, t, m, s};
                    if (reversed) std::reverse(sliver.begin(), sliver.end());
                    auto shape = Make(ShapeKind::Polygon, {sliver});
                    auto theirs = GeosPolygon(geos, {sliver});
                    char why[128];
                    std::snprintf(why, sizeof why, "edge %zu, thickness %g, at %g%s", k, thickness, along,
                                  reversed ? ", reversed" : "");
                    const int expected = GEOSWithin_r(h, theirs.get(), geosSea.get());
                    EXPECT_EQ(region->ContainsShape(shape.get()), expected) << why;
                    EXPECT_EQ(expected, GEOSContains_r(h, geosSea.get(), theirs.get())) << why;
                    within += expected;
                }
            }
        }
    }
    EXPECT_GT(within, 0);
}

// Polygons of several rings as GEOS geometries, built from their
// coordinates: each polygon an outer ring and its holes.
Geos::Geometry GeosMultiPolygon(const Geos& geos, const std::vector<std::vector<Ring>>& polygons) {
    std::vector<GEOSGeometry*> members;
    for (const auto& rings : polygons) members.push_back(GeosPolygon(geos, rings).release());
    return geos.Own(GEOSGeom_createCollection_r(geos.handle(), GEOS_MULTIPOLYGON, members.data(),
                                                static_cast<unsigned>(members.size())));
}

// The ring started at its vertex `start` instead of its first.
Ring Restarted(const Ring& ring, size_t start) {
    Ring open(ring.begin(), ring.end() - 1);
    std::rotate(open.begin(), open.begin() + static_cast<std::ptrdiff_t>(start % open.size()), open.end());
    open.push_back(open.front());
    return open;
}

// A polygon in a gap that two parts of a multipolygon close off, all its
// edges on theirs; and a needle sliver along a hole's edge, partly in the
// hole. Neither lies in the other shape. Moved by rounding-sized jitter and
// started at each vertex, every variant answers as GEOS does, and the answer
// does not change with the region's rings started elsewhere or with a part
// added far away.
TEST(HoleCases, GapsAndSliversAsGeos) {
    Geos geos;
    const GEOSContextHandle_t h = geos.handle();
    struct Case {
        const char* why;
        std::vector<std::vector<Ring>> region;  // polygons, each outer ring first
        Ring tested;
    };
    const Case cases[] = {
        {"a polygon in the gap between two parts",
         {{{{34.79722902630215, 63.602487635030485},
            {34.79134174375949, 63.6027819991576},
            {34.798700846937805, 63.602487635030485},
            {34.79722902630215, 63.602487635030485}}},
          {{{34.77457136883549, 63.59248763503049},
            {34.77457136883549, 63.602595661658455},
            {34.79134174375949, 63.6027819991576},
            {34.784571368835486, 63.602487635030485},
            {34.79722902630215, 63.602487635030485},
            {34.802821944717635, 63.60219327090334},
            {34.807229026302146, 63.60068227150294},
            {34.807229026302146, 63.59248763503049},
            {34.77457136883549, 63.59248763503049}}}},
         {{34.79722902630215, 63.602487635030485},
          {34.784571368835486, 63.602487635030485},
          {34.79134174375949, 63.6027819991576},
          {34.79722902630215, 63.602487635030485}}},
        {"a sliver along a hole's edge, partly in the hole",
         {{{{153.55013481678387, -21.911992229640816},
            {153.55013481678387, -21.907193617999848},
            {153.554500847, -21.907193617999848},
            {153.554500847, -21.911992229640816},
            {153.55013481678387, -21.911992229640816}},
           {{153.552500847, -21.91114674299996},
            {153.552500847, -21.909193617999918},
            {153.5516056650001, -21.91114674299996},
            {153.552500847, -21.91114674299996}}}},
         {{153.55213481678388, -21.909992229640817},
          {153.552500847, -21.909193617999847},
          {153.552500847, -21.909193617999964},
          {153.55213481678388, -21.909992229640817}}},
    };
    std::mt19937_64 random(54);
    int within = 0;
    int variants = 0;
    for (const Case& c : cases) {
        for (size_t regionStart = 0; regionStart < 4; ++regionStart) {
            // The last variant adds a part far away, across every half-line
            // the answer might be counted along.
            std::vector<std::vector<Ring>> polygons = c.region;
            if (regionStart == 3) {
                const CPointFloat64 at = c.tested.front();
                polygons.push_back({{{at.x + 1, at.y - 1}, {at.x + 1, at.y + 1}, {at.x + 2, at.y + 1}, {at.x + 2, at.y - 1},
                                     {at.x + 1, at.y - 1}}});
            }
            Parts regionParts;
            std::vector<std::vector<Ring>> restarted;
            for (const auto& polygon : polygons) {
                restarted.emplace_back();
                for (const Ring& ring : polygon) {
                    restarted.back().push_back(Restarted(ring, regionStart));
                    regionParts.push_back(restarted.back().back());
                }
            }
            auto region = RegionOf(Make(ShapeKind::Polygon, regionParts).get());
            ASSERT_TRUE(region);
            auto theirRegion = GeosMultiPolygon(geos, restarted);
            ASSERT_TRUE(geos.Valid(theirRegion.get())) << c.why;
            for (double jitter : {0.0, 1e-14, 1e-13, 1e-12, 1e-11, 1e-10, 1e-9}) {
                for (size_t start = 0; start + 1 < c.tested.size(); ++start) {
                    // Every vertex moved, then each one alone.
                    for (size_t moved = 0; moved <= c.tested.size() - 1; ++moved) {
                        if (jitter == 0 && moved > 0) break;
                        std::uniform_real_distribution<double> offset(-jitter, jitter);
                        Ring tested(c.tested.begin(), c.tested.end() - 1);
                        for (size_t i = 0; i < tested.size(); ++i)
                            if (moved == 0 || moved == i + 1) tested[i] = {tested[i].x + offset(random), tested[i].y + offset(random)};
                        tested.push_back(tested.front());
                        tested = Restarted(tested, start);
                        auto shape = Make(ShapeKind::Polygon, {tested});
                        auto theirs = GeosPolygon(geos, {tested});
                        char why[160];
                        std::snprintf(why, sizeof why, "%s: jitter %g, vertex %zu moved, started at %zu, region at %zu",
                                      c.why, jitter, moved, start, regionStart);
                        const int expected = GEOSWithin_r(h, theirs.get(), theirRegion.get());
                        EXPECT_EQ(region->ContainsShape(shape.get()), expected) << why;
                        EXPECT_EQ(region->IntersectsShape(shape.get()), GEOSIntersects_r(h, theirs.get(), theirRegion.get()))
                            << why;
                        if (jitter == 0) {
                            EXPECT_EQ(expected, 0) << why;
                        }
                        within += expected;
                        ++variants;
                    }
                }
            }
        }
    }
    EXPECT_GT(variants, 300);
    EXPECT_LT(within, variants);
}

// An island in a lake in a country: the island's shore is the polygon's
// boundary as much as the lake's.
TEST(HoleCases, IslandInALake) {
    auto polygon = FromWkt(
        "MULTIPOLYGON (((0 0, 0 20, 20 20, 20 0, 0 0), (5 5, 15 5, 15 15, 5 15, 5 5)),"
        " ((8 8, 8 12, 12 12, 12 8, 8 8)))");
    Geos geos;
    const struct {
        const char* wkt;
        const char* why;
    } cases[] = {
        {"POINT (10 10)", "on the island"},
        {"POINT (8 10)", "on the island's shore"},
        {"POINT (6 10)", "in the lake"},
        {"POLYGON ((8 8, 8 12, 12 12, 12 8, 8 8))", "the island"},
        {"POLYGON ((6 6, 6 14, 14 14, 14 6, 6 6))", "over the whole island, in the lake"},
        {"LINESTRING (8 8, 8 12)", "along the island's shore"},
    };
    for (const auto& c : cases) ExpectAsGeos(geos, polygon.get(), FromWkt(c.wkt).get(), c.why);
}

// South Africa has a hole that Lesotho fills. Every pair of countries whose
// extents meet, South Africa's among them, answers as GEOS does, both ways.
TEST(HoleCases, CountriesAgainstEachOtherAsGeos) {
    const auto path = testsupport::TestDataFile(testsupport::kNaturalEarthShp);
    if (path.empty()) KORVEL_DATA_SKIP() << "no Natural Earth data";
    const auto records = testsupport::ReadShapefile(path);
    ASSERT_EQ(records.size(), 177u);
    Geos geos;
    std::vector<Geos::Geometry> theirs;
    std::vector<ComPtr<ISearchRegion>> regions;
    std::vector<DRect> extents(records.size());
    for (size_t i = 0; i < records.size(); ++i) {
        theirs.push_back(ToGeos(geos, records[i].get()));
        regions.push_back(RegionOf(records[i].get()));
        records[i]->GetExtent(&extents[i]);
    }
    int pairs = 0, meeting = 0, within = 0;
    for (size_t a = 0; a < records.size(); ++a) {
        for (size_t b = 0; b < records.size(); ++b) {
            if (!RectsIntersect(extents[a], extents[b])) continue;
            ++pairs;
            SCOPED_TRACE("records " + std::to_string(a) + " and " + std::to_string(b));
            const int meets = GEOSIntersects_r(geos.handle(), theirs[a].get(), theirs[b].get());
            const int inside = GEOSWithin_r(geos.handle(), theirs[b].get(), theirs[a].get());
            meeting += meets;
            within += inside;
            EXPECT_EQ(regions[a]->IntersectsShape(records[b].get()), meets);
            EXPECT_EQ(regions[a]->ContainsShape(records[b].get()), inside);
        }
    }
    EXPECT_GT(pairs, 1000);
    EXPECT_GT(meeting, 500);
    EXPECT_EQ(within, 177) << "each country lies within itself and in no other";

    // South Africa (record 25) and Lesotho, the country within the extent
    // of South Africa's hole.
    IShape* southAfrica = records[25].get();
    std::vector<DRect> partBounds;
    for (int part = 0; part < southAfrica->GetPartCount(); ++part) {
        const Ring ring = PartRing(southAfrica, part);
        DRect bounds;
        bounds.ExtendToPoints(ring.data(), ring.size());
        partBounds.push_back(bounds);
    }
    DRect hole;
    for (size_t p = 0; p < partBounds.size(); ++p)
        for (size_t q = 0; q < partBounds.size(); ++q)
            if (p != q && partBounds[q].ContainsRect(partBounds[p])) hole = partBounds[p];
    ASSERT_FALSE(hole.IsEmpty());
    int lesotho = -1;
    for (size_t i = 0; i < records.size(); ++i)
        if (i != 25 && hole.ContainsRect(extents[i])) lesotho = static_cast<int>(i);
    ASSERT_GE(lesotho, 0);
    EXPECT_EQ(regions[25]->IntersectsShape(records[lesotho].get()), 1);
    EXPECT_EQ(regions[lesotho]->IntersectsShape(southAfrica), 1);
    EXPECT_EQ(regions[25]->ContainsShape(southAfrica), 1);
    EXPECT_EQ(regions[25]->ContainsShape(records[lesotho].get()), 0);
}

}  // namespace
}  // namespace korvel
