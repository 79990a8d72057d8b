// Converting shapes to screen points: repeated points, degenerate lines
// and rings, clipping, and points whose markers reach into view.
#include "drawing/agg/CAggDC.h"
#include "drawing/drawers/CCommonDrawer.h"
#include "drawing/image/MapImage.h"
#include "drawing/scaler/CFakeScaler.h"
#include "drawing/scaler/CScaler.h"
#include "drawing/screen/CRectClipper.h"
#include "drawing/screen/CShape32scr.h"
#include "geometry/shape/CGenericShape.h"
#include "map/ShapeToScreen.h"
#include "platform/comrt/ComPtr.h"

#include <gtest/gtest.h>

#include <algorithm>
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
    BOOL DrawPolyPolygon(CDrawDC*, const POINT* p, const int* counts, int parts) override {
        for (int i = 0; i < parts; p += counts[i++]) rings.emplace_back(p, p + counts[i]);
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

ComPtr<CGenericShape> Shape(int kind, std::initializer_list<std::initializer_list<CPointFloat64>> parts) {
    ComPtr<CGenericShape> shape(new CGenericShape(kind));
    for (const auto& part : parts) {
        shape->AddPart();
        for (const CPointFloat64& p : part) shape->AddPoint(p);
    }
    return shape;
}

// Hides the Map's scaler behind the interface, so that conversion takes the
// path every other scaler takes.
class ForwardingScaler final : public IScaler {
public:
    explicit ForwardingScaler(CScaler& inner) : m_inner(inner) {}
    void TransformRect(DRect* world, RECT* device, int toDevice) override { m_inner.TransformRect(world, device, toDevice); }
    void WorldToDevice(const CPointFloat64* world, POINT* device, int count) override {
        m_inner.WorldToDevice(world, device, count);
    }
    void DeviceToWorld(const POINT* device, CPointFloat64* world, int count) override {
        m_inner.DeviceToWorld(device, world, count);
    }
    double GetScale() override { return m_inner.GetScale(); }
    BOOL IsRotated() override { return m_inner.IsRotated(); }
    void GetVisibleExtent(DRect* out) override { m_inner.GetVisibleExtent(out); }
    double GetRotation() override { return m_inner.GetRotation(); }

private:
    CScaler& m_inner;
};

std::vector<std::pair<int, int>> Pairs(const std::vector<POINT>& points) {
    std::vector<std::pair<int, int>> out;
    for (const POINT& p : points) out.emplace_back(p.x, p.y);
    return out;
}

class ShapeToScreenTest : public ::testing::Test {
protected:
    bool Convert(IShape* shape, bool clip = false, ScreenShapeOptions options = {}) {
        screen->ResetParts();
        return ShapeToScreen(shape, nullptr, kDevice, &scaler, drawer.get(), buffers, clip, screen.get(), options);
    }
    std::vector<std::vector<POINT>> ScreenParts() {
        std::vector<std::vector<POINT>> parts;
        for (int i = 0; i < screen->GetPartCount(); ++i) {
            int count = 0;
            screen->GetPartPointCount(i, &count);
            std::vector<POINT> points(static_cast<size_t>(count));
            screen->CopyPart(i, points.data(), count);
            parts.push_back(points);
        }
        return parts;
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

// What the clipper makes of `points` (rings then closed by their first
// point), the reference for parts that skip it.
std::vector<std::pair<int, int>> ClipperResult(const std::vector<POINT>& points, bool ring) {
    std::vector<POINT> out(points.size() * 5 + 2);
    int count = 0;
    CRectClipper clipper(RECT{-2, -2, 102, 102}, points.data(), static_cast<int>(points.size()), out.data(),
                         static_cast<int>(out.size()));
    EXPECT_TRUE(clipper.Clip(ring, &count));
    out.resize(static_cast<size_t>(count));
    if (ring) out.back() = out.front();
    return Pairs(out);
}

TEST_F(ShapeToScreenTest, ClippedPartsComeOutAsTheClipperGivesThem) {
    // Strictly inside the grown rectangle (-2..102) a part skips the
    // clipper; on its edge lines or across them it goes through it.
    struct Case {
        const char* name;
        int kind;
        std::vector<POINT> points;
    } cases[] = {
        {"ring inside", 2, {{10, 10}, {90, 10}, {90, 90}, {10, 90}, {10, 10}}},
        {"ring touching the grown corner", 2, {{-2, -2}, {90, 10}, {90, 90}, {-2, -2}}},
        {"ring one pixel in from every edge", 2, {{-1, -1}, {101, -1}, {101, 101}, {-1, 101}, {-1, -1}}},
        {"open ring inside", 2, {{10, 10}, {90, 10}, {50, 90}}},
        {"ring across the right edge", 2, {{50, 10}, {150, 10}, {150, 90}, {50, 90}, {50, 10}}},
        {"line inside", 1, {{10, 10}, {90, 10}, {50, 90}}},
        {"line touching the grown edge", 1, {{10, 50}, {50, 102}, {90, 50}}},
        {"line across", 1, {{-50, 50}, {150, 50}, {150, 60}}},
    };
    for (const Case& c : cases) {
        ComPtr<CGenericShape> shape(new CGenericShape(c.kind));
        shape->AddPart();
        for (const POINT& p : c.points) shape->AddPoint(CPointFloat64{double(p.x), double(p.y)});
        ASSERT_TRUE(Convert(shape.get(), true)) << c.name;
        const auto parts = ScreenParts();
        ASSERT_EQ(parts.size(), 1u) << c.name;
        EXPECT_EQ(Pairs(parts[0]), ClipperResult(c.points, c.kind == 2)) << c.name;
    }
}

TEST_F(ShapeToScreenTest, PartsWhollyOutsideDropOnlyWhenNoAnchorIsRead) {
    // The second part lies beyond the grown right edge (x >= 102): kept
    // as a run along that edge by default, left out when asked.
    for (int kind : {1, 2}) {
        const auto shape = Shape(kind, {{{10, 10}, {90, 10}, {90, 90}, {10, 10}}, {{102, 10}, {300, 50}, {200, 90}}});
        drawer->lines.clear();
        ASSERT_TRUE(Convert(shape.get(), true));
        auto parts = ScreenParts();
        ASSERT_EQ(parts.size(), 2u) << kind;
        for (const POINT& p : parts[1]) EXPECT_EQ(p.x, 102) << kind;
        if (kind == 1) {
            EXPECT_EQ(drawer->lines.size(), 2u);
        }

        drawer->lines.clear();
        ScreenShapeOptions drawOnly;
        drawOnly.keepOutsideParts = false;
        ASSERT_TRUE(Convert(shape.get(), true, drawOnly));
        parts = ScreenParts();
        ASSERT_EQ(parts.size(), 1u) << kind;
        EXPECT_EQ(Pairs(parts[0]).front(), std::make_pair(10, 10)) << kind;
        if (kind == 1) {
            EXPECT_EQ(drawer->lines.size(), 1u);
        }
        // Without clipping nothing is dropped.
        ASSERT_TRUE(Convert(shape.get(), false, drawOnly));
        EXPECT_EQ(ScreenParts().size(), 2u) << kind;
    }
}

TEST(ShapeToScreenScaler, TheMapScalerGivesWhatTheInterfaceGives) {
    // Half a unit per pixel: neighbouring vertices fall on one pixel.
    CScaler direct;
    direct.SetView(RECT{0, 0, 100, 100}, DRect(0, 50, 50, 0));
    ForwardingScaler forwarded(direct);
    const std::initializer_list<std::initializer_list<CPointFloat64>> parts = {
        {{1, 1}, {1.2, 1.1}, {1.4, 1.4}, {20, 1}, {20.3, 1}, {20, 20}, {1, 1}},
        {{-30, 10}, {-30.1, 10}, {10, 10}, {10, 80}, {10, 80.2}},
        {{5, 5}},
    };
    for (double rotation : {0.0, 20.0})
        for (int kind : {0, 1, 2, 3}) {
            direct.SetRotation(rotation);
            const auto shape = Shape(kind, parts);
            std::vector<std::vector<std::pair<int, int>>> results[2];
            IScaler* scalers[2] = {&direct, &forwarded};
            for (int k = 0; k < 2; ++k) {
                ComPtr<CShape32scr> screen(new CShape32scr);
                ScreenPointBuffers buffers;
                ASSERT_TRUE(ShapeToScreen(shape.get(), nullptr, RECT{0, 0, 100, 100}, scalers[k], nullptr, buffers,
                                          true, screen.get()));
                for (int i = 0; i < screen->GetPartCount(); ++i) {
                    int count = 0;
                    screen->GetPartPointCount(i, &count);
                    std::vector<POINT> points(static_cast<size_t>(count));
                    screen->CopyPart(i, points.data(), count);
                    results[k].push_back(Pairs(points));
                }
            }
            EXPECT_EQ(results[0], results[1]) << kind << " " << rotation;
            if (kind == 1 && rotation == 0.0) {
                ASSERT_EQ(results[0].size(), 3u);
                // (2,98) (40,98) (40,60) (2,98): the other vertices repeat a pixel.
                EXPECT_EQ(results[0][0].size(), 4u);
            }
        }
}

// Hands each figure straight to the surface, with whatever pen and brush
// it has selected.
class ForwardingDrawer final : public CCommonDrawer {
public:
    BOOL DrawPolyline(CDrawDC* dc, const POINT* p, int count) override { return dc->Polyline(p, count); }
    BOOL DrawPolygon(CDrawDC* dc, const POINT* p, int count) override { return dc->Polygon(p, count); }
    BOOL DrawPolyPolygon(CDrawDC* dc, const POINT* p, const int* counts, int parts) override {
        return dc->PolyPolygon(p, counts, parts);
    }
    int GetPassCount() override { return passes; }
    int passes = 1;
};

// How much of the pixel column [x, x + 1) the span [a, b) covers.
double Overlap(double a, double b, int x) { return std::max(0.0, std::min(b, x + 1.0) - std::max(a, double(x))); }

// One world unit a pixel, world y up: world (x, y) is device (x, 100 - y)
// before truncation. Rings and lines drawn on the antialiased surface keep
// their edges where the exact device positions put them, also when the
// clipper has cut the ring at the device's edge and when a hole is cut out;
// the screen shape still holds whole points, and drawers of several passes
// draw those.
TEST(ShapeToScreenAntialiased, EdgesKeepTheirPlaceWithinAPixel) {
    struct Case {
        double left, top, right, bottom;  // device, exact
        const char* name;
    } cases[] = {
        {20, 30, 60, 80, "whole"},
        {20.5, 30.5, 60.5, 80.5, "half"},
        {20.25, 29.75, 60.25, 79.75, "quarter"},
        {-30.25, 10.75, 60.75, 150.25, "cut by the device's edges"},
    };
    CScaler scaler;
    scaler.SetView(RECT{0, 0, 100, 100}, DRect(0, 100, 100, 0));
    const auto world = [](double x, double y) { return CPointFloat64{x, 100 - y}; };
    for (const Case& k : cases) {
        MapImage image(32);
        ASSERT_TRUE(image.Create(100, 100));
        CAggDC dc;
        dc.AttachImage(&image);
        const auto ink = [&](int x, int y) {
            const uint8_t* p = image.GetPixels().RowFromTop(y) + x * 4;
            return (255 - p[2]) / 255.0;
        };
        ComPtr<ForwardingDrawer> drawer(new ForwardingDrawer);
        ComPtr<CShape32scr> screen(new CShape32scr);
        ScreenPointBuffers buffers;
        // The ring with a hole from x 40 to 50 (exact), filled.
        HGDIOBJ pen = dc.SelectPen(GetStockObject(NULL_PEN));
        HGDIOBJ brush = dc.SelectBrush(GetStockObject(BLACK_BRUSH));
        const auto ring = Shape(2, {{world(k.left, k.top), world(k.right, k.top), world(k.right, k.bottom),
                                     world(k.left, k.bottom), world(k.left, k.top)},
                                    {world(40.5, 50), world(50.25, 50), world(50.25, 60), world(40.5, 60),
                                     world(40.5, 50)}});
        ASSERT_TRUE(ShapeToScreen(ring.get(), &dc, RECT{0, 0, 100, 100}, &scaler, drawer.get(), buffers, true,
                                  screen.get()));
        for (int x = 0; x < 100; ++x) {
            const double expected =
                Overlap(k.left, k.right, x) - Overlap(40.5, 50.25, x) * Overlap(50, 60, 55);
            EXPECT_NEAR(ink(x, 55), expected * Overlap(k.top, k.bottom, 55), 0.01) << k.name << ", column " << x;
        }
        for (int y = 0; y < 100; ++y)
            EXPECT_NEAR(ink(25, y), Overlap(std::max(k.top, 0.0), k.bottom, y), 0.01) << k.name << ", row " << y;
        POINT first{};
        screen->GetPoint(0, 0, &first);
        if (k.left > 0) {
            EXPECT_EQ(first.x, static_cast<LONG>(k.left)) << k.name << ": the screen shape is whole";
        }

        // A one-pixel line down a pixel column: centred on the exact
        // position, as the fills' edges lie on theirs.
        dc.SelectBrush(brush);
        HPEN line = CreatePen(PS_SOLID, 1, 0);
        dc.SelectPen(line);
        const double x = k.right + 20;
        const auto stroke = Shape(1, {world(x, -50), world(x, 150)});
        screen->ResetParts();
        ASSERT_TRUE(ShapeToScreen(stroke.get(), &dc, RECT{0, 0, 100, 100}, &scaler, drawer.get(), buffers, true,
                                  screen.get()));
        for (int column = 75; column < 85; ++column)
            EXPECT_NEAR(ink(column, 50), Overlap(x - 0.5, x + 0.5, column), 0.01) << k.name << " line, column " << column;
        // A drawer of several passes replays the screen shape's whole
        // points later, so its first pass draws them too.
        drawer->passes = 2;
        const double y = 90.25;
        const auto across = Shape(1, {world(-50, y), world(150, y)});
        screen->ResetParts();
        ASSERT_TRUE(ShapeToScreen(across.get(), &dc, RECT{0, 0, 100, 100}, &scaler, drawer.get(), buffers, true,
                                  screen.get()));
        POINT whole{};
        const CPointFloat64 on = world(5, y);
        scaler.WorldToDevice(&on, &whole, 1);
        ASSERT_NE(whole.y, 90) << "truncated, world y up: device 90.25 is the whole point 91";
        for (int row = 86; row < 95; ++row)
            EXPECT_NEAR(ink(95, row), Overlap(whole.y, whole.y + 1, row), 0.01)
                << k.name << " line of two passes, row " << row;
        dc.SelectPen(pen);
        DeleteObject(line);
    }
}

// A coast that wiggles inside one pixel row: the top edge of a rectangle
// with 400 teeth 0.4 px tall, five a pixel, between device y 50.5 and
// 50.9. Filled, the row is covered 0.3, as the mean of the edge leaves it;
// kept to one point a pixel it came out a straight edge at 50.9, covered
// 0.1. Stroked, the teeth take the ink of every point drawn, where one
// point a pixel drew a straight line and lost a third of it. The screen
// shape keeps the aliased surface's points all the same.
TEST(ShapeToScreenAntialiased, AnOutlineThatWigglesInsideAPixelKeepsItsCoverage) {
    CScaler scaler;
    scaler.SetView(RECT{0, 0, 100, 100}, DRect(0, 100, 100, 0));
    const auto world = [](double x, double y) { return CPointFloat64{x, 100 - y}; };
    std::vector<double> teeth;  // device x, y pairs
    for (int i = 0; i <= 800; ++i) {
        teeth.push_back(10 + i * 0.1);
        teeth.push_back(i % 2 ? 50.5 : 50.9);
    }
    ComPtr<CGenericShape> ring(new CGenericShape(2));
    ComPtr<CGenericShape> line(new CGenericShape(1));
    ring->AddPart();
    line->AddPart();
    for (size_t i = 0; i < teeth.size(); i += 2) {
        ring->AddPoint(world(teeth[i], teeth[i + 1]));
        line->AddPoint(world(teeth[i], teeth[i + 1]));
    }
    ring->AddPoint(world(90, 80));
    ring->AddPoint(world(10, 80));
    ring->AddPoint(world(10, 50.9));

    const auto withoutRepeats = [](CShape32scr& screen) {
        std::vector<std::pair<int, int>> points;
        for (int part = 0; part < screen.GetPartCount(); ++part) {
            int count = 0;
            screen.GetPartPointCount(part, &count);
            for (int i = 0; i < count; ++i) {
                POINT p{};
                screen.GetPoint(part, i, &p);
                if (points.empty() || points.back() != std::pair<int, int>(p.x, p.y)) points.emplace_back(p.x, p.y);
            }
        }
        return points;
    };
    for (IShape* shape : {static_cast<IShape*>(ring.get()), static_cast<IShape*>(line.get())}) {
        const bool filled = shape == ring.get();
        MapImage image(32);
        ASSERT_TRUE(image.Create(100, 100));
        CAggDC dc;
        dc.AttachImage(&image);
        HPEN pen = filled ? nullptr : CreatePen(PS_SOLID, 1, 0);
        dc.SelectPen(filled ? GetStockObject(NULL_PEN) : pen);
        dc.SelectBrush(GetStockObject(BLACK_BRUSH));
        ComPtr<ForwardingDrawer> drawer(new ForwardingDrawer);
        ComPtr<CShape32scr> screen(new CShape32scr);
        ComPtr<CShape32scr> aliased(new CShape32scr);
        ScreenPointBuffers buffers;
        ASSERT_TRUE(ShapeToScreen(shape, &dc, RECT{0, 0, 100, 100}, &scaler, drawer.get(), buffers, true, screen.get()));
        ASSERT_TRUE(ShapeToScreen(shape, nullptr, RECT{0, 0, 100, 100}, &scaler, nullptr, buffers, true, aliased.get()));
        EXPECT_EQ(withoutRepeats(*screen), withoutRepeats(*aliased)) << filled;
        const auto ink = [](MapImage& picture, int x, int y) {
            const uint8_t* p = picture.GetPixels().RowFromTop(y) + x * 4;
            return (255 - p[2]) / 255.0;
        };
        if (filled) {
            for (int x = 11; x < 89; ++x) {
                EXPECT_NEAR(ink(image, x, 50), 0.3, 0.02) << "column " << x;
                EXPECT_NEAR(ink(image, x, 51), 1.0, 0.01) << "column " << x;
            }
        } else {
            // The same teeth with every point on the canvas.
            MapImage every(32);
            ASSERT_TRUE(every.Create(100, 100));
            MyAgg2D canvas;
            canvas.attach(every.GetDib().GetBits(), 100, 100, -400);
            canvas.lineColor(0);
            canvas.lineWidth(1);
            canvas.setLineStyle(1);
            canvas.polyline(teeth.data(), static_cast<int>(teeth.size() / 2));
            double drawn = 0, all = 0;
            for (int y = 45; y < 56; ++y)
                for (int x = 0; x < 100; ++x) {
                    drawn += ink(image, x, y);
                    all += ink(every, x, y);
                }
            EXPECT_NEAR(drawn, all, 0.02 * all);
            DeleteObject(pen);
        }
    }
}

}  // namespace
}  // namespace korvel
