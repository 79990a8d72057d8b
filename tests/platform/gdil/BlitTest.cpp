// Blits: plain copies, DIBs of every depth, alpha blending, colour keys.
#include "Canvas.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

using korvel::test::Canvas;

// A COLORREF holds red in its low byte and blue in its high one, the reverse of the usual RRGGBB
// notation.
constexpr COLORREF kWhite = 0xFFFFFF;
constexpr COLORREF kRed = 0x0000FF;
constexpr COLORREF kGreen = 0x00FF00;
constexpr COLORREF kBlue = 0xFF0000;

// A packed DIB: header, colour table and rows, built the way files and
// resources lay them out.
struct Dib {
    // Info() and Bits() point into this buffer, so they hold only while the Dib lives and the
    // vector is not resized.
    std::vector<uint8_t> bytes;
    const BITMAPINFO* Info() const { return reinterpret_cast<const BITMAPINFO*>(bytes.data()); }
    // The rows start after the colour table, so `colours` must match the number of entries
    // written; it is 0 at 24 bits.
    const void* Bits() const { return bytes.data() + sizeof(BITMAPINFOHEADER) + colours * 4; }
    int colours = 0;
};

// `pixels[y][x]` indexes into `table` (or holds a COLORREF at 24 bits),
// rows given from the top; stored bottom-up unless topDown.
Dib MakeDib(int bits, const std::vector<std::vector<uint32_t>>& pixels, const std::vector<COLORREF>& table,
            bool topDown = false) {
    // There must be at least one row, and the first one sets the width; the other rows must be no
    // shorter.
    int height = static_cast<int>(pixels.size());
    int width = static_cast<int>(pixels[0].size());
    // Rows are padded to whole 32-bit units: 3 pixels at 24 bits are 72 bits, (72 + 31) / 32 = 3
    // units, 12 bytes. At 1 bit the same 3 pixels still take 4 bytes.
    int rowBytes = ((width * bits + 31) / 32) * 4;
    Dib dib;
    dib.colours = static_cast<int>(table.size());
    // resize fills the new bytes with zeros, which the |= of the 1- and 4-bit cases and the row
    // padding rely on.
    dib.bytes.resize(sizeof(BITMAPINFOHEADER) + table.size() * 4 + static_cast<size_t>(rowBytes) * height);
    // A negative height is how a DIB header marks rows stored from the top.
    BITMAPINFOHEADER header{sizeof(BITMAPINFOHEADER), width, topDown ? -height : height, 1,
                            static_cast<WORD>(bits), BI_RGB, 0, 0, 0, static_cast<DWORD>(table.size()), 0};
    std::memcpy(dib.bytes.data(), &header, sizeof header);
    for (size_t i = 0; i < table.size(); ++i) {
        // RGBQUAD starts with blue, while a COLORREF starts with red in its low byte, so the
        // channels are swapped one by one.
        RGBQUAD q{GetBValue(table[i]), GetGValue(table[i]), GetRValue(table[i]), 0};
        std::memcpy(dib.bytes.data() + sizeof header + i * 4, &q, 4);
    }
    uint8_t* rows = dib.bytes.data() + sizeof header + table.size() * 4;
    for (int y = 0; y < height; ++y) {
        // For a bottom-up DIB of height 2, row y = 0 goes to stored row 1 and y = 1 to stored row
        // 0.
        uint8_t* row = rows + static_cast<size_t>(topDown ? y : height - 1 - y) * rowBytes;
        for (int x = 0; x < width; ++x) {
            uint32_t v = pixels[y][x];
            switch (bits) {
                // The leftmost pixel sits in the highest bit: x = 2 is shifted left by 5. The
                // value must be 0 or 1, or it would spill into its neighbours.
                case 1: row[x / 8] |= static_cast<uint8_t>(v << (7 - x % 8)); break;
                // Two pixels share a byte, the even x in the high half.
                case 4: row[x / 2] |= static_cast<uint8_t>(v << (x % 2 ? 0 : 4)); break;
                case 8: row[x] = static_cast<uint8_t>(v); break;
                default:
                    // 24-bit pixels are stored blue, green, red and need no colour table.
                    row[x * 3] = GetBValue(v);
                    row[x * 3 + 1] = GetGValue(v);
                    row[x * 3 + 2] = GetRValue(v);
            }
        }
    }
    return dib;
}

TEST(Blits, StretchDibitsFromEveryDepth) {
    const std::vector<std::vector<uint32_t>> indices = {{0, 1, 2}, {3, 2, 1}};
    const std::vector<COLORREF> table = {kWhite, kRed, kGreen, kBlue};
    struct Case {
        int bits;
        const char* name;
    } cases[] = {{1, "1-bit"}, {4, "4-bit"}, {8, "8-bit"}, {24, "24-bit"}};
    for (const Case& c : cases) {
        std::vector<std::vector<uint32_t>> pixels = indices;
        std::vector<COLORREF> colours = table;
        // Only two colours exist at 1 bit, so the indices are cut to their low bit: 0, 1, 2
        // becomes 0, 1, 0 and 3, 2, 1 becomes 1, 0, 1.
        if (c.bits == 1)
            for (auto& row : pixels)
                for (auto& v : row) v &= 1;
        // Here the pixels hold the colours themselves, so the indices are looked up now and the
        // table is dropped.
        if (c.bits == 24) {
            for (auto& row : pixels)
                for (auto& v : row) v = table[v];
            colours.clear();
        }
        if (c.bits == 1) colours.resize(2);
        Dib dib = MakeDib(c.bits, pixels, colours);
        // The 6 x 4 target at (1, 1) leaves a one-pixel border of the 8 x 6 canvas, where a
        // stretch that goes too far would show.
        Canvas canvas(8, 6, 24, 0x777777);
        // Doubled in both directions at (1, 1).
        ASSERT_EQ(StretchDIBits(canvas.Dc(), 1, 1, 6, 4, 0, 0, 3, 2, dib.Bits(), dib.Info(), DIB_RGB_COLORS, SRCCOPY),
                  4)
            << c.name;
        // Each source pixel covers a 2 x 2 block, and its top-left and bottom-right corners are
        // checked. Source (2, 1) fills columns 5 to 6 and rows 3 to 4.
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 3; ++x) {
                COLORREF expected = c.bits == 24 ? pixels[y][x] : colours[pixels[y][x]];
                EXPECT_EQ(canvas.At(1 + 2 * x, 1 + 2 * y), expected) << c.name << " " << x << "," << y;
                EXPECT_EQ(canvas.At(2 + 2 * x, 2 + 2 * y), expected) << c.name << " " << x << "," << y;
            }
        EXPECT_EQ(canvas.At(0, 0), 0x777777u) << c.name;
        EXPECT_EQ(canvas.At(7, 5), 0x777777u) << c.name;
    }
}

TEST(Blits, DibSourceRectanglesCountFromTheBottomRow) {
    // Rows from the top: red, green, blue. A one-row source at sourceY 0 of
    // a bottom-up DIB is its bottom row.
    Dib dib = MakeDib(24, {{kRed, kRed}, {kGreen, kGreen}, {kBlue, kBlue}}, {});
    Canvas canvas(2, 1);
    StretchDIBits(canvas.Dc(), 0, 0, 2, 1, 0, 0, 2, 1, dib.Bits(), dib.Info(), DIB_RGB_COLORS, SRCCOPY);
    EXPECT_EQ(canvas.At(0, 0), kBlue);
    // The last numbers before the bits are sourceX 0, sourceY 2, first scan 0 and 3 scans, so the
    // whole DIB is passed and sourceY alone picks the row.
    SetDIBitsToDevice(canvas.Dc(), 0, 0, 2, 1, 0, 2, 0, 3, dib.Bits(), dib.Info(), DIB_RGB_COLORS);
    EXPECT_EQ(canvas.At(0, 0), kRed) << "sourceY 2 from the bottom is the top row";
    Dib topDown = MakeDib(24, {{kRed, kRed}, {kGreen, kGreen}, {kBlue, kBlue}}, {}, true);
    StretchDIBits(canvas.Dc(), 0, 0, 2, 1, 0, 0, 2, 1, topDown.Bits(), topDown.Info(), DIB_RGB_COLORS, SRCCOPY);
    EXPECT_EQ(canvas.At(0, 0), kRed) << "a top-down DIB counts from its top";
}

TEST(Blits, SetDibitsToDeviceDrawsOnlyTheBandItIsGiven) {
    // A 1 x 4 DIB of which only scans 1 and 2 (from the bottom) are passed.
    Dib full = MakeDib(24, {{kRed}, {kGreen}, {kBlue}, {kWhite}}, {});
    int rowBytes = 4;
    // Stored from the bottom, the rows are white, blue, green, red. Skipping one 4-byte row (3
    // bytes of pixel, 1 of padding) makes the band start at blue.
    const uint8_t* band = static_cast<const uint8_t*>(full.Bits()) + rowBytes * 1;
    Canvas canvas(1, 4, 24, 0x777777);
    // The header still describes 4 rows, while the call passes first scan 1 and 2 scans. Scan s
    // lands on canvas row 3 - s, so blue goes to row 2 and green to row 1; the result counts only
    // the scans passed.
    EXPECT_EQ(SetDIBitsToDevice(canvas.Dc(), 0, 0, 1, 4, 0, 0, 1, 2, band, full.Info(), DIB_RGB_COLORS), 2);
    EXPECT_EQ(canvas.At(0, 0), 0x777777u);
    EXPECT_EQ(canvas.At(0, 1), kGreen);
    EXPECT_EQ(canvas.At(0, 2), kBlue);
    EXPECT_EQ(canvas.At(0, 3), 0x777777u);
}

TEST(Blits, BitBltCopiesHonouringViewportAndClip) {
    Canvas source(4, 4, 32, kRed);
    source.Set(0, 0, kBlue);
    Canvas target(10, 10);
    SetViewportOrgEx(target.Dc(), 2, 0, nullptr);
    IntersectClipRect(target.Dc(), 0, 0, 3, 10);  // device columns 2..4
    // Logical (1, 1) is device (3, 1) after the viewport shift. The copy would cover columns 3 to
    // 6, and the clip leaves 3 and 4.
    ASSERT_TRUE(BitBlt(target.Dc(), 1, 1, 4, 4, source.Dc(), 0, 0, SRCCOPY));
    EXPECT_EQ(target.At(3, 1), kBlue);
    EXPECT_EQ(target.At(4, 4), kRed);
    EXPECT_EQ(target.At(5, 2), kWhite) << "clipped";
    EXPECT_EQ(target.At(2, 2), kWhite) << "before the copy's left";
    EXPECT_FALSE(BitBlt(target.Dc(), 0, 0, 4, 4, source.Dc(), 0, 0, 0x00EE0086)) << "only plain copies";
}

TEST(Blits, OverlappingCopyWithinOneBitmap) {
    Canvas canvas(6, 1);
    for (int x = 0; x < 6; ++x) canvas.Set(x, 0, RGB(x * 40, 0, 0));
    // Source and target overlap by four pixels. Copying left to right in place would spread pixel
    // 0 over the whole row; each pixel must get its neighbour's old value, so x = 5 ends with red
    // 160.
    BitBlt(canvas.Dc(), 1, 0, 5, 1, canvas.Dc(), 0, 0, SRCCOPY);
    for (int x = 1; x < 6; ++x) EXPECT_EQ(canvas.At(x, 0), RGB((x - 1) * 40, 0, 0)) << x;
}

TEST(Blits, AlphaBlendWithConstantAlpha) {
    Canvas source(2, 2, 24, RGB(200, 100, 0));
    Canvas target(4, 4, 24, RGB(0, 100, 200));
    BLENDFUNCTION half{AC_SRC_OVER, 0, 128, 0};
    // Stretched 2 x 2 onto 4 x 4.
    ASSERT_TRUE(AlphaBlend(target.Dc(), 0, 0, 4, 4, source.Dc(), 0, 0, 2, 2, half));
    // (200 * 128 + 0 * 127) / 255 and so on, rounded.
    EXPECT_EQ(target.At(3, 3), RGB(100, 100, 100));
    // This runs on the result of the blend above, so an alpha of 0 must leave the 100s as they
    // are.
    BLENDFUNCTION none{AC_SRC_OVER, 0, 0, 0};
    AlphaBlend(target.Dc(), 0, 0, 4, 4, source.Dc(), 0, 0, 2, 2, none);
    EXPECT_EQ(target.At(0, 0), RGB(100, 100, 100));
    // Source columns 1 to 2 are asked for, but the bitmap has only 0 and 1. The next call is
    // refused for its zero target width.
    EXPECT_FALSE(AlphaBlend(target.Dc(), 0, 0, 4, 4, source.Dc(), 1, 0, 2, 2, half)) << "source beyond its bitmap";
    EXPECT_FALSE(AlphaBlend(target.Dc(), 0, 0, 0, 4, source.Dc(), 0, 0, 2, 2, half));
    BLENDFUNCTION perPixel{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
    EXPECT_FALSE(AlphaBlend(target.Dc(), 0, 0, 2, 2, source.Dc(), 0, 0, 2, 2, perPixel)) << "needs 32 bits";
}

TEST(Blits, AlphaBlendWithPremultipliedPixels) {
    // Per-pixel alpha, premultiplied: (colour, alpha) -> result over grey.
    struct Case {
        uint8_t blue, green, red, alpha;
        uint8_t constant;
        COLORREF expected;
    } cases[] = {
        {0, 0, 0, 0, 255, RGB(100, 100, 100)},       // transparent
        {0, 0, 255, 255, 255, RGB(255, 0, 0)},       // opaque red
        {0, 0, 128, 128, 255, RGB(178, 50, 50)},     // half red: 128 + 100 * 127 / 255
        {0, 0, 255, 255, 128, RGB(178, 50, 50)},     // opaque red at half strength
    };
    for (const Case& c : cases) {
        Canvas source(1, 1, 32);
        BITMAP bm{};
        GetObjectW(source.Bitmap(), sizeof bm, &bm);
        // Writing straight into the bitmap's memory sets the alpha byte, which a COLORREF has no
        // channel for. The order is blue, green, red, alpha.
        uint8_t* p = static_cast<uint8_t*>(bm.bmBits);
        p[0] = c.blue;
        p[1] = c.green;
        p[2] = c.red;
        p[3] = c.alpha;
        Canvas target(1, 1, 32, RGB(100, 100, 100));
        // A marker value: the blend must change only the colour channels and leave the target's
        // fourth byte alone.
        target.SetFourthBytes(7);
        BLENDFUNCTION blend{AC_SRC_OVER, 0, c.constant, AC_SRC_ALPHA};
        ASSERT_TRUE(AlphaBlend(target.Dc(), 0, 0, 1, 1, source.Dc(), 0, 0, 1, 1, blend));
        COLORREF got = target.At(0, 0);
        // Channels are compared one at a time with a tolerance of 1, as the result depends on
        // where the rounding happens: 128 + 100 * 127 / 255 is 177.8.
        for (int shift : {0, 8, 16})
            EXPECT_NEAR(static_cast<int>((got >> shift) & 0xFF), static_cast<int>((c.expected >> shift) & 0xFF), 1)
                << "alpha " << int(c.alpha) << " constant " << int(c.constant);
        EXPECT_EQ(target.FourthByte(0, 0), 7);
    }
}

TEST(Blits, TransparentBltLeavesTheKeyColourOut) {
    Canvas source(2, 2, 24, kRed);
    source.Set(1, 1, 0xFF00FF);
    Canvas target(4, 4, 24, kGreen);
    // Each source pixel becomes a 2 x 2 block, so the key pixel at (1, 1) leaves exactly four
    // green pixels in the lower right corner.
    ASSERT_TRUE(TransparentBlt(target.Dc(), 0, 0, 4, 4, source.Dc(), 0, 0, 2, 2, 0xFF00FF));
    EXPECT_EQ(target.At(0, 0), kRed);
    EXPECT_EQ(target.At(1, 1), kRed);
    EXPECT_EQ(target.At(2, 2), kGreen);
    EXPECT_EQ(target.At(3, 3), kGreen);
    EXPECT_EQ(target.Count(kGreen), 4);
}

TEST(Blits, GetDibitsConvertsToTwentyFourBits) {
    Canvas canvas(3, 2, 32, kBlue);
    canvas.Set(0, 0, kRed);
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    // Null bits mean that only the header is filled in.
    ASSERT_TRUE(GetDIBits(canvas.Dc(), canvas.Bitmap(), 0, 2, nullptr, &info, DIB_RGB_COLORS));
    EXPECT_EQ(info.bmiHeader.biBitCount, 32) << "a zero bit count asks for the bitmap's own";
    info.bmiHeader.biBitCount = 24;
    info.bmiHeader.biCompression = BI_RGB;
    // Asking again with a chosen depth gives the buffer size for that depth: 3 pixels are 9 bytes,
    // padded to 12, times 2 rows.
    GetDIBits(canvas.Dc(), canvas.Bitmap(), 0, 2, nullptr, &info, DIB_RGB_COLORS);
    EXPECT_EQ(info.bmiHeader.biSizeImage, 2u * 12);
    std::vector<uint8_t> bits(info.bmiHeader.biSizeImage);
    ASSERT_EQ(GetDIBits(canvas.Dc(), canvas.Bitmap(), 0, 2, bits.data(), &info, DIB_RGB_COLORS), 2);
    // The positive height in the header makes the rows bottom-up, so the canvas's top row starts
    // at byte 12; red is the third byte of its pixel.
    EXPECT_EQ(bits[12 + 2], 255) << "top-left red, in the last stored row";
    EXPECT_EQ(bits[0], 255) << "bottom-left blue";
}

}  // namespace
