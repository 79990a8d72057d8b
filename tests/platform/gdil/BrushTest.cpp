// Brushes and mix modes.
#include "Canvas.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using korvel::test::Canvas;
using korvel::test::Selected;

constexpr COLORREF kWhite = 0xFFFFFF;
constexpr COLORREF kBlack = 0x000000;
constexpr COLORREF kRed = 0x0000FF;
constexpr COLORREF kGreen = 0x00FF00;
constexpr COLORREF kBlue = 0xFF0000;

// Fills the whole canvas with the brush and no outline.
void FillWith(Canvas& canvas, HBRUSH brush) {
    Selected selected(canvas.Dc(), brush);
    // Without the null pen the current pen would draw an outline over the edge pixels that the
    // tests read.
    HGDIOBJ old = SelectObject(canvas.Dc(), GetStockObject(NULL_PEN));
    // A null pen takes one pixel off the right and bottom: ask for one more.
    Rectangle(canvas.Dc(), 0, 0, canvas.Width() + 1, canvas.Height() + 1);
    SelectObject(canvas.Dc(), old);
}

TEST(Brushes, HatchGapsKeepOrTakeTheBackgroundByMode) {
    struct Case {
        int hatch;
        // Tells whether the hatch line passes through a pixel. The + 64 in the diagonal cases is a
        // multiple of 8: it keeps x - y positive on a 16 x 16 canvas without changing the
        // remainder.
        bool (*covers)(int x, int y);
    } hatches[] = {
        {HS_HORIZONTAL, [](int, int y) { return y % 8 == 0; }},
        {HS_VERTICAL, [](int x, int) { return x % 8 == 0; }},
        {HS_FDIAGONAL, [](int x, int y) { return (x - y + 64) % 8 == 0; }},
        {HS_BDIAGONAL, [](int x, int y) { return (x + y) % 8 == 0; }},
        {HS_CROSS, [](int x, int y) { return x % 8 == 0 || y % 8 == 0; }},
        {HS_DIAGCROSS, [](int x, int y) { return (x - y + 64) % 8 == 0 || (x + y) % 8 == 0; }},
    };
    for (const auto& h : hatches) {
        for (int mode : {OPAQUE, TRANSPARENT}) {
            Canvas canvas(16, 16, 24, kGreen);
            SetBkMode(canvas.Dc(), mode);
            SetBkColor(canvas.Dc(), kBlue);
            FillWith(canvas, CreateHatchBrush(h.hatch, kRed));
            // Opaque gaps take the blue background colour, transparent ones keep the green canvas.
            COLORREF gap = mode == OPAQUE ? kBlue : kGreen;
            for (int y = 0; y < 16; ++y)
                for (int x = 0; x < 16; ++x)
                    ASSERT_EQ(canvas.At(x, y), h.covers(x, y) ? kRed : gap)
                        << "hatch " << h.hatch << " mode " << mode << " at " << x << "," << y;
        }
    }
}

TEST(Brushes, HatchIsAnchoredToTheDeviceNotTheFigure) {
    Canvas a(16, 16), b(16, 16);
    for (Canvas* c : {&a, &b}) {
        Selected brush(c->Dc(), CreateHatchBrush(HS_VERTICAL, kRed));
        Selected pen(c->Dc(), CreatePen(PS_NULL, 0, 0));
        // The second figure starts at x = 3. With a device anchor both have their stripe at x = 8;
        // a hatch tied to the figure would put it at 3 and 11.
        int offset = c == &a ? 0 : 3;
        Rectangle(c->Dc(), offset, 0, 16, 16);
    }
    // Compares only the columns both figures fill: b starts at 3, and the null pen leaves out
    // column 15.
    for (int x = 3; x < 15; ++x) EXPECT_EQ(a.At(x, 5), b.At(x, 5)) << x;
}

// An 8 x 8 monochrome bitmap whose rows alternate `even` and `odd` bytes.
HBITMAP Pattern(uint8_t even, uint8_t odd) {
    // Rows are padded to 16 bits.
    std::vector<uint8_t> bits;
    // The high bit of a byte is the leftmost pixel, so 0xF0 sets the left half of a row. The zero
    // byte after it is padding; without it every second row would be read as padding.
    for (int y = 0; y < 8; ++y) {
        bits.push_back(y % 2 ? odd : even);
        bits.push_back(0);
    }
    return CreateBitmap(8, 8, 1, 1, bits.data());
}

TEST(Brushes, MonochromePatternUsesTextAndBackgroundColours) {
    Canvas canvas(16, 8, 24, kGreen);
    SetTextColor(canvas.Dc(), kRed);
    SetBkColor(canvas.Dc(), kBlue);
    SetBkMode(canvas.Dc(), TRANSPARENT);  // does not matter for patterns
    HBITMAP bitmap = Pattern(0xF0, 0x0F);
    HBRUSH brush = CreatePatternBrush(bitmap);
    DeleteObject(bitmap);  // the brush keeps its own copy
    FillWith(canvas, brush);
    EXPECT_EQ(canvas.At(0, 0), kBlue) << "1 bits take the background colour";
    EXPECT_EQ(canvas.At(4, 0), kRed) << "0 bits take the text colour";
    EXPECT_EQ(canvas.At(0, 1), kRed);
    // Column 12 is pattern column 4, and in odd rows the 1 bits of 0x0F are on the right, hence
    // blue.
    EXPECT_EQ(canvas.At(12, 1), kBlue) << "the pattern repeats every 8 pixels";
}

TEST(Brushes, GreyFillOverAPictureLeavesThePictureInTheGaps) {
    // The two-pass grey fill: mask the pattern's 0 bits to black, then merge
    // the fill colour into them; 1 bits keep what was drawn before.
    Canvas canvas(8, 8);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) canvas.Set(x, y, RGB(x * 30, y * 30, 77));
    HBITMAP bitmap = Pattern(0x55, 0xAA);
    Selected brush(canvas.Dc(), CreatePatternBrush(bitmap));
    DeleteObject(bitmap);
    Selected pen(canvas.Dc(), CreatePen(PS_NULL, 0, 0));
    COLORREF fill = 0x3366CC;
    // First pass: 0 bits are black and clear the pixel, while 1 bits are white and ANDing with
    // white changes nothing.
    int previous = SetROP2(canvas.Dc(), R2_MASKPEN);
    SetTextColor(canvas.Dc(), 0);
    SetBkColor(canvas.Dc(), 0xFFFFFF);
    Rectangle(canvas.Dc(), 0, 0, 9, 9);
    // Second pass: 0 bits OR the fill colour into black, which gives exactly the fill, and 1 bits
    // OR in 0. The order matters, since merging first would mix the fill with the picture.
    SetROP2(canvas.Dc(), R2_MERGEPEN);
    SetTextColor(canvas.Dc(), fill);
    SetBkColor(canvas.Dc(), 0);
    Rectangle(canvas.Dc(), 0, 0, 9, 9);
    SetROP2(canvas.Dc(), previous);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) {
            // Bit 7 - x belongs to column x: in row 0, 0x55 gives 0 at x = 0, which is filled, and
            // 1 at x = 1, which keeps the picture.
            bool oneBit = ((y % 2 ? 0xAA : 0x55) >> (7 - x)) & 1;
            EXPECT_EQ(canvas.At(x, y), oneBit ? RGB(x * 30, y * 30, 77) : fill) << x << "," << y;
        }
}

TEST(Brushes, DibPatternTilesFromTheDeviceOrigin) {
    // A 2 x 2 four-bit DIB with its own colour table.
    struct {
        BITMAPINFOHEADER header;
        RGBQUAD colours[16];
        uint8_t rows[8];
    } dib{};
    dib.header = {sizeof(BITMAPINFOHEADER), 2, 2, 1, 4, BI_RGB, 0, 0, 0, 16, 0};
    dib.colours[1] = {0, 0, 255, 0};  // red
    dib.colours[2] = {255, 0, 0, 0};  // blue
    dib.rows[0] = 0x12;                // bottom row: red, blue
    dib.rows[4] = 0x21;                // top row: blue, red
    HBRUSH brush = CreateDIBPatternBrushPt(&dib, DIB_RGB_COLORS);
    ASSERT_NE(brush, nullptr);
    LOGBRUSH described{};
    GetObjectW(brush, sizeof described, &described);
    EXPECT_EQ(described.lbStyle, BS_DIBPATTERN);
    Canvas canvas(6, 4);
    FillWith(canvas, brush);
    // The tile's top row, blue then red, falls on canvas row 0. Pixel (4, 3) maps to tile (0, 1),
    // the first pixel of the bottom row, red.
    EXPECT_EQ(canvas.At(0, 0), kBlue);
    EXPECT_EQ(canvas.At(1, 0), kRed);
    EXPECT_EQ(canvas.At(0, 1), kRed);
    EXPECT_EQ(canvas.At(4, 3), kRed);
}

TEST(Brushes, MixModesFollowTheirTruthTables) {
    // Pen 0x0F0F0F... per channel; destination 0x335577 per channel.
    const COLORREF pen = 0x0F0FF0;
    const COLORREF dest = 0x335577;
    // The modes work bit by bit: R2_MASKPEN gives 0x0F0FF0 & 0x335577 = 0x030570. Inverting also
    // sets the unused top byte, so results that could keep it are cut to 24 bits.
    struct Case {
        int mode;
        COLORREF expected;
    } cases[] = {
        {R2_BLACK, 0x000000},
        {R2_WHITE, 0xFFFFFF},
        {R2_COPYPEN, pen},
        {R2_NOTCOPYPEN, ~pen & 0xFFFFFF},
        {R2_NOP, dest},
        {R2_NOT, ~dest & 0xFFFFFF},
        {R2_MASKPEN, pen & dest},
        {R2_MERGEPEN, pen | dest},
        {R2_XORPEN, pen ^ dest},
        {R2_NOTXORPEN, ~(pen ^ dest) & 0xFFFFFF},
        {R2_NOTMASKPEN, ~(pen & dest) & 0xFFFFFF},
        {R2_NOTMERGEPEN, ~(pen | dest) & 0xFFFFFF},
        {R2_MASKNOTPEN, ~pen & dest},
        {R2_MASKPENNOT, pen & ~dest & 0xFFFFFF},
        {R2_MERGENOTPEN, (~pen | dest) & 0xFFFFFF},
        {R2_MERGEPENNOT, (pen | ~dest) & 0xFFFFFF},
    };
    for (const Case& c : cases) {
        Canvas canvas(4, 4, 24, dest);
        SetROP2(canvas.Dc(), c.mode);
        EXPECT_EQ(GetROP2(canvas.Dc()), c.mode);
        FillWith(canvas, CreateSolidBrush(pen));
        EXPECT_EQ(canvas.At(1, 1), c.expected) << "mode " << c.mode;
        Selected line(canvas.Dc(), CreatePen(PS_SOLID, 1, pen));
        // The brush has already changed the pixels, so the canvas is reset; otherwise R2_XORPEN,
        // for example, would undo itself and show dest again.
        canvas.Fill(dest);
        MoveToEx(canvas.Dc(), 0, 2, nullptr);
        // A line leaves out its end point, so it ends at x = 4 to make 3 the last pixel drawn.
        LineTo(canvas.Dc(), 4, 2);
        EXPECT_EQ(canvas.At(3, 2), c.expected) << "pen, mode " << c.mode;
    }
    Canvas canvas(2, 2);
    // The modes run from 1 to 16. A value outside that range returns 0 and leaves the current
    // mode, here still the default.
    EXPECT_EQ(SetROP2(canvas.Dc(), 17), 0);
    EXPECT_EQ(GetROP2(canvas.Dc()), R2_COPYPEN);
}

TEST(Brushes, StockBrushes) {
    struct Case {
        int index;
        COLORREF colour;
    } cases[] = {{WHITE_BRUSH, 0xFFFFFF}, {LTGRAY_BRUSH, 0xC0C0C0}, {GRAY_BRUSH, 0x808080},
                 {DKGRAY_BRUSH, 0x404040}, {BLACK_BRUSH, 0}};
    for (const Case& c : cases) {
        LOGBRUSH brush{};
        ASSERT_EQ(GetObjectW(GetStockObject(c.index), sizeof brush, &brush), static_cast<int>(sizeof brush));
        EXPECT_EQ(brush.lbStyle, BS_SOLID);
        EXPECT_EQ(brush.lbColor, c.colour);
        EXPECT_TRUE(DeleteObject(GetStockObject(c.index))) << "deleting a stock object is harmless";
        // The handle must still name a brush after the delete, because stock objects are shared by
        // everything that asks for them.
        EXPECT_EQ(GetObjectType(GetStockObject(c.index)), OBJ_BRUSH);
    }
    LOGBRUSH hollow{};
    GetObjectW(GetStockObject(NULL_BRUSH), sizeof hollow, &hollow);
    EXPECT_EQ(hollow.lbStyle, BS_NULL);
}

}  // namespace
