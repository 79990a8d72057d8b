// Fill styles over an existing picture, and outline passes.
#include "drawing/drawers/CPolygonDrawer.h"
#include "drawing/drawers/DrawerSurface.h"
#include "resources/ModuleBitmaps.h"

#include <gtest/gtest.h>

namespace {

using namespace korvel;
using namespace korvel::testing;

// COLORREF keeps red in the low byte, so 0x3050E0 is red 0xE0, green 0x50, blue 0x30.
constexpr COLORREF kFill = 0x3050E0;
constexpr COLORREF kOutline = 0x101010;
constexpr COLORREF kPicture = 0x70A070;

// The picture under the fills: columns of a colour on white.
void PaintPicture(DrawerSurface& s) {
    // A RECT's right edge is exclusive, so each column is one pixel wide at an even x. The odd
    // columns keep the surface's own white, which PictureAt relies on.
    for (int x = 0; x < 100; x += 2) {
        RECT column{x, 0, x + 1, 60};
        FillSolidRect(s.image.GetDC(), &column, kPicture);
    }
}

COLORREF PictureAt(int x) { return x % 2 == 0 ? kPicture : kWhite; }

// Bit x % 8 of the grey pattern row for device row y (rows counted from
// the pattern's bottom row, which lines up with device rows 7, 15, ...).
bool PatternBit(int style, int x, int y) {
    // The grey patterns repeat after two rows, so two bytes for each style are enough. Row y = 7
    // gives fromBottom 0 and y = 6 gives 1. The index is valid just for the three styles that
    // start at mcLightGrayFill.
    static const uint8_t rows[3][2] = {{0x77, 0xDD}, {0x55, 0xAA}, {0x22, 0x88}};
    int fromBottom = 7 - (y % 8);
    uint8_t row = rows[style - mcLightGrayFill][fromBottom % 2];
    // The leftmost pixel is the highest bit: x = 0 shifts by 7 and x = 7 by 0, then the pattern
    // repeats at x = 8.
    return (row >> (7 - x % 8)) & 1;
}

TEST(CPolygonDrawer, EachFillStyleOverAnExistingPicture) {
    enum Expect { Untouched, AllFill, HatchOverPicture, GreyPattern, StockGrey };
    struct Case {
        int style;
        Expect expect;
        const char* why;
    } cases[] = {
        {0, Untouched, "the null brush"},
        {1, AllFill, ""},
        {2, HatchOverPicture, "hatch gaps stay transparent"},
        {3, HatchOverPicture, ""},
        {4, HatchOverPicture, ""},
        {5, HatchOverPicture, ""},
        {6, HatchOverPicture, ""},
        {7, HatchOverPicture, ""},
        {8, GreyPattern, "pattern 0-bits in the fill colour, 1-bits transparent"},
        {9, GreyPattern, ""},
        {10, GreyPattern, ""},
        {11, StockGrey, "no picture loaded: the stock grey brush"},
    };
    for (const Case& c : cases) {
        for (bool asRectangle : {false, true}) {
            // A new surface for each style and shape keeps one case's pixels and raster operation
            // out of the next.
            DrawerSurface s;
            PaintPicture(s);
            Held<CPolygonDrawer> drawer(c.style);
            drawer->SetFillColor(kFill);
            drawer->SetLineColor(kOutline);
            drawer->SetSize(1, 1);
            {
                // The inner block ends the attachment before the pixels and the raster operation
                // are checked below.
                Attached attached(drawer.drawer, &s.dc);
                ASSERT_TRUE(attached.ok) << c.style;
                if (asRectangle) {
                    RECT box{10, 10, 90, 50};
                    EXPECT_TRUE(drawer->DrawRectangle(&s.dc, &box));
                } else {
                    // The polygon names its corner pixels, while the RECT above excludes right and
                    // bottom. Vertices at 89 and 49 therefore match a box ending at 90 and 50, and
                    // both shapes share the same checks.
                    POINT ring[4] = {{10, 10}, {89, 10}, {89, 49}, {10, 49}};
                    EXPECT_TRUE(drawer->DrawPolygon(&s.dc, ring, 4));
                }
            }
            // The grey patterns' second pass ORs the fill into the outline
            // where the pattern's 0-bits meet it.
            COLORREF outline = s.At(10, 30);
            // With these colours the OR gives 0x101010 | 0x3050E0 = 0x3050F0, which is accepted
            // for the grey patterns alone.
            EXPECT_TRUE(outline == kOutline || (c.expect == GreyPattern && outline == (kOutline | kFill)))
                << c.style << ": the outline";
            int fill = 0, picture = 0, other = 0;
            // The scan stays two pixels inside the outline at 10, 89 and 49, so outline pixels
            // can't be counted as errors.
            for (int y = 12; y < 48; ++y)
                for (int x = 12; x < 88; ++x) {
                    COLORREF p = s.At(x, y);
                    bool expectFill = false;
                    switch (c.expect) {
                    case Untouched: expectFill = false; break;
                    case AllFill: expectFill = true; break;
                    case GreyPattern: expectFill = !PatternBit(c.style, x, y); break;
                    case HatchOverPicture:
                    case StockGrey: break;
                    }
                    if (c.expect == StockGrey) {
                        // The stock grey brush is opaque, so neither the picture nor the fill
                        // colour may show anywhere inside.
                        other += p != 0x808080;
                    } else if (c.expect == HatchOverPicture) {
                        // kFill differs from both picture colours, so a pixel counts as fill or as
                        // picture, never both. The hatch's exact position isn't tested, just that
                        // both kinds occur and nothing else does.
                        fill += p == kFill;
                        picture += p == PictureAt(x);
                        other += p != kFill && p != PictureAt(x);
                    } else {
                        other += p != (expectFill ? kFill : PictureAt(x));
                    }
                }
            EXPECT_EQ(other, 0) << "style " << c.style << (asRectangle ? " rectangle: " : " polygon: ") << c.why;
            if (c.expect == HatchOverPicture) {
                EXPECT_GT(fill, 0) << c.style;
                EXPECT_GT(picture, fill) << c.style << ": most of the picture shows through";
            }
            EXPECT_EQ(s.dc.GetROP2(), R2_COPYPEN) << "the raster operation is restored";
        }
    }
}

TEST(CPolygonDrawer, GreyPatternsComeFromTheModuleBitmaps) {
    for (const char16_t* name : {u"LGRAYFILL", u"GRAYFILL", u"DGRAYFILL"}) {
        HBITMAP pattern = LoadModuleBitmap(name);
        ASSERT_NE(pattern, nullptr);
        BITMAP info{};
        GetObjectW(pattern, sizeof info, &info);
        EXPECT_EQ(info.bmWidth, 8);
        EXPECT_EQ(info.bmHeight, 8);
        EXPECT_EQ(info.bmBitsPixel, 1);
        DeleteObject(pattern);
    }
    EXPECT_EQ(LoadModuleBitmap(u"NOFILL"), nullptr);
}

TEST(CPolygonDrawer, LaterPassesDrawOnlyTheOutlinesInnerLine) {
    DrawerSurface s;
    PaintPicture(s);
    Held<CPolygonDrawer> drawer(mcSolidFill);
    drawer->SetLineStyle(mcRoad);
    drawer->SetSize(5, 5);
    drawer->SetFillColor(kFill);
    drawer->SetLineColor(kOutline);
    drawer->SetInnerColor(0xFFFF00);
    Attached attached(drawer.drawer, &s.dc);
    RECT box{20, 20, 80, 50};
    // The pass number is state of the device context, not of the drawer, so it is set just for
    // this one drawing call and then put back.
    s.dc.SetPassNumber(2);
    EXPECT_TRUE(drawer->DrawRectangle(&s.dc, &box));
    s.dc.SetPassNumber(1);
    // x = 50 is an even column, so the expected colour is kPicture; the white of an untouched odd
    // column would not match.
    EXPECT_EQ(s.At(50, 35), PictureAt(50)) << "no fill in pass 2";
    EXPECT_EQ(s.At(50, 20), 0xFFFF00u) << "the inner line of the road-styled outline";
    // Row 18 is two above the box's top edge at 20, within reach of a line five wide centred on
    // that edge.
    EXPECT_EQ(s.At(50, 18), PictureAt(50)) << "no casing in pass 2";
}

TEST(CPolygonDrawer, OutOfRangeFillStylesAreIgnored) {
    Held<CPolygonDrawer> drawer(mcCrossFill);
    // 12 and -3 lie on either side of the 0 to 11 used above. The style given at construction has
    // to survive both calls.
    drawer->SetFillStyle(12);
    drawer->SetFillStyle(-3);
    EXPECT_EQ(drawer->GetFillStyle(), mcCrossFill);
    EXPECT_EQ(drawer->GetFillColor(), 0xAECCE1u);
    drawer->SetBitmapPath(u"/no/such/picture.bmp");
    EXPECT_FALSE(drawer->HasPicture());
}

}  // namespace
