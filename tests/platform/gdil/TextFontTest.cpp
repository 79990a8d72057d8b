// Fonts: face resolution, heights and line metrics, text extents, glyph
// metrics, and calls given bad arguments.
#include "TextSupport.h"

#include "platform/gdil/text/FontEngine.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <mutex>
#include <string>

namespace {

using korvel::test::Canvas;
using korvel::test::Extent;
using korvel::test::MakeLogFont;
using korvel::test::Selected;

// The family and character mapping fontconfig and the engine settle on.
std::string ResolvedFamily(const LOGFONTW& font, korvel::gdil::CharMapping* mapping = nullptr) {
    // The guard lives until the function returns, so the family and mapping are read from the
    // realized font, and the name copied out, while the engine is still locked.
    std::lock_guard guard(korvel::gdil::FontEngine::Lock());
    auto sized = korvel::gdil::FontEngine::Instance().Realize(font);
    // An empty name stands for failure, and *mapping then keeps whatever the caller put in it.
    if (!sized) return "";
    if (mapping) *mapping = sized->Mapping();
    return sized->Family();
}

TEST(FontFaces, NamesResolveToTheirMetricTwinsOrASansDefault) {
    // The lower-case name and the one padded with blanks must reach the same family as plain
    // "Arial".
    struct Case {
        const char16_t* face;
        const char* family;  // null: any installed face
    } cases[] = {
        {u"Arial", "Liberation Sans"},
        {u"arial", "Liberation Sans"},
        {u"Times New Roman", "Liberation Serif"},
        {u"Courier New", "Liberation Mono"},
        {u"  Arial  ", "Liberation Sans"},
        {u"No Such Face 42", nullptr},
        {u"", nullptr},
    };
    for (const Case& c : cases) {
        std::string family = ResolvedFamily(MakeLogFont(c.face, -12));
        // Which face steps in for an unknown name depends on what is installed, so only a
        // non-empty answer is required, ResolvedFamily giving "" when nothing could be realized.
        if (c.family)
            EXPECT_EQ(family, c.family) << "case " << (&c - cases);
        else
            EXPECT_FALSE(family.empty()) << "an unknown face falls back to an installed one";
    }
}

TEST(FontFaces, WingdingsWithoutTheFontGoesThroughTheTableToSymbola) {
    // Starts as a value that neither branch below expects, so a mapping that was never written
    // fails the test.
    korvel::gdil::CharMapping mapping = korvel::gdil::CharMapping::Unicode;
    std::string family = ResolvedFamily(MakeLogFont(u"Wingdings", -12, NONANTIALIASED_QUALITY, 0, SYMBOL_CHARSET), &mapping);
    // The outcome depends on the machine: an installed Wingdings is addressed by its own symbol
    // codes, and otherwise the codes go through the table to another font.
    if (family == "Wingdings") {
        EXPECT_EQ(mapping, korvel::gdil::CharMapping::SymbolCodes);
    } else {
        EXPECT_EQ(family, "Symbola") << "scripts/setup installs fonts-symbola";
        EXPECT_EQ(mapping, korvel::gdil::CharMapping::WingdingsTable);
    }
}

TEST(FontMetrics, NegativeHeightIsTheEmAndPositiveTheCell) {
    // Liberation Sans keeps Arial's vertical metrics: 2048 units to the em,
    // a Windows ascent of 1854 and descent of 434.
    struct Case {
        // The sign chooses the meaning: negative gives the em, positive the whole cell, and 0 asks
        // for the default.
        LONG height;
        LONG ascent;
        LONG descent;
        // The cell less the em: 1854 + 434 - 2048 = 240 in font units. At -12 the rounded parts
        // give 11 + 3 - 12 = 2.
        LONG internalLeading;
    } cases[] = {
        {-2048, 1854, 434, 240},  // em 2048: metrics in font units
        {2288, 1854, 434, 240},   // the same cell asked for directly
        {-12, 11, 3, 2},          // 1854 * 12 / 2048 = 10.9, 434 * 12 / 2048 = 2.5
        {12, 10, 2, 1},           // em 12 * 2048 / 2288 = 10.7
        {-1, 1, 0, 0},
        {1, 1, 0, 0},
        {0, 13, 3, 2},  // a default 16-pixel cell
    };
    Canvas canvas(4, 4);
    for (const auto& c : cases) {
        LOGFONTW logFont = MakeLogFont(u"Arial", c.height);
        Selected font(canvas.Dc(), CreateFontIndirectW(&logFont));
        TEXTMETRICW metrics{};
        ASSERT_TRUE(GetTextMetricsW(canvas.Dc(), &metrics)) << c.height;
        EXPECT_EQ(metrics.tmAscent, c.ascent) << c.height;
        EXPECT_EQ(metrics.tmDescent, c.descent) << c.height;
        EXPECT_EQ(metrics.tmHeight, c.ascent + c.descent) << c.height;
        EXPECT_EQ(metrics.tmInternalLeading, c.internalLeading) << c.height;
        if (c.height > 0) { EXPECT_EQ(metrics.tmHeight, c.height) << "a positive height is the cell"; }
        if (c.height < -1) { EXPECT_EQ(metrics.tmHeight - metrics.tmInternalLeading, -c.height) << "a negative height is the em"; }
        // Extent must report the cell height from the same metrics, whatever the letters in the
        // text.
        EXPECT_EQ(Extent(canvas.Dc(), u"Hg").cy, metrics.tmHeight) << "extents are a cell high";
    }
}

TEST(FontMetrics, ExtremeHeightsStayBounded) {
    Canvas canvas(4, 4);
    // INT32_MIN has no positive counterpart in 32 bits, so simply negating it to get the em would
    // overflow.
    for (LONG height : {INT32_MIN, -100000, 100000, INT32_MAX}) {
        LOGFONTW logFont = MakeLogFont(u"Arial", height);
        Selected font(canvas.Dc(), CreateFontIndirectW(&logFont));
        TEXTMETRICW metrics{};
        ASSERT_TRUE(GetTextMetricsW(canvas.Dc(), &metrics)) << height;
        EXPECT_GT(metrics.tmHeight, 0) << height;
        EXPECT_LE(metrics.tmHeight, 4096) << height;
        // Drawing has to succeed at the limited size too, even on a canvas far smaller than the
        // letter.
        EXPECT_TRUE(TextOutW(canvas.Dc(), 0, 0, u"W", 1)) << height;
    }
}

TEST(TextExtent, IsTheSumOfThePublishedAdvances) {
    // At an em of 1000 pixels the advances are the widths of the font's
    // published metrics (Helvetica's, which Arial and Liberation Sans keep).
    struct Case {
        const char16_t* text;
        LONG width;
    } cases[] = {
        {u"Hello", 722 + 556 + 222 + 222 + 556},
        {u"Wii", 944 + 222 + 222},
        {u"R&D", 722 + 667 + 722},
        {u"a b", 556 + 278 + 556},
        {u"", 0},
    };
    Canvas canvas(4, 4);
    LOGFONTW logFont = MakeLogFont(u"Arial", -1000);
    Selected font(canvas.Dc(), CreateFontIndirectW(&logFont));
    for (const auto& c : cases) EXPECT_EQ(Extent(canvas.Dc(), c.text).cx, c.width);
}

TEST(TextExtent, EqualsTheAdvancesOfItsGlyphsAtEverySizeAndQuality) {
    // Besides accented and Cyrillic letters, the list has a star, which the face may have to
    // borrow from another, and a character beyond 0xFFFF, which takes two UTF-16 units.
    const std::u16string texts[] = {u"Quartier Latin", u"Côte d'Ivoire", u"R&D", u"Москва", u"a\u2605b", u"x\U0001F589y"};
    Canvas canvas(4, 4);
    for (BYTE quality : {NONANTIALIASED_QUALITY, ANTIALIASED_QUALITY, CLEARTYPE_QUALITY}) {
        for (LONG height : {-7, -12, 15, -31}) {
            LOGFONTW logFont = MakeLogFont(u"Arial", height, quality);
            Selected font(canvas.Dc(), CreateFontIndirectW(&logFont));
            for (const std::u16string& text : texts) {
                LONG sum = 0;
                LONG perCharacter = 0;
                for (size_t i = 0; i < text.size(); ++i) {
                    // A unit from 0xD800 to 0xDBFF is the first half of a pair. Reading text[i +
                    // 1] relies on the second half being there, as it is in these texts.
                    bool pair = text[i] >= 0xD800 && text[i] <= 0xDBFF;
                    // Joins the halves: 0xD83D and 0xDD89 give 0x10000 + (0x3D << 10) + 0x189 =
                    // 0x1F589.
                    char32_t c = pair ? 0x10000 + ((text[i] - 0xD800) << 10) + (text[i + 1] - 0xDC00) : text[i];
                    GLYPHMETRICS metrics{};
                    ASSERT_EQ(GetGlyphOutlineW(canvas.Dc(), c, GGO_METRICS, &metrics, 0, nullptr, nullptr), 0u);
                    sum += metrics.gmCellIncX;
                    // A pair is measured as one piece, because neither half is a character by
                    // itself.
                    perCharacter += Extent(canvas.Dc(), std::u16string_view(text).substr(i, pair ? 2 : 1)).cx;
                    // Steps over the second half, which has already been counted with the first.
                    if (pair) ++i;
                }
                // Exact equality leaves room neither for kerning nor for fractions of a pixel
                // gathered along the string.
                EXPECT_EQ(Extent(canvas.Dc(), text).cx, sum) << height;
                EXPECT_EQ(Extent(canvas.Dc(), text).cx, perCharacter) << height;
            }
        }
    }
}

TEST(TextExtent, CharactersTheFaceLacksComeFromAnotherFace) {
    Canvas canvas(4, 4);
    LOGFONTW logFont = MakeLogFont(u"Arial", -20);
    Selected font(canvas.Dc(), CreateFontIndirectW(&logFont));
    GLYPHMETRICS star{}, box{};
    ASSERT_EQ(GetGlyphOutlineW(canvas.Dc(), 0x2605, GGO_METRICS, &star, 0, nullptr, nullptr), 0u);
    // With GGO_GLYPH_INDEX the 0 is a glyph number and not a character code; glyph 0 is the font's
    // missing-glyph box, kept for comparison.
    ASSERT_EQ(GetGlyphOutlineW(canvas.Dc(), 0, GGO_METRICS | GGO_GLYPH_INDEX, &box, 0, nullptr, nullptr), 0u);
    EXPECT_GT(star.gmBlackBoxX, 8u) << "a star, not the missing-glyph box";
    EXPECT_NE(star.gmBlackBoxY, box.gmBlackBoxY);
}

TEST(GlyphMetrics, TurnWithTheEscapementAndTheMatrixTurnsThemBack) {
    Canvas canvas(4, 4);
    // Creates and selects a font for this one call, so successive angles do not affect each other.
    // The check inside is EXPECT_EQ because ASSERT_EQ returns without a value, which a lambda that
    // returns metrics cannot do.
    auto metricsOf = [&](LONG escapement, const MAT2* matrix) {
        LOGFONTW logFont = MakeLogFont(u"Arial", -100, ANTIALIASED_QUALITY, escapement);
        Selected font(canvas.Dc(), CreateFontIndirectW(&logFont));
        GLYPHMETRICS metrics{};
        EXPECT_EQ(GetGlyphOutlineW(canvas.Dc(), u'H', GGO_METRICS, &metrics, 0, nullptr, matrix), 0u);
        return metrics;
    };
    auto rotation = [](double degrees) {
        auto fixed = [](double v) {
            // Scales to 16.16 fixed point: -1 becomes -65536, which splits into value -1 and
            // fraction 0.
            int32_t f = static_cast<int32_t>(std::lround(v * 65536));
            return FIXED{static_cast<WORD>(f & 0xFFFF), static_cast<int16_t>(f >> 16)};
        };
        double a = degrees * 3.14159265358979323846 / 180;
        // The members run eM11, eM12, eM21, eM22, so 90 degrees gives 0, 1, -1, 0.
        return MAT2{fixed(std::cos(a)), fixed(std::sin(a)), fixed(-std::sin(a)), fixed(std::cos(a))};
    };
    GLYPHMETRICS upright = metricsOf(0, nullptr);
    ASSERT_GT(upright.gmBlackBoxY, upright.gmBlackBoxX);
    EXPECT_EQ(upright.gmptGlyphOrigin.y, static_cast<LONG>(upright.gmBlackBoxY)) << "'H' stands on the baseline";
    // An em of 100 pixels makes the published width of 722 thousandths 72.2, rounded to 72.
    EXPECT_EQ(upright.gmCellIncX, 72);
    EXPECT_EQ(upright.gmCellIncY, 0);

    // A quarter turn counter-clockwise: the box lies on its side left of
    // the origin and the advance points up.
    GLYPHMETRICS turned = metricsOf(900, nullptr);
    // A quarter turn swaps width and height; one pixel is allowed for rounding the outline to the
    // grid.
    EXPECT_NEAR(turned.gmBlackBoxX, upright.gmBlackBoxY, 1);
    EXPECT_NEAR(turned.gmBlackBoxY, upright.gmBlackBoxX, 1);
    // The box size is unsigned, so it is cast before the minus; negated as it stands it would wrap
    // to a huge positive number.
    EXPECT_NEAR(turned.gmptGlyphOrigin.x, -static_cast<LONG>(upright.gmBlackBoxY), 1);
    EXPECT_EQ(turned.gmCellIncX, 0);
    EXPECT_EQ(turned.gmCellIncY, 72);

    // The glyph markers' call: the font's escapement with the matching
    // matrix gives the upright box again, at every angle.
    for (double degrees : {90.0, 180.0, 270.0, 33.3}) {
        MAT2 matrix = rotation(degrees);
        // Rounding is needed because 33.3 * 10 may fall just short of 333 in floating point, and
        // truncation would then give 332.
        GLYPHMETRICS back = metricsOf(std::lround(degrees * 10), &matrix);
        EXPECT_NEAR(back.gmBlackBoxX, upright.gmBlackBoxX, 1) << degrees;
        EXPECT_NEAR(back.gmBlackBoxY, upright.gmBlackBoxY, 1) << degrees;
        EXPECT_NEAR(back.gmptGlyphOrigin.y, upright.gmptGlyphOrigin.y, 1) << degrees;
    }

    // An odd angle: the box of the turned rectangle.
    GLYPHMETRICS odd = metricsOf(450, nullptr);
    // A rectangle w by h turned by 45 degrees spans (w + h) / sqrt(2) both ways: 60 by 72 would
    // give about 93. 'H' has ink in all four corners of its box, so its own box turns the same
    // way.
    double diagonal = (upright.gmBlackBoxX + upright.gmBlackBoxY) / std::sqrt(2.0);
    EXPECT_NEAR(odd.gmBlackBoxX, diagonal, 2.5);
    EXPECT_NEAR(odd.gmBlackBoxY, diagonal, 2.5);
    // The advance of 72 splits evenly between the axes: 72 / sqrt(2) = 50.9, rounded to 51.
    EXPECT_EQ(odd.gmCellIncX, 51);
    EXPECT_EQ(odd.gmCellIncY, 51);
}

TEST(GlyphMetrics, WingdingsCodesReachTheirShapes) {
    Canvas canvas(4, 4);
    LOGFONTW logFont = MakeLogFont(u"Wingdings", 40, ANTIALIASED_QUALITY, 0, SYMBOL_CHARSET);
    Selected font(canvas.Dc(), CreateFontIndirectW(&logFont));
    // The last row repeats the circle at 0xF000 + 0x6C, the private-area form of the same symbol
    // code, and must also reach a shape.
    struct Case {
        UINT code;
        const char* shape;
        bool square;  // a box about as wide as high
    } cases[] = {
        {0x6C, "black circle", true}, {0x6E, "black square", true}, {0x75, "black diamond", true},
        {0xAB, "black star", true},   {0x41, "victory hand", false}, {0xF06C, "circle, private-area code", true},
    };
    GLYPHMETRICS missing{};
    // Glyph 0 again gives the size of the missing-glyph box, which each shape is compared with.
    ASSERT_EQ(GetGlyphOutlineW(canvas.Dc(), 0, GGO_METRICS | GGO_GLYPH_INDEX, &missing, 0, nullptr, nullptr), 0u);
    for (const Case& c : cases) {
        GLYPHMETRICS metrics{};
        ASSERT_EQ(GetGlyphOutlineW(canvas.Dc(), c.code, GGO_METRICS, &metrics, 0, nullptr, nullptr), 0u) << c.shape;
        EXPECT_GT(metrics.gmBlackBoxX, 5u) << c.shape;
        // A real shape may share one dimension with the box by chance, so only a match in both
        // counts as missing.
        EXPECT_FALSE(metrics.gmBlackBoxX == missing.gmBlackBoxX && metrics.gmBlackBoxY == missing.gmBlackBoxY)
            << c.shape << " must not be the missing-glyph box";
        // Allows a quarter of the height either way: a shape 28 high may be 21 to 35 wide.
        if (c.square) { EXPECT_NEAR(metrics.gmBlackBoxX, metrics.gmBlackBoxY, metrics.gmBlackBoxY / 4.0) << c.shape; }
    }
}

TEST(Fonts, GetObjectAnswersTheLogicalFont) {
    LOGFONTW logFont = MakeLogFont(u"Times New Roman", -17, ANTIALIASED_QUALITY, 450);
    logFont.lfWeight = FW_BOLD;
    logFont.lfItalic = 1;
    HFONT font = CreateFontIndirectW(&logFont);
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(GetObjectType(font), OBJ_FONT);
    // Without a buffer the call answers the size it would need.
    EXPECT_EQ(GetObjectW(font, 0, nullptr), static_cast<int>(sizeof(LOGFONTW)));
    LOGFONTW back{};
    EXPECT_EQ(GetObjectW(font, sizeof back, &back), static_cast<int>(sizeof(LOGFONTW)));
    EXPECT_EQ(back.lfHeight, -17);
    EXPECT_EQ(back.lfEscapement, 450);
    EXPECT_EQ(back.lfWeight, FW_BOLD);
    EXPECT_EQ(std::u16string(back.lfFaceName), u"Times New Roman");
    // A buffer one byte too short is answered with 0, not with the number of bytes that would fit.
    EXPECT_EQ(GetObjectW(font, sizeof back - 1, &back), 0);
    EXPECT_TRUE(DeleteObject(font));
}

TEST(Fonts, SelectionIsSavedAndRestoredWithTheDc) {
    Canvas canvas(4, 4);
    HDC dc = canvas.Dc();
    LOGFONTW smallFont = MakeLogFont(u"Arial", -10);
    LOGFONTW largeFont = MakeLogFont(u"Arial", -40);
    Selected small(dc, CreateFontIndirectW(&smallFont));
    // The width under the small font, the reference for the checks before and after the restore.
    LONG smallWidth = Extent(dc, u"Text").cx;
    // Saves the DC while the small font, the default alignment and the default colour are in
    // force; the changes to all three that follow must be undone by RestoreDC.
    int saved = SaveDC(dc);
    HFONT large = CreateFontIndirectW(&largeFont);
    SelectObject(dc, large);
    SetTextAlign(dc, TA_RIGHT | TA_BOTTOM);
    SetTextColor(dc, 0x00FF00);
    // Deleted while selected: the DC keeps drawing with it.
    DeleteObject(large);
    // The wider extent shows that the large font is still in use although its handle has been
    // deleted.
    EXPECT_GT(Extent(dc, u"Text").cx, smallWidth);
    EXPECT_TRUE(TextOutW(dc, 2, 2, u"T", 1));
    ASSERT_TRUE(RestoreDC(dc, saved));
    // The same width as at the start, so the small font is selected again.
    EXPECT_EQ(Extent(dc, u"Text").cx, smallWidth);
    EXPECT_EQ(GetTextAlign(dc), TA_LEFT | TA_TOP);
    EXPECT_EQ(GetTextColor(dc), 0u);
}

TEST(Fonts, BadArgumentsFailWithoutHarm) {
    Canvas canvas(8, 8);
    HDC dc = canvas.Dc();
    SIZE size{};
    RECT rect{0, 0, 8, 8};
    GLYPHMETRICS metrics{};
    TEXTMETRICW textMetrics{};
    // 0xD800 is followed by a letter and 0xDC00 is preceded by one, so neither half has its
    // partner.
    const char16_t loneSurrogates[] = {0xD800, u'a', 0xDC00, 0};
    EXPECT_EQ(CreateFontIndirectW(nullptr), nullptr);
    EXPECT_FALSE(TextOutW(nullptr, 0, 0, u"a", 1));
    // A negative count is refused here. DrawTextW does take -1, as text up to the terminating 0,
    // but must answer 0 to the -5 below.
    EXPECT_FALSE(TextOutW(dc, 0, 0, u"a", -2));
    EXPECT_FALSE(TextOutW(dc, 0, 0, nullptr, 3));
    // A null text is accepted as long as the count is 0, because there is then nothing to read.
    EXPECT_TRUE(TextOutW(dc, 0, 0, nullptr, 0));
    EXPECT_TRUE(TextOutW(dc, 0, 0, loneSurrogates, 3));
    // The position sits at the limits of 32 bits, where adding a width or height to INT32_MAX no
    // longer fits, yet the call must still report success.
    EXPECT_TRUE(TextOutW(dc, INT32_MIN, INT32_MAX, u"far away", 8));
    EXPECT_FALSE(GetTextExtentPoint32W(dc, u"a", 1, nullptr));
    // A handle value that is not null but was never given out as a DC.
    EXPECT_FALSE(GetTextExtentPoint32W(reinterpret_cast<HDC>(0x1234), u"a", 1, &size));
    EXPECT_FALSE(DrawTextW(dc, u"a", 1, nullptr, DT_CALCRECT));
    EXPECT_EQ(DrawTextW(dc, u"a", -5, &rect, 0), 0);
    EXPECT_EQ(GetGlyphOutlineW(dc, u'a', GGO_METRICS, nullptr, 0, nullptr, nullptr), GDI_ERROR);
    EXPECT_EQ(GetGlyphOutlineW(dc, u'a', 1 /* a bitmap */, &metrics, 0, nullptr, nullptr), GDI_ERROR);
    // An index far beyond any glyph, larger than the 16 bits a TrueType index has, still counts as
    // success and not as GDI_ERROR.
    EXPECT_EQ(GetGlyphOutlineW(dc, 0xFFFFFF, GGO_METRICS | GGO_GLYPH_INDEX, &metrics, 0, nullptr, nullptr), 0u);
    EXPECT_FALSE(GetTextMetricsW(nullptr, &textMetrics));
    // Without a font selected the DC measures with its default font.
    EXPECT_TRUE(GetTextMetricsW(dc, &textMetrics));
    // The same 16-pixel cell that a height of 0 gives in the metrics table, 13 + 3.
    EXPECT_EQ(textMetrics.tmHeight, 16);
    // A face name that fills its field without a terminating 0.
    LOGFONTW full = MakeLogFont(u"", -12);
    // The last element is overwritten as well, so code reading the name has to stop at the field's
    // end and not wait for a 0.
    std::fill(std::begin(full.lfFaceName), std::end(full.lfFaceName), u'A');
    Selected font(dc, CreateFontIndirectW(&full));
    EXPECT_GT(Extent(dc, u"abc").cx, 0);
}

TEST(MulDiv, RoundsHalvesAwayFromZeroAndRefusesOverflow) {
    // Halves go away from zero: 5 * 1 / 2 = 2.5 gives 3 and 7 * 3 / -2 = -10.5 gives -11, while 4
    // / 3 gives 1. A zero denominator or a result that does not fit, such as INT32_MAX * 2, gives
    // -1. INT32_MAX * INT32_MAX / INT32_MAX does fit, so the product needs more than 32 bits on
    // the way.
    struct Case {
        int number, numerator, denominator, expected;
    } cases[] = {
        {12, 72, 72, 12},  {5, 1, 2, 3},         {-5, 1, 2, -3},           {5, -1, 2, -3},
        {7, 3, -2, -11},   {4, 1, 3, 1},         {1, 1, 0, -1},            {INT32_MAX, 2, 1, -1},
        {INT32_MAX, INT32_MAX, INT32_MAX, INT32_MAX}, {INT32_MIN, 1, 1, INT32_MIN}, {-7, -3, 2, 11},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MulDiv(c.number, c.numerator, c.denominator), c.expected)
            << c.number << " * " << c.numerator << " / " << c.denominator;
}

}  // namespace
