// Point markers: vector shapes, built-in bitmaps, pictures and glyphs.
#include "drawing/drawers/CBitmapDrawer.h"
#include "drawing/drawers/CFontDrawer.h"
#include "drawing/drawers/CMarkerDrawer.h"
#include "drawing/drawers/CStdBitmapDrawer.h"
#include "drawing/text/CTrueFont.h"
#include "drawing/drawers/DrawerSurface.h"
#include "resources/ModuleBitmaps.h"
#include "resources/markers/MarkerPixels.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>
#include <vector>

namespace {

using namespace korvel;
using namespace korvel::testing;

constexpr COLORREF kFill = 0x20C0F0;
constexpr COLORREF kOutline = 0x102060;

// Starts inside out, so the first pixel sets all four edges. If nothing is drawn, Width() stays
// far below zero, which a test for a positive width catches.
struct Box {
    int left = 1 << 30, top = 1 << 30, right = -1, bottom = -1;
    // Both edges are inside the box, hence the 1: a single pixel has width 1.
    int Width() const { return right - left + 1; }
    int Height() const { return bottom - top + 1; }
};

// The box of every pixel that is not white.
Box DrawnBox(DrawerSurface& s) {
    Box box;
    for (int y = 0; y < s.image.GetHeight(); ++y)
        for (int x = 0; x < s.image.GetWidth(); ++x)
            if (s.At(x, y) != kWhite) {
                box.left = std::min(box.left, x);
                box.top = std::min(box.top, y);
                box.right = std::max(box.right, x);
                box.bottom = std::max(box.bottom, y);
            }
    return box;
}

// Half the size is taken in whole pixels. Size 9 gives 9 / 2 = 4 and a box from 46 to 54, of which
// the square fills 46 to 53, eight pixels; size 10 gives 45 to 54, all ten.
TEST(CMarkerDrawer, ShapesSpanTheirSizeAndOddSizesLoseAPixel) {
    struct Case {
        int style, size;
        int left, top, right, bottom;  // drawn pixels about (50, 30)
        const char* why;
    } cases[] = {
        {mcSquarePoint, 9, 46, 26, 53, 33, "box (x-4, y-4, x+4, y+4) without right and bottom"},
        {mcSquarePoint, 10, 45, 25, 54, 34, ""},
        {mcCirclePoint, 16, 42, 22, 57, 37, ""},
        {mcRhombPoint, 12, 44, 24, 56, 36, ""},
        {mcCrossPoint, 8, 46, 26, 54, 34, "strokes to the corners of the box"},
        {mcStarPoint, 10, 45, 25, 55, 34, "outer radius 5, first corner straight up"},
    };
    for (const Case& c : cases) {
        DrawerSurface s;
        Held<CMarkerDrawer> drawer(c.style);
        drawer->SetSize(c.size, c.size);
        drawer->SetFillColor(kFill);
        drawer->SetLineColor(kOutline);
        Attached attached(drawer.drawer, &s.dc);
        EXPECT_TRUE(drawer->DrawPoint(&s.dc, 50, 30));
        Box box = DrawnBox(s);
        // One pixel of tolerance absorbs how each shape's edges are rasterised; the square is
        // checked exactly below.
        EXPECT_NEAR(box.left, c.left, 1) << c.style << " size " << c.size << ": " << c.why;
        EXPECT_NEAR(box.top, c.top, 1) << c.style << " size " << c.size;
        EXPECT_NEAR(box.right, c.right, 1) << c.style << " size " << c.size;
        EXPECT_NEAR(box.bottom, c.bottom, 1) << c.style << " size " << c.size;
    }
    // Exact for the square: the outline's corner and the excluded edge.
    DrawerSurface s;
    Held<CMarkerDrawer> square(mcSquarePoint);
    square->SetSize(9, 9);
    square->SetLineColor(kOutline);
    Attached attached(square.drawer, &s.dc);
    square->DrawPoint(&s.dc, 50, 30);
    EXPECT_EQ(s.At(46, 26), kOutline);
    EXPECT_EQ(s.At(53, 33), kOutline);
    // x = 54 is 50 + 4, the right edge of the box, which the square leaves out.
    EXPECT_EQ(s.At(54, 30), kWhite);
}

TEST(CMarkerDrawer, StarOfSizeTenHasRadiiFiveAndTwo) {
    POINT points[10];
    CMarkerDrawer::StarPoints(0, 0, 10, 10, points);
    EXPECT_EQ(points[0].x, 0);
    EXPECT_EQ(points[0].y, -5);
    // Even points are the outer corners, odd ones the inner. Rounding both coordinates to whole
    // pixels moves a point by up to 0.71, so the bounds leave room around the radii 5 and 2.
    for (int i = 0; i < 10; ++i) {
        double r = std::hypot(points[i].x, points[i].y);
        if (i % 2 == 0)
            EXPECT_NEAR(r, 5, 1.5) << i;
        else
            EXPECT_LE(r, 2.9) << i;
    }
    // Point 2 is the next outer corner, 72 degrees on from the top: x = 5 * sin(72) = 4.8, to the
    // right when the star runs clockwise.
    EXPECT_GT(points[2].x, 0) << "clockwise on screen";
}

TEST(CMarkerDrawer, CrossKeepsATwoPixelPenWhateverTheSize) {
    DrawerSurface s;
    Held<CMarkerDrawer> drawer(mcCrossPoint);
    drawer->SetSize(8, 8);
    drawer->SetLineColor(kOutline);
    Attached attached(drawer.drawer, &s.dc);
    // The pen's width of 2 must not remain as the marker's size once the drawer is attached, or
    // the cross would shrink.
    EXPECT_EQ(drawer->GetSize().cx, 8) << "the size is restored after attach";
    drawer->DrawPoint(&s.dc, 50, 30);
    // Four one-pixel strokes of 4 steps would give at most 17 pixels, an
    // eight-pixel pen far more.
    EXPECT_GT(s.Count(kOutline), 20);
    // The 17 pixels of a thin cross come to about 34 with a pen twice as wide, well between the
    // two bounds.
    EXPECT_LT(s.Count(kOutline), 50);
}

TEST(CMarkerDrawer, TurnsWithTheMapAndItsAngle) {
    // The arrow points up; turned by 90 degrees in all it points right.
    struct Case {
        double mapRotation, angle;
        bool pointsRight;
    } cases[] = {{0, 0, false}, {90, 0, true}, {0, 90, true}, {45, 45, true}, {90, -90, false}};
    // The map's rotation and the marker's own angle add up, so 45 + 45 turns like 90, and 90 - 90
    // leaves the arrow upright.
    for (const Case& c : cases) {
        DrawerSurface s;
        s.dc.SetRotationAngle(c.mapRotation);
        Held<CMarkerDrawer> drawer(mcArrowPoint);
        drawer->SetSize(20, 20);
        drawer->SetAngle(c.angle);
        drawer->SetFillColor(kFill);
        drawer->SetLineColor(kOutline);
        Attached attached(drawer.drawer, &s.dc);
        drawer->DrawPoint(&s.dc, 50, 30);
        // The shaft: below the point when upright, left of it when turned.
        EXPECT_EQ(s.At(47, 38) != kWhite, !c.pointsRight) << c.mapRotation << " + " << c.angle;
        // A quarter turn clockwise takes an offset (x, y) to (-y, x), with y pointing down. The
        // shaft's pixel at (3, 8) below the point therefore lands at (-8, 3), which is (42, 33).
        EXPECT_EQ(s.At(42, 33) != kWhite, c.pointsRight) << c.mapRotation << " + " << c.angle;
        // A turned drawing needs GM_ADVANCED, and Windows goes back to GM_COMPATIBLE only once the
        // world transform is the identity, so the mode shows that both were reset after the point.
        EXPECT_EQ(GetGraphicsMode(s.image.GetDC()), GM_COMPATIBLE) << "the surface is left unturned";
    }
}

// The nearest bitmap size wins, and a tie goes to the smaller: 14 lies midway between 12 and 16
// and takes 12, while 15 takes 16. Below 12 and above 32 the end sizes serve.
TEST(CStdBitmapDrawer, PicksTheBitmapSizeFromTheSymbolSize) {
    struct Case {
        int width, pixelSize, idOffset;
    } cases[] = {{9, 12, 0}, {14, 12, 0}, {15, 16, 1}, {18, 16, 1}, {19, 20, 2}, {22, 20, 2},
                 {23, 24, 3}, {28, 24, 3}, {29, 32, 4}, {64, 32, 4}};
    for (const Case& c : cases) {
        int size = 0;
        // Each style owns five consecutive ids, one for each size. Style 117 starts at 5 * 117 +
        // 500 = 1085, so width 15 gives 1086.
        EXPECT_EQ(CStdBitmapDrawer::ResourceId(117, c.width, &size), 5 * 117 + 500 + c.idOffset) << c.width;
        EXPECT_EQ(size, c.pixelSize) << c.width;
        Held<CStdBitmapDrawer> drawer;
        drawer->SetSize(c.width, c.width);
        drawer->SetStyle(117);
        EXPECT_TRUE(drawer->HasBitmap());
        EXPECT_EQ(drawer->GetPixelSize(), c.pixelSize) << c.width;
        // The margin follows the size asked for, not that of the bitmap chosen: 9 for a bitmap of
        // 12 pixels.
        EXPECT_EQ(drawer->GetMargin(), c.width);
    }
}

TEST(CStdBitmapDrawer, ModuleHoldsFiveSizesOfEveryStyleUpTo240) {
    // 32 bits with per-pixel alpha: transparent corners, an opaque middle.
    for (uint32_t id = 1000; id <= 1704; ++id) {
        HBITMAP bitmap = LoadModuleBitmap(id);
        ASSERT_NE(bitmap, nullptr) << id;
        BITMAP info{};
        GetObjectW(bitmap, sizeof info, &info);
        EXPECT_EQ(info.bmWidth, kMarkerSizes[(id - 1000) % 5]) << id;
        EXPECT_EQ(info.bmBitsPixel, 32) << id;
        DeleteObject(bitmap);
    }
    EXPECT_EQ(LoadModuleBitmap(1705u), nullptr) << "style 241 has no bitmap";
    EXPECT_EQ(LoadModuleBitmap(999u), nullptr);

    std::set<std::vector<uint32_t>> designs;
    for (int style = 0; style < kMarkerStyleCount; ++style) {
        for (int sizeIndex = 0; sizeIndex < 5; ++sizeIndex) {
            int size = kMarkerSizes[sizeIndex];
            // The pixels lie style by style, and within a style size by size, so the offset has
            // two steps. Style 0 in the table is style 100 to the drawer.
            const uint32_t* p = kMarkerPixels + style * kMarkerPixelsPerStyle + MarkerSizeOffset(sizeIndex);
            int opaque = 0;
            for (int i = 0; i < size * size; ++i) {
                // Alpha is the top byte. In premultiplied pixels no colour channel may exceed it,
                // or blending would overflow.
                uint32_t alpha = p[i] >> 24;
                for (int channel = 0; channel < 3; ++channel)
                    ASSERT_LE((p[i] >> (8 * channel)) & 0xFF, alpha) << "premultiplied, style " << style + 100;
                opaque += alpha == 255;
            }
            EXPECT_EQ(p[0] >> 24, 0u) << "a transparent corner, style " << style + 100 << " size " << size;
            EXPECT_GT(opaque, size * size / 16) << "style " << style + 100 << " size " << size;
            // Only the largest size goes into the set, which drops duplicates, so a count of 141
            // means that no two styles look alike.
            if (sizeIndex == 4) designs.insert(std::vector<uint32_t>(p, p + size * size));
        }
    }
    EXPECT_EQ(designs.size(), 141u) << "every marker is its own design";
}

TEST(CStdBitmapDrawer, BlendsCentredAndNeverTurns) {
    std::vector<COLORREF> upright;
    for (double rotation : {0.0, 90.0}) {
        DrawerSurface s;
        s.dc.SetRotationAngle(rotation);
        Held<CStdBitmapDrawer> drawer;
        drawer->SetSize(15, 15);
        drawer->SetStyle(100);
        drawer->SetAngle(45);
        Attached attached(drawer.drawer, &s.dc);
        ASSERT_TRUE(attached.ok);
        EXPECT_TRUE(drawer->DrawPoint(&s.dc, 50, 30));
        // Drawing a bitmap must mark the surface as drawn, just as it changes its pixels.
        EXPECT_TRUE(s.dc.IsDrawn());
        Box box = DrawnBox(s);
        // Columns 43 to 57 are seven pixels to each side of 50, the 15 of the symbol size; the
        // rows are bounded in the same way about 30.
        EXPECT_GE(box.left, 43);
        EXPECT_LE(box.right, 57);
        EXPECT_GE(box.top, 23);
        EXPECT_LE(box.bottom, 37);
        std::vector<COLORREF> pixels;
        for (int y = 20; y < 40; ++y)
            for (int x = 40; x < 60; ++x) pixels.push_back(s.At(x, y));
        // The first round, with the map unturned, supplies the reference. The second must match it
        // pixel for pixel.
        if (upright.empty())
            upright = pixels;
        else
            EXPECT_EQ(pixels, upright) << "bitmap markers do not turn";
    }
}

TEST(CStdBitmapDrawer, StyleWithoutABitmapDrawsNothing) {
    DrawerSurface s;
    Held<CStdBitmapDrawer> drawer;
    drawer->SetSize(16, 16);
    drawer->SetStyle(241);
    EXPECT_FALSE(drawer->HasBitmap());
    // Attach itself fails here, unlike with CBitmapDrawer below, which attaches without a picture
    // and refuses only in DrawPoint.
    EXPECT_FALSE(drawer->GetDCInit()->Attach(&s.dc));
    EXPECT_FALSE(drawer->DrawPoint(&s.dc, 50, 30));
    EXPECT_EQ(s.CountNot(kWhite), 0);
}

TEST(CBitmapDrawer, WithoutAPictureDrawsNothing) {
    DrawerSurface s;
    Held<CBitmapDrawer> drawer;
    drawer->SetSize(30, 20);
    // An empty path and a file that does not exist both fail without touching the size set before.
    EXPECT_FALSE(drawer->LoadPicture(u""));
    EXPECT_FALSE(drawer->LoadPicture(u"/no/such/picture.gif"));
    EXPECT_FALSE(drawer->HasPicture());
    EXPECT_EQ(drawer->GetSize().cy, 20);
    Attached attached(drawer.drawer, &s.dc);
    EXPECT_TRUE(attached.ok);
    EXPECT_FALSE(drawer->DrawPoint(&s.dc, 50, 30));
    EXPECT_EQ(s.CountNot(kWhite), 0);
}

// A glyph drawer on an ordinary font, so that the glyph's shape is known:
// "I" is a tall, narrow bar.
CFontDrawer* GlyphOfBar(int size, double angle) {
    CTrueFont* font = new CTrueFont();
    font->AddRef();
    auto* drawer = new CFontDrawer(font);
    // The drawer goes on using the font after this, so it must hold a reference of its own; the
    // one taken here only covers the handover.
    font->Release();
    // The caller receives this one reference and has to release it.
    drawer->AddRef();
    drawer->SetSize(size, size);
    drawer->SetGlyphIndex('I');
    drawer->SetAngle(angle);
    return drawer;
}

TEST(CFontDrawer, GlyphsAreCentredAndTurnWithTheMap) {
    struct Case {
        double mapRotation, angle;
        bool upright;
    } cases[] = {{0, 0, true}, {90, 0, false}, {0, 90, false}, {30, 60, false}, {90, -90, true}};
    for (const Case& c : cases) {
        DrawerSurface s(100, 100);
        s.dc.SetRotationAngle(c.mapRotation);
        CFontDrawer* drawer = GlyphOfBar(40, c.angle);
        EXPECT_EQ(drawer->IsGlyphDrawer(), 1);
        {
            // The scope makes the detach, which still calls the drawer, come before the Release
            // below.
            Attached attached(drawer, &s.dc);
            ASSERT_TRUE(attached.ok);
            EXPECT_GT(drawer->GetSize().cy, drawer->GetSize().cx) << "the glyph box is measured unturned";
            EXPECT_TRUE(drawer->DrawPoint(&s.dc, 50, 50));
        }
        drawer->Release();
        Box box = DrawnBox(s);
        // Stops the case when nothing was drawn, since the edges of an empty box would make the
        // checks below meaningless.
        ASSERT_GT(box.Width(), 0);
        // The bar of "I" is taller than wide, so the longer side of its box tells whether the two
        // angles together turned it by 90 degrees.
        EXPECT_EQ(box.Height() > box.Width(), c.upright) << c.mapRotation << " + " << c.angle;
        EXPECT_NEAR((box.left + box.right) / 2.0, 50, 2.5) << c.mapRotation << " + " << c.angle;
        EXPECT_NEAR((box.top + box.bottom) / 2.0, 50, 2.5) << c.mapRotation << " + " << c.angle;
    }
}

TEST(CFontDrawer, OwnFontIsWingdingsAndGlyphIndexStaysInAByte) {
    // Given no font, the drawer makes its own, which is the one examined here.
    Held<CFontDrawer> drawer(nullptr);
    EXPECT_EQ(drawer->GetGlyphIndex(), 65);
    EXPECT_EQ(std::u16string(drawer->GetFont()->LogFont().lfFaceName), u"Wingdings");
    EXPECT_EQ(drawer->GetFont()->LogFont().lfCharSet, SYMBOL_CHARSET);
    EXPECT_EQ(drawer->GetFont()->GetGlyph(), 1);
    // 256 and -1 lie just outside a byte and are ignored, not wrapped or clamped: the index stays
    // 65, while 255 is accepted.
    drawer->SetGlyphIndex(256);
    drawer->SetGlyphIndex(-1);
    EXPECT_EQ(drawer->GetGlyphIndex(), 65);
    drawer->SetGlyphIndex(255);
    EXPECT_EQ(drawer->GetGlyphIndex(), 255);
}

}  // namespace
