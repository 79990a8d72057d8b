// The antialiased surface: coverage at edges, line widths and dash runs
// measured on the pixels, the fill rule shared with the aliased surface,
// rotated pattern fills, and the device context's origin and clip.
#include "drawing/CDrawDC.h"
#include "drawing/agg/CAggDC.h"
#include "drawing/drawers/CMarkerDrawer.h"
#include "drawing/image/MapImage.h"

#include "../drawers/DrawerSurface.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <vector>

namespace korvel::testing {
namespace {

// A white image with either surface on it.
struct Canvas {
    MapImage image;
    std::unique_ptr<CDrawDC> dc;
    Canvas(bool antialiased, int width, int height)
        : image(antialiased ? 32 : 24),
          dc(antialiased ? std::unique_ptr<CDrawDC>(new CAggDC) : std::make_unique<CDrawDC>()) {
        image.Create(width, height);
        dc->AttachImage(&image);
        dc->SetBkMode(TRANSPARENT);
    }
    HDC Hdc() const { return image.GetDC(); }
    // Straight from the pixels, whatever origin and clip the context has.
    COLORREF At(int x, int y) const {
        MapImage& writable = const_cast<MapImage&>(image);
        const int bytes = image.GetBitsPerPixel() / 8;
        const int rowBytes = (image.GetWidth() * bytes + 3) / 4 * 4;
        const uint8_t* p = writable.GetDib().GetBits() + (image.GetHeight() - 1 - y) * rowBytes + x * bytes;
        return RGB(p[2], p[1], p[0]);
    }
    // How much of a black drawing covers the pixel, 0 to 1 (by its red).
    double Ink(int x, int y) const { return (255 - GetRValue(At(x, y))) / 255.0; }
};

// Selects a pen and a brush for the scope and deletes them after.
struct Tools {
    CDrawDC* dc;
    HGDIOBJ pen;
    HGDIOBJ brush;
    HGDIOBJ oldPen;
    HGDIOBJ oldBrush;
    Tools(CDrawDC* surface, HGDIOBJ p, HGDIOBJ b)
        : dc(surface), pen(p), brush(b), oldPen(surface->SelectPen(p)), oldBrush(surface->SelectBrush(b)) {}
    ~Tools() {
        dc->SelectPen(oldPen);
        dc->SelectBrush(oldBrush);
        DeleteObject(pen);
        DeleteObject(brush);
    }
};

HPEN StyledPen(int style, int width, COLORREF colour) {
    if (width < 2) return CreatePen(style, width, colour);
    LOGBRUSH brush{BS_SOLID, colour, 0};
    return ExtCreatePen(PS_GEOMETRIC | style, width, &brush, 0, nullptr);
}

TEST(CAggDC, PolygonEdgesCarryIntermediateCoverage) {
    for (bool antialiased : {false, true}) {
        Canvas c(antialiased, 80, 60);
        Tools tools(c.dc.get(), CreatePen(PS_NULL, 0, 0), CreateSolidBrush(0x0000FF));
        // A shallow edge crosses many rows' pixels part way.
        POINT triangle[3] = {{5, 50}, {75, 10}, {75, 50}};
        c.dc->Polygon(triangle, 3);
        int partial = 0;
        for (int y = 0; y < 60; ++y)
            for (int x = 0; x < 80; ++x) {
                COLORREF p = c.At(x, y);
                // A blend of red and white: full red, equal green and blue.
                if (p != 0xFFFFFF && p != 0x0000FF) {
                    EXPECT_EQ(GetRValue(p), 255) << x << "," << y;
                    EXPECT_EQ(GetGValue(p), GetBValue(p)) << x << "," << y;
                    ++partial;
                }
            }
        if (antialiased)
            EXPECT_GT(partial, 60) << "every column along the slanted edge has a blended pixel";
        else
            EXPECT_EQ(partial, 0) << "the aliased surface paints pixels whole";
        EXPECT_EQ(c.At(70, 45), 0x0000FFu);
        EXPECT_EQ(c.At(10, 15), 0xFFFFFFu);
    }
}

// How much of the pixel column [x, x + 1) the span [a, b) covers.
double Overlap(double a, double b, int x) { return std::max(0.0, std::min(b, x + 1.0) - std::max(a, double(x))); }

// A square from device (20, 30) to (60, 80) and one-pixel lines on x = 20,
// each moved by a fraction of a pixel through the canvas transform, against
// the exact coverage of the ideal figure: a filled square's vertices are
// pixel corners and a line's middle is the pixel centre, on this surface as
// on the aliased one.
TEST(CAggDC, SquaresAndLinesCoverExactlyTheirPixels) {
    struct Case {
        double shift;
        const char* name;
    } cases[] = {{0, "whole"}, {0.5, "half"}, {0.25, "quarter"}, {-0.75, "minus three quarters"}};
    for (const Case& k : cases) {
        // Square: filled, no outline.
        {
            Canvas c(true, 100, 100);
            CAggDC* dc = static_cast<CAggDC*>(c.dc.get());
            Tools tools(dc, CreatePen(PS_NULL, 0, 0), CreateSolidBrush(0));
            dc->GetCanvas().translate(k.shift, k.shift);
            POINT square[4] = {{20, 30}, {60, 30}, {60, 80}, {20, 80}};
            dc->Polygon(square, 4);
            for (int x = 15; x < 66; ++x) {
                const double expected = Overlap(20 + k.shift, 60 + k.shift, x) * Overlap(30 + k.shift, 80 + k.shift, 55);
                EXPECT_NEAR(c.Ink(x, 55), expected, 0.01) << k.name << " square, column " << x;
            }
            for (int y = 25; y < 86; ++y) {
                const double expected = Overlap(30 + k.shift, 80 + k.shift, y) * Overlap(20 + k.shift, 60 + k.shift, 40);
                EXPECT_NEAR(c.Ink(40, y), expected, 0.01) << k.name << " square, row " << y;
            }
        }
        // Lines of width 1 and 3, vertical and horizontal, with flat ends
        // far outside the rows and columns looked at.
        for (int width : {1, 3}) {
            Canvas c(true, 100, 100);
            CAggDC* dc = static_cast<CAggDC*>(c.dc.get());
            Tools tools(dc, StyledPen(PS_SOLID, width, 0), GetStockObject(NULL_BRUSH));
            dc->GetCanvas().translate(k.shift, k.shift);
            dc->MoveTo(20, 5);
            dc->LineTo(20, 95);
            POINT across[2] = {{5, 70}, {95, 70}};
            dc->Polyline(across, 2);
            const double middle = 20.5 + k.shift, row = 70.5 + k.shift;
            for (int x = 14; x < 27; ++x)
                EXPECT_NEAR(c.Ink(x, 40), Overlap(middle - width / 2.0, middle + width / 2.0, x), 0.01)
                    << k.name << " line of width " << width << ", column " << x;
            for (int y = 64; y < 77; ++y)
                EXPECT_NEAR(c.Ink(50, y), Overlap(row - width / 2.0, row + width / 2.0, y), 0.01)
                    << k.name << " line of width " << width << ", row " << y;
        }
    }
}

// On whole device points both surfaces put the same solid pixels (outline
// corners apart): a square filled with and without an outline, and a
// rectangle, whose right and bottom edges are left out.
TEST(CAggDC, WholePointFiguresMatchTheAliasedSurfacePixelForPixel) {
    struct Case {
        int penWidth;  // 0: no outline
        bool rectangle;
    } cases[] = {{0, false}, {1, false}, {3, false}, {0, true}, {1, true}, {3, true}};
    for (const Case& k : cases) {
        std::vector<COLORREF> pixels[2];
        for (bool antialiased : {false, true}) {
            Canvas c(antialiased, 90, 100);
            HPEN pen = k.penWidth ? StyledPen(PS_SOLID, k.penWidth, 0x000000) : CreatePen(PS_NULL, 0, 0);
            Tools tools(c.dc.get(), pen, CreateSolidBrush(0x0000FF));
            if (k.rectangle) {
                c.dc->Rectangle(20, 30, 60, 80);
            } else {
                POINT square[4] = {{20, 30}, {60, 30}, {60, 80}, {20, 80}};
                c.dc->Polygon(square, 4);
            }
            for (int y = 0; y < 100; ++y)
                for (int x = 0; x < 90; ++x) pixels[antialiased].push_back(c.At(x, y));
        }
        // Outline corners are joined round or bevelled on the canvas, which
        // covers their outer pixels in part.
        const int right = k.rectangle ? 59 : 60, bottom = k.rectangle ? 79 : 80;
        auto nearCorner = [&](int x, int y) {
            if (k.penWidth == 0) return false;
            for (int cx : {20, right})
                for (int cy : {30, bottom})
                    if (std::abs(x - cx) <= k.penWidth / 2 && std::abs(y - cy) <= k.penWidth / 2) return true;
            return false;
        };
        for (size_t i = 0; i < pixels[0].size(); ++i) {
            const int x = static_cast<int>(i % 90), y = static_cast<int>(i / 90);
            if (nearCorner(x, y)) continue;
            ASSERT_EQ(pixels[1][i], pixels[0][i])
                << (k.rectangle ? "rectangle" : "polygon") << " with pen width " << k.penWidth << " at " << x << "," << y;
        }
    }
}

TEST(CAggDC, OnePixelLinesStayOnePixelWide) {
    Canvas c(true, 120, 120);
    Tools tools(c.dc.get(), CreatePen(PS_SOLID, 1, 0), GetStockObject(NULL_BRUSH));
    POINT flat[2] = {{10, 20}, {100, 20}};
    c.dc->Polyline(flat, 2);
    for (int x = 12; x < 98; ++x) {
        EXPECT_GT(c.Ink(x, 20), 0.95) << x;
        EXPECT_LT(c.Ink(x, 19) + c.Ink(x, 21), 0.05) << x;
    }
    // At 30 degrees a column crosses 1 / cos(30) of line.
    POINT slanted[2] = {{10, 40}, {100, 40 + static_cast<int>(std::lround(90 * std::tan(M_PI / 6)))}};
    c.dc->Polyline(slanted, 2);
    for (int x = 15; x < 95; ++x) {
        double ink = 0;
        int touched = 0;
        for (int y = 30; y < 120; ++y) {
            ink += c.Ink(x, y);
            touched += c.Ink(x, y) > 0.02;
        }
        EXPECT_NEAR(ink, 1 / std::cos(M_PI / 6), 0.12) << x;
        EXPECT_LE(touched, 3) << x;
    }
}

// Runs of ink along row y: the ink each holds and its ink-weighted centre.
struct InkRun {
    double length;
    double centre;
};
std::vector<InkRun> InkRuns(const Canvas& c, int y, int x1, int x2) {
    std::vector<InkRun> runs;
    double length = 0, moment = 0;
    for (int x = x1; x <= x2; ++x) {
        double ink = c.Ink(x, y);
        if (ink > 0.02) {
            length += ink;
            moment += ink * (x + 0.5);
        } else if (length > 0) {
            runs.push_back(InkRun{length, moment / length});
            length = moment = 0;
        }
    }
    return runs;
}

TEST(CAggDC, DashRunsMeasuredAlongALine) {
    struct Case {
        int penStyle;
        int width;
        std::vector<double> pattern;  // on, off, ... in pixels
    } cases[] = {
        {PS_DASH, 1, {2, 2}},
        {PS_DASH, 3, {6, 6}},
        {PS_DOT, 1, {1, 2}},
        {PS_DOT, 3, {1, 6}},
        {PS_DASHDOT, 2, {4, 4, 1, 4}},
        {PS_DASHDOTDOT, 1, {2, 2, 1, 2, 1, 2}},
        {PS_DASHDOTDOT, 4, {8, 8, 1, 8, 1, 8}},
    };
    for (const Case& k : cases) {
        Canvas c(true, 260, 40);
        Tools tools(c.dc.get(), StyledPen(k.penStyle, k.width, 0), GetStockObject(NULL_BRUSH));
        POINT line[2] = {{10, 20}, {250, 20}};
        c.dc->Polyline(line, 2);
        std::vector<InkRun> runs = InkRuns(c, 20, 0, 259);
        const size_t n = k.pattern.size() / 2;
        ASSERT_GE(runs.size(), 2 * n + 1) << "style " << k.penStyle << " width " << k.width;
        // The first run starts where the line does.
        EXPECT_NEAR(runs[0].centre - runs[0].length / 2, 10.5, 0.1) << "style " << k.penStyle;
        for (size_t i = 0; i + 1 < 2 * n + 1; ++i) {
            const double on = k.pattern[2 * (i % n)];
            const double off = k.pattern[2 * (i % n) + 1];
            const double nextOn = k.pattern[2 * ((i + 1) % n)];
            EXPECT_NEAR(runs[i].length, on, 0.05) << "style " << k.penStyle << " width " << k.width << " run " << i;
            EXPECT_NEAR(runs[i + 1].centre - runs[i].centre, on / 2 + off + nextOn / 2, 0.05)
                << "style " << k.penStyle << " width " << k.width << " gap " << i;
        }
    }
}

TEST(CAggDC, SelfCrossingRingFillsEvenOddLikeTheAliasedSurface) {
    // A pentagram drawn in one ring: its inner pentagon is wound twice.
    POINT star[5];
    for (int i = 0; i < 5; ++i) {
        double a = -M_PI / 2 + i * 4 * M_PI / 5;
        star[i] = POINT{static_cast<LONG>(std::lround(60 + 50 * std::cos(a))),
                        static_cast<LONG>(std::lround(60 + 50 * std::sin(a)))};
    }
    double area[2] = {0, 0};
    for (bool antialiased : {false, true}) {
        Canvas c(antialiased, 120, 120);
        Tools tools(c.dc.get(), CreatePen(PS_NULL, 0, 0), CreateSolidBrush(0));
        c.dc->Polygon(star, 5);
        EXPECT_EQ(c.At(60, 62), 0xFFFFFFu) << "the twice-wound centre stays open";
        EXPECT_EQ(c.At(60, 20), 0u) << "a point of the star is filled";
        for (int y = 0; y < 120; ++y)
            for (int x = 0; x < 120; ++x) area[antialiased] += c.Ink(x, y);
    }
    // The same region; the half-pixel placement and the blending of edge
    // pixels move the total by a fraction of the outline's length.
    EXPECT_NEAR(area[1], area[0], area[0] * 0.04);
}

int CountIn(const Canvas& c, COLORREF colour, int left, int top, int right, int bottom) {
    int n = 0;
    for (int y = top; y < bottom; ++y)
        for (int x = left; x < right; ++x) n += c.At(x, y) == colour;
    return n;
}

TEST(CAggDC, RotatedHatchedMarkerTurnsItsFill) {
    for (double angle : {0.0, 45.0}) {
        Canvas c(true, 100, 100);
        Held<CMarkerDrawer> marker(mcSquarePoint);
        marker->SetSize(50, 50);
        marker->SetFillStyle(2);  // horizontal hatch
        marker->SetFillColor(0x0000FF);
        marker->SetLineColor(0);
        marker->SetAngle(angle);
        {
            Attached attached(marker.drawer, c.dc.get());
            ASSERT_TRUE(attached.ok);
            marker->DrawPoint(c.dc.get(), 50, 50);
        }
        // The upright square's corner lies outside the turned one, whose
        // top corner reaches above the upright square.
        const int inCorner = CountIn(c, 0x0000FF, 27, 27, 33, 33);
        const int aboveTop = CountIn(c, 0x0000FF, 44, 17, 57, 25);
        if (angle == 0) {
            EXPECT_GT(inCorner, 0);
            EXPECT_EQ(aboveTop, 0);
        } else {
            EXPECT_EQ(inCorner, 0) << "the hatch turned with the outline";
            EXPECT_GT(aboveTop, 0) << "the hatch turned with the outline";
        }
    }
}

TEST(CAggDC, DrawsAtTheContextsOriginInsideItsClip) {
    Canvas c(true, 200, 150);
    OffsetViewportOrgEx(c.Hdc(), 50, 40, nullptr);
    IntersectClipRect(c.Hdc(), 0, 0, 60, 50);  // device (50, 40) to (110, 90)
    Tools tools(c.dc.get(), CreatePen(PS_SOLID, 3, 0xFF0000), CreateSolidBrush(0x0000FF));
    c.dc->Rectangle(10, 10, 300, 300);
    POINT line[2] = {{-40, 5}, {300, 5}};
    c.dc->Polyline(line, 2);
    EXPECT_EQ(c.At(55, 43), 0xFFFFFFu) << "before the offset figure";
    EXPECT_EQ(c.At(70, 60), 0x0000FFu) << "the rectangle moved by the origin";
    EXPECT_EQ(c.At(60, 50), 0xFF0000u) << "its outline moved with it";
    EXPECT_EQ(c.At(80, 45), 0xFF0000u) << "the line moved with it";
    for (POINT outside : {POINT{111, 60}, POINT{70, 91}, POINT{150, 100}, POINT{49, 45}, POINT{20, 45}})
        EXPECT_EQ(c.At(outside.x, outside.y), 0xFFFFFFu) << "clipped at " << outside.x << "," << outside.y;
}

TEST(CAggDC, CircleMarkerFillSharesTheOutlinesCentre) {
    for (bool antialiased : {false, true}) {
        Canvas c(antialiased, 60, 60);
        Held<CMarkerDrawer> marker(mcCirclePoint);
        marker->SetSize(20, 20);
        marker->SetFillColor(0x0000FF);
        marker->SetLineColor(0);
        {
            Attached attached(marker.drawer, c.dc.get());
            ASSERT_TRUE(attached.ok);
            marker->DrawPoint(c.dc.get(), 30, 30);
        }
        // Every fill pixel lies between outline pixels in its row and in
        // its column, and the fill spans the middle row and column
        // symmetrically.
        auto reddish = [&](int x, int y) {
            COLORREF p = c.At(x, y);
            return GetRValue(p) > 200 && GetGValue(p) < 100;
        };
        auto dark = [&](int x, int y) { return GetRValue(c.At(x, y)) < 128; };
        const char* surface = antialiased ? "antialiased" : "aliased";
        struct Extent {
            int first = -1, last = -1;
            void Add(int j) {
                if (first < 0) first = j;
                last = j;
            }
        };
        for (bool rows : {true, false}) {
            for (int i = 0; i < 60; ++i) {
                Extent outline, fill;
                for (int j = 0; j < 60; ++j) {
                    const int x = rows ? j : i, y = rows ? i : j;
                    if (dark(x, y)) outline.Add(j);
                    if (reddish(x, y)) fill.Add(j);
                }
                if (fill.first < 0) continue;
                EXPECT_LT(outline.first, fill.first) << surface << (rows ? " row " : " column ") << i;
                EXPECT_GT(outline.last, fill.last) << surface << (rows ? " row " : " column ") << i;
                if (i == 30) {
                    EXPECT_EQ(fill.first - 20, 39 - fill.last) << surface;
                }
            }
        }
        // The box is (20, 20) to (40, 40), right and bottom left out.
        for (int i : {19, 40}) {
            EXPECT_EQ(c.At(i, 30), 0xFFFFFFu) << i;
            EXPECT_EQ(c.At(30, i), 0xFFFFFFu) << i;
        }
    }
}

TEST(CAggDC, PiesTurnClockwiseOnScreenOnBothSurfaces) {
    struct Case {
        double start, sweep;
        POINT filled, empty;
        const char* why;
    } cases[] = {
        {0, 90, {40, 40}, {40, 20}, "east through south: the lower right quarter"},
        {90, 90, {20, 40}, {40, 40}, "south through west: the lower left quarter"},
        {270, 180, {40, 20}, {20, 40}, "north through south by the east: the right half"},
        {0, -90, {40, 20}, {40, 40}, "a negative sweep turns counter-clockwise"},
        {0, 0, {-1, -1}, {40, 40}, "a slice of nothing draws nothing"},
    };
    for (const Case& k : cases) {
        for (bool antialiased : {false, true}) {
            Canvas c(antialiased, 61, 61);
            Tools tools(c.dc.get(), CreatePen(PS_NULL, 0, 0), CreateSolidBrush(0x0000FF));
            c.dc->Pie(POINT{30, 30}, 25, k.start, k.sweep);
            const char* surface = antialiased ? " (antialiased)" : " (aliased)";
            if (k.filled.x >= 0) {
                EXPECT_EQ(c.At(k.filled.x, k.filled.y), 0x0000FFu) << k.why << surface;
            }
            EXPECT_EQ(c.At(k.empty.x, k.empty.y), 0xFFFFFFu) << k.why << surface;
            if (k.sweep == 0) {
                EXPECT_EQ(c.At(45, 30), 0xFFFFFFu) << k.why << surface;
            }
        }
    }
}

// Circles, full pies and ellipses sit where the aliased surface puts them:
// the ink's centre and amount agree.
TEST(CAggDC, CurvedFiguresShareTheAliasedSurfacesCentre) {
    enum Kind { kPie, kEllipse };
    for (Kind kind : {kPie, kEllipse}) {
        for (int penWidth : {0, 1}) {
            double sum[2] = {0, 0}, mx[2] = {0, 0}, my[2] = {0, 0};
            for (bool antialiased : {false, true}) {
                Canvas c(antialiased, 61, 61);
                HPEN pen = penWidth ? CreatePen(PS_SOLID, penWidth, 0) : CreatePen(PS_NULL, 0, 0);
                Tools tools(c.dc.get(), pen, CreateSolidBrush(0));
                if (kind == kPie)
                    c.dc->Pie(POINT{30, 30}, 20, 0, 360);
                else
                    c.dc->Ellipse(10, 12, 51, 47);
                for (int y = 0; y < 61; ++y)
                    for (int x = 0; x < 61; ++x) {
                        const double ink = c.Ink(x, y);
                        sum[antialiased] += ink;
                        mx[antialiased] += ink * (x + 0.5);
                        my[antialiased] += ink * (y + 0.5);
                    }
            }
            const char* name = kind == kPie ? "pie" : "ellipse";
            ASSERT_GT(sum[0], 500) << name;
            EXPECT_NEAR(mx[1] / sum[1], mx[0] / sum[0], 0.05) << name << " with pen " << penWidth;
            EXPECT_NEAR(my[1] / sum[1], my[0] / sum[0], 0.05) << name << " with pen " << penWidth;
            EXPECT_NEAR(sum[1], sum[0], sum[0] * 0.03) << name << " with pen " << penWidth;
        }
    }
}

TEST(CAggDC, LineToGoesOnFromTheLastPointAsOnTheDeviceContext) {
    for (bool antialiased : {false, true}) {
        Canvas c(antialiased, 60, 60);
        Tools tools(c.dc.get(), CreatePen(PS_SOLID, 1, 0), GetStockObject(NULL_BRUSH));
        c.dc->MoveTo(10, 10);
        c.dc->LineTo(50, 10);
        c.dc->LineTo(50, 50);
        EXPECT_GT(c.Ink(30, 10), 0.95) << antialiased;
        EXPECT_GT(c.Ink(50, 30), 0.95) << antialiased;
        POINT position{0, 0};
        GetCurrentPositionEx(c.Hdc(), &position);
        EXPECT_EQ(position.x, 50);
        EXPECT_EQ(position.y, 50);
        EXPECT_LT(c.Ink(30, 30), 0.05) << "no closing line";
    }
}

TEST(CAggDC, FiguresReachingFarOutsideStillDrawTheirVisiblePart) {
    for (bool antialiased : {false, true}) {
        Canvas c(antialiased, 60, 60);
        Tools tools(c.dc.get(), CreatePen(PS_SOLID, 1, 0), CreateSolidBrush(0x0000FF));
        POINT line[2] = {{-2000000000, 10}, {2000000000, 10}};
        c.dc->Polyline(line, 2);
        POINT ring[4] = {{-2000000000, 30}, {2000000000, 30}, {2000000000, 2000000000}, {-2000000000, 2000000000}};
        c.dc->Polygon(ring, 4);
        const char* surface = antialiased ? "antialiased" : "aliased";
        EXPECT_GT(c.Ink(30, 10), 0.95) << surface;
        EXPECT_EQ(c.At(30, 45), 0x0000FFu) << surface;
        EXPECT_EQ(c.At(30, 20), 0xFFFFFFu) << surface;
    }
}

TEST(CAggDC, HolesStayOpenWhicheverWayTheyAreWound) {
    // An outer square and an inner one wound the same way, as one
    // poly-polygon: the even-odd fill leaves the inner one open, and both
    // rings are outlined, closed.
    const POINT rings[10] = {{10, 10}, {90, 10}, {90, 90}, {10, 90}, {10, 10},
                             {35, 35}, {65, 35}, {65, 65}, {35, 65}, {35, 35}};
    const int counts[2] = {5, 5};
    for (bool antialiased : {false, true}) {
        Canvas c(antialiased, 100, 100);
        Tools tools(c.dc.get(), CreatePen(PS_SOLID, 1, 0), CreateSolidBrush(0x0000FF));
        c.dc->PolyPolygon(rings, counts, 2);
        const char* surface = antialiased ? "antialiased" : "aliased";
        EXPECT_EQ(c.At(20, 50), 0x0000FFu) << surface;
        EXPECT_EQ(c.At(50, 50), 0xFFFFFFu) << surface << ": the hole";
        EXPECT_GT(c.Ink(50, 35), 0.95) << surface << ": the hole's outline";
        EXPECT_GT(c.Ink(10, 50), 0.95) << surface << ": the outer outline";
    }
}

TEST(CAggDC, OnA24BitImageItDrawsThroughTheDeviceContext) {
    MapImage image(24);
    ASSERT_TRUE(image.Create(40, 40));
    CAggDC dc;
    dc.AttachImage(&image);
    Tools tools(&dc, CreatePen(PS_NULL, 0, 0), CreateSolidBrush(0x0000FF));
    POINT triangle[3] = {{2, 38}, {38, 2}, {38, 38}};
    EXPECT_TRUE(dc.Polygon(triangle, 3));
    EXPECT_TRUE(dc.IsDrawn());
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 40; ++x) {
            const COLORREF p = GetPixel(image.GetDC(), x, y);
            ASSERT_TRUE(p == 0xFFFFFF || p == 0x0000FF) << "aliased at " << x << "," << y;
        }
    EXPECT_EQ(GetPixel(image.GetDC(), 35, 35), 0x0000FFu);
}

}  // namespace
}  // namespace korvel::testing
