// The GEOS bridge: shapes in and out of GEOS, the empties GEOS 3.11 gives
// for disjoint overlays, and overlay areas of a real 30-part country checked
// against GDAL's SQLite dialect on the same file.
#include "geometry/geos/GeosBridge.h"

#include "geometry/common/IString.h"
#include "geometry/support/GeosOracle.h"
#include "geometry/support/ShapeTestSupport.h"
#include "support/TestData.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>
#include <string>
#include <thread>
#include <vector>

namespace korvel {
namespace {

using testsupport::MakeShape;
using testsupport::Parts;
using testsupport::PartsOf;
using testsupport::RingTypesOf;

Parts Square(double x0, double y0, double x1, double y1) {
    // Clockwise, closed: the shapefile convention for outer rings.
    return {{{x0, y0}, {x0, y1}, {x1, y1}, {x1, y0}, {x0, y0}}};
}

// The narrow text GEOS writes, as the bridge hands it over.
class NarrowText final : public IString {
public:
    const char16_t* GetText() override { return u""; }
    int SetTextA(const char* text, int codePage) override {
        if (!text || !*text) return 0;
        text_ = text;
        codePage_ = codePage;
        return 1;
    }
    int SetText(const char16_t*) override { return 1; }
    std::string text_;
    int codePage_ = -1;
};

double RingArea(const std::vector<CPointFloat64>& ring) {
    double twice = 0;
    for (size_t i = 0; i + 1 < ring.size(); ++i) twice += ring[i].x * ring[i + 1].y - ring[i + 1].x * ring[i].y;
    return std::fabs(twice) / 2;
}

// Outer rings add, holes subtract; independent of ring orientation.
double PolygonArea(IShape* shape) {
    const Parts parts = PartsOf(shape);
    const std::vector<int> types = RingTypesOf(shape);
    double area = 0;
    for (size_t i = 0; i < parts.size(); ++i) area += (types[i] == RingType::Hole ? -1 : 1) * RingArea(parts[i]);
    return area;
}

// An operation's answer: success without a reason, and a shape of `kind`
// without parts or points.
void ExpectEmptyResult(int answer, IShape* raw, const std::string& reason, int kind, const char* what) {
    auto result = ComPtr<IShape>::Adopt(raw);
    ASSERT_EQ(answer, 1) << what << ": " << reason;
    ASSERT_TRUE(result) << what;
    EXPECT_EQ(reason, "") << what;
    EXPECT_EQ(result->GetShapeType(), kind) << what;
    EXPECT_EQ(result->GetPartCount(), 0) << what;
    int points = -1;
    result->GetPointCount(&points);
    EXPECT_EQ(points, 0) << what;
}

TEST(GeosBridge, PointBufferIsACircleOf18SegmentsPerQuarter) {
    auto point = MakeShape(ShapeKind::Point, {{{3, 4}}});
    IShape* raw = nullptr;
    ASSERT_EQ(ShapeBuffer(point.get(), 1.0, &raw), 1);
    auto buffer = ComPtr<IShape>::Adopt(raw);
    EXPECT_EQ(buffer->GetShapeType(), ShapeKind::Polygon);
    const Parts parts = PartsOf(buffer.get());
    ASSERT_EQ(parts.size(), 1u);
    EXPECT_EQ(parts[0].size(), 73u);  // 72 segments, closed
    for (const CPointFloat64& p : parts[0]) EXPECT_NEAR(std::hypot(p.x - 3, p.y - 4), 1.0, 1e-12);
    EXPECT_NEAR(PolygonArea(buffer.get()), 36 * std::sin(std::numbers::pi / 36), 1e-12);
}

// GEOS 3.11 gives POLYGON EMPTY, LINESTRING EMPTY or POINT EMPTY (whose WKB
// holds NaN coordinates) where 3.3 gave an empty collection. An overlay that
// leaves nothing is a success: a shape of that kind without parts, never a
// NaN point. Collections of mixed kinds have no shape form and fail, saying
// so; so do shapes GEOS refuses, with GEOS's own message.
TEST(GeosBridge, EmptyOverlaysAndFailures) {
    auto squareA = MakeShape(ShapeKind::Polygon, Square(0, 0, 1, 1));
    auto squareB = MakeShape(ShapeKind::Polygon, Square(5, 5, 6, 6));
    auto pointA = MakeShape(ShapeKind::Point, {{{0, 0}}});
    auto pointB = MakeShape(ShapeKind::Point, {{{1, 1}}});
    auto lineFar = MakeShape(ShapeKind::Line, {{{10, 10}, {11, 11}}});
    auto lineNear = MakeShape(ShapeKind::Line, {{{0, 0}, {1, 0}}});
    struct Case {
        const char* what;
        IShape* a;
        IShape* b;
        int kind;
    } empties[] = {
        {"disjoint polygons", squareA.get(), squareB.get(), ShapeKind::Polygon},
        {"disjoint points", pointA.get(), pointB.get(), ShapeKind::Point},
        {"disjoint lines", lineFar.get(), lineNear.get(), ShapeKind::Line},
        {"polygon and far line", squareA.get(), lineFar.get(), ShapeKind::Line},
    };
    for (const Case& c : empties) {
        IShape* raw = nullptr;
        std::string reason = "unchanged";
        const int answer = ShapeIntersection(c.a, c.b, &raw, &reason);
        ExpectEmptyResult(answer, raw, reason, c.kind, c.what);
    }
    IShape* raw = nullptr;
    ASSERT_EQ(ShapeDifference(squareA.get(), squareA.get(), &raw), 1);
    auto nothing = ComPtr<IShape>::Adopt(raw);
    EXPECT_EQ(nothing->GetShapeType(), ShapeKind::Polygon);
    EXPECT_EQ(nothing->GetPartCount(), 0);
    // Nothing added to a square is the square.
    ASSERT_EQ(ShapeUnion(nothing.get(), squareB.get(), &raw), 1);
    EXPECT_DOUBLE_EQ(PolygonArea(ComPtr<IShape>::Adopt(raw).get()), 1);

    // Crosses the square and touches the other square's corner: GEOS gives
    // a line and a point together; the intersection of a line is the line.
    auto twoSquares = MakeShape(ShapeKind::Polygon, {Square(0, 0, 1, 1)[0], Square(2, 2, 3, 3)[0]});
    auto crossing = MakeShape(ShapeKind::Line, {{{-1, 0.5}, {2, 0.5}, {2, 2}}});
    IShape* out = reinterpret_cast<IShape*>(1);
    std::string reason;
    ASSERT_EQ(ShapeIntersection(twoSquares.get(), crossing.get(), &out, &reason), 1) << reason;
    EXPECT_EQ(PartsOf(ComPtr<IShape>::Adopt(out).get()), (Parts{{{0, 0.5}, {1, 0.5}}}));

    // An open ring: GEOS refuses it and says why.
    auto open = MakeShape(ShapeKind::Polygon, {{{0, 0}, {0, 1}, {1, 1}, {1, 0}}});
    EXPECT_EQ(ShapeUnion(open.get(), squareB.get(), &out, &reason), 0);
    EXPECT_EQ(reason.rfind("GEOS: ", 0), 0u) << reason;
}

// A negative buffer that swallows its shape, and the buffer and hull of an
// empty shape, leave nothing: an empty polygon, as overlays answer.
TEST(GeosBridge, EmptyBuffersAndHulls) {
    auto square = MakeShape(ShapeKind::Polygon, Square(0, 0, 1, 1));
    IShape* raw = nullptr;
    ASSERT_EQ(ShapeDifference(square.get(), square.get(), &raw), 1);
    auto nothing = ComPtr<IShape>::Adopt(raw);
    auto noLine = MakeShape(ShapeKind::Line, {});
    struct Case {
        const char* what;
        int (*operation)(IShape*, IShape**, std::string*);
        IShape* shape;
        int kind;
    } cases[] = {
        {"buffer -2 of a unit square",
         [](IShape* s, IShape** r, std::string* why) { return ShapeBuffer(s, -2, r, why); }, square.get(),
         ShapeKind::Polygon},
        {"buffer -0.5 of a unit square",
         [](IShape* s, IShape** r, std::string* why) { return ShapeBuffer(s, -0.5, r, why); }, square.get(),
         ShapeKind::Polygon},
        {"buffer of an empty polygon",
         [](IShape* s, IShape** r, std::string* why) { return ShapeBuffer(s, 1, r, why); }, nothing.get(),
         ShapeKind::Polygon},
        {"buffer of an empty line",
         [](IShape* s, IShape** r, std::string* why) { return ShapeBuffer(s, 1, r, why); }, noLine.get(),
         ShapeKind::Polygon},
        {"hull of an empty polygon", ShapeConvexHull, nothing.get(), ShapeKind::Polygon},
        {"hull of an empty line", ShapeConvexHull, noLine.get(), ShapeKind::Line},
    };
    for (const Case& c : cases) {
        raw = nullptr;
        std::string reason = "unchanged";
        const int answer = c.operation(c.shape, &raw, &reason);
        ExpectEmptyResult(answer, raw, reason, c.kind, c.what);
    }
}

// Two polygons meeting over an area and, elsewhere, along a line or at a
// point: GEOS answers a collection of polygons with the line or point; the
// overlay keeps the polygons, with GEOS's area. Only touching leaves an
// empty polygon.
TEST(GeosBridge, PolygonOverlaysKeepTheirAreaBesideLinesAndPoints) {
    testsupport::Geos geos;
    const GEOSContextHandle_t h = geos.handle();
    const struct {
        const char* a;
        const char* b;
    } pairs[] = {
        // Overlapping one square, sharing an edge with the other.
        {"MULTIPOLYGON (((0 0, 0 1, 1 1, 1 0, 0 0)), ((2 0, 2 1, 3 1, 3 0, 2 0)))",
         "POLYGON ((0.5 0, 0.5 1, 2 1, 2 0, 0.5 0))"},
        // Overlapping, and touching at a corner.
        {"MULTIPOLYGON (((0 0, 0 1, 1 1, 1 0, 0 0)), ((2 2, 2 3, 3 3, 3 2, 2 2)))",
         "POLYGON ((0.5 0.5, 0.5 1.5, 2 2, 1.5 0.5, 0.5 0.5))"},
        // An L around a notch of the other: area, and a slanted shared edge.
        {"POLYGON ((0 0, 0 4, 4 4, 4 0, 0 0))",
         "POLYGON ((3 1, 3 3, 7.5 5.25, 9 3, 4 -1, 3 1), (4 1, 4.2 1.6, 5 1.5, 4 1))"},
        // Only an edge in common.
        {"POLYGON ((0 0, 0 1, 1 1, 1 0, 0 0))", "POLYGON ((1 0, 1 1, 2 1, 2 0, 1 0))"},
        // Real-looking coordinates: a district and its neighbour overlap
        // a little and share a stretch of boundary.
        {"POLYGON ((318000.25 655000.5, 318000.25 662000.75, 326500.125 662000.75, 326500.125 655000.5, "
         "318000.25 655000.5))",
         "POLYGON ((326500.125 655000.5, 326500.125 658000, 326000 659000, 326000 661000, 334000 661000, "
         "334000 655000.5, 326500.125 655000.5))"},
    };
    int collections = 0;
    for (const auto& pair : pairs) {
        SCOPED_TRACE(std::string(pair.a) + " / " + pair.b);
        IShape* raw = nullptr;
        ASSERT_EQ(ShapeFromWkt(pair.a, &raw), 1);
        auto a = ComPtr<IShape>::Adopt(raw);
        ASSERT_EQ(ShapeFromWkt(pair.b, &raw), 1);
        auto b = ComPtr<IShape>::Adopt(raw);
        auto ga = geos.FromWkt(pair.a);
        auto gb = geos.FromWkt(pair.b);
        ASSERT_TRUE(geos.Valid(ga.get()) && geos.Valid(gb.get()));
        const struct {
            const char* what;
            int (*ours)(IShape*, IShape*, IShape**, std::string*);
            GEOSGeometry* (*theirs)(GEOSContextHandle_t, const GEOSGeometry*, const GEOSGeometry*);
            bool swapped;
        } operations[] = {
            {"intersection", ShapeIntersection, GEOSIntersection_r, false},
            {"union", ShapeUnion, GEOSUnion_r, false},
            {"a minus b", ShapeDifference, GEOSDifference_r, false},
            {"b minus a", ShapeDifference, GEOSDifference_r, true},
        };
        for (const auto& operation : operations) {
            SCOPED_TRACE(operation.what);
            IShape* first = operation.swapped ? b.get() : a.get();
            IShape* second = operation.swapped ? a.get() : b.get();
            auto expected = geos.Own(
                operation.theirs(h, operation.swapped ? gb.get() : ga.get(), operation.swapped ? ga.get() : gb.get()));
            ASSERT_TRUE(expected);
            collections += geos.TypeId(expected.get()) == GEOS_GEOMETRYCOLLECTION ? 1 : 0;
            std::string reason;
            raw = nullptr;
            ASSERT_EQ(operation.ours(first, second, &raw, &reason), 1) << reason;
            auto result = ComPtr<IShape>::Adopt(raw);
            EXPECT_EQ(result->GetShapeType(), ShapeKind::Polygon);
            EXPECT_NEAR(PolygonArea(result.get()), geos.Area(expected.get()), 1e-9 * (1 + geos.Area(expected.get())));
        }
    }
    EXPECT_GE(collections, 3) << "the table holds mixed results";

    // Two squares sharing an edge meet in no area.
    IShape* raw = nullptr;
    auto left = MakeShape(ShapeKind::Polygon, Square(0, 0, 1, 1));
    auto right = MakeShape(ShapeKind::Polygon, Square(1, 0, 2, 1));
    ASSERT_EQ(ShapeIntersection(left.get(), right.get(), &raw), 1);
    auto edge = ComPtr<IShape>::Adopt(raw);
    EXPECT_EQ(edge->GetShapeType(), ShapeKind::Polygon);
    EXPECT_EQ(edge->GetPartCount(), 0);
    // Lines that overlap and also cross: the line pieces, not the point.
    auto zigzag = MakeShape(ShapeKind::Line, {{{0, 0}, {2, 0}, {3, 1}, {3, -1}}});
    auto straight = MakeShape(ShapeKind::Line, {{{1, 0}, {4, 0}}});
    ASSERT_EQ(ShapeIntersection(zigzag.get(), straight.get(), &raw), 1);
    auto overlap = ComPtr<IShape>::Adopt(raw);
    EXPECT_EQ(overlap->GetShapeType(), ShapeKind::Line);
    EXPECT_EQ(PartsOf(overlap.get()), (Parts{{{1, 0}, {2, 0}}}));
    // A union that mixes a polygon and a line apart from it stays refused:
    // neither may be dropped.
    auto away = MakeShape(ShapeKind::Line, {{{5, 5}, {6, 6}}});
    std::string reason;
    EXPECT_EQ(ShapeUnion(left.get(), away.get(), &raw, &reason), 0);
    EXPECT_NE(reason.find("mixes"), std::string::npos) << reason;
}

TEST(GeosBridge, DifferenceOfAnInnerSquareMakesAHole) {
    auto outer = MakeShape(ShapeKind::Polygon, Square(0, 0, 10, 10));
    auto inner = MakeShape(ShapeKind::Polygon, Square(2, 2, 4, 4));
    IShape* raw = nullptr;
    ASSERT_EQ(ShapeDifference(outer.get(), inner.get(), &raw), 1);
    auto result = ComPtr<IShape>::Adopt(raw);
    EXPECT_EQ(RingTypesOf(result.get()), (std::vector<int>{RingType::Outer, RingType::Hole}));
    EXPECT_DOUBLE_EQ(PolygonArea(result.get()), 96);
}

TEST(GeosBridge, UnionOfDisjointSquaresKeepsBothOuterRings) {
    auto a = MakeShape(ShapeKind::Polygon, Square(0, 0, 1, 1));
    auto b = MakeShape(ShapeKind::Polygon, Square(5, 5, 7, 7));
    IShape* raw = nullptr;
    ASSERT_EQ(ShapeUnion(a.get(), b.get(), &raw), 1);
    auto result = ComPtr<IShape>::Adopt(raw);
    EXPECT_EQ(RingTypesOf(result.get()), (std::vector<int>{RingType::Outer, RingType::Outer}));
    EXPECT_DOUBLE_EQ(PolygonArea(result.get()), 5);
}

TEST(GeosBridge, ConvexHullOfAnLShape) {
    auto l = MakeShape(ShapeKind::Polygon, {{{0, 0}, {0, 2}, {1, 2}, {1, 1}, {2, 1}, {2, 0}, {0, 0}}});
    IShape* raw = nullptr;
    ASSERT_EQ(ShapeConvexHull(l.get(), &raw), 1);
    auto hull = ComPtr<IShape>::Adopt(raw);
    EXPECT_EQ(hull->GetShapeType(), ShapeKind::Polygon);
    EXPECT_DOUBLE_EQ(PolygonArea(hull.get()), 3.5);
}

TEST(GeosBridge, WktRoundTrip) {
    IShape* raw = nullptr;
    ASSERT_EQ(ShapeFromWkt("POINT (1 2)", &raw), 1);
    auto point = ComPtr<IShape>::Adopt(raw);
    EXPECT_EQ(point->GetShapeType(), ShapeKind::Point);
    EXPECT_EQ(PartsOf(point.get()), (Parts{{{1, 2}}}));

    NarrowText text;
    ASSERT_EQ(ShapeToWkt(point.get(), &text), 1);
    EXPECT_EQ(text.text_, "POINT (1.0000000000000000 2.0000000000000000)");
    EXPECT_EQ(text.codePage_, 0);

    raw = nullptr;
    ASSERT_EQ(ShapeFromWkt("MULTILINESTRING ((0 0, 1 1), (2 2, 3 3, 4 2))", &raw), 1);
    auto lines = ComPtr<IShape>::Adopt(raw);
    EXPECT_EQ(lines->GetShapeType(), ShapeKind::Line);
    EXPECT_EQ(lines->GetPartCount(), 2);

    for (const char* bad : {"POINT (1", "not wkt", "", "GEOMETRYCOLLECTION (POINT (1 1))"}) {
        raw = reinterpret_cast<IShape*>(1);
        EXPECT_EQ(ShapeFromWkt(bad, &raw), 0) << bad;
        EXPECT_EQ(raw, nullptr) << bad;
    }
    EXPECT_EQ(ShapeFromWkt(nullptr, &raw), 0);
}

// Every EMPTY form reads as a shape of its kind without parts and is
// written back in the form of that kind, which GEOS reads as empty.
TEST(GeosBridge, EmptyFormsRoundTrip) {
    testsupport::Geos geos;
    const struct {
        const char* text;
        int kind;
        const char* written;
    } cases[] = {
        {"POINT EMPTY", ShapeKind::Point, "POINT EMPTY"},
        {"LINESTRING EMPTY", ShapeKind::Line, "LINESTRING EMPTY"},
        {"MULTILINESTRING EMPTY", ShapeKind::Line, "LINESTRING EMPTY"},
        {"POLYGON EMPTY", ShapeKind::Polygon, "POLYGON EMPTY"},
        {"MULTIPOLYGON EMPTY", ShapeKind::Polygon, "POLYGON EMPTY"},
        {"MULTIPOINT EMPTY", ShapeKind::MultiPoint, "MULTIPOINT EMPTY"},
        {"GEOMETRYCOLLECTION EMPTY", ShapeKind::Unmeasured, "GEOMETRYCOLLECTION EMPTY"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        IShape* raw = nullptr;
        ASSERT_EQ(ShapeFromWkt(c.text, &raw), 1);
        auto shape = ComPtr<IShape>::Adopt(raw);
        EXPECT_EQ(shape->GetShapeType(), c.kind);
        EXPECT_EQ(shape->GetPartCount(), 0);
        std::string text;
        ASSERT_EQ(ShapeToWktText(shape.get(), &text), 1);
        EXPECT_EQ(text, c.written);
        auto theirs = geos.FromWkt(text.c_str());
        ASSERT_TRUE(theirs);
        EXPECT_EQ(GEOSisEmpty_r(geos.handle(), theirs.get()), 1);
    }
    // A shape with points of a kind without a WKT form still has none.
    std::string text;
    EXPECT_EQ(ShapeToWktText(MakeShape(ShapeKind::Unmeasured, {{{0, 0}, {1, 1}}}).get(), &text), 0);
}

// Kinds without a WKB form, and shapes GEOS refuses, fail every operation.
TEST(GeosBridge, UnconvertibleShapesFail) {
    auto nullShape = MakeShape(ShapeKind::Null, {});
    auto kind9 = MakeShape(ShapeKind::Unmeasured, {{{0, 0}, {1, 1}}});
    // A ring that does not repeat its first point is no linear ring for GEOS.
    auto openRing = MakeShape(ShapeKind::Polygon, {{{0, 0}, {0, 1}, {1, 1}, {1, 0}}});
    auto square = MakeShape(ShapeKind::Polygon, Square(0, 0, 1, 1));
    for (IShape* bad : {static_cast<IShape*>(nullShape.get()), static_cast<IShape*>(kind9.get()),
                        static_cast<IShape*>(openRing.get()), static_cast<IShape*>(nullptr)}) {
        IShape* out = nullptr;
        EXPECT_EQ(ShapeBuffer(bad, 1, &out), 0);
        EXPECT_EQ(ShapeConvexHull(bad, &out), 0);
        EXPECT_EQ(ShapeUnion(square.get(), bad, &out), 0);
        EXPECT_EQ(out, nullptr);
        NarrowText text;
        if (bad == nullShape.get()) {
            // Without geometry there is still the empty collection to write.
            EXPECT_EQ(ShapeToWkt(bad, &text), 1);
            EXPECT_EQ(text.text_, "GEOMETRYCOLLECTION EMPTY");
        } else {
            EXPECT_EQ(ShapeToWkt(bad, &text), 0);
        }
    }
    EXPECT_EQ(ShapeBuffer(square.get(), 1, nullptr), 0);
}

// Numbers GEOS cannot compute with never reach it: each of these took the
// process down inside GEOS. Every operation fails instead, and the limits
// are inclusive, so the largest accepted values still work.
TEST(GeosBridge, NonFiniteAndHugeNumbersFailInsteadOfReachingGeos) {
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    auto square = MakeShape(ShapeKind::Polygon, Square(0, 0, 1, 1));
    struct BadShape {
        const char* why;
        Parts parts;
    };
    const BadShape shapes[] = {
        {"infinite x", Square(0, 0, inf, 1)},
        {"NaN y", Square(0, nan, 1, 1)},
        {"coordinates whose differences overflow", Square(-1e308, 0, 1e308, 1)},
        {"just past the limit", Square(0, 0, kGeosCoordinateLimit * 1.0000001, 1)},
    };
    for (const BadShape& b : shapes) {
        SCOPED_TRACE(b.why);
        auto bad = MakeShape(ShapeKind::Polygon, b.parts);
        EXPECT_FALSE(GeosAcceptsShape(bad.get()));
        IShape* out = nullptr;
        EXPECT_EQ(ShapeBuffer(bad.get(), 1, &out), 0);
        EXPECT_EQ(ShapeConvexHull(bad.get(), &out), 0);
        EXPECT_EQ(ShapeIntersection(square.get(), bad.get(), &out), 0);
        EXPECT_EQ(ShapeUnion(bad.get(), square.get(), &out), 0);
        EXPECT_EQ(ShapeDifference(square.get(), bad.get(), &out), 0);
        EXPECT_EQ(out, nullptr);
        NarrowText text;
        EXPECT_EQ(ShapeToWkt(bad.get(), &text), 0);
    }
    for (double distance : {nan, inf, -inf, kGeosCoordinateLimit * 2}) {
        SCOPED_TRACE(distance);
        EXPECT_FALSE(GeosAcceptsDistance(distance));
        IShape* out = nullptr;
        EXPECT_EQ(ShapeBuffer(square.get(), distance, &out), 0);
        EXPECT_EQ(out, nullptr);
    }
    // The limits themselves are accepted.
    auto huge = MakeShape(ShapeKind::Polygon, Square(-kGeosCoordinateLimit, 0, kGeosCoordinateLimit, 1));
    EXPECT_TRUE(GeosAcceptsShape(huge.get()));
    IShape* hull = nullptr;
    EXPECT_EQ(ShapeConvexHull(huge.get(), &hull), 1);
    if (hull) hull->Release();
    IShape* buffer = nullptr;
    ASSERT_EQ(ShapeBuffer(square.get(), -kGeosCoordinateLimit, &buffer), 1);
    EXPECT_EQ(buffer->GetPartCount(), 0) << "nothing is left";
    buffer->Release();
    EXPECT_EQ(ShapeBuffer(square.get(), 1e6, &buffer), 1);
    if (buffer) buffer->Release();
}

// GEOS's own failures (texts and rings it refuses) answer 0 and leave
// nothing behind; the leak checker sees every allocation made here.
TEST(GeosBridge, FailuresLeakNothing) {
    auto openRing = MakeShape(ShapeKind::Polygon, {{{0, 0}, {0, 1}, {1, 1}, {1, 0}}});
    for (int i = 0; i < 50; ++i) {
        IShape* out = nullptr;
        for (const char* text : {"POLYGON ((nan nan, 1 1, 2 0, nan nan))", "POLYGON ((0 0, 0 1, 1 1, 1 0))",
                                 "POLYGON ((0 0, 1 1", "MULTIPOINT ((1 2), (-inf nan))"}) {
            if (ShapeFromWkt(text, &out)) {
                // GEOS reads some of these; nothing may then compute with them.
                EXPECT_FALSE(GeosAcceptsShape(out)) << text;
                IShape* hull = nullptr;
                EXPECT_EQ(ShapeConvexHull(out, &hull), 0) << text;
                out->Release();
                out = nullptr;
            }
        }
        EXPECT_EQ(ShapeBuffer(openRing.get(), 1, &out), 0);
        EXPECT_EQ(out, nullptr);
    }
}

// Each thread works in its own context; results must not depend on which.
TEST(GeosBridge, ThreadsEachUseTheirOwnContext) {
    std::vector<std::thread> threads;
    std::vector<int> failures(4, 0);
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([t, &failures] {
            for (int i = 0; i < 200; ++i) {
                auto point = MakeShape(ShapeKind::Point, {{{double(t), double(i)}}});
                IShape* raw = nullptr;
                if (!ShapeBuffer(point.get(), 2.0, &raw)) {
                    ++failures[t];
                    continue;
                }
                auto buffer = ComPtr<IShape>::Adopt(raw);
                int n = 0;
                buffer->GetPointCount(&n);
                if (n != 73) ++failures[t];
            }
        });
    }
    for (std::thread& thread : threads) thread.join();
    EXPECT_EQ(failures, (std::vector<int>{0, 0, 0, 0}));
}

// Canada in Natural Earth: 30 outer rings, read straight from the
// shapefile (ring types unknown). Reference areas from GDAL:
//   ogrinfo -dialect sqlite -sql "select ST_Area(geometry),
//     ST_Area(ST_Intersection(geometry, BuildMbr(-100,40,-60,90))),
//     ST_Area(ST_ConvexHull(geometry)) from naturalearth_lowres where name='Canada'"
TEST(GeosBridge, OverlaysOfAThirtyPartCountryMatchGdal) {
    const auto path = testsupport::TestDataFile(testsupport::kNaturalEarthShp);
    if (path.empty()) KORVEL_DATA_SKIP() << "no Natural Earth data";
    auto shapes = testsupport::ReadShapefile(path);
    ASSERT_GT(shapes.size(), 3u);
    IShape* canada = shapes[3].get();
    ASSERT_EQ(canada->GetPartCount(), 30);

    auto world = MakeShape(ShapeKind::Polygon, Square(-180, -90, 180, 90));
    auto box = MakeShape(ShapeKind::Polygon, Square(-100, 40, -60, 90));
    struct Case {
        const char* what;
        int (*op)(IShape*, IShape*, IShape**, std::string*);
        IShape* other;
        double area;
    } cases[] = {
        {"world box", &ShapeIntersection, world.get(), 1712.99522764938},
        {"partial box", &ShapeIntersection, box.get(), 871.096618584963},
    };
    for (const Case& c : cases) {
        IShape* raw = nullptr;
        ASSERT_EQ(c.op(canada, c.other, &raw, nullptr), 1) << c.what;
        auto result = ComPtr<IShape>::Adopt(raw);
        EXPECT_NEAR(PolygonArea(result.get()), c.area, 1e-6) << c.what;
    }
    IShape* raw = nullptr;
    ASSERT_EQ(ShapeConvexHull(canada, &raw), 1);
    EXPECT_NEAR(PolygonArea(ComPtr<IShape>::Adopt(raw).get()), 2790.33543939389, 1e-6);
    // SpatiaLite buffers with 30 segments per quarter, we with 18: close, not equal.
    raw = nullptr;
    ASSERT_EQ(ShapeBuffer(canada, 0.5, &raw), 1);
    EXPECT_NEAR(PolygonArea(ComPtr<IShape>::Adopt(raw).get()), 2108.59001264933, 1.0);
}

}  // namespace
}  // namespace korvel
