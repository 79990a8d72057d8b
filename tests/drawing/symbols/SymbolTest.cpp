// The Symbol object: which settings it takes, which drawer it builds for a
// shape type, when it builds a new one, and its point font.
#include "drawing/drawers/CArcDrawer.h"
#include "drawing/drawers/CBitmapDrawer.h"
#include "drawing/drawers/CFontDrawer.h"
#include "drawing/drawers/CMarkerDrawer.h"
#include "drawing/drawers/CPolygonDrawer.h"
#include "drawing/drawers/CStdBitmapDrawer.h"
#include "drawing/image/BmpWriter.h"
#include "drawing/pictures/PackedDib.h"
#include "drawing/symbols/CCSymbol.h"
#include "drawing/text/CTrueFont.h"
#include "platform/comrt/BStr.h"
#include "platform/comrt/WideString.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <functional>

namespace korvel {
namespace {

// Drives the Symbol object through its ISymbol interface and looks at the drawers it hands out. A
// setting goes in through a put call, GetDrawer then picks a drawer class from the shape type and
// the styles, and a dynamic_cast tells which class came back. The symbol keeps its drawer until a
// setting or the required kind changes, so identity of pointers is part of what is tested. Objects
// are adopted, not referenced again, because they arrive with a reference the holder must release.
ComPtr<ISymbol> NewSymbol() { return ComPtr<ISymbol>::Adopt(NewObject<CCSymbol>()); }

// The drawer for a shape type, held.
ComPtr<IDrawer> DrawerFor(ISymbol* symbol, int32_t type, HRESULT* hr = nullptr) {
    // Stays null if the call fails, and the returned holder is then empty; callers test it as a
    // bool.
    IUnknown* drawer = nullptr;
    const HRESULT result = symbol->GetDrawer(&drawer, type);
    if (hr) *hr = result;
    // The cast is static, so it relies on GetDrawer handing out the pointer through the drawer's
    // own IDrawer base.
    return ComPtr<IDrawer>::Adopt(static_cast<IDrawer*>(drawer));
}

struct RangeCase {
    const char* member;
    int32_t value;
    bool accepted;
};

// The rows sit on both sides of each edge. Point styles are accepted from 0 to 10, 100 to 241, and
// 500 to 501; line styles from 0 to 15; fill styles from 0 to 11. A refused value still returns
// S_OK, so reading the property back is the one way to notice it.
TEST(Symbol, StylesOutsideTheirRangesAreIgnoredAndStillSucceed) {
    const RangeCase cases[] = {
        {"PointStyle", 0, true},    {"PointStyle", 10, true},   {"PointStyle", 11, false},
        {"PointStyle", 99, false},  {"PointStyle", 100, true},  {"PointStyle", 241, true},
        {"PointStyle", 242, false}, {"PointStyle", 300, false}, {"PointStyle", 500, true},
        {"PointStyle", 501, true},  {"PointStyle", 502, false}, {"PointStyle", -1, false},
        {"LineStyle", 0, true},     {"LineStyle", 15, true},    {"LineStyle", 16, false},
        {"LineStyle", -1, false},   {"FillStyle", 0, true},     {"FillStyle", 11, true},
        {"FillStyle", 12, false},   {"FillStyle", -1, false},
    };
    for (const RangeCase& c : cases) {
        // A new symbol per row, so the value read first is the default and not what an earlier row
        // stored.
        ComPtr<ISymbol> symbol = NewSymbol();
        int32_t before = 0, after = 0;
        HRESULT hr = S_OK;
        const std::string member = c.member;
        if (member == "PointStyle") {
            // The casts let one pair of integers serve three different enum types.
            symbol->get_PointStyle(reinterpret_cast<::ePointStyle*>(&before));
            hr = symbol->put_PointStyle(static_cast<::ePointStyle>(c.value));
            symbol->get_PointStyle(reinterpret_cast<::ePointStyle*>(&after));
        } else if (member == "LineStyle") {
            symbol->get_LineStyle(reinterpret_cast<::eLineStyle*>(&before));
            hr = symbol->put_LineStyle(static_cast<::eLineStyle>(c.value));
            symbol->get_LineStyle(reinterpret_cast<::eLineStyle*>(&after));
        } else {
            // Every name other than the two above lands here, so a row for a further property
            // needs its own branch first.
            symbol->get_FillStyle(reinterpret_cast<::eFillStyle*>(&before));
            hr = symbol->put_FillStyle(static_cast<::eFillStyle>(c.value));
            symbol->get_FillStyle(reinterpret_cast<::eFillStyle*>(&after));
        }
        EXPECT_EQ(hr, S_OK) << c.member << " " << c.value;
        EXPECT_EQ(after, c.accepted ? c.value : before) << c.member << " " << c.value;
    }
}

TEST(Symbol, DefaultsOfANewSymbol) {
    ComPtr<ISymbol> symbol = NewSymbol();
    int32_t size = 0, glyph = 0;
    OLE_COLOR fill = 0, transparent = 0, inner = 0;
    symbol->get_Size(&size);
    symbol->get_CharIndex(&glyph);
    symbol->get_FillColor(&fill);
    symbol->get_TransparentColor(&transparent);
    symbol->get_InnerColor(&inner);
    EXPECT_EQ(size, 8);
    EXPECT_EQ(glyph, 171);  // a bare symbol has 65; the object sets 171
    EXPECT_EQ(fill, 0xDEEFF7u);
    // All 32 bits are set, which is outside the 24-bit colours and so differs from the white of
    // the inner colour below.
    EXPECT_EQ(transparent, 0xFFFFFFFFu);
    EXPECT_EQ(inner, 0xFFFFFFu);
    int32_t type = 0;
    EXPECT_EQ(symbol->get_Type(&type), E_NOTIMPL);
    // The null check comes before the refusal: a null pointer gives E_POINTER, a valid one
    // E_NOTIMPL.
    EXPECT_EQ(symbol->get_Type(nullptr), E_POINTER);
    EXPECT_EQ(symbol->put_Type(1), E_NOTIMPL);
}

TEST(Symbol, ShapeTypeChoosesTheDrawer) {
    struct Case {
        int32_t pointStyle;
        int32_t shapeType;
        // Where one drawer class derives from another, a cast to the base also accepts the derived
        // class. The negated casts in the rows rule that out, for instance a fill passing as a
        // line drawer.
        std::function<bool(IDrawer*)> is;
        const char* expected;
    };
    const Case cases[] = {
        {0, 0, [](IDrawer* d) { return dynamic_cast<CMarkerDrawer*>(d) != nullptr; }, "marker for a point"},
        {0, 3, [](IDrawer* d) { return dynamic_cast<CMarkerDrawer*>(d) != nullptr; }, "marker for a multipoint"},
        {0, 1,
         [](IDrawer* d) { return dynamic_cast<CArcDrawer*>(d) && !dynamic_cast<CPolygonDrawer*>(d); },
         "line drawer"},
        {0, 2, [](IDrawer* d) { return dynamic_cast<CPolygonDrawer*>(d) && !dynamic_cast<CMarkerDrawer*>(d); },
         "fill for a polygon"},
        {0, 8, [](IDrawer* d) { return dynamic_cast<CPolygonDrawer*>(d) && !dynamic_cast<CMarkerDrawer*>(d); },
         "fill for an ellipse item"},
        {0, 9, [](IDrawer* d) { return dynamic_cast<CPolygonDrawer*>(d) && !dynamic_cast<CMarkerDrawer*>(d); },
         "fill for a box item"},
        {120, 0, [](IDrawer* d) { return dynamic_cast<CStdBitmapDrawer*>(d) != nullptr; }, "built-in bitmap"},
        {501, 0, [](IDrawer* d) { return dynamic_cast<CFontDrawer*>(d) != nullptr; }, "glyph"},
    };
    for (const Case& c : cases) {
        ComPtr<ISymbol> symbol = NewSymbol();
        // The style is set on every row, but the line and area rows leave it at 0 and depend on
        // the shape type alone.
        symbol->put_PointStyle(static_cast<::ePointStyle>(c.pointStyle));
        ComPtr<IDrawer> drawer = DrawerFor(symbol.get(), c.shapeType);
        ASSERT_TRUE(drawer) << c.expected;
        EXPECT_TRUE(c.is(drawer.get())) << c.expected;
    }
}

TEST(Symbol, UnknownShapeTypeKeepsTheKindAndLineSymbolTurnsIntoMarker) {
    ComPtr<ISymbol> symbol = NewSymbol();
    // The pointer is held, so the cached drawer cannot be freed and its address reused before the
    // comparison.
    ComPtr<IDrawer> line = DrawerFor(symbol.get(), 1);
    // Type 7 keeps the current kind: the same cached drawer comes back.
    EXPECT_EQ(DrawerFor(symbol.get(), 7).get(), line.get());
    // No setting has changed since the line drawer was cached; the different kind alone must force
    // a new drawer.
    ComPtr<IDrawer> marker = DrawerFor(symbol.get(), 3);
    EXPECT_NE(dynamic_cast<CMarkerDrawer*>(marker.get()), nullptr);
}

TEST(Symbol, DrawerIsKeptUntilASettingChanges) {
    ComPtr<ISymbol> symbol = NewSymbol();
    // The old drawers stay held to the end of the test. If one were freed, its successor could get
    // the same address and the inequality checks would mean nothing.
    ComPtr<IDrawer> first = DrawerFor(symbol.get(), 1);
    EXPECT_EQ(DrawerFor(symbol.get(), 1).get(), first.get());
    // Even an unchanged value makes a new drawer.
    symbol->put_Size(8);
    ComPtr<IDrawer> second = DrawerFor(symbol.get(), 1);
    EXPECT_NE(second.get(), first.get());
    symbol->put_InnerColor(0x00FF00);
    ComPtr<IDrawer> third = DrawerFor(symbol.get(), 1);
    ASSERT_NE(third.get(), second.get());
    // Reading the colour from the new drawer shows that the setting reached it, not just that the
    // cache was dropped.
    EXPECT_EQ(dynamic_cast<CArcDrawer*>(third.get())->GetInnerColor(), 0x00FF00u);
    symbol->put_Size(5);
    EXPECT_EQ(DrawerFor(symbol.get(), 1)->GetSize().cx, 5);
}

TEST(Symbol, PictureMarkerWithoutPictureYieldsNoDrawer) {
    ComPtr<ISymbol> symbol = NewSymbol();
    // Style 500 draws a picture, so it needs one before a drawer can be built.
    symbol->put_PointStyle(static_cast<::ePointStyle>(500));
    HRESULT hr = S_OK;
    EXPECT_FALSE(DrawerFor(symbol.get(), 0, &hr));
    // The symbol gives this same code when no picture was set and when the file cannot be read, so
    // a caller cannot tell the two apart by it.
    EXPECT_EQ(hr, E_OUTOFMEMORY);
    BStr missing(std::u16string_view(u"/nonexistent/picture.bmp"));
    symbol->put_Bitmap(missing.get());
    EXPECT_FALSE(DrawerFor(symbol.get(), 0, &hr));
    EXPECT_EQ(hr, E_OUTOFMEMORY);
    // A null result pointer is reported as such even in this state, where no drawer could be built
    // anyway.
    EXPECT_EQ(symbol->GetDrawer(nullptr, 0), E_POINTER);
}

TEST(Symbol, PictureFileMakesPictureMarkerAndFill) {
    testsupport::TempFolder folder;
    const PackedDib dib = DibFromBits(6, 4, 24);
    ASSERT_TRUE(SaveDibFile(folder.Wide("six-by-four.bmp"), dib.data(), dib.size()));
    BStr path(std::u16string_view(folder.Wide("six-by-four.bmp")));
    ComPtr<ISymbol> symbol = NewSymbol();
    symbol->put_Bitmap(path.get());
    symbol->put_PointStyle(static_cast<::ePointStyle>(500));
    // The picture is 6 wide and 4 high. The size sets the width, so 6 keeps the scale at 1 and the
    // height at 4.
    symbol->put_Size(6);
    ComPtr<IDrawer> marker = DrawerFor(symbol.get(), 0);
    ASSERT_TRUE(marker);
    auto* picture = dynamic_cast<CBitmapDrawer*>(marker.get());
    ASSERT_NE(picture, nullptr);
    EXPECT_TRUE(picture->HasPicture());
    EXPECT_EQ(picture->GetSize().cy, 4) << "the picture's own width keeps its height";

    // Style 11, the last fill style accepted, fills with the same picture file that the marker
    // used; no second path is set.
    symbol->put_FillStyle(static_cast<::eFillStyle>(11));
    ComPtr<IDrawer> fill = DrawerFor(symbol.get(), 2);
    auto* polygon = dynamic_cast<CPolygonDrawer*>(fill.get());
    ASSERT_NE(polygon, nullptr);
    EXPECT_TRUE(polygon->HasPicture());
}

TEST(Symbol, PointFontIsMadeOnFirstReadAndClonedWithTheSymbol) {
    ComPtr<ISymbol> symbol = NewSymbol();
    // Starts as true so that the false expected below must have been written by the call.
    VARIANT_BOOL created = VARIANT_TRUE;
    symbol->get_IsPointFontCreated(&created);
    EXPECT_EQ(created, VARIANT_FALSE);
    ComPtr<ICFont> font;
    // This read creates the font; asking whether it exists, as above, does not.
    ASSERT_EQ(symbol->get_PointFont(font.put()), S_OK);
    BSTR name = nullptr;
    font->get_Name(&name);
    EXPECT_EQ(std::u16string(name, SysStringLen(name)), u"Wingdings");
    // The name is a copy owned by the caller, who has to free it.
    SysFreeString(name);
    OLE_COLOR color = 0;
    font->get_Color(&color);
    EXPECT_EQ(color, 255u);
    symbol->get_IsPointFontCreated(&created);
    EXPECT_EQ(created, VARIANT_TRUE);

    // Both values differ from the defaults of 171 and 0xDEEFF7, so the clone cannot pass by merely
    // being a new symbol.
    symbol->put_CharIndex(40);
    symbol->put_FillColor(0x123456);
    ComPtr<ISymbol> clone;
    ASSERT_EQ(symbol->Clone(clone.put()), S_OK);
    ComPtr<ICFont> cloneFont;
    clone->get_PointFont(cloneFont.put());
    // The clone gets a font object of its own, so changing one symbol's font leaves the other's
    // alone.
    EXPECT_NE(cloneFont.get(), font.get());
    int32_t glyph = 0;
    OLE_COLOR fill = 0;
    clone->get_CharIndex(&glyph);
    clone->get_FillColor(&fill);
    EXPECT_EQ(glyph, 40);
    EXPECT_EQ(fill, 0x123456u);

    // Null and the font already held change nothing.
    EXPECT_EQ(symbol->putref_PointFont(nullptr), S_OK);
    ComPtr<ICFont> again;
    symbol->get_PointFont(again.put());
    // Getting the same object back shows that the null neither cleared the font nor made the
    // symbol create another.
    EXPECT_EQ(again.get(), font.get());
}

TEST(Symbol, GlyphMarkerDrawsWithThePointFont) {
    ComPtr<ISymbol> symbol = NewSymbol();
    symbol->put_PointStyle(static_cast<::ePointStyle>(501));
    ComPtr<ICFont> font;
    symbol->get_PointFont(font.put());
    ComPtr<IDrawer> drawer = DrawerFor(symbol.get(), 0);
    auto* glyph = dynamic_cast<CFontDrawer*>(drawer.get());
    ASSERT_NE(glyph, nullptr);
    // The symbol's default character index passes to the drawer unchanged.
    EXPECT_EQ(glyph->GetGlyphIndex(), 171);
    IUnknown* trueFont = nullptr;
    font->GetTrueFont(&trueFont);
    // Both sides are cast to the same interface because one object can have different addresses
    // for its different bases. Equality means the drawer shares the symbol's font and does not
    // copy it.
    EXPECT_EQ(static_cast<ITrueFontOut*>(glyph->GetFont()), static_cast<ITrueFontOut*>(trueFont));
    // GetTrueFont returned a counted reference in a raw pointer, so it is given back by hand.
    trueFont->Release();
}

// The pointer that comes back belongs to a drawer, not to another face of the symbol. The line
// drawer is requested first, so the query must switch to the point kind instead of returning what
// is cached.
TEST(Symbol, PrivateInterfaceHandsOutThePointDrawer) {
    ComPtr<ISymbol> symbol = NewSymbol();
    ComPtr<IDrawer> line = DrawerFor(symbol.get(), 1);
    IDrawer* drawer = nullptr;
    ASSERT_EQ(symbol->QueryInterface(IID_SymbolPointDrawer, reinterpret_cast<void**>(&drawer)), S_OK);
    EXPECT_NE(dynamic_cast<CMarkerDrawer*>(drawer), nullptr);
    drawer->Release();
}

}  // namespace
}  // namespace korvel
