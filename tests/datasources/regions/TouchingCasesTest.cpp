// Lines that only touch a region (an end on an edge, on a corner, along an
// edge) intersect it, as GEOS says, for rectangles, polygons with slanted
// edges and buffers; lines a hair away do not.
#include "datasources/regions/CRectangleSearchRegion.h"
#include "datasources/regions/CreateShapeSearchRegion.h"
#include "geometry/encoding/WkbWriter.h"
#include "geometry/geos/GeosBridge.h"
#include "geometry/planar/OrientationIndex.h"
#include "geometry/planar/SegmentIntersection.h"
#include "geometry/support/GeosOracle.h"
#include "geometry/support/ShapeTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace korvel {
namespace {

using testsupport::Geos;
using testsupport::MakeShape;
using testsupport::Ring;

struct TouchCase {
    std::string why;
    ComPtr<IShape> line;
};

// A ring as a closed clockwise polygon part.
ComPtr<IShape> Polygon(Ring ring) {
    if (!(ring.front() == ring.back())) ring.push_back(ring.front());
    return ComPtr<IShape>(MakeShape(ShapeKind::Polygon, {ring}).get());
}

ComPtr<IShape> Line(std::vector<CPointFloat64> points) {
    return ComPtr<IShape>(MakeShape(ShapeKind::Line, {points}).get());
}

bool GeosIntersects(const Geos& geos, IShape* a, IShape* b) {
    std::vector<uint8_t> wkbA, wkbB;
    EXPECT_EQ(ShapeToWkbBuffer(a, wkbA), 1);
    EXPECT_EQ(ShapeToWkbBuffer(b, wkbB), 1);
    auto ga = geos.FromWkb(wkbA);
    auto gb = geos.FromWkb(wkbB);
    EXPECT_TRUE(ga && gb);
    return ga && gb && GEOSIntersects_r(geos.handle(), ga.get(), gb.get()) == 1;
}

// The cases along each edge of a ring: lines leaving outwards from a point
// at fractions of the edge (exactly on it or a rounding away, as GEOS
// decides), from each vertex, and one running along the edge and beyond.
std::vector<TouchCase> EdgeCases(IShape* polygon) {
    std::vector<TouchCase> cases;
    const CPointFloat64* ring = polygon->GetPartPoints(0);
    int count = 0;
    polygon->GetPartPointCount(0, &count);
    for (int i = 0; i + 1 < count; ++i) {
        const CPointFloat64 p = ring[i];
        const CPointFloat64 q = ring[i + 1];
        // Clockwise rings have their outside on the left of each edge.
        const CPointFloat64 out{-(q.y - p.y), q.x - p.x};
        const std::string edge = "edge " + std::to_string(i);
        cases.push_back({edge + ": from its first vertex", Line({p, {p.x + out.x, p.y + out.y}})});
        for (double t : {0.5, 0.25, 1.0 / 3.0, 0.1, 0.7, 0.9}) {
            const CPointFloat64 v{p.x + t * (q.x - p.x), p.y + t * (q.y - p.y)};
            cases.push_back({edge + " at " + std::to_string(t), Line({{v.x + out.x, v.y + out.y}, v})});
        }
        cases.push_back({edge + ": along it and beyond",
                         Line({{p.x + 0.5 * (q.x - p.x), p.y + 0.5 * (q.y - p.y)},
                               {q.x + 0.5 * (q.x - p.x), q.y + 0.5 * (q.y - p.y)}})});
        const CPointFloat64 away{std::nextafter(p.x, p.x + out.x * 1e300), std::nextafter(p.y, p.y + out.y * 1e300)};
        if (out.x != 0 && out.y != 0)
            cases.push_back({edge + ": a hair outside its first vertex", Line({away, {p.x + out.x, p.y + out.y}})});
    }
    return cases;
}

void ExpectAgreesWithGeos(IShape* polygon, ISearchRegion* region, const std::vector<TouchCase>& cases,
                          int minimumTouching) {
    Geos geos;
    int touching = 0;
    for (const TouchCase& c : cases) {
        SCOPED_TRACE(c.why);
        const bool expected = GeosIntersects(geos, polygon, c.line.get());
        touching += expected ? 1 : 0;
        EXPECT_EQ(region->IntersectsShape(c.line.get()), expected ? 1 : 0);
    }
    // The table must hold real touching cases, not only misses.
    EXPECT_GE(touching, minimumTouching);
}

TEST(TouchingCases, RectangleOnRealCoordinates) {
    const DRect box(-78.123456789, 35.4567891, -77.98765432, 35.1234567);
    auto polygon = Polygon({{box.xmin, box.ymin}, {box.xmin, box.ymax}, {box.xmax, box.ymax}, {box.xmax, box.ymin}});
    auto cases = EdgeCases(polygon.get());
    cases.push_back({"a corner, leaving diagonally", Line({{box.xmax, box.ymax}, {box.xmax + 1, box.ymax + 1}})});
    cases.push_back(
        {"collinear overlap of the bottom edge", Line({{box.xmin - 0.5, box.ymin}, {box.xmin + 0.01, box.ymin}})});
    cases.push_back({"an end on the left edge, arriving slanted",
                     Line({{-78.5, 35.0001}, {box.xmin, 35.3}})});
    ComPtr<ISearchRegion> asPolygon;
    ASSERT_EQ(CreateShapeSearchRegion(polygon.get(), asPolygon.put()), 1);
    ExpectAgreesWithGeos(polygon.get(), asPolygon.get(), cases, 30);
    ComPtr<CRectangleSearchRegion> asRectangle(new CRectangleSearchRegion);
    asRectangle->Init(box);
    ExpectAgreesWithGeos(polygon.get(), asRectangle.get(), cases, 30);
}

TEST(TouchingCases, PolygonWithSlantedEdges) {
    auto polygon = Polygon({{0.1, 0.2}, {3.3, 9.1}, {10.3, 7.7}, {7.123456789, -2.987654321}});
    ComPtr<ISearchRegion> region;
    ASSERT_EQ(CreateShapeSearchRegion(polygon.get(), region.put()), 1);
    ExpectAgreesWithGeos(polygon.get(), region.get(), EdgeCases(polygon.get()), 8);
}

TEST(TouchingCases, Buffer) {
    auto point = MakeShape(ShapeKind::Point, {{{-71.0571, 42.3611}}});
    IShape* raw = nullptr;
    ASSERT_EQ(ShapeBuffer(point.get(), 0.0123, &raw), 1);
    auto buffer = ComPtr<IShape>::Adopt(raw);
    ComPtr<ISearchRegion> region;
    ASSERT_EQ(CreateShapeSearchRegion(buffer.get(), region.put()), 1);
    ExpectAgreesWithGeos(buffer.get(), region.get(), EdgeCases(buffer.get()), 72);
}

// The predicate under the searches: exact where the rounded determinant is
// not, and the segment tests built on it.
TEST(TouchingCases, ExactOrientationAndSegments) {
    struct Case {
        CPointFloat64 a, b, c;
        int expected;
        const char* why;
    };
    const Case cases[] = {
        {{0, 0}, {1, 1}, {0.5, 0.5}, 0, "on the diagonal"},
        {{0.1, 0.1}, {0.3, 0.3}, {0.2, 0.2}, 0, "on y = x, whatever the decimals round to"},
        {{0.1, 0.2}, {10.3, 7.7}, {0.1 + 0.5 * 10.2, 0.2 + 0.5 * 7.5}, 1, "the rounded midpoint lies off the edge"},
        {{0, 0}, {1, 0}, {0.5, 1e-300}, 1, "a tiny offset counts"},
        {{0, 0}, {1, 0}, {0.5, -1e-300}, -1, "on the other side"},
        {{1e15, 1e15}, {1e15 + 1, 1e15 + 2}, {1e15 + 2, 1e15 + 4}, 0, "large coordinates, collinear"},
        {{1, 1}, {1, 1}, {5, 7}, 0, "a point is no line"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(OrientationIndex(c.a, c.b, c.c), c.expected) << c.why;
        EXPECT_EQ(OrientationIndex(c.b, c.a, c.c), -c.expected) << c.why;
    }

    // An end exactly on the other segment, where the rounded crossing point
    // falls outside one segment's range.
    const CPointFloat64 a1{-78.123456789, 35.1234567}, a2{-78.123456789, 35.4567891};
    const CPointFloat64 b1{-78.123456789, 35.3}, b2{-78.5, 35.0001};
    CPointFloat64 at;
    ASSERT_TRUE(SegmentsMeet(a1, a2, b1, b2, &at));
    EXPECT_EQ(at, b1);
    ASSERT_TRUE(SegmentIntersection(a1, a2, b2, b1, &at));
    EXPECT_EQ(at, b1);
    EXPECT_FALSE(SegmentsMeet(a1, a2, {std::nextafter(a1.x, -80.0), 35.3}, b2, &at)) << "a hair to the left";
}

}  // namespace
}  // namespace korvel
