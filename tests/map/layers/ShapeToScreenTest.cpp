// Converting shapes to screen points: repeated points, degenerate lines
// and rings, clipping, and points whose markers reach into view.
#include "drawing/drawers/CCommonDrawer.h"
#include "drawing/scaler/CFakeScaler.h"
#include "drawing/screen/CShape32scr.h"
#include "geometry/shape/CGenericShape.h"
#include "map/ShapeToScreen.h"
#include "platform/comrt/ComPtr.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <vector>

namespace korvel {
namespace {

// Records what it is asked to draw.
class RecordingDrawer final : public CCommonDrawer {
public:
    BOOL DrawPoint(CDrawDC*, int x, int y) override {
        points.push_back({x, y});
        return 1;
    }
    BOOL DrawPolyline(CDrawDC*, const POINT* p, int count) override {
        lines.emplace_back(p, p + count);
        return 1;
    }
    BOOL DrawPolygon(CDrawDC*, const POINT* p, int count) override {
        rings.emplace_back(p, p + count);
        return 1;
    }
    int GetMargin() override { return 2; }
    std::vector<POINT> points;
    std::vector<std::vector<POINT>> lines;
    std::vector<std::vector<POINT>> rings;
};

// Pixel coordinates pass through the fake scaler unchanged.
ComPtr<CGenericShape> Shape(int kind, std::initializer_list<CPointFloat64> points) {
    ComPtr<CGenericShape> shape(new CGenericShape(kind));
    shape->AddPart();
    for (const CPointFloat64& p : points) shape->AddPoint(p);
    return shape;
}

std::vector<std::pair<int, int>> Pairs(const std::vector<POINT>& points) {
    std::vector<std::pair<int, int>> out;
    for (const POINT& p : points) out.emplace_back(p.x, p.y);
    return out;
}

class ShapeToScreenTest : public ::testing::Test {
protected:
    bool Convert(IShape* shape, bool clip = false) {
        screen->ResetParts();
        return ShapeToScreen(shape, nullptr, kDevice, &scaler, drawer.get(), buffers, clip, screen.get());
    }
    static constexpr RECT kDevice{0, 0, 100, 100};
    CFakeScaler scaler{nullptr};
    ComPtr<RecordingDrawer> drawer{new RecordingDrawer};
    ComPtr<CShape32scr> screen{new CShape32scr};
    ScreenPointBuffers buffers;
};

TEST_F(ShapeToScreenTest, LineOfOneRepeatedPointBecomesATwoPointLine) {
    ASSERT_TRUE(Convert(Shape(1, {{10, 10}, {10, 10}, {10, 10}}).get()));
    ASSERT_EQ(drawer->lines.size(), 1u);
    EXPECT_EQ(Pairs(drawer->lines[0]), (std::vector<std::pair<int, int>>{{10, 10}, {10, 10}}));
    int count = 0;
    screen->GetPartPointCount(0, &count);
    EXPECT_EQ(count, 2);
}

TEST_F(ShapeToScreenTest, RingsAreClosedAndTwoPointRingsDegenerate) {
    ASSERT_TRUE(Convert(Shape(2, {{10, 10}, {20, 10}, {20, 20}, {10, 20}, {11, 11}}).get()));
    ASSERT_EQ(drawer->rings.size(), 1u);
    EXPECT_EQ(Pairs(drawer->rings[0]).back(), std::make_pair(10, 10));  // last set to first

    drawer->rings.clear();
    ASSERT_TRUE(Convert(Shape(2, {{10, 10}, {10, 10}, {30, 30}}).get()));
    ASSERT_EQ(drawer->rings.size(), 1u);
    EXPECT_EQ(Pairs(drawer->rings[0]), (std::vector<std::pair<int, int>>{{10, 10}, {10, 10}, {10, 10}}));
}

TEST_F(ShapeToScreenTest, OffScreenLinesAreSkippedButPointsStillDrawn) {
    EXPECT_FALSE(Convert(Shape(1, {{200, 200}, {300, 300}}).get()));
    EXPECT_TRUE(drawer->lines.empty());
    EXPECT_TRUE(Convert(Shape(0, {{103, 50}}).get()));
    ASSERT_EQ(drawer->points.size(), 1u);
    EXPECT_EQ(drawer->points[0].x, 103);
    // A kind that cannot be drawn.
    EXPECT_FALSE(Convert(Shape(5, {{10, 10}}).get()));
}

TEST_F(ShapeToScreenTest, ClippedLinesStayWithinTheGrownRectangle) {
    ASSERT_TRUE(Convert(Shape(1, {{50, 50}, {5000, 50}}).get(), true));
    ASSERT_EQ(drawer->lines.size(), 1u);
    for (const POINT& p : drawer->lines[0]) {
        EXPECT_GE(p.x, -2);
        EXPECT_LE(p.x, 102);
    }
    drawer->lines.clear();
    ASSERT_TRUE(Convert(Shape(1, {{50, 50}, {5000, 50}}).get(), false));
    EXPECT_EQ(drawer->lines[0].back().x, 5000);
}

}  // namespace
}  // namespace korvel
