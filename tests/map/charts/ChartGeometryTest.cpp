// Where pie sectors and bars fall, from a chart's values.
#include <gtest/gtest.h>

#include "map/ChartGeometry.h"

#include <cmath>
#include <limits>
#include <vector>

namespace korvel {
namespace {

// Feeds plain numbers to PieSlices, PieRadius and ChartBars and compares the angles, radii and
// rectangles they answer, with no renderer or surface involved. Where lists are compared, a size
// mismatch is an ASSERT, which ends the whole test, because the loops index both lists by the same
// position. Angles are in degrees with -90 at twelve o'clock, and y grows downwards.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

TEST(ChartGeometry, PieSectorsFollowTheValues) {
    struct Case {
        const char* reason;
        std::vector<double> values;
        double startAngle;
        std::vector<SPieSlice> expected;
    };
    const Case cases[] = {
        {"1, 1, 2 from twelve o'clock", {1, 1, 2}, 0, {{0, -90, 90}, {1, 0, 90}, {2, 90, 180}}},
        {"a start angle turns every sector", {1, 1, 2}, 90, {{0, 0, 90}, {1, 90, 90}, {2, 180, 180}}},
        {"a negative value is left out of the total and has no sector", {1, -5, 1}, 0, {{0, -90, 180}, {2, 90, 180}}},
        {"NaN and infinity are neither counted nor drawn", {kNaN, 1, kInf, 3}, 0, {{1, -90, 90}, {3, 0, 270}}},
        {"zero has no sector", {0, 2}, 0, {{1, -90, 360}}},
        {"one value is the whole disc", {5}, 0, {{0, -90, 360}}},
        {"nothing above 0 draws nothing", {0, -1}, 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reason);
        const std::vector<SPieSlice> slices = PieSlices(c.values, POINT{50, 50}, 15, c.startAngle);
        ASSERT_EQ(slices.size(), c.expected.size());
        for (size_t i = 0; i < slices.size(); ++i) {
            // item is the index among the values passed in, not among the slices, so it jumps
            // where a value was left out: {1, -5, 1} gives items 0 and 2.
            EXPECT_EQ(slices[i].item, c.expected[i].item);
            EXPECT_NEAR(slices[i].start, c.expected[i].start, 1e-9);
            EXPECT_NEAR(slices[i].sweep, c.expected[i].sweep, 1e-9);
        }
    }
}

TEST(ChartGeometry, ASectorWhoseRadialPointsMeetIsNotADiscOverTheOthers) {
    // At radius 15 a sector of 0.36 degrees ends on the pixel it starts at:
    // drawn, the device would fill the whole disc over the sectors before.
    const std::vector<SPieSlice> thin = PieSlices(std::vector<double>{500, 1, 499}, POINT{50, 50}, 15, 0);
    // 1 of 1000 is 0.36 degrees, an arc of about 0.09 pixels at this radius, so three values leave
    // two slices.
    ASSERT_EQ(thin.size(), 2u);
    EXPECT_EQ(thin[0].item, 0);
    EXPECT_EQ(thin[1].item, 2);
    EXPECT_NEAR(thin[1].start, -90 + 180 + 0.36, 1e-9) << "the angles still advance past the thin sector";

    // A sector of nearly the whole turn is the whole disc, drawn before
    // the thin one would be.
    const std::vector<SPieSlice> nearlyAll = PieSlices(std::vector<double>{9999, 1}, POINT{50, 50}, 15, 0);
    ASSERT_EQ(nearlyAll.size(), 1u);
    EXPECT_EQ(nearlyAll[0].item, 0);
    // The plain share would be 359.964 degrees; the exact comparison shows that the sweep becomes
    // a full 360.
    EXPECT_EQ(nearlyAll[0].sweep, 360.0);
}

TEST(ChartGeometry, PieDiametersGrowWithTheTotal) {
    struct Case {
        const char* reason;
        double total, smallest, factor;
        int minSize;
        int radius;
    };
    // MinPieSize 10, MaxPieSize 50, totals 100 to 500: 10 per pixel.
    const Case cases[] = {
        {"smallest total: MinPieSize across", 100, 100, 10, 10, 5},
        {"largest total: MaxPieSize across", 500, 100, 10, 10, 25},
        {"in between, rounded half away", 305, 100, 10, 10, 15},
        {"equal sizes: no factor", 500, 100, 0, 30, 15},
        {"a non-finite factor counts as none", 500, 100, kInf, 30, 15},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reason);
        // The diameter is minSize + (total - smallest) / factor and the radius is half of it: 305
        // gives 10 + 205 / 10 = 30.5 across and a radius of 15. With factor 0 there is nothing to
        // divide by and minSize alone counts.
        EXPECT_EQ(PieRadius(c.total, c.smallest, c.factor, c.minSize), c.radius);
    }
}

TEST(ChartGeometry, BarsShareTheirBorderColumnAndHangBelowTheBaselineWhenNegative) {
    struct Case {
        const char* reason;
        std::vector<double> values;
        // Only a lone bar is measured against this. Several bars are scaled by the summed sizes of
        // their own chart's values: {1, -1} gives 1 / 2 of 30 = 15 pixels for both, although
        // largest is 1.
        double largest;
        std::vector<SChartBar> expected;
    };
    // Position (100, 100); BarWidth 30, BarHeight 30.
    const Case cases[] = {
        {"two equal bars: 15 wide, the second 14 to the right", {1, 1}, 2,
         {{0, {85, 93, 100, 108}}, {1, {99, 93, 114, 108}}}},
        {"a negative value counts by its size and hangs down", {1, -1}, 1,
         {{0, {85, 93, 100, 108}}, {1, {99, 108, 114, 123}}}},
        {"a NaN keeps its column but draws nothing", {2, kNaN, 1}, 2,
         {{0, {85, 90, 95, 110}}, {2, {103, 100, 113, 110}}}},
        {"a single bar compares with the largest total", {50}, 100, {{0, {85, 93, 115, 108}}}},
        {"a single bar of the largest total is full height", {100}, 100, {{0, {85, 85, 115, 115}}}},
        {"single bars when no value was above 0: nothing", {-3}, 0, {}},
        {"single NaN: nothing", {kNaN}, 10, {}},
        {"all zero: nothing", {0, 0}, 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reason);
        // Columns start half of BarWidth left of the position and overlap by one pixel: three
        // values get 30 / 3 = 10 pixels and a step of 9. The baseline lies below the position by
        // half the tallest upward bar: {2, NaN, 1} has heights 20 and 10, so it is at 100 + 10 =
        // 110.
        const std::vector<SChartBar> bars = ChartBars(c.values, POINT{100, 100}, 30, 30, c.largest);
        ASSERT_EQ(bars.size(), c.expected.size());
        for (size_t i = 0; i < bars.size(); ++i) {
            EXPECT_EQ(bars[i].item, c.expected[i].item);
            const RECT& r = bars[i].rect;
            const RECT& e = c.expected[i].rect;
            EXPECT_EQ((std::vector<LONG>{r.left, r.top, r.right, r.bottom}),
                      (std::vector<LONG>{e.left, e.top, e.right, e.bottom}))
                << "bar " << i;
        }
    }
}

TEST(ChartGeometry, HugeSingleNegativeBarsStayInDeviceRange) {
    // Unlimited, the height would be 1e300 * 30 pixels, which no LONG can hold. The checks ask
    // only that the bar still hangs down and stays bounded, not for an exact limit.
    const std::vector<SChartBar> bars = ChartBars(std::vector<double>{-1e300}, POINT{0, 0}, 30, 30, 1);
    ASSERT_EQ(bars.size(), 1u);
    EXPECT_GT(bars[0].rect.bottom, 0);
    EXPECT_LT(bars[0].rect.bottom, 1 << 25);
}

}  // namespace
}  // namespace korvel
