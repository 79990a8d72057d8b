// The world-to-device scaler: fitting, zoom limits, map scales, rotation and
// the pixel pass-through scaler. Expected values are worked out by hand
// from the geometry of each case, not from the scaler's formulas.
#include "drawing/scaler/CFakeScaler.h"
#include "drawing/scaler/CScaler.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <map>
#include <string>
#include <vector>

namespace korvel {
namespace {

constexpr RECT kDevice500x400{0, 0, 500, 400};
constexpr double inf() { return std::numeric_limits<double>::infinity(); }
// Ten by ten units with its lower left corner at the origin.
const DRect kSquare10(0, 10, 10, 0);

void ExpectRectNear(const DRect& actual, const DRect& expected, double tolerance, const std::string& what) {
    EXPECT_NEAR(actual.xmin, expected.xmin, tolerance) << what;
    EXPECT_NEAR(actual.ymax, expected.ymax, tolerance) << what;
    EXPECT_NEAR(actual.xmax, expected.xmax, tolerance) << what;
    EXPECT_NEAR(actual.ymin, expected.ymin, tolerance) << what;
}

DRect Visible(CScaler& s) {
    DRect r;
    s.GetVisibleExtent(&r);
    return r;
}

struct ViewCase {
    const char* name;
    RECT device;
    DRect full;
    std::function<void(CScaler&)> change;  // after SetView(device, full)
    DRect expected;                        // visible extent afterwards
    double tolerance;
};

TEST(ScalerView, FitsZoomsAndLimits) {
    const ViewCase cases[] = {
        // 500x400 shows a square: the height limits (40 px/unit) and the
        // width grows to 12.5 units about the centre.
        {"aspect fill, height-limited", kDevice500x400, kSquare10, [](CScaler&) {}, DRect(-1.25, 10, 11.25, 0), 1e-12},
        // A square device shows a 4x1 extent: 100 px/unit, height grows to 4.
        {"aspect fill, width-limited", {0, 0, 400, 400}, DRect(0, 1, 4, 0), [](CScaler&) {}, DRect(0, 2.5, 4, -1.5),
         1e-12},
        // A reversed extent is normalised before fitting.
        {"reversed extent normalised", kDevice500x400, DRect(10, 0, 0, 10), [](CScaler&) {},
         DRect(-1.25, 10, 11.25, 0), 1e-12},
        {"zoom in halves about the point", kDevice500x400, kSquare10,
         [](CScaler& s) { s.ZoomIn({2, 3}); }, DRect(2 - 3.125, 3 + 2.5, 2 + 3.125, 3 - 2.5), 1e-12},
        {"centre moves, size kept", kDevice500x400, kSquare10, [](CScaler& s) { s.CenterAt({100, -50}); },
         DRect(100 - 6.25, -45, 100 + 6.25, -55), 1e-12},
        // 12.5 wide -> 25, 50, 100, 200 (not beyond 20 x 10), then 400:
        // both dimensions are reset to the full extent's 10 about the last
        // point, and the fit widens to 12.5 again.
        {"zoom-out limit resets to the full size, keeping the centre", kDevice500x400, kSquare10,
         [](CScaler& s) {
             for (int i = 0; i < 5; ++i) s.ZoomOut({100, 50});
         },
         DRect(100 - 6.25, 55, 100 + 6.25, 45), 1e-9},
        // A full extent of one point or of one meridian sets no zoom-out
        // limit along its empty dimension: the requested box stays (a 2 x 2
        // box on 500 x 400 is height-limited and widens to 2.5).
        {"one-point full extent keeps the requested box", kDevice500x400, DRect(10, 20, 10, 20),
         [](CScaler& s) { s.SetVisibleExtent(DRect(9.25, 21, 11.25, 19)); }, DRect(9, 21, 11.5, 19), 1e-12},
        // The 40 units of height shrink to the full 0.1 about y = 20; the 20
        // units of width stay and limit the fit (25 px/unit, 16 units high).
        {"one-meridian full extent limits the height only", kDevice500x400, DRect(10, 20, 10, 19.9),
         [](CScaler& s) { s.SetVisibleExtent(DRect(0, 40, 20, 0)); }, DRect(0, 28, 20, 12), 1e-9},
        // A nanometre square: the height limits; it is widened to just over
        // 5e-7 units per pixel (400 x 5e-7 + 1e-6), the width follows.
        {"zoom-in limit", kDevice500x400, kSquare10,
         [](CScaler& s) { s.SetVisibleExtent(DRect(5, 5 + 1e-9, 5 + 1e-9, 5)); },
         DRect(5 + 0.5e-9 - 2.5125e-4 / 2, 5 + 0.5e-9 + 2.01e-4 / 2, 5 + 0.5e-9 + 2.5125e-4 / 2,
               5 + 0.5e-9 - 2.01e-4 / 2),
         1e-12},
        {"zoom-in limit switched off", kDevice500x400, kSquare10,
         [](CScaler& s) {
             s.SetMinUnitsPerPixel(0);
             s.SetVisibleExtent(DRect(5, 5 + 4e-9, 5 + 5e-9, 5));
         },
         DRect(5, 5 + 4e-9, 5 + 5e-9, 5), 1e-13},
        // A device less than a pixel wide is refused: the view stays empty.
        {"0-pixel device changes nothing", {0, 0, 0, 400}, kSquare10, [](CScaler&) {}, DRect(), 0},
        // An empty full extent gives no view at all.
        {"empty full extent", kDevice500x400, DRect(), [](CScaler& s) { s.SetVisibleExtent(kSquare10); }, DRect(),
         0},
        // Rotation turns the visible extent: at 90 degrees width and height
        // trade places about the centre.
        {"rotation 90", kDevice500x400, kSquare10, [](CScaler& s) { s.SetRotation(90); },
         DRect(5 - 5, 5 + 6.25, 5 + 5, 5 - 6.25), 1e-9},
        // At 30 degrees the box of the turned 12.5 x 10 rectangle is
        // 12.5 cos 30 + 10 sin 30 wide and 12.5 sin 30 + 10 cos 30 high.
        {"rotation 30", kDevice500x400, kSquare10, [](CScaler& s) { s.SetRotation(30); },
         DRect(5 - (10.825317547305483 + 5) / 2, 5 + (6.25 + 8.660254037844386) / 2, 5 + (10.825317547305483 + 5) / 2,
               5 - (6.25 + 8.660254037844386) / 2),
         1e-9},
    };
    for (const ViewCase& c : cases) {
        CScaler s;
        s.SetView(c.device, c.full);
        c.change(s);
        ExpectRectNear(Visible(s), c.expected, c.tolerance, c.name);
    }
}

TEST(ScalerView, WidthLimitedHeightEqualsDeviceHeightOverScale) {
    CScaler s;
    s.SetView({0, 0, 400, 400}, DRect(0, 1, 4, 0));
    const DRect v = s.GetFittedExtent();
    EXPECT_DOUBLE_EQ(v.ymax - v.ymin, 400 / s.GetPixelsPerUnit());
}

struct ScaleCase {
    const char* name;
    int unit;
    DRect full;
    double expected;
    bool whole;
};

TEST(ScalerScale, MapScalesAt72Dpi) {
    // 72 dots per inch and 0.0254 m per inch: a pixel is 0.0254 / 72 m.
    const double metresPerPixel = 0.0254 / 72;
    // One degree on the mean sphere of diameter 12741994 m.
    const double metresPerDegree = 6370997.0 * M_PI / 180;
    const ScaleCase cases[] = {
        // 1000 m across 500 pixels (1000 x 800 m fits 500 x 400 exactly);
        // metres keep their fraction.
        {"metres", 9001, DRect(0, 800, 1000, 0), 1000 / (500 * metresPerPixel), false},
        {"feet", 9002, DRect(0, 800, 1000, 0), 1000 * 0.3048 / (500 * metresPerPixel), false},
        // Degrees are rounded to a whole number.
        {"degrees", 9102, DRect(0, 8, 10, 0), std::round(10 * metresPerDegree / (500 * metresPerPixel)), true},
    };
    for (const ScaleCase& c : cases) {
        CScaler s;
        s.SetUnit(c.unit);
        s.SetView(kDevice500x400, c.full);
        const double scale = s.GetMapScale();
        EXPECT_NEAR(scale, c.expected, c.expected * 1e-6) << c.name;
        if (c.whole) { EXPECT_EQ(scale, std::floor(scale)) << c.name; }
        if (!c.whole) { EXPECT_NE(scale, std::floor(scale)) << c.name; }
        EXPECT_EQ(s.GetScale(), scale) << c.name;
    }
}

TEST(ScalerScale, SetMapScaleKeepsCentreAndReadsBack) {
    CScaler s;
    s.SetUnit(9001);
    s.SetView(kDevice500x400, DRect(1000, 2000, 3000, 0));
    const CPointFloat64 centre = s.GetFittedExtent().Center();
    ASSERT_TRUE(s.SetMapScale(25000));
    EXPECT_NEAR(s.GetMapScale(), 25000, 1e-6);
    EXPECT_NEAR(s.GetFittedExtent().Center().x, centre.x, 1e-9);
    EXPECT_NEAR(s.GetFittedExtent().Center().y, centre.y, 1e-9);
    // Refused values change nothing.
    EXPECT_FALSE(s.SetMapScale(0));
    EXPECT_FALSE(s.SetMapScale(-5));
    EXPECT_FALSE(s.SetMapScale(std::numeric_limits<double>::quiet_NaN()));
    EXPECT_NEAR(s.GetMapScale(), 25000, 1e-6);
}

TEST(ScalerScale, NoViewMeansNoScale) {
    CScaler s;
    EXPECT_EQ(s.GetMapScale(), 0.0);
    EXPECT_EQ(s.GetUnitsPerPixel(), 0.0);
    EXPECT_FALSE(s.SetMapScale(1000));
    POINT p{-1, -1};
    CPointFloat64 w{123, 456};
    s.WorldToDevice(&w, &p, 1);
    EXPECT_EQ(p.x, 0);
    EXPECT_EQ(p.y, 0);
    EXPECT_EQ(s.GetDpi(), 72);
    s.SetDpi(0);
    EXPECT_EQ(s.GetDpi(), 72);
    s.SetDpi(96);
    EXPECT_EQ(s.GetDpi(), 96);
}

struct PointCase {
    const char* name;
    double rotation;
    CPointFloat64 world;
    POINT device;
};

TEST(ScalerTransform, WorldToDeviceWithRotation) {
    // 10 x 10 on 500 x 400: 40 px per unit, world (0, 0) at (50, 400),
    // device centre (250, 200) = world (5, 5).
    const PointCase cases[] = {
        {"origin", 0, {0, 0}, {50, 400}},
        {"far corner", 0, {10, 10}, {450, 0}},
        {"fraction truncated", 0, {0.0124, 0.0124}, {50, 400}},
        {"centre is fixed under rotation", 90, {5, 5}, {250, 200}},
        // The map turns clockwise on screen: the right edge points down.
        {"right edge at 90", 90, {11.25, 5}, {250, 450}},
        {"top edge at 90", 90, {5, 10}, {450, 200}},
        // (450, 0) is (200, -200) from the centre; turned by 30 degrees:
        // 250 + 173.2 + 100 = 523.2 and 200 + 100 - 173.2 = 126.8.
        {"corner at 30", 30, {10, 10}, {523, 126}},
    };
    for (const PointCase& c : cases) {
        CScaler s;
        s.SetView(kDevice500x400, kSquare10);
        s.SetRotation(c.rotation);
        POINT p{};
        s.WorldToDevice(&c.world, &p, 1);
        EXPECT_EQ(p.x, c.device.x) << c.name;
        EXPECT_EQ(p.y, c.device.y) << c.name;
        EXPECT_EQ(s.IsRotated() != 0, c.rotation != 0) << c.name;
    }
}

TEST(ScalerTransform, WholeArraysKeepTheLimitsOfSinglePoints) {
    // One array mixing ordinary, non-finite and far-off coordinates: the
    // fast loop must give each point what the per-point rules give (NaN
    // truncates to 0, everything clamps to 2^30 pixels).
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    constexpr double inf = std::numeric_limits<double>::infinity();
    constexpr LONG limit = 1 << 30;
    const struct {
        CPointFloat64 world;
        POINT device;
    } cases[] = {
        {{0, 0}, {50, 400}},          {{10, 10}, {450, 0}},          {{-0.0124, 0.0124}, {50, 400}},
        {{nan, 1}, {50, 360}},        {{1, nan}, {90, 400}},         {{inf, -inf}, {limit, limit}},
        {{-1e300, 1e300}, {-limit, -limit}}, {{1e10, -1e10}, {limit, limit}}, {{-5e7, 5e7}, {-limit, -limit}},
        {{2.5, 7.5}, {150, 100}},
    };
    std::vector<CPointFloat64> world;
    for (const auto& c : cases) world.push_back(c.world);
    CScaler s;
    s.SetView(kDevice500x400, kSquare10);
    std::vector<POINT> device(world.size());
    s.WorldToDevice(world.data(), device.data(), static_cast<int>(world.size()));
    for (size_t i = 0; i < world.size(); ++i) {
        EXPECT_EQ(device[i].x, cases[i].device.x) << i;
        EXPECT_EQ(device[i].y, cases[i].device.y) << i;
    }
}

TEST(ScalerTransform, DistinctPointsDropOnlyRepeatsOfTheKeptOne) {
    // 40 px per unit: 0.01 and 0.02 fall on the pixel of 0; a point equal
    // to an earlier but not the previous one stays.
    const std::vector<CPointFloat64> world = {{0, 0},   {0.01, 0.02}, {0.02, 0}, {1, 1},   {1, 1},
                                              {0, 0},   {1e300, 0},   {inf(), 0}, {2, 2},  {2.001, 2.001}};
    for (double rotation : {0.0, 30.0}) {
        CScaler s;
        s.SetView(kDevice500x400, kSquare10);
        s.SetRotation(rotation);
        std::vector<POINT> all(world.size());
        s.WorldToDevice(world.data(), all.data(), static_cast<int>(world.size()));
        std::vector<POINT> expected;
        for (const POINT& p : all)
            if (expected.empty() || p.x != expected.back().x || p.y != expected.back().y) expected.push_back(p);
        std::vector<POINT> kept(world.size());
        const int count = s.WorldToDeviceDistinct(world.data(), kept.data(), static_cast<int>(world.size()));
        ASSERT_EQ(count, static_cast<int>(expected.size())) << rotation;
        for (size_t i = 0; i < expected.size(); ++i) {
            EXPECT_EQ(kept[i].x, expected[i].x) << rotation << " " << i;
            EXPECT_EQ(kept[i].y, expected[i].y) << rotation << " " << i;
        }
        if (rotation == 0.0) {
            EXPECT_EQ(count, 5);  // 0/0.01/0.02, 1/1, 0, 1e300/inf, 2/2.001
        }
        EXPECT_EQ(s.WorldToDeviceDistinct(world.data(), kept.data(), 0), 0);
    }
}

TEST(ScalerTransform, DistinctPointsNearTheDeviceLimitAndNaN) {
    // 40 px per unit, offsets (50, 400): scaled coordinates within 2^30
    // less the larger offset need no clamp, those beyond it do, and NaN
    // truncates to 0 whichever coordinate carries it.
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    constexpr double limit = 1073741824.0;  // 2^30
    const std::vector<CPointFloat64> world = {
        {0, 0},          {(limit - 450) / 40, 0}, {(limit - 300) / 40, 0}, {(limit + 1000) / 40, 0},
        {0, nan},        {nan, 0},                {0, -(limit - 450) / 40}, {0, -(limit - 300) / 40},
        {-(limit - 450) / 40, (limit - 450) / 40}, {1, 1}};
    const struct {
        POINT device;
    } expected[] = {{{50, 400}},
                    {{1073741424, 400}},
                    {{1073741574, 400}},
                    {{1 << 30, 400}},
                    {{50, 400}},
                    {{50, 400}},
                    {{50, 1073741774}},
                    {{50, 1 << 30}},
                    {{-1073741324, -1073740974}},
                    {{90, 360}}};
    CScaler s;
    s.SetView(kDevice500x400, kSquare10);
    std::vector<POINT> kept(world.size());
    ASSERT_EQ(s.WorldToDeviceDistinct(world.data(), kept.data(), static_cast<int>(world.size())), 9);
    // NaN in x after NaN in y lands on the same pixel and is dropped.
    for (size_t i = 0, k = 0; i < world.size(); ++i) {
        if (i == 5) continue;
        EXPECT_EQ(kept[k].x, expected[i].device.x) << i;
        EXPECT_EQ(kept[k].y, expected[i].device.y) << i;
        ++k;
    }

    // Offsets beyond the limit (a deep zoom on UTM northings): every point
    // takes the full rules, as WorldToDevice does.
    CScaler deep;
    deep.SetUnit(9001);
    deep.SetView(kDevice500x400, DRect(500000, 5000010, 500010, 5000000));
    ASSERT_TRUE(deep.SetVisibleExtent(DRect(500005, 5000005.0004, 500005.0005, 5000005)));
    const std::vector<CPointFloat64> utm = {{500005, 5000005}, {500005.0001, 5000005.0001}, {0, 0}, {nan, 5000005}};
    std::vector<POINT> all(utm.size());
    deep.WorldToDevice(utm.data(), all.data(), static_cast<int>(utm.size()));
    std::vector<POINT> distinct(utm.size());
    ASSERT_EQ(deep.WorldToDeviceDistinct(utm.data(), distinct.data(), static_cast<int>(utm.size())), 4);
    for (size_t i = 0; i < utm.size(); ++i) {
        EXPECT_EQ(distinct[i].x, all[i].x) << i;
        EXPECT_EQ(distinct[i].y, all[i].y) << i;
    }
}

// Distance from p to the segment a-b.
double SegmentDistance(double px, double py, double ax, double ay, double bx, double by) {
    const double dx = bx - ax, dy = by - ay;
    const double length2 = dx * dx + dy * dy;
    const double t = length2 > 0 ? std::clamp(((px - ax) * dx + (py - ay) * dy) / length2, 0.0, 1.0) : 0.0;
    return std::hypot(px - (ax + t * dx), py - (ay + t * dy));
}

// The points WorldToDeviceDistinct keeps with exact positions (written to
// `exact`), after checking that removing their repeats gives what it keeps
// without them; -1 when it does not.
int KeptWithExactPositions(CScaler& s, const std::vector<CPointFloat64>& points, bool areas,
                           std::vector<double>& exact, int* plainCount) {
    const int n = static_cast<int>(points.size());
    std::vector<POINT> plain(points.size()), kept(points.size());
    *plainCount = s.WorldToDeviceDistinct(points.data(), plain.data(), n);
    const int count = s.WorldToDeviceDistinct(points.data(), kept.data(), n, exact.data(), areas);
    std::vector<POINT> distinct;
    for (int i = 0; i < count; ++i)
        if (distinct.empty() || kept[i].x != distinct.back().x || kept[i].y != distinct.back().y)
            distinct.push_back(kept[i]);
    EXPECT_EQ(static_cast<int>(distinct.size()), *plainCount);
    if (static_cast<int>(distinct.size()) != *plainCount) return -1;
    for (int i = 0; i < *plainCount; ++i) {
        EXPECT_EQ(distinct[i].x, plain[i].x) << i;
        EXPECT_EQ(distinct[i].y, plain[i].y) << i;
    }
    return count;
}

// With exact positions the scaler also keeps what an outline does inside a
// pixel: points off the line through their neighbours stay, points on it
// go, every point dropped lies within the tolerance of the outline kept,
// and the whole points are the plain result with repeats.
TEST(ScalerTransform, ExactPositionsKeepTheOutlineInsideAPixel) {
    // 40 px per unit, offsets (50, 400): world from device positions.
    const auto world = [](double x, double y) { return CPointFloat64{(x - 50) / 40, (400 - y) / 40}; };
    struct Case {
        const char* name;
        std::vector<CPointFloat64> points;
        int kept;  // unrotated; -1: at most one more than the plain points, -2: the plain points,
                   // -3: at most the plain points and one for every 64 points of a run
    };
    std::vector<Case> cases;
    {
        Case straight{"straight and dense", {}, -1};
        for (int i = 0; i <= 400; ++i) straight.points.push_back(world(100.05 + i * 10.9 / 400, 100.05 + i * 4.9 / 400));
        cases.push_back(straight);
        // Teeth 0.4 px tall, eight a pixel: every point shapes the edge.
        Case teeth{"teeth", {}, 33};
        for (int i = 0; i <= 32; ++i) teeth.points.push_back(world(120 + i * 0.125, 150.3 + (i % 2) * 0.4));
        cases.push_back(teeth);
        // The same teeth far off the device: only their pixels matter.
        Case farTeeth{"teeth far off", {}, -2};
        for (int i = 0; i <= 32; ++i) farTeeth.points.push_back(world(700 + i * 0.125, 150.3 + (i % 2) * 0.4));
        cases.push_back(farTeeth);
        // Out and back inside a pixel, then away behind where it came in:
        // the turn is kept, as is the point it comes back to.
        cases.push_back({"hairpin",
                         {world(200.1, 200.1), world(200.9, 200.2), world(200.15, 200.15), world(196.5, 199.5)},
                         4});
        // Out and back along the way it then goes on: every point lies on
        // the segment from where it came in to where it goes on.
        cases.push_back({"hairpin along the way",
                         {world(200.1, 200.1), world(200.9, 200.2), world(200.15, 200.15), world(203.5, 200.5)},
                         2});
        // A run longer than the thinning takes at once: wiggles of a 50th
        // of a pixel across, 300 points inside one pixel.
        Case dense{"300 points in a pixel", {}, -3};
        for (int i = 0; i <= 300; ++i) dense.points.push_back(world(400.05 + i * 0.003, 300.5 + (i % 2) * 0.02));
        dense.points.push_back(world(403.5, 300.5));
        cases.push_back(dense);
        // A ring inside one pixel, and its last point on the first.
        Case ring{"ring in a pixel", {}, 0};
        for (int i = 0; i <= 64; ++i)
            ring.points.push_back(world(300.5 + 0.45 * std::cos(i * 3.14159265358979 / 32),
                                        300.5 + 0.45 * std::sin(i * 3.14159265358979 / 32)));
        cases.push_back(ring);
    }
    for (const Case& k : cases) {
        for (double rotation : {0.0, 30.0}) {
            CScaler s;
            s.SetView(kDevice500x400, kSquare10);
            s.SetRotation(rotation);
            std::vector<double> exact(2 * k.points.size());
            int plainCount = 0;
            const int count = KeptWithExactPositions(s, k.points, false, exact, &plainCount);
            if (count < 0) FAIL() << k.name << " " << rotation;
            if (rotation != 0.0) continue;
            if (k.kept > 0) {
                EXPECT_EQ(count, k.kept) << k.name;
            } else if (k.kept == -2) {
                EXPECT_EQ(count, plainCount) << k.name;
                continue;
            } else if (k.kept == -1) {
                EXPECT_LE(count, plainCount + 1) << k.name;
            } else if (k.kept == -3) {
                EXPECT_LE(count, plainCount + 300 / 64) << k.name;
            } else {
                EXPECT_GE(count, 5) << k.name << ": the ring stays a ring";
            }
            for (const CPointFloat64& w : k.points) {
                const double x = w.x * 40 + 50, y = 400 - w.y * 40;
                double nearest = std::hypot(x - exact[0], y - exact[1]);
                for (int i = 1; i < count; ++i)
                    nearest = std::min(nearest, SegmentDistance(x, y, exact[2 * i - 2], exact[2 * i - 1], exact[2 * i],
                                                                exact[2 * i + 1]));
                EXPECT_LE(nearest, CScaler::kOutlineTolerance + 1e-9) << k.name << " at " << x << "," << y;
            }
        }
    }
}

// What a cell rasteriser sums per pixel for a path: how far it runs down
// inside the pixel (cover) and the area it sweeps there against the pixel's
// left edge (the sum of (x1 + x2) (y2 - y1) of its pieces), each segment
// cut where it crosses pixel borders.
struct CellSums {
    std::map<std::pair<int, int>, std::pair<double, double>> cells;

    void Add(double x1, double y1, double x2, double y2) {
        std::vector<double> cuts{0.0, 1.0};
        const auto crossings = [&](double a, double b) {
            if (a == b) return;
            for (double k = std::ceil(std::min(a, b)); k < std::max(a, b); k += 1) cuts.push_back((k - a) / (b - a));
        };
        crossings(x1, x2);
        crossings(y1, y2);
        std::sort(cuts.begin(), cuts.end());
        for (size_t i = 0; i + 1 < cuts.size(); ++i) {
            const double ax = x1 + (x2 - x1) * cuts[i], ay = y1 + (y2 - y1) * cuts[i];
            const double bx = x1 + (x2 - x1) * cuts[i + 1], by = y1 + (y2 - y1) * cuts[i + 1];
            const int cx = static_cast<int>(std::floor((ax + bx) / 2)), cy = static_cast<int>(std::floor((ay + by) / 2));
            auto& cell = cells[{cx, cy}];
            cell.first += by - ay;
            cell.second += (ax - cx + bx - cx) * (by - ay);
        }
    }

    // The largest difference of either sum over all cells.
    double Difference(const CellSums& other) const {
        double worst = 0;
        const auto compare = [&](const CellSums& a, const CellSums& b) {
            for (const auto& [key, sums] : a.cells) {
                const auto it = b.cells.find(key);
                const std::pair<double, double> there = it == b.cells.end() ? std::pair{0.0, 0.0} : it->second;
                worst = std::max({worst, std::fabs(sums.first - there.first), std::fabs(sums.second - there.second)});
            }
        };
        compare(*this, other);
        compare(other, *this);
        return worst;
    }
};

// With exact positions for the rings of a fill the scaler keeps, of each
// run of points inside a pixel, its ends and at most one point that sweeps the same area there:
// a cell rasteriser's sums are those of all the points, in every pixel;
// far off the device only the pixels count; and the whole points are the
// plain result with repeats.
TEST(ScalerTransform, ExactPositionsKeepWhatEachPixelCovers) {
    // 40 px per unit, offsets (50, 400): world from device positions.
    const auto world = [](double x, double y) { return CPointFloat64{(x - 50) / 40, (400 - y) / 40}; };
    struct Case {
        const char* name;
        std::vector<CPointFloat64> points;
        bool far;  // off the device: the plain points
    };
    std::vector<Case> cases;
    {
        Case straight{"straight and dense", {}, false};
        for (int i = 0; i <= 400; ++i) straight.points.push_back(world(100.05 + i * 10.9 / 400, 100.05 + i * 4.9 / 400));
        cases.push_back(straight);
        // Teeth 0.4 px tall, eight a pixel.
        Case teeth{"teeth", {}, false};
        for (int i = 0; i <= 32; ++i) teeth.points.push_back(world(120 + i * 0.125, 150.3 + (i % 2) * 0.4));
        cases.push_back(teeth);
        Case farTeeth{"teeth far off", {}, true};
        for (int i = 0; i <= 32; ++i) farTeeth.points.push_back(world(700 + i * 0.125, 150.3 + (i % 2) * 0.4));
        cases.push_back(farTeeth);
        cases.push_back({"hairpin",
                         {world(200.1, 200.1), world(200.9, 200.2), world(200.15, 200.15), world(203.5, 200.5)},
                         false});
        // A ring inside one pixel, its last point on the first: no chord
        // to sweep the area from, so it is cut in parts.
        Case ring{"ring in a pixel", {}, false};
        for (int i = 0; i <= 64; ++i)
            ring.points.push_back(world(300.5 + 0.45 * std::cos(i * 3.14159265358979 / 32),
                                        300.5 + 0.45 * std::sin(i * 3.14159265358979 / 32)));
        cases.push_back(ring);
        // A coast that wiggles across pixels, many points to each.
        Case coast{"wiggling coast", {}, false};
        for (int i = 0; i <= 2000; ++i) {
            const double t = i / 100.0;
            coast.points.push_back(
                world(240 + t + 0.3 * std::sin(7.3 * t) + 0.05 * std::sin(61 * t), 250 + 0.7 * t + 0.4 * std::cos(13.1 * t)));
        }
        cases.push_back(coast);
    }
    for (const Case& k : cases) {
        for (double rotation : {0.0, 30.0}) {
            CScaler s;
            s.SetView(kDevice500x400, kSquare10);
            s.SetRotation(rotation);
            const int n = static_cast<int>(k.points.size());
            std::vector<double> exact(2 * k.points.size());
            int plainCount = 0;
            const int count = KeptWithExactPositions(s, k.points, true, exact, &plainCount);
            if (count < 0) FAIL() << k.name << " " << rotation;
            if (rotation != 0.0) continue;
            if (k.far) {
                EXPECT_EQ(count, plainCount) << k.name;
                continue;
            }
            EXPECT_LE(count, 3 * plainCount + 8) << k.name << ": a few points a pixel";
            EXPECT_LE(count, n) << k.name;
            CellSums all, thinned;
            for (int i = 0; i + 1 < n; ++i) {
                const CPointFloat64 a = k.points[i], b = k.points[i + 1];
                all.Add(a.x * 40 + 50, 400 - a.y * 40, b.x * 40 + 50, 400 - b.y * 40);
            }
            for (int i = 0; i + 1 < count; ++i) thinned.Add(exact[2 * i], exact[2 * i + 1], exact[2 * i + 2], exact[2 * i + 3]);
            EXPECT_LT(all.Difference(thinned), 1e-9) << k.name;
            // The ends stay where they are.
            EXPECT_DOUBLE_EQ(exact[0], k.points.front().x * 40 + 50) << k.name;
            EXPECT_DOUBLE_EQ(exact[2 * count - 1], 400 - k.points.back().y * 40) << k.name;
        }
    }
}

TEST(ScalerTransform, DeviceToWorldUndoesRotation) {
    for (double rotation : {0.0, 90.0, 30.0, -127.5}) {
        CScaler s;
        s.SetView(kDevice500x400, kSquare10);
        s.SetRotation(rotation);
        for (CPointFloat64 w : {CPointFloat64{1, 2}, CPointFloat64{9.5, 7.25}, CPointFloat64{-3, 12}}) {
            POINT p{};
            s.WorldToDevice(&w, &p, 1);
            CPointFloat64 back{};
            s.DeviceToWorld(&p, &back, 1);
            // Two truncations of at most a pixel each, 40 px per unit.
            EXPECT_NEAR(back.x, w.x, 2.0 / 40) << rotation;
            EXPECT_NEAR(back.y, w.y, 2.0 / 40) << rotation;
        }
    }
}

TEST(ScalerTransform, RectBothWays) {
    CScaler s;
    s.SetView(kDevice500x400, kSquare10);
    DRect world(0, 10, 10, 0);
    RECT device{};
    s.TransformRect(&world, &device, 1);
    EXPECT_EQ(device.left, 50);
    EXPECT_EQ(device.top, 0);
    EXPECT_EQ(device.right, 450);
    EXPECT_EQ(device.bottom, 400);

    // Rotated by 90, the 400 x 400 box stays a 400 x 400 box about the
    // centre; back to world it keeps the width and height it was given.
    s.SetRotation(90);
    s.TransformRect(&world, &device, 1);
    EXPECT_NEAR(device.left, 50, 1);
    EXPECT_NEAR(device.right, 450, 1);
    EXPECT_NEAR(device.top, 0, 1);
    EXPECT_NEAR(device.bottom, 400, 1);
    RECT screen{0, 0, 500, 400};
    DRect back;
    s.TransformRect(&back, &screen, 0);
    EXPECT_NEAR(back.Width(), 12.5, 1e-9);
    EXPECT_NEAR(back.Height(), 10, 1e-9);
    EXPECT_NEAR(back.Center().x, 5, 0.05);
    EXPECT_NEAR(back.Center().y, 5, 0.05);
}

// Exact placement: a point lies at (x - x-min, y-max - y) x scale from the
// view's corner, which need not fall on a whole pixel from the world
// origin; its whole point is the pixel it lies in, and rectangles and
// device points convert the same way both ways. Off again, the offsets
// truncated to whole pixels place points as before.
TEST(ScalerTransform, ExactPlacementTakesTheViewsCorner) {
    CScaler s;
    // 100 px per unit; -100 x 9.0037 = -900.37 would lose 0.37 px.
    const DRect view(9.0037, 21.0051, 11.0037, 19.0051);
    s.SetView({0, 0, 200, 200}, view);
    const CPointFloat64 centre{10, 20};
    POINT truncated{};
    s.WorldToDevice(&centre, &truncated, 1);
    EXPECT_EQ(truncated.x, 100);  // trunc(1000) - 900 (trunc of 900.37)
    EXPECT_EQ(truncated.y, 100);  // 200 + 1900 (trunc of 1900.51) - 2000
    s.SetExactPlacement(true);
    const double ex = (10 - 9.0037) * 100, ey = (21.0051 - 20) * 100;  // 99.63, 100.51
    POINT whole{};
    s.WorldToDevice(&centre, &whole, 1);
    EXPECT_EQ(whole.x, 99);
    EXPECT_EQ(whole.y, 100);
    const CPointFloat64 line[2] = {centre, {10.5, 19.5}};
    POINT kept[2];
    double exact[4];
    ASSERT_EQ(s.WorldToDeviceDistinct(line, kept, 2, exact), 2);
    EXPECT_NEAR(exact[0], ex, 1e-9);
    EXPECT_NEAR(exact[1], ey, 1e-9);
    EXPECT_NEAR(exact[2], ex + 50, 1e-9);
    EXPECT_NEAR(exact[3], ey + 50, 1e-9);
    EXPECT_EQ(kept[1].x, 149);
    EXPECT_EQ(kept[1].y, 150);
    // The device rectangle back to the world is the view itself.
    RECT device{0, 0, 200, 200};
    DRect back;
    s.TransformRect(&back, &device, 0);
    EXPECT_NEAR(back.xmin, view.xmin, 1e-12);
    EXPECT_NEAR(back.ymax, view.ymax, 1e-12);
    EXPECT_NEAR(back.xmax, view.xmax, 1e-12);
    EXPECT_NEAR(back.ymin, view.ymin, 1e-12);
    DRect box(10, 20, 10.5, 19.5);
    s.TransformRect(&box, &device, 1);
    EXPECT_EQ(device.left, 99);
    EXPECT_EQ(device.top, 100);
    EXPECT_EQ(device.right, 149);
    EXPECT_EQ(device.bottom, 150);
    // Rotated half a turn about the device centre (100, 100).
    s.SetRotation(180);
    s.WorldToDevice(&centre, &whole, 1);
    EXPECT_EQ(whole.x, 100);  // floor(200 - 99.63)
    EXPECT_EQ(whole.y, 99);   // floor(200 - 100.51)
    s.SetRotation(0);
    s.SetExactPlacement(false);
    s.WorldToDevice(&centre, &whole, 1);
    EXPECT_EQ(whole.x, truncated.x);
    EXPECT_EQ(whole.y, truncated.y);
}

TEST(ScalerTransform, DeepZoomOnUtmNorthingsDoesNotOverflow) {
    // A millionth of a metre per pixel around a northing of 5,000 km: the
    // offsets are about 5e12 pixels, far beyond 32 bits.
    CScaler s;
    s.SetUnit(9001);
    s.SetView(kDevice500x400, DRect(500000, 5000010, 500010, 5000000));
    ASSERT_TRUE(s.SetVisibleExtent(DRect(500005, 5000005.0004, 500005.0005, 5000005)));
    const CPointFloat64 centre = s.GetFittedExtent().Center();
    const double unitsPerPixel = s.GetUnitsPerPixel();
    ASSERT_NEAR(unitsPerPixel, 1e-6, 1e-9);
    const CPointFloat64 world[3] = {centre, {centre.x + 100 * unitsPerPixel, centre.y - 50 * unitsPerPixel},
                                    {0, 0}};
    POINT p[3]{};
    s.WorldToDevice(world, p, 3);
    EXPECT_NEAR(p[0].x, 250, 1);
    EXPECT_NEAR(p[0].y, 200, 1);
    EXPECT_NEAR(p[1].x, 350, 1);
    EXPECT_NEAR(p[1].y, 250, 1);
    // The origin is some 5e11 pixels away: clamped, far off screen, and
    // the difference with a visible point still fits 32 bits.
    EXPECT_LT(p[2].x, -1000000);
    EXPECT_GT(p[2].y, 1000000);
    EXPECT_GT(static_cast<int64_t>(p[2].y) - p[0].y, 0);
}

TEST(FakeScaler, PixelsPassThroughWithTheWrappedScale) {
    CScaler real;
    real.SetView(kDevice500x400, kSquare10);
    real.SetRotation(45);
    CFakeScaler fake(&real);
    DRect item(10.9, 30.2, 50.7, 10.1);  // y-min is the top: pixel y runs down
    RECT device{};
    fake.TransformRect(&item, &device, 1);
    EXPECT_EQ(device.left, 10);
    EXPECT_EQ(device.top, 10);
    EXPECT_EQ(device.right, 50);
    EXPECT_EQ(device.bottom, 30);
    const CPointFloat64 w[2] = {{3.9, -2.9}, {100.5, 200.99}};
    POINT p[2]{};
    fake.WorldToDevice(w, p, 2);
    EXPECT_EQ(p[0].x, 3);
    EXPECT_EQ(p[0].y, -2);
    EXPECT_EQ(p[1].x, 100);
    EXPECT_EQ(p[1].y, 200);
    EXPECT_FALSE(fake.IsRotated());
    EXPECT_EQ(fake.GetRotation(), 0.0);
    EXPECT_EQ(fake.GetScale(), real.GetScale());
    DRect a, b;
    fake.GetVisibleExtent(&a);
    real.GetVisibleExtent(&b);
    EXPECT_EQ(a, b);
}

}  // namespace
}  // namespace korvel
