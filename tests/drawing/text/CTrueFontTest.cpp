// The text style on a surface: the quality its font is created with, what
// attach changes and detach gives back, the nine draws of an outline, and
// that a measured box is the box that is drawn, "&" included.
#include "drawing/CDrawDC.h"
#include "drawing/image/MapImage.h"
#include "drawing/text/CTrueFont.h"
#include "platform/comrt/ComPtr.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

namespace {

using korvel::CDrawDC;
using korvel::ComPtr;
using korvel::CTrueFont;
using korvel::MapImage;

// Checks a text style in two ways: real text drawn on an image, whose pixels are counted or boxed,
// and calls captured by a surface that draws nothing. On a real surface the order is fixed: set up
// the style, attach it, measure or draw, detach. Attach creates and selects the font and sets the
// colours and background mode; detach puts back what the surface had. The outline and alignment
// tests skip attaching, since they look just at the calls made.
constexpr COLORREF kWhite = 0xFFFFFF;
constexpr COLORREF kBlack = 0x000000;
constexpr COLORREF kRed = 0x0000FF;
constexpr COLORREF kBlue = 0xFF0000;

ComPtr<CTrueFont> NewFont() { return ComPtr<CTrueFont>(new CTrueFont); }

// The image comes first so that it is destroyed after the surface attached to it.
struct Surface {
    MapImage image{24};
    CDrawDC dc;
    Surface(int width, int height) {
        image.Create(width, height);
        dc.AttachImage(&image);
    }
    COLORREF At(int x, int y) const { return GetPixel(image.GetDC(), x, y); }
    void Fill(COLORREF colour) { image.Clear(colour); }

    // Right and bottom exclusive; left > right when nothing differs.
    RECT InkBox(COLORREF background) const {
        // Starts inside out, so the first differing pixel sets all four sides. A single pixel at
        // (3,4) gives left 3, top 4, right 4, bottom 5; with none, left stays at the width and
        // right at -1.
        RECT box{image.GetWidth(), image.GetHeight(), -1, -1};
        for (int y = 0; y < image.GetHeight(); ++y)
            for (int x = 0; x < image.GetWidth(); ++x)
                if (At(x, y) != background) {
                    box.left = std::min<LONG>(box.left, x);
                    box.top = std::min<LONG>(box.top, y);
                    box.right = std::max<LONG>(box.right, x + 1);
                    box.bottom = std::max<LONG>(box.bottom, y + 1);
                }
        return box;
    }
    // Takes a plain function pointer, so a lambda passed here must not capture anything.
    int Count(bool (*match)(COLORREF)) const {
        int n = 0;
        for (int y = 0; y < image.GetHeight(); ++y)
            for (int x = 0; x < image.GetWidth(); ++x) n += match(At(x, y)) ? 1 : 0;
        return n;
    }
};

// Reads back the font really selected in the context, not the one the style believes it chose.
// GetObjectW returns the number of bytes written, hence the comparison. EXPECT is used because
// ASSERT cannot be used in a function that returns a value.
LOGFONTW SelectedLogFont(HDC dc) {
    LOGFONTW font{};
    EXPECT_EQ(GetObjectW(GetCurrentObject(dc, OBJ_FONT), sizeof font, &font), static_cast<int>(sizeof font));
    return font;
}

// The font's own Quality goes first if it is not 0, then a surface quality of 1 or 2, then the
// glyph flag, and proof quality is what remains. For example, Quality 1 on a surface asking for 2
// gives antialiased text, while Quality 0 there gives ClearType even with the glyph flag set.
TEST(CTrueFont, AttachChoosesTheQualityFromTheSurfaceTheGlyphFlagAndTheFontsOwnChoice) {
    struct Case {
        const char* why;
        int surfaceQuality;
        int glyph;
        int quality;
        BYTE expected;
    } cases[] = {
        {"a new font on a default surface", 0, 0, 0, PROOF_QUALITY},
        {"a Map asking for antialiased text", 1, 0, 0, ANTIALIASED_QUALITY},
        {"a Map asking for ClearType", 2, 0, 0, CLEARTYPE_QUALITY},
        {"an unknown surface quality", 7, 0, 0, PROOF_QUALITY},
        {"glyph markers smooth by default", 0, 1, 0, ANTIALIASED_QUALITY},
        {"the surface wins over the glyph flag", 2, 1, 0, CLEARTYPE_QUALITY},
        {"Quality 1 on a ClearType surface", 2, 0, 1, ANTIALIASED_QUALITY},
        {"Quality 2 on an antialiased surface", 1, 0, 2, CLEARTYPE_QUALITY},
        {"any other Quality is ClearType", 0, 0, 9, CLEARTYPE_QUALITY},
    };
    for (const Case& c : cases) {
        Surface s(80, 30);
        s.dc.SetFontQuality(c.surfaceQuality);
        auto font = NewFont();
        // A negative height gives the size of the characters without the internal leading; a
        // positive one would give the height of the whole cell.
        font->LogFont().lfHeight = -20;
        font->SetGlyph(c.glyph);
        font->SetQuality(c.quality);
        ASSERT_TRUE(font->Attach(&s.dc)) << c.why;
        // The first check looks at the font in the context, the next at the stored description;
        // attach must update both.
        EXPECT_EQ(SelectedLogFont(s.image.GetDC()).lfQuality, c.expected) << c.why;
        EXPECT_EQ(font->LogFont().lfQuality, c.expected) << c.why << ": the stored font keeps the choice";
        font->TextOut(&s.dc, 2, 2, u"Wag");
        font->Detach(&s.dc);
        // Proof quality is aliased: only black and white pixels.
        int between = s.Count([](COLORREF c) { return c != kWhite && c != kBlack; });
        if (c.expected == PROOF_QUALITY)
            EXPECT_EQ(between, 0) << c.why;
        else
            EXPECT_GT(between, 10) << c.why;
    }
}

TEST(CTrueFont, AttachTakesTheAngleAndDetachGivesTheSurfaceBack) {
    Surface s(60, 60);
    HDC dc = s.image.GetDC();
    LOGFONTW own{};
    own.lfHeight = -30;
    HFONT surfaceFont = CreateFontIndirectW(&own);
    // The font, colour and mode set here differ from what the style applies, so each restored
    // value can be told from one never changed.
    s.dc.SelectFont(surfaceFont);
    s.dc.SetTextColor(kBlue);
    s.dc.SetBkMode(OPAQUE);

    auto font = NewFont();
    font->SetTextColor(kRed);
    // Angles are in tenths of a degree, so 450 is 45 degrees. Escapement and orientation must both
    // carry it, so that the line and its characters turn together.
    font->SetAngle(450);
    ASSERT_TRUE(font->Attach(&s.dc));
    EXPECT_TRUE(font->IsAttached());
    LOGFONTW selected = SelectedLogFont(dc);
    EXPECT_EQ(selected.lfEscapement, 450);
    EXPECT_EQ(selected.lfOrientation, 450);
    EXPECT_EQ(std::u16string(selected.lfFaceName), u"Arial");
    // A new style has a positive height, which is a cell of 12 units.
    EXPECT_EQ(selected.lfHeight, 12);
    EXPECT_EQ(GetTextColor(dc), kRed);
    EXPECT_EQ(GetBkMode(dc), TRANSPARENT);

    // Attached again with a new angle (as rotated labels do): one detach
    // still restores what the surface had before the first attach.
    font->SetAngle(900);
    // A second attach must not save the surface's state again: it would record the style's own
    // font, red text and transparent mode, and detach would then restore those.
    ASSERT_TRUE(font->Attach(&s.dc));
    EXPECT_EQ(SelectedLogFont(dc).lfEscapement, 900);

    EXPECT_TRUE(font->Detach(&s.dc));
    EXPECT_FALSE(font->IsAttached());
    EXPECT_EQ(GetCurrentObject(dc, OBJ_FONT), surfaceFont);
    EXPECT_EQ(GetTextColor(dc), kBlue);
    EXPECT_EQ(GetBkMode(dc), OPAQUE);
    EXPECT_TRUE(font->Detach(&s.dc)) << "a second detach is harmless";
    EXPECT_EQ(GetCurrentObject(dc, OBJ_FONT), surfaceFont);
    DeleteObject(surfaceFont);

    // Never attached to an image, so it has no context in which a font could be selected.
    CDrawDC bare;
    EXPECT_FALSE(font->Attach(&bare)) << "a surface without a device context";
    EXPECT_FALSE(font->Attach(nullptr));
}

// A surface that records text calls instead of drawing them.
class RecordingSurface final : public CDrawDC {
public:
    // One record serves both kinds of call. TextOut leaves the rectangle empty and the format 0;
    // DrawText repeats the rectangle's corner as x and y. The colour is the one in force at the
    // moment of the call.
    struct Call {
        int x, y;  // the point, or the rectangle's top-left
        COLORREF colour;
        RECT rect;
        UINT format;
    };
    std::vector<Call> calls;

    // Returns the previous colour, as the real surface does, so code that saves and restores the
    // colour works here too.
    COLORREF SetTextColor(COLORREF colour) override { return std::exchange(colour_, colour); }
    BOOL TextOut(int x, int y, const char16_t*, int) override {
        calls.push_back({x, y, colour_, {}, 0});
        return 1;
    }
    int DrawText(const char16_t*, int, RECT* rect, UINT format) override {
        // Stores a copy of the rectangle, because the caller may move its own between one draw and
        // the next.
        calls.push_back({rect->left, rect->top, colour_, *rect, format});
        // An arbitrary height that the outline test expects back from the style, which shows that
        // the result is passed through.
        return 14;
    }

private:
    COLORREF colour_ = kBlack;
};

// The text must come last, or a copy shifted by one pixel would paint over its strokes. The nine
// calls are the eight neighbours of the position and the position itself.
TEST(CTrueFont, AnOutlineIsEightCopiesInTheOutlineColourThenTheText) {
    auto font = NewFont();
    font->SetOutline(1);
    font->SetTextColor(kBlack);
    font->SetOutlineColor(kWhite);

    RecordingSurface point;
    font->TextOut(&point, 10, 20, u"Halo");
    ASSERT_EQ(point.calls.size(), 9u);
    std::vector<std::pair<int, int>> offsets;
    // Subtracting the starting point (10,20) leaves the bare shifts, in the order in which they
    // were drawn.
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(point.calls[i].colour, kWhite) << i;
        offsets.emplace_back(point.calls[i].x - 10, point.calls[i].y - 20);
    }
    // The order is compared as well as the set. All copies share one colour, so another order
    // would look the same on screen but fail here.
    std::vector<std::pair<int, int>> neighbours{{0, -1}, {0, 1}, {-1, 0}, {1, 0}, {-1, -1}, {1, 1}, {-1, 1}, {1, -1}};
    EXPECT_EQ(offsets, neighbours);
    EXPECT_EQ(point.calls[8].x, 10);
    EXPECT_EQ(point.calls[8].y, 20);
    EXPECT_EQ(point.calls[8].colour, kBlack);

    RecordingSurface box;
    RECT rect{10, 20, 110, 60};
    EXPECT_EQ(font->DrawText(&box, u"Halo", &rect, 0), 14);
    ASSERT_EQ(box.calls.size(), 9u);
    std::vector<std::pair<int, int>> shifts;
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(box.calls[i].colour, kWhite) << i;
        EXPECT_EQ(box.calls[i].rect.right - box.calls[i].rect.left, 100) << "shifted, not resized";
        shifts.emplace_back(box.calls[i].x - 10, box.calls[i].y - 20);
    }
    // The same eight shifts as for TextOut but in a different order, right before left for
    // instance, so the two lists cannot be merged.
    std::vector<std::pair<int, int>> boxNeighbours{{0, -1}, {0, 1}, {1, 0}, {-1, 0}, {-1, -1}, {-1, 1}, {1, -1}, {1, 1}};
    EXPECT_EQ(shifts, boxNeighbours);
    EXPECT_EQ(box.calls[8].colour, kBlack);
    EXPECT_EQ(box.calls[8].rect.left, 10);
    EXPECT_EQ(rect.left, 10) << "the caller's rectangle is not moved";

    font->SetOutline(0);
    RecordingSurface plain;
    font->TextOut(&plain, 1, 1, u"x");
    EXPECT_EQ(plain.calls.size(), 1u);
}

TEST(CTrueFont, AnOutlineDrawsAHaloOnThePixels) {
    Surface s(90, 40);
    // On a red ground the black text, the white halo and the untouched background are three
    // distinct colours. Neither the style nor the surface asks for smoothing, so no blended pixels
    // blur the counts or the boxes.
    s.Fill(kRed);
    auto font = NewFont();
    font->LogFont().lfHeight = -24;
    font->SetOutline(1);
    font->SetOutlineColor(kWhite);
    ASSERT_TRUE(font->Attach(&s.dc));
    font->TextOut(&s.dc, 5, 5, u"Halo");
    font->Detach(&s.dc);
    int black = s.Count([](COLORREF c) { return c == kBlack; });
    int white = s.Count([](COLORREF c) { return c == kWhite; });
    EXPECT_GT(black, 40);
    EXPECT_GT(white, black / 2) << "the halo surrounds the strokes";
    // The halo reaches one pixel beyond the text on every side.
    Surface plain(90, 40);
    plain.Fill(kRed);
    // The same style is used again without its outline, so height, face and position match and the
    // two boxes differ by the halo alone.
    font->SetOutline(0);
    ASSERT_TRUE(font->Attach(&plain.dc));
    font->TextOut(&plain.dc, 5, 5, u"Halo");
    font->Detach(&plain.dc);
    RECT haloBox = s.InkBox(kRed);
    RECT textBox = plain.InkBox(kRed);
    // Copies shifted by one pixel each way move every side out by one, so the box becomes two
    // pixels wider and two higher.
    EXPECT_EQ(haloBox.left, textBox.left - 1);
    EXPECT_EQ(haloBox.top, textBox.top - 1);
    EXPECT_EQ(haloBox.right, textBox.right + 1);
    EXPECT_EQ(haloBox.bottom, textBox.bottom + 1);
}

// A negative format has its high bits set, so combining it with the alignment would switch on
// unrelated flags. It is therefore replaced: alignment 1 with format -1 gives plain DT_RIGHT.
TEST(CTrueFont, AlignmentAddsToTheFormatAndANegativeFormatIsTheAlignmentAlone) {
    struct Case {
        // The style's numbers are not the platform's: 1 means right and 2 means centre, while
        // DT_CENTER is 1 and DT_RIGHT is 2. The value has to be translated, not passed on.
        int alignment;
        int format;
        UINT expected;  // besides DT_NOPREFIX
    } cases[] = {
        {0, 0, DT_LEFT},
        {1, 0, DT_RIGHT},
        {2, 0, DT_CENTER},
        {2, DT_NOCLIP | DT_SINGLELINE, DT_CENTER | DT_NOCLIP | DT_SINGLELINE},
        {1, -1, DT_RIGHT},
        {0, -5, DT_LEFT},
        {5, DT_NOCLIP, DT_NOCLIP},  // an unknown alignment aligns left
    };
    for (const auto& c : cases) {
        auto font = NewFont();
        font->SetAlignment(c.alignment);
        RecordingSurface surface;
        RECT rect{0, 0, 50, 20};
        font->DrawText(&surface, u"x", &rect, c.format);
        ASSERT_EQ(surface.calls.size(), 1u);
        // Masks out the flag that turns off "&" handling, so the table can list just the alignment
        // and the caller's own bits. DT_LEFT is 0, which is why an unknown alignment leaves the
        // format as given.
        EXPECT_EQ(surface.calls[0].format & ~DT_NOPREFIX, c.expected) << c.alignment << " " << c.format;
    }
}

// Label boxes come from GetTextSize; the text is drawn with TextOut (one
// line) or DrawText (several). Both must cover exactly the measured box,
// also when the text holds "&", which must neither vanish nor underline.
TEST(CTrueFont, TheMeasuredBoxIsTheDrawnBoxAmpersandsIncluded) {
    // Each text would go wrong if "&" were taken as a prefix: a single one would vanish and
    // underline its neighbour, and a pair would shrink to one.
    const std::u16string texts[] = {u"R&D", u"Smith & Sons", u"&&&&", u"A&", u"Tom && Jerry\nLine & two"};
    for (const std::u16string& text : texts) {
        Surface s(260, 80);
        auto font = NewFont();
        font->LogFont().lfHeight = -18;
        ASSERT_TRUE(font->Attach(&s.dc));
        // Measured after attaching, because the size depends on the font selected at that moment.
        SIZE size = font->GetTextSize(&s.dc, text);
        // The cell, painted in the background colour, shows the drawn box.
        s.dc.SetBkMode(OPAQUE);
        // Attach makes the background transparent, so opaque mode has to be set after it or the
        // red cell would not be painted.
        s.dc.SetBkColor(kRed);
        // TextOut does not break lines, so a text with a line feed has to go through DrawText.
        if (text.find(u'\n') == std::u16string::npos) {
            EXPECT_EQ(size.cx, s.dc.GetTextExtent(text.data(), static_cast<int>(text.size())).cx) << "one line";
            font->TextOut(&s.dc, 10, 10, text);
        } else {
            // Larger than the text in both directions, so the painted box is set by the text and
            // not cut off by the rectangle.
            RECT rect{10, 10, 250, 70};
            font->DrawText(&s.dc, text, &rect, 0);
        }
        font->Detach(&s.dc);
        RECT box = s.InkBox(kWhite);
        // The message narrows each character to one byte, which works because the texts are plain
        // ASCII.
        EXPECT_EQ(box.left, 10) << std::string(text.begin(), text.end());
        EXPECT_EQ(box.top, 10);
        EXPECT_EQ(box.right - box.left, size.cx) << std::string(text.begin(), text.end());
        EXPECT_EQ(box.bottom - box.top, size.cy) << std::string(text.begin(), text.end());
    }
    // Every "&" takes room: four of them are four times one.
    Surface s(100, 40);
    auto font = NewFont();
    ASSERT_TRUE(font->Attach(&s.dc));
    SIZE one = font->GetTextSize(&s.dc, u"&");
    SIZE four = font->GetTextSize(&s.dc, u"&&&&");
    font->Detach(&s.dc);
    EXPECT_GT(one.cx, 0);
    // Were the pairs read as escaped signs, four would measure as two and the width would be twice
    // one, not four times.
    EXPECT_EQ(four.cx, 4 * one.cx);
}

TEST(CTrueFont, TextSizeOfSeveralLinesAndOfNothing) {
    Surface s(40, 40);
    auto font = NewFont();
    // Positive, so it is the height of the whole cell: one line measures 16 and two measure 32.
    font->LogFont().lfHeight = 16;  // a 16-pixel cell
    ASSERT_TRUE(font->Attach(&s.dc));
    SIZE one = font->GetTextSize(&s.dc, u"Wide line");
    SIZE two = font->GetTextSize(&s.dc, u"Wide line\nab");
    // The carriage return and line feed count as one break and add no width, and the wider line
    // comes second here, so the maximum is not just the first line.
    SIZE crlf = font->GetTextSize(&s.dc, u"ab\r\nWide line");
    SIZE none = font->GetTextSize(&s.dc, u"");
    font->Detach(&s.dc);
    EXPECT_EQ(one.cy, 16);
    EXPECT_EQ(two.cy, 32);
    EXPECT_EQ(two.cx, one.cx) << "the widest line";
    EXPECT_EQ(crlf.cx, one.cx);
    EXPECT_EQ(crlf.cy, 32);
    EXPECT_EQ(none.cx, 0);
    // Without a surface there is nothing to measure with, and the width is 0.
    EXPECT_EQ(font->GetTextSize(nullptr, u"x").cx, 0);
}

// The angle and glyph flag are set to non-zero values on the source, so the zeros found in the
// copy show that they were left out.
TEST(CTrueFont, CopyTakesTheStyleButNotTheAngleNorTheGlyphFlag) {
    auto source = NewFont();
    source->LogFont().lfWeight = FW_BOLD;
    source->SetTextColor(kRed);
    source->SetOutline(1);
    source->SetOutlineColor(kBlue);
    source->SetAlignment(2);
    source->SetQuality(1);
    source->SetAngle(300);
    source->SetGlyph(1);
    auto copy = NewFont();
    source->CopyTo(copy.get());
    EXPECT_EQ(copy->LogFont().lfWeight, FW_BOLD);
    EXPECT_EQ(copy->GetTextColor(), kRed);
    EXPECT_EQ(copy->GetOutline(), 1);
    EXPECT_EQ(copy->GetOutlineColor(), kBlue);
    EXPECT_EQ(copy->GetAlignment(), 2);
    EXPECT_EQ(copy->GetQuality(), 1);
    EXPECT_EQ(copy->GetAngle(), 0);
    EXPECT_EQ(copy->GetGlyph(), 0);

    // Any non-null value will do, since it is never dereferenced; it lets the check below see that
    // a refused query clears the pointer.
    void* none = reinterpret_cast<void*>(1);
    // Even the basic IUnknown is refused, so code cannot reach this object's interfaces by
    // querying and must cast, as the glyph test for symbols does.
    EXPECT_EQ(source->QueryInterface(IID_IUnknown, &none), E_ABORT);
    EXPECT_EQ(none, nullptr);
}

}  // namespace
