// Filled figures: which pixels the pen and the brush take.
#include "Canvas.h"

#include <gtest/gtest.h>

namespace {

using korvel::test::Canvas;
using korvel::test::Selected;

constexpr COLORREF kWhite = 0xFFFFFF;
constexpr COLORREF kBlack = 0x000000;
constexpr COLORREF kRed = 0x0000FF;

struct Probe {
    int x;
    int y;
    COLORREF expected;
    const char* why;
};

// EXPECT_EQ lets the other probes run after a failure. In the picture the black outline shows as
// '#', the background as '.' and the red fill as '?', since Picture knows only two colours.
void ExpectProbes(const Canvas& canvas, std::initializer_list<Probe> probes) {
    for (const Probe& p : probes)
        EXPECT_EQ(canvas.At(p.x, p.y), p.expected) << p.why << " at (" << p.x << ", " << p.y << ")"
                                                   << canvas.Picture(kBlack, kWhite);
}

TEST(Figures, RectangleExcludesRightAndBottomEdges) {
    Canvas canvas(12, 10);
    Selected brush(canvas.Dc(), CreateSolidBrush(kRed));
    ASSERT_TRUE(Rectangle(canvas.Dc(), 2, 2, 8, 6));
    ExpectProbes(canvas, {
                             {2, 2, kBlack, "top-left corner is outline"},
                             {7, 5, kBlack, "last column and row are right - 1 and bottom - 1"},
                             {8, 3, kWhite, "the right edge itself stays out"},
                             {4, 6, kWhite, "the bottom edge itself stays out"},
                             {3, 3, kRed, "inside takes the brush"},
                             {6, 4, kRed, "last inner pixel"},
                         });
    // The pen takes the 16 pixels around the edge and the brush the 4 by 2 inside. The counts
    // cover the whole canvas, so a stray pixel outside the box would raise the sum above 24.
    EXPECT_EQ(canvas.Count(kBlack) + canvas.Count(kRed), 6 * 4);
}

TEST(Figures, NullPenMakesRectangleOnePixelSmaller) {
    Canvas canvas(12, 10);
    Selected brush(canvas.Dc(), CreateSolidBrush(kRed));
    // A stock pen is selected by hand because Selected would delete its object at the end of the
    // scope. The fill keeps columns 2 to 6 and rows 2 to 4, 15 pixels.
    HGDIOBJ old = SelectObject(canvas.Dc(), GetStockObject(NULL_PEN));
    ASSERT_TRUE(Rectangle(canvas.Dc(), 2, 2, 8, 6));
    SelectObject(canvas.Dc(), old);
    ExpectProbes(canvas, {
                             {2, 2, kRed, "the fill starts at the corner"},
                             {6, 4, kRed, "and ends two pixels before right and bottom"},
                             {7, 4, kWhite, "column right - 1 is left out"},
                             {6, 5, kWhite, "row bottom - 1 is left out"},
                         });
    EXPECT_EQ(canvas.Count(kRed), 5 * 3);
}

TEST(Figures, FillSolidRectCoversRightAndBottomMinusOne) {
    for (int bitsPerPixel : {24, 32}) {
        Canvas canvas(12, 10, bitsPerPixel);
        RECT r{2, 2, 8, 6};
        ASSERT_TRUE(FillSolidRect(canvas.Dc(), &r, kRed));
        EXPECT_EQ(canvas.Count(kRed), 6 * 4) << bitsPerPixel;
        EXPECT_EQ(canvas.At(7, 5), kRed) << bitsPerPixel;
        // It leaves its colour as the background colour, as the framework's
        // helper does.
        EXPECT_EQ(GetBkColor(canvas.Dc()), kRed);
        // A clip cuts the rows short on both sides, to the pixel.
        IntersectClipRect(canvas.Dc(), 3, 0, 10, 10);
        // The clip leaves columns 3 to 9 of rows 7 and 8, 14 pixels. These rows lie below the red
        // rectangle, so neither count disturbs the other. Equal totals for the whole canvas and
        // for the clipped box mean that no black pixel fell outside it.
        RECT wide{0, 7, 12, 9};
        ASSERT_TRUE(FillSolidRect(canvas.Dc(), &wide, kBlack));
        EXPECT_EQ(canvas.Count(kBlack), 7 * 2) << bitsPerPixel << canvas.Picture(kBlack, kWhite);
        EXPECT_EQ(canvas.Count(kBlack, 3, 7, 10, 9), 7 * 2) << bitsPerPixel;
        // Long rows go in runs of eight pixels and a tail.
        Canvas longRows(48, 4, bitsPerPixel);
        // Columns 1 to 39 make 39 pixels a row: four runs of eight and a tail of seven. The
        // columns past 39 start white, so a tail written too long shows in the total.
        RECT row{1, 1, 40, 3};
        ASSERT_TRUE(FillSolidRect(longRows.Dc(), &row, kRed));
        EXPECT_EQ(longRows.Count(kRed), 39 * 2) << bitsPerPixel << longRows.Picture(kRed, kWhite);
        EXPECT_EQ(longRows.Count(kRed, 1, 1, 40, 3), 39 * 2) << bitsPerPixel;
    }
}

TEST(Figures, RectangleCornersInAnyOrder) {
    Canvas a(12, 10), b(12, 10);
    Rectangle(a.Dc(), 2, 2, 8, 6);
    Rectangle(b.Dc(), 8, 6, 2, 2);
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 12; ++x) ASSERT_EQ(a.At(x, y), b.At(x, y)) << x << "," << y;
}

TEST(Figures, EllipseBoxExcludesRightAndBottom) {
    Canvas withPen(14, 14), nullPen(14, 14);
    for (Canvas* c : {&withPen, &nullPen}) {
        Selected brush(c->Dc(), CreateSolidBrush(kRed));
        // `old` stays null for the canvas that keeps its pen, which tells the code below that
        // there is nothing to put back.
        HGDIOBJ old = c == &nullPen ? SelectObject(c->Dc(), GetStockObject(NULL_PEN)) : nullptr;
        ASSERT_TRUE(Ellipse(c->Dc(), 0, 0, 11, 11));
        if (old) SelectObject(c->Dc(), old);
    }
    ExpectProbes(withPen, {
                              {5, 5, kRed, "centre"},
                              {10, 5, kBlack, "the outline reaches right - 1"},
                              {5, 10, kBlack, "and bottom - 1"},
                              {0, 5, kBlack, "and left"},
                              {11, 5, kWhite, "not the right edge"},
                              {0, 0, kWhite, "corners stay out"},
                          });
    ExpectProbes(nullPen, {
                              {9, 5, kRed, "without pen the fill ends one pixel earlier"},
                              {10, 5, kWhite, "right - 1 stays out"},
                              {5, 10, kWhite, "bottom - 1 stays out"},
                          });
}

TEST(Figures, PolygonFillsWithAlternateRule) {
    // A pentagram: the centre is covered twice, so the even-odd rule
    // leaves it empty while the points are filled.
    Canvas canvas(41, 41);
    Selected brush(canvas.Dc(), CreateSolidBrush(kRed));
    HGDIOBJ old = SelectObject(canvas.Dc(), GetStockObject(NULL_PEN));
    // The vertices are listed in drawing order, which makes the edges cross. Going right from (20,
    // 20), a line meets edges at about x = 26.3 and x = 32, an even number, so the centre stays
    // empty; from (20, 6) it meets just one, at about x = 21.9.
    POINT star[] = {{20, 0}, {32, 38}, {0, 14}, {40, 14}, {8, 38}};
    ASSERT_TRUE(Polygon(canvas.Dc(), star, 5));
    SelectObject(canvas.Dc(), old);
    ExpectProbes(canvas, {
                             {20, 20, kWhite, "the centre is inside twice"},
                             {20, 6, kRed, "the top point"},
                             {5, 15, kRed, "the left point"},
                         });
}

TEST(Figures, PolyPolygonKeepsHolesAndOutlinesEveryRing) {
    Canvas canvas(30, 30);
    Selected brush(canvas.Dc(), CreateSolidBrush(kRed));
    // One flat array holds both rings, and the counts cut it into four points for the outer square
    // and four for the inner. Both run in the same direction, so a winding rule would fill the
    // inner square too; the hole depends on the alternate rule, the default of a context.
    POINT rings[] = {{2, 2}, {27, 2}, {27, 27}, {2, 27}, {10, 10}, {19, 10}, {19, 19}, {10, 19}};
    INT counts[] = {4, 4};
    ASSERT_TRUE(PolyPolygon(canvas.Dc(), rings, counts, 2));
    ExpectProbes(canvas, {
                             {5, 5, kRed, "between the rings"},
                             {14, 14, kWhite, "the hole"},
                             {2, 14, kBlack, "outer outline"},
                             {10, 14, kBlack, "inner outline"},
                             {19, 14, kBlack, "inner outline's right side"},
                         });
    INT bad[] = {4, 1};
    EXPECT_FALSE(PolyPolygon(canvas.Dc(), rings, bad, 2)) << "a ring needs two points";
}

TEST(Figures, PolygonCoversItsIntegerBox) {
    // With vertices on pixel positions the fill covers the pixels from the
    // first to one before the last coordinate, as the pixel grid lies.
    Canvas canvas(12, 12);
    Selected brush(canvas.Dc(), CreateSolidBrush(kRed));
    HGDIOBJ old = SelectObject(canvas.Dc(), GetStockObject(NULL_PEN));
    POINT square[] = {{2, 2}, {10, 2}, {10, 10}, {2, 10}};
    Polygon(canvas.Dc(), square, 4);
    SelectObject(canvas.Dc(), old);
    EXPECT_EQ(canvas.Count(kRed), 8 * 8) << canvas.Picture(kRed, kWhite);
    // The box alone holds as many red pixels as the whole canvas, so the square has the right size
    // and is not shifted either.
    EXPECT_EQ(canvas.Count(kRed, 2, 2, 10, 10), 64);
}

TEST(Figures, PieRunsCounterClockwiseOnScreenFromFirstRadial) {
    struct Case {
        int x1, y1, x2, y2;
        bool northEast, northWest, southWest, southEast;
        const char* why;
    } cases[] = {
        // Centre (20, 20); east is (40, 20), south (20, 40), north (20, 0).
        {40, 20, 20, 40, true, true, true, false, "east to south the long way round"},
        {20, 40, 40, 20, false, false, false, true, "south to east: only the south-east quarter"},
        {40, 20, 20, 0, true, false, false, false, "east to north: the north-east quarter"},
        {40, 20, 40, 20, true, true, true, true, "identical radials: the whole ellipse"},
    };
    // Each probe lies about 14 pixels from the centre, with the radius near 20, and so keeps clear
    // of the black outline and the straight edges, which would not compare equal to red. The arc
    // runs from the first radial to the second by way of north and west, so swapping the two
    // points turns three quarters into the remaining one.
    for (const Case& c : cases) {
        Canvas canvas(41, 41);
        Selected brush(canvas.Dc(), CreateSolidBrush(kRed));
        ASSERT_TRUE(Pie(canvas.Dc(), 0, 0, 41, 41, c.x1, c.y1, c.x2, c.y2));
        EXPECT_EQ(canvas.At(30, 10) == kRed, c.northEast) << c.why;
        EXPECT_EQ(canvas.At(10, 10) == kRed, c.northWest) << c.why;
        EXPECT_EQ(canvas.At(10, 30) == kRed, c.southWest) << c.why;
        EXPECT_EQ(canvas.At(30, 30) == kRed, c.southEast) << c.why;
    }
}

TEST(Figures, FiguresRefuseBadArguments) {
    Canvas canvas(8, 8);
    POINT one[] = {{1, 1}};
    EXPECT_FALSE(Polygon(canvas.Dc(), one, 1));
    EXPECT_FALSE(Polyline(canvas.Dc(), one, 1));
    EXPECT_FALSE(Polygon(canvas.Dc(), nullptr, 3));
    EXPECT_FALSE(Rectangle(nullptr, 0, 0, 4, 4));
    EXPECT_EQ(canvas.Count(kWhite), 64);
    // A display context answers questions but cannot be drawn on.
    HDC display = CreateDCW(u"DISPLAY", nullptr, nullptr, nullptr);
    ASSERT_NE(display, nullptr);
    EXPECT_EQ(GetDeviceCaps(display, LOGPIXELSX), 72);
    EXPECT_FALSE(Rectangle(display, 0, 0, 4, 4));
    // SetPixel returns a colour, so failure is CLR_INVALID and not zero, which would read as
    // black.
    EXPECT_EQ(SetPixel(display, 0, 0, kRed), CLR_INVALID);
    DeleteDC(display);
    EXPECT_EQ(CreateDCW(u"PRINTER", nullptr, nullptr, nullptr), nullptr);
}

TEST(Figures, PixelsIgnoreMixModeAndClip) {
    Canvas canvas(8, 8);
    // R2_NOP makes pens and brushes leave the surface unchanged, yet SetPixel still stores its
    // colour. The bitmap's edges and the clip do hold it back: column 8 is the first one outside,
    // and (3, 3) lies beyond the clip that ends at 2.
    SetROP2(canvas.Dc(), R2_NOP);
    EXPECT_EQ(SetPixel(canvas.Dc(), 3, 4, kRed), kRed);
    EXPECT_EQ(canvas.At(3, 4), kRed);
    EXPECT_EQ(GetPixel(canvas.Dc(), 3, 4), kRed);
    EXPECT_EQ(SetPixel(canvas.Dc(), 8, 0, kRed), CLR_INVALID) << "outside the bitmap";
    EXPECT_EQ(GetPixel(canvas.Dc(), -1, 0), CLR_INVALID);
    IntersectClipRect(canvas.Dc(), 0, 0, 2, 2);
    EXPECT_EQ(SetPixel(canvas.Dc(), 3, 3, kRed), CLR_INVALID) << "outside the clip";
    EXPECT_EQ(canvas.At(3, 3), kWhite);
}

TEST(Figures, ThirtyTwoBitSurfacesKeepTheFourthByte) {
    Canvas canvas(20, 20, 32);
    // 0x5A differs from 0x00 and 0xFF, so clearing the byte and setting it to full would both show
    // up. The block below goes through hatched, wide-pen, mixed, single-pixel and solid drawing.
    canvas.SetFourthBytes(0x5A);
    {
        Selected brush(canvas.Dc(), CreateHatchBrush(HS_CROSS, kRed));
        Selected pen(canvas.Dc(), CreatePen(PS_SOLID, 4, kBlack));
        Ellipse(canvas.Dc(), 1, 1, 19, 19);
        SetROP2(canvas.Dc(), R2_XORPEN);
        Rectangle(canvas.Dc(), 0, 0, 20, 20);
        SetPixel(canvas.Dc(), 0, 0, kRed);
        RECT r{0, 0, 20, 20};
        FillSolidRect(canvas.Dc(), &r, 0x123456);
    }
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 20; ++x) ASSERT_EQ(canvas.FourthByte(x, y), 0x5A) << x << "," << y;
    // Untouched memory would also keep its fourth bytes, so this confirms that drawing took place.
    // The exact colour shows as well that the XOR mode set earlier does not alter the solid fill.
    EXPECT_EQ(canvas.At(10, 10), 0x123456u);
}

}  // namespace
