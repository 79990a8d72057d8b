// Text on pixels: where TextOutW puts the cell for each alignment and
// escapement, quality modes, DrawTextW's lines, and that what is measured is
// what is drawn. Geometry is checked on the opaque cell and ink boxes, not
// on glyph shapes.
#include "TextSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace {

using korvel::test::Canvas;
using korvel::test::Extent;
using korvel::test::FindInk;
using korvel::test::InkBox;
using korvel::test::InkCentre;
using korvel::test::MakeLogFont;
using korvel::test::Selected;

// Draws text into a canvas and reads the pixels back to check where it landed. The usual path is
// to fill a LOGFONTW, select the font into the canvas's DC, measure with Extent or
// GetTextMetricsW, draw, and compare the box from FindInk with what was measured. The font has to
// be selected before measuring, because the expected numbers come from the DC's current font.
// Where a test sets an opaque red background, the whole cell differs from the white canvas, so the
// ink box is the cell and glyph shapes do not matter.
constexpr COLORREF kWhite = 0xFFFFFF;
constexpr COLORREF kBlack = 0x000000;
// COLORREF keeps red in its lowest byte, so this value is red, not blue.
constexpr COLORREF kRed = 0x0000FF;

TEST(TextOut, AlignmentPlacesTheCellAboutTheReferencePoint) {
    struct Case {
        UINT align;
        int left, top;  // of the cell from the reference point, in widths (w) and cell parts
    };
    Canvas canvas(200, 100);
    LOGFONTW logFont = MakeLogFont(u"Arial", -24);
    Selected font(canvas.Dc(), CreateFontIndirectW(&logFont));
    TEXTMETRICW metrics{};
    GetTextMetricsW(canvas.Dc(), &metrics);
    const std::u16string text = u"Hxgy";
    SIZE size = Extent(canvas.Dc(), text);
    // The point lies mid-canvas, so cells that extend left of it or above it still fit.
    const int x = 100, y = 50;
    // Left and top are the cell's corner in canvas pixels. Halving the width is integer division:
    // a centred cell 51 wide starts 25 pixels left of x.
    struct Expected {
        UINT align;
        int left, top;
    } cases[] = {
        {TA_LEFT | TA_TOP, x, y},
        {TA_RIGHT | TA_TOP, x - size.cx, y},
        {TA_CENTER | TA_TOP, x - size.cx / 2, y},
        {TA_LEFT | TA_BASELINE, x, y - metrics.tmAscent},
        {TA_CENTER | TA_BASELINE, x - size.cx / 2, y - metrics.tmAscent},
        {TA_LEFT | TA_BOTTOM, x, y - metrics.tmHeight},
    };
    // In opaque mode the cell's background is painted too, which lets FindInk return the cell and
    // not just the strokes.
    SetBkMode(canvas.Dc(), OPAQUE);
    SetBkColor(canvas.Dc(), kRed);
    for (const Expected& c : cases) {
        canvas.Fill(kWhite);
        SetTextAlign(canvas.Dc(), c.align);
        ASSERT_TRUE(TextOutW(canvas.Dc(), x, y, text.data(), static_cast<int>(text.size())));
        InkBox box = FindInk(canvas, kWhite);
        EXPECT_EQ(box.left, c.left) << c.align;
        EXPECT_EQ(box.top, c.top) << c.align;
        EXPECT_EQ(box.right - box.left, size.cx) << c.align;
        EXPECT_EQ(box.bottom - box.top, size.cy) << c.align;
        // A plain red box would satisfy the four checks above; black pixels show that glyphs were
        // drawn on it.
        EXPECT_GT(canvas.Count(kBlack), 20) << "the text itself is there";
    }
}

TEST(TextOut, EscapementTurnsTheCellAboutItsTopLeftCorner) {
    // The cell's four corners in text space (x along the baseline, y down)
    // turned counter-clockwise on screen about the reference point.
    Canvas canvas(240, 240);
    // The centre of the canvas, so the cell stays inside it whichever way it turns.
    const int x = 120, y = 120;
    const std::u16string text = u"Label";
    for (LONG escapement : {0, 900, 1800, 2700, 300, -450}) {
        LOGFONTW logFont = MakeLogFont(u"Arial", -20, NONANTIALIASED_QUALITY, escapement);
        Selected font(canvas.Dc(), CreateFontIndirectW(&logFont));
        SIZE size = Extent(canvas.Dc(), text);
        canvas.Fill(kWhite);
        SetBkMode(canvas.Dc(), OPAQUE);
        SetBkColor(canvas.Dc(), kRed);
        ASSERT_TRUE(TextOutW(canvas.Dc(), x, y, text.data(), static_cast<int>(text.size())));

        // Escapement is in tenths of a degree, so 1800 is pi radians and 900 is pi / 2.
        double a = escapement * 3.14159265358979323846 / 1800;
        double left = 1e9, top = 1e9, right = -1e9, bottom = -1e9;
        // The first pair fixes the list's element type, and the bare braces after it convert to
        // that type.
        for (auto [tx, ty] : {std::pair{0.0, 0.0}, {1.0 * size.cx, 0.0}, {1.0 * size.cx, 1.0 * size.cy}, {0.0, 1.0 * size.cy}}) {
            // Screen y grows downwards, so a counter-clockwise turn subtracts the sine term from
            // y. At 900 the end of the top edge (cx, 0) lands at (x, y - cx), straight up, and the
            // bottom-left corner (0, cy) lands at (x + cy, y).
            double dx = x + tx * std::cos(a) + ty * std::sin(a);
            double dy = y - tx * std::sin(a) + ty * std::cos(a);
            left = std::min(left, dx);
            right = std::max(right, dx);
            top = std::min(top, dy);
            bottom = std::max(bottom, dy);
        }
        InkBox box = FindInk(canvas, kWhite);
        bool square = escapement % 900 == 0;
        // At quarter turns the corners fall on whole pixels and 0.01 only absorbs the rounding of
        // sine and cosine. At other angles they fall between pixels, so an edge may land up to a
        // pixel away.
        double slack = square ? 0.01 : 1;
        EXPECT_NEAR(box.left, left, slack) << escapement;
        EXPECT_NEAR(box.top, top, slack) << escapement;
        EXPECT_NEAR(box.right, right, slack) << escapement;
        EXPECT_NEAR(box.bottom, bottom, slack) << escapement;
        // The reference point is a corner of the cell, so it is covered.
        double inX = x + 2 * std::cos(a) + 2 * std::sin(a);
        double inY = y - 2 * std::sin(a) + 2 * std::cos(a);
        // The probe lies 2 pixels along and 2 down in text space. The corner pixel itself would be
        // a poor choice, since a slanted edge may leave it white.
        EXPECT_NE(canvas.At(static_cast<int>(inX), static_cast<int>(inY)), kWhite) << escapement;
    }
}

TEST(TextOut, GlyphMetricsCentreATurnedGlyphOnItsPoint) {
    // What glyph markers do: centre alignment on the baseline, then the
    // reference point moved up the glyph's own vertical by half its box.
    Canvas canvas(120, 120);
    const int x = 60, y = 60;
    for (LONG escapement : {0, 900, 1800, 300, 2250}) {
        LOGFONTW logFont = MakeLogFont(u"Wingdings", 48, NONANTIALIASED_QUALITY, escapement, SYMBOL_CHARSET);
        Selected font(canvas.Dc(), CreateFontIndirectW(&logFont));
        SetTextAlign(canvas.Dc(), TA_CENTER | TA_BASELINE);
        double a = escapement / 10.0 * 3.14159265358979323846 / 180;
        auto fixed = [](double v) {
            // FIXED is 16.16 with a signed whole part and an unsigned fraction. For -0.5, f is
            // -32768, which splits into value -1 and fraction 0x8000, that is -1 + 0.5.
            int32_t f = static_cast<int32_t>(std::lround(v * 65536));
            return FIXED{static_cast<WORD>(f & 0xFFFF), static_cast<int16_t>(f >> 16)};
        };
        // Turns the outline back by the font's escapement, so the box and origin read below are
        // those of the upright glyph at every angle in the list.
        MAT2 matrix{fixed(std::cos(a)), fixed(std::sin(a)), fixed(-std::sin(a)), fixed(std::cos(a))};
        GLYPHMETRICS metrics{};
        const char16_t square = 0x6E;
        ASSERT_EQ(GetGlyphOutlineW(canvas.Dc(), square, GGO_METRICS, &metrics, 0, nullptr, &matrix), 0u);
        // Half the box height less the height of its top above the baseline. A box 30 high whose
        // top is 32 above the baseline gives 15 - 32 = -17: the glyph's centre is 17 above the
        // baseline.
        int offset = static_cast<int>(metrics.gmBlackBoxY / 2) - metrics.gmptGlyphOrigin.y;
        double e = -a;
        // Moves the baseline point away from the centre along the glyph's own vertical. With an
        // offset of -17, an upright glyph is drawn at (x, y + 17) and one turned by 900 at (x +
        // 17, y), which puts the centre back on (x, y) both times.
        int px = static_cast<int>(std::lround(x + std::sin(e) * offset));
        int py = static_cast<int>(std::lround(y - std::cos(e) * offset));
        canvas.Fill(kWhite);
        ASSERT_TRUE(TextOutW(canvas.Dc(), px, py, &square, 1));
        auto centre = InkCentre(canvas, kBlack);
        // A centre taken from few or no pixels says nothing, so enough ink is required before the
        // position is compared.
        ASSERT_GT(centre.count, 100) << escapement;
        // The tolerance covers the integer halving of the box and the rounding of the drawing
        // point to whole pixels.
        EXPECT_NEAR(centre.x, x, 2.5) << escapement;
        EXPECT_NEAR(centre.y, y, 2.5) << escapement;
    }
}

TEST(TextOut, MeasuredPiecesDrawExactlyWhereTheWholeTextDraws) {
    // A label box is only right if drawing advances by what was measured:
    // the text drawn whole equals its two halves drawn one after the other
    // at the measured offset.
    const std::u16string text = u"Av. R&D Ttwy";
    for (BYTE quality : {NONANTIALIASED_QUALITY, ANTIALIASED_QUALITY, CLEARTYPE_QUALITY}) {
        // The cuts fall after "Av." and after "Av. R", so neither separates the overlapping pairs
        // "Av" and "Tt".
        for (size_t split : {size_t{3}, size_t{5}}) {
            Canvas whole(200, 40), pieces(200, 40);
            LOGFONTW logFont = MakeLogFont(u"Arial", -17, quality);
            Selected fontWhole(whole.Dc(), CreateFontIndirectW(&logFont));
            Selected fontPieces(pieces.Dc(), CreateFontIndirectW(&logFont));
            TextOutW(whole.Dc(), 4, 4, text.data(), static_cast<int>(text.size()));
            // Both views look into the same buffer and head has no terminating 0 of its own, so
            // the lengths must be passed along with the pointers.
            std::u16string_view head = std::u16string_view(text).substr(0, split);
            std::u16string_view tail = std::u16string_view(text).substr(split);
            TextOutW(pieces.Dc(), 4, 4, head.data(), static_cast<int>(head.size()));
            // The tail starts at the measured end of the head: a head 25 wide puts it at 4 + 25 =
            // 29. A width that was off by one pixel would shift the whole tail and show up in the
            // count.
            TextOutW(pieces.Dc(), 4 + Extent(pieces.Dc(), head).cx, 4, tail.data(), static_cast<int>(tail.size()));
            int differences = 0;
            for (int py = 0; py < 40; ++py)
                for (int px = 0; px < 200; ++px) differences += whole.At(px, py) != pieces.At(px, py);
            // Glyphs that overlap their neighbour ("Tt", "Av") blend a
            // little differently where they meet, nothing more.
            EXPECT_LE(differences, quality == NONANTIALIASED_QUALITY ? 0 : 12) << int(quality) << " split " << split;
        }
    }
}

TEST(TextOut, QualityChoosesAliasedGreyOrSubpixelPixels) {
    // The two flags are tested for absence as well as presence: antialiased text may have no
    // colour fringes, subpixel text no neutral greys, and the default and proof qualities neither.
    struct Case {
        BYTE quality;
        bool greys;    // pixels between black and white with equal channels
        bool fringes;  // pixels whose channels differ
    } cases[] = {
        {DEFAULT_QUALITY, false, false},      {PROOF_QUALITY, false, false},
        {NONANTIALIASED_QUALITY, false, false}, {ANTIALIASED_QUALITY, true, false},
        {CLEARTYPE_QUALITY, false, true},     {CLEARTYPE_NATURAL_QUALITY, false, true},
    };
    for (const Case& c : cases) {
        Canvas canvas(120, 40);
        LOGFONTW logFont = MakeLogFont(u"Arial", -20, c.quality, 0);
        Selected font(canvas.Dc(), CreateFontIndirectW(&logFont));
        TextOutW(canvas.Dc(), 2, 2, u"Wavy sky", 8);
        int greys = 0, fringes = 0, black = 0;  // black: dark in every channel
        for (int y = 0; y < canvas.Height(); ++y)
            for (int x = 0; x < canvas.Width(); ++x) {
                COLORREF p = canvas.At(x, y);
                // Counted before the skip below so that pure black is included. It shows that the
                // strokes keep a dark core even where their edges are smoothed.
                if (GetRValue(p) < 64 && GetGValue(p) < 64 && GetBValue(p) < 64) ++black;
                // Pure black and white occur in every mode, so only the values between them tell
                // the modes apart.
                if (p == kBlack || p == kWhite) continue;
                if (GetRValue(p) == GetGValue(p) && GetGValue(p) == GetBValue(p))
                    ++greys;
                else
                    ++fringes;
            }
        EXPECT_GT(black, 20) << int(c.quality);
        EXPECT_EQ(greys > 0, c.greys) << int(c.quality);
        EXPECT_EQ(fringes > 0, c.fringes) << int(c.quality);
    }
}

TEST(TextOut, TextColourOnlyTouchesTheFirstThreeBytesAndTheClip) {
    Canvas canvas(60, 30, 32);
    // Marks the byte of each 32-bit pixel that holds no colour; the loop at the end would find any
    // write to it.
    canvas.SetFourthBytes(0x5A);
    LOGFONTW logFont = MakeLogFont(u"Arial", -20, ANTIALIASED_QUALITY);
    Selected font(canvas.Dc(), CreateFontIndirectW(&logFont));
    SetTextColor(canvas.Dc(), kRed);
    // The clip's right edge is exclusive: column 29 is the last that may change, and the white
    // count below starts at 30.
    IntersectClipRect(canvas.Dc(), 0, 0, 30, 30);
    // Six wide letters run well past column 30, so the clip has something to cut off.
    TextOutW(canvas.Dc(), 0, 0, u"MMMMMM", 6);
    EXPECT_GT(canvas.Count(kRed, 0, 0, 30, 30), 10);
    EXPECT_EQ(canvas.Count(kWhite, 30, 0, 60, 30), 30 * 30) << "nothing right of the clip";
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 60; ++x) ASSERT_EQ(canvas.FourthByte(x, y), 0x5A);
}

TEST(TextOut, UnderlineAndStrikeOutSpanTheAdvanceWidth) {
    Canvas canvas(200, 60);
    LOGFONTW logFont = MakeLogFont(u"Arial", -30);
    logFont.lfUnderline = 1;
    logFont.lfStrikeOut = 1;
    Selected font(canvas.Dc(), CreateFontIndirectW(&logFont));
    TEXTMETRICW metrics{};
    GetTextMetricsW(canvas.Dc(), &metrics);
    // The two spaces leave a gap that no letter touches, where the lines can be seen by
    // themselves.
    SIZE size = Extent(canvas.Dc(), u"a  b");
    TextOutW(canvas.Dc(), 10, 10, u"a  b", 4);
    // Between the two letters only the lines are drawn: one row band under
    // the baseline and one near the x-height's middle.
    int middle = 10 + size.cx / 2;
    // Rows are collected from the top down, so the front is the highest inked row and the back the
    // lowest.
    std::vector<int> inkRows;
    for (int y = 10; y < 10 + metrics.tmHeight; ++y)
        if (canvas.At(middle, y) == kBlack) inkRows.push_back(y);
    ASSERT_FALSE(inkRows.empty());
    int baseline = 10 + metrics.tmAscent;
    EXPECT_GE(inkRows.back(), baseline) << "underline below the baseline";
    EXPECT_LT(inkRows.back(), 10 + metrics.tmHeight);
    // With the underline alone, the front would also lie at or below the baseline and this check
    // would fail.
    EXPECT_LT(inkRows.front(), baseline - 3) << "strike-out above it";
    // The lines cover columns 10 up to but not including 10 + cx, so this is the first column past
    // them.
    EXPECT_EQ(canvas.At(10 + size.cx, baseline + 1), kWhite) << "lines end at the advance width";
}

TEST(DrawText, CalcRectMeasuresEveryLineAndAmpersandsAsCharacters) {
    // DT_CALCRECT only measures, so a tiny canvas is enough.
    Canvas canvas(4, 4);
    LOGFONTW logFont = MakeLogFont(u"Arial", -15);
    Selected font(canvas.Dc(), CreateFontIndirectW(&logFont));
    TEXTMETRICW metrics{};
    GetTextMetricsW(canvas.Dc(), &metrics);
    const LONG h = metrics.tmHeight;
    // Measures with the font currently selected, so the table below has to be built after the
    // selection.
    auto width = [&](std::u16string_view text) { return Extent(canvas.Dc(), text).cx; };
    // The rows set the line rules: "\r\n" is one break, a lone "\r" or "\n" is one too, a break at
    // the end opens no further line, and a blank line between others still takes a full height.
    // Only the empty text has no height at all.
    struct Case {
        const char16_t* text;
        LONG width;
        LONG height;
    } cases[] = {
        {u"R&D", width(u"R&D"), h},
        {u"Fish && Chips", width(u"Fish && Chips"), h},
        {u"&", width(u"&"), h},
        {u"Short\nA longer line", width(u"A longer line"), 2 * h},
        {u"A\r\nB\rC\nD", std::max({width(u"A"), width(u"B"), width(u"C"), width(u"D")}), 4 * h},
        {u"Trailing\n", width(u"Trailing"), h},
        {u"\n", 0, h},
        {u"Two\n\nbreaks", width(u"breaks"), 3 * h},
        {u"", 0, 0},
    };
    ASSERT_GT(width(u"R&D"), width(u"RD")) << "the ampersand has a width of its own";
    for (const Case& c : cases) {
        // Neither DT_NOPREFIX nor DT_CENTER may alter the measured size, and centring may not move
        // the left edge.
        for (UINT format : {DT_CALCRECT, DT_CALCRECT | DT_NOPREFIX, DT_CALCRECT | DT_CENTER}) {
            // An empty rectangle away from the origin: the size must come from the text alone,
            // while left and top stay where they were.
            RECT rect{7, 9, 7, 9};
            int height = DrawTextW(canvas.Dc(), c.text, -1, &rect, format);
            EXPECT_EQ(rect.left, 7);
            EXPECT_EQ(rect.top, 9);
            // The row number comes from pointer subtraction, which works because c is a reference
            // into the array and not a copy.
            EXPECT_EQ(rect.right - rect.left, c.width) << "case " << (&c - cases);
            EXPECT_EQ(rect.bottom - rect.top, c.height) << "case " << (&c - cases);
            EXPECT_EQ(height, c.height) << "case " << (&c - cases);
        }
    }
}

TEST(DrawText, LinesArePlacedInTheRectangleAndClippedToIt) {
    Canvas canvas(200, 100);
    LOGFONTW logFont = MakeLogFont(u"Arial", -20);
    Selected font(canvas.Dc(), CreateFontIndirectW(&logFont));
    TEXTMETRICW metrics{};
    GetTextMetricsW(canvas.Dc(), &metrics);
    SetBkMode(canvas.Dc(), OPAQUE);
    SetBkColor(canvas.Dc(), kRed);
    // 160 wide, the figure used in the centred rows below.
    const RECT box{20, 10, 180, 90};
    const LONG wide = Extent(canvas.Dc(), u"Wide line").cx;
    const LONG narrow = Extent(canvas.Dc(), u"ab").cx;
    struct Case {
        UINT format;
        LONG firstLeft;  // of the first line's cell
        LONG secondLeft;
    } cases[] = {
        {DT_LEFT, 20, 20},
        {DT_RIGHT, 180 - wide, 180 - narrow},
        {DT_CENTER, 20 + (160 - wide) / 2, 20 + (160 - narrow) / 2},
        {DT_CENTER | DT_RIGHT, 20 + (160 - wide) / 2, 20 + (160 - narrow) / 2},  // centring wins
    };
    for (const Case& c : cases) {
        canvas.Fill(kWhite);
        // DrawTextW takes a writable rectangle, so each pass gets a fresh copy.
        RECT rect = box;
        EXPECT_EQ(DrawTextW(canvas.Dc(), u"Wide line\nab", -1, &rect, c.format), 2 * metrics.tmHeight);
        InkBox first = FindInk(canvas, kWhite);
        // The ink box spans both lines, so its left edge belongs to whichever line starts further
        // left.
        EXPECT_EQ(first.left, std::min(c.firstLeft, c.secondLeft)) << c.format;
        EXPECT_EQ(first.top, 10) << c.format;
        EXPECT_EQ(first.bottom, 10 + 2 * metrics.tmHeight) << c.format;
        // The second line's own start is probed one row inside its cell: its first column must be
        // painted and the column before it must not.
        EXPECT_NE(canvas.At(c.secondLeft, 10 + metrics.tmHeight + 1), kWhite) << c.format;
        EXPECT_EQ(canvas.At(c.secondLeft - 1, 10 + metrics.tmHeight + 1), kWhite) << c.format;
    }

    // Too long for its box: clipped, unless DT_NOCLIP.
    for (UINT format : {0u, DT_NOCLIP}) {
        canvas.Fill(kWhite);
        // 40 by 10 pixels is less than the text needs in both directions, so the right and the
        // bottom edge are both tested.
        RECT rect{20, 10, 60, 20};
        DrawTextW(canvas.Dc(), u"A very long line", -1, &rect, format);
        InkBox ink = FindInk(canvas, kWhite);
        if (format == DT_NOCLIP) {
            EXPECT_GT(ink.right, 60);
            EXPECT_GT(ink.bottom, 20);
        } else {
            EXPECT_EQ(ink.right, 60);
            EXPECT_EQ(ink.bottom, 20);
        }
    }
}

TEST(DrawText, TurnedLinesTurnAboutTheRectanglesTopLeft) {
    Canvas canvas(200, 200);
    LOGFONTW logFont = MakeLogFont(u"Arial", -20, NONANTIALIASED_QUALITY, 900);
    Selected font(canvas.Dc(), CreateFontIndirectW(&logFont));
    TEXTMETRICW metrics{};
    GetTextMetricsW(canvas.Dc(), &metrics);
    SetBkMode(canvas.Dc(), OPAQUE);
    SetBkColor(canvas.Dc(), kRed);
    // An empty rectangle serves only as the pivot. DT_NOCLIP is needed, since clipping to it would
    // leave nothing visible.
    RECT rect{100, 150, 100, 150};
    DrawTextW(canvas.Dc(), u"Upward\nlines", -1, &rect, DT_NOCLIP);
    // The extent runs along the baseline even for a turned font, so at 900 this width becomes the
    // height of the ink above the pivot.
    LONG wide = Extent(canvas.Dc(), u"Upward").cx;
    InkBox ink = FindInk(canvas, kWhite);
    EXPECT_EQ(ink.left, 100);
    EXPECT_EQ(ink.right, 100 + 2 * metrics.tmHeight) << "the second line lies right of the first";
    EXPECT_EQ(ink.bottom, 150);
    EXPECT_EQ(ink.top, 150 - wide);
}

}  // namespace
