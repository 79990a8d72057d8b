// Pictures where symbols draw them: markers centred on the point at the
// symbol size, with a transparent colour, and the picture fill.
#include "drawing/drawers/CBitmapDrawer.h"
#include "drawing/drawers/CPolygonDrawer.h"
#include "drawing/drawers/DrawerSurface.h"
#include "drawing/image/BmpWriter.h"
#include "drawing/pictures/PackedDib.h"
#include "PictureOracle.h"
#include "platform/comrt/WideString.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

namespace {

using namespace korvel;
using namespace korvel::testing;

// Small pictures with known colours go through the point and polygon drawers onto a test surface,
// and pixels and colour counts read back from it show where the picture landed. The later tests
// take the bitmap selected into such a surface, turn it into a packed DIB with BitmapToDib and
// check its header, its bytes or a saved copy. In the drawing tests the drawer gets its picture
// first, is attached to the surface's device context next and draws last. Tests that generate or
// read files with ImageMagick skip when it is not there.
constexpr COLORREF kRed = 0x0000FF;
// A COLORREF keeps red in its low byte and blue in its third, the reverse of the 0xRRGGBB values
// ImageMagick's pixels are compared with further down.
constexpr COLORREF kBlue = 0xFF0000;

// A 40 x 20 picture: the left half red, the right half blue.
std::u16string TwoHalves(const testsupport::TempFolder& folder, const char* name) {
    // The +append option joins the two 20 x 20 canvases left to right, and the extension of the
    // name chooses the file format that is written.
    std::string command = "cd '" + folder.Path().string() +
                          "' && convert -size 20x20 xc:red -size 20x20 xc:blue +append " + name + " 2>/dev/null";
    // A failed command gives an empty path, which the callers take as the sign to skip.
    if (std::system(command.c_str()) != 0) return {};
    return folder.Wide(name);
}

TEST(PictureMarker, DrawnCentredAtTheSymbolSize) {
    testsupport::TempFolder folder;
    const std::u16string path = TwoHalves(folder, "halves.gif");
    if (path.empty()) GTEST_SKIP() << "ImageMagick is not installed";
    struct Case {
        int size;
        // Right and bottom are exclusive. Size 40 gives 50 - 20 = 30 to 70 across and 30 - 10 = 20
        // to 40 down; size 30 gives 35 to 65 and 15 to 45.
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
        // Declared after the surface and the drawer, so it is destroyed before either of them.
        Attached attached(drawer.drawer, &s.dc);
        ASSERT_TRUE(drawer->DrawPoint(&s.dc, 50, 30));
        EXPECT_TRUE(s.dc.IsDrawn());
        // Opposite corners show that the picture is neither mirrored nor shifted, and the four
        // white neighbours just outside bound it on each side.
        EXPECT_EQ(s.At(c.box.left, c.box.top), kRed);
        EXPECT_EQ(s.At(c.box.right - 1, c.box.bottom - 1), kBlue);
        EXPECT_EQ(s.At(c.box.left - 1, c.box.top), kWhite);
        EXPECT_EQ(s.At(c.box.right, c.box.bottom - 1), kWhite);
        EXPECT_EQ(s.At(c.box.left, c.box.top - 1), kWhite);
        EXPECT_EQ(s.At(c.box.left, c.box.bottom), kWhite);
        // The count closes the gap the corner samples leave: 40 * 20 = 800 coloured pixels in the
        // first case, 30 * 30 = 900 in the second.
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
    // Size 40 keeps the picture at 40 x 20, so with red left out exactly the right half remains,
    // 400 blue pixels from x 50 to 69.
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
        // The inner scope ends the attachment before the pixels are read.
        Attached attached(drawer.drawer, &s.dc);
        ASSERT_TRUE(attached.ok);
        // The corner is no multiple of 8 on purpose of the check below: pixel (12, 12) has
        // remainder 4 and must be blue, while a pattern starting at the box's corner would put its
        // red quarter there.
        const RECT box{10, 10, 50, 40};
        drawer->DrawRectangle(&s.dc, &box);
    }
    // Starts and stops two pixels inside the box, so what is drawn along its edge is not judged.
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
    // Pixels are stored blue, green, red, so red is the third byte. A row of 7 pixels takes 21
    // bytes padded to 24, which puts this pixel at 3 * 24 + 2 * 3 = 78.
    EXPECT_EQ(pixel[2], 0xFF);
    EXPECT_EQ(pixel[0], 0x00);
    // Run-length compression fits one depth each: 1 is RLE8 and 2 is RLE4, so 24 bits with 1 and 1
    // bit with 2 are refused. A bit count of 0 needs a compression to supply the depth.
    struct Pair {
        int bitCount;
        DWORD compression;
    } refused[] = {{2, BI_RGB}, {24, 1}, {1, 2}, {0, BI_RGB}, {16, BI_RGB}};
    for (const Pair& p : refused) EXPECT_TRUE(BitmapToDib(bitmap, p.bitCount, p.compression, nullptr).empty());
    EXPECT_TRUE(BitmapToDib(nullptr, 24, BI_RGB, nullptr).empty());
}

// A 9 x 3 bitmap: red, red, red, nearly green, then white; a blue row; a
// grey row. Each accepted pair below 24 bits is written as a BMP file and
// read back by ImageMagick, which decodes the run-length pairs on its own.
TEST(BitmapToDib, IndexedPairsTakeTheNearestTableColour) {
    if (std::system("command -v convert >/dev/null 2>&1") != 0) GTEST_SKIP() << "ImageMagick is not installed";
    DrawerSurface s(9, 3);
    const COLORREF rows[3][9] = {
        {kRed, kRed, kRed, 0x10F010, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF},
        {kBlue, kBlue, kBlue, kBlue, kBlue, kBlue, kBlue, kBlue, kBlue},
        {0x808080, 0x808080, 0x808080, 0x808080, 0x808080, 0x808080, 0x808080, 0x808080, 0x808080},
    };
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 9; ++x) SetPixel(s.image.GetDC(), x, y, rows[y][x]);
    HBITMAP bitmap = static_cast<HBITMAP>(GetCurrentObject(s.image.GetDC(), OBJ_BITMAP));

    // Black, red and white.
    std::vector<uint8_t> storage(sizeof(LOGPALETTE) + 3 * sizeof(PALETTEENTRY));
    // LOGPALETTE ends in an array declared with one entry, so the longer palette is laid over a
    // byte buffer with room for the rest.
    auto* logical = reinterpret_cast<LOGPALETTE*>(storage.data());
    logical->palVersion = 0x300;
    logical->palNumEntries = 3;
    logical->palPalEntry[0] = PALETTEENTRY{0, 0, 0, 0};
    logical->palPalEntry[1] = PALETTEENTRY{255, 0, 0, 0};
    logical->palPalEntry[2] = PALETTEENTRY{255, 255, 255, 0};
    HPALETTE palette = CreatePalette(logical);
    ASSERT_NE(palette, nullptr);

    // 0xRRGGBB as ImageMagick reports them.
    constexpr uint32_t K = 0x000000, W = 0xFFFFFF, R = 0xFF0000, G = 0x00FF00, B = 0x0000FF, M = 0x808080;
    // Red and near green are closer to black than to white, but grey 128 is 127 steps from white
    // and 128 from black, so its row turns white.
    const std::vector<uint32_t> blackAndWhite = {K, K, K, K, W, W, W, W, W, K, K, K, K, K, K, K, K, K,
                                                 W, W, W, W, W, W, W, W, W};
    const std::vector<uint32_t> vga = {R, R, R, G, W, W, W, W, W, B, B, B, B, B, B, B, B, B,
                                       M, M, M, M, M, M, M, M, M};
    // The grey row is a near tie. Its summed squared channel differences are 48387 to white, 48897
    // to red and 49152 to black. Blue has no close entry and falls to black.
    const std::vector<uint32_t> threeColours = {R, R, R, K, W, W, W, W, W, K, K, K, K, K, K, K, K, K,
                                                W, W, W, W, W, W, W, W, W};
    struct Case {
        const char* what;
        int bitCount;
        DWORD compression;
        HPALETTE palette;
        // The depth expected in the header. It differs from bitCount where that is 0 and the
        // compression decides: RLE4 gives 4 and RLE8 gives 8.
        int storedBits;
        uint32_t colours;
        const std::vector<uint32_t>* pixels;
    } cases[] = {
        {"1 bit", 1, BI_RGB, nullptr, 1, 2, &blackAndWhite},
        {"4 bits", 4, BI_RGB, nullptr, 4, 16, &vga},
        {"RLE4", 4, 2, nullptr, 4, 16, &vga},
        {"0 bits with RLE4", 0, 2, nullptr, 4, 16, &vga},
        {"8 bits", 8, BI_RGB, nullptr, 8, 256, &vga},
        {"RLE8", 8, 1, nullptr, 8, 256, &vga},
        {"0 bits with RLE8", 0, 1, nullptr, 8, 256, &vga},
        {"8 bits with a palette", 8, BI_RGB, palette, 8, 3, &threeColours},
        {"RLE8 with a palette", 8, 1, palette, 8, 3, &threeColours},
    };
    testsupport::TempFolder folder;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PackedDib dib = BitmapToDib(bitmap, c.bitCount, c.compression, c.palette);
        ASSERT_FALSE(dib.empty());
        const auto* header = reinterpret_cast<const BITMAPINFOHEADER*>(dib.data());
        EXPECT_EQ(header->biBitCount, c.storedBits);
        EXPECT_EQ(header->biCompression, c.compression);
        EXPECT_EQ(DibNumColors(dib), c.colours);
        // The size in the header must reach exactly to the end of the block, since the length of
        // run-length data cannot be worked out from width and height.
        EXPECT_EQ(DibBitsOffset(dib) + header->biSizeImage, dib.size());
        // Each case overwrites the same file, so going on after a failed save would read the
        // previous case's picture.
        ASSERT_EQ(SaveDibFile(folder.Wide("out.bmp"), dib.data(), dib.size()), 1);
        const testsupport::Rgb read = testsupport::ImageMagickRgb((folder.Path() / "out.bmp").string());
        ASSERT_EQ(read.width, 9);
        EXPECT_EQ(read.pixels, *c.pixels);
    }
    DeleteObject(palette);
}

}  // namespace
