// Pictures where symbols draw them: markers centred on the point at the
// symbol size, with a transparent colour, and the picture fill.
#include "drawing/drawers/CBitmapDrawer.h"
#include "drawing/drawers/CPolygonDrawer.h"
#include "drawing/drawers/DrawerSurface.h"
#include "drawing/pictures/PackedDib.h"
#include "platform/comrt/WideString.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

namespace {

using namespace korvel;
using namespace korvel::testing;

constexpr COLORREF kRed = 0x0000FF;
constexpr COLORREF kBlue = 0xFF0000;

// A 40 x 20 picture: the left half red, the right half blue.
std::u16string TwoHalves(const testsupport::TempFolder& folder, const char* name) {
    std::string command = "cd '" + folder.Path().string() +
                          "' && convert -size 20x20 xc:red -size 20x20 xc:blue +append " + name + " 2>/dev/null";
    if (std::system(command.c_str()) != 0) return {};
    return folder.Wide(name);
}

TEST(PictureMarker, DrawnCentredAtTheSymbolSize) {
    testsupport::TempFolder folder;
    const std::u16string path = TwoHalves(folder, "halves.gif");
    if (path.empty()) GTEST_SKIP() << "ImageMagick is not installed";
    struct Case {
        int size;
        RECT box;  // where the picture lands around (50, 30)
    } cases[] = {
        {40, {30, 20, 70, 40}},  // the picture's own width keeps its height
        {30, {35, 15, 65, 45}},  // any other size is square
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        DrawerSurface s;
        Held<CBitmapDrawer> drawer;
        drawer->SetSize(c.size, c.size);
        ASSERT_TRUE(drawer->LoadPicture(path.c_str()));
        Attached attached(drawer.drawer, &s.dc);
        ASSERT_TRUE(drawer->DrawPoint(&s.dc, 50, 30));
        EXPECT_TRUE(s.dc.IsDrawn());
        EXPECT_EQ(s.At(c.box.left, c.box.top), kRed);
        EXPECT_EQ(s.At(c.box.right - 1, c.box.bottom - 1), kBlue);
        EXPECT_EQ(s.At(c.box.left - 1, c.box.top), kWhite);
        EXPECT_EQ(s.At(c.box.right, c.box.bottom - 1), kWhite);
        EXPECT_EQ(s.At(c.box.left, c.box.top - 1), kWhite);
        EXPECT_EQ(s.At(c.box.left, c.box.bottom), kWhite);
        EXPECT_EQ(s.CountNot(kWhite), (c.box.right - c.box.left) * (c.box.bottom - c.box.top));
    }
}

TEST(PictureMarker, TransparentColourLeavesWhatLiesUnder) {
    testsupport::TempFolder folder;
    const std::u16string path = TwoHalves(folder, "halves.png");
    if (path.empty()) GTEST_SKIP() << "ImageMagick is not installed";
    DrawerSurface s;
    Held<CBitmapDrawer> drawer;
    drawer->SetSize(40, 40);
    ASSERT_TRUE(drawer->LoadPicture(path.c_str()));
    drawer->SetTransparentColor(kRed);
    Attached attached(drawer.drawer, &s.dc);
    ASSERT_TRUE(drawer->DrawPoint(&s.dc, 50, 30));
    EXPECT_EQ(s.Count(kRed), 0);
    EXPECT_EQ(s.Count(kBlue), 20 * 20);
    EXPECT_EQ(s.At(55, 25), kBlue);
}

TEST(PictureFill, TilesThePictureFromTheSurfaceOrigin) {
    testsupport::TempFolder folder;
    // 8 x 8: a red top-left quarter on blue.
    if (std::system(("cd '" + folder.Path().string() +
                     "' && convert -size 8x8 xc:blue -fill red -draw 'rectangle 0,0 3,3' -type TrueColor "
                     "BMP3:tile.bmp 2>/dev/null")
                        .c_str()) != 0)
        GTEST_SKIP() << "ImageMagick is not installed";
    DrawerSurface s;
    Held<CPolygonDrawer> drawer(mcBitmapFill);
    drawer->SetBitmapPath(folder.Wide("tile.bmp").c_str());
    ASSERT_TRUE(drawer->HasPicture());
    {
        Attached attached(drawer.drawer, &s.dc);
        ASSERT_TRUE(attached.ok);
        const RECT box{10, 10, 50, 40};
        drawer->DrawRectangle(&s.dc, &box);
    }
    for (int y = 12; y < 38; ++y)
        for (int x = 12; x < 48; ++x) {
            const bool red = (x % 8) < 4 && (y % 8) < 4;
            ASSERT_EQ(s.At(x, y), red ? kRed : kBlue) << x << "," << y;
        }
    EXPECT_EQ(s.At(60, 20), kWhite);
}

TEST(BitmapToDib, CopiesTrueColourBitmapsAndRefusesOtherPairs) {
    DrawerSurface s(7, 5);
    SetPixel(s.image.GetDC(), 2, 1, kRed);
    HBITMAP bitmap = static_cast<HBITMAP>(GetCurrentObject(s.image.GetDC(), OBJ_BITMAP));
    PackedDib dib = BitmapToDib(bitmap, 24, BI_RGB, nullptr);
    ASSERT_TRUE(IsCompleteDib(dib));
    EXPECT_EQ(DibWidth(dib), 7);
    EXPECT_EQ(DibHeight(dib), 5);
    // Row 1 from the top is stored fourth from the bottom.
    const uint8_t* pixel = DibBitsPointer(dib) + DibRowBytes(7, 24) * 3 + 2 * 3;
    EXPECT_EQ(pixel[2], 0xFF);
    EXPECT_EQ(pixel[0], 0x00);
    struct Pair {
        int bitCount;
        DWORD compression;
    } refused[] = {{2, BI_RGB}, {24, 1}, {1, 2}, {0, BI_RGB}, {16, BI_RGB}};
    for (const Pair& p : refused) EXPECT_TRUE(BitmapToDib(bitmap, p.bitCount, p.compression, nullptr).empty());
    EXPECT_TRUE(BitmapToDib(nullptr, 24, BI_RGB, nullptr).empty());
}

}  // namespace
