// The Font object, made by the library's factory and used through the
// vtable and by name through IDispatch, and the text style behind it.
#include <korvel/korvel.h>

#include "drawing/CDrawDC.h"
#include "drawing/image/MapImage.h"
#include "drawing/text/CCFont.h"
#include "drawing/text/CTrueFont.h"
#include "platform/comrt/ComPtr.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using korvel::CDrawDC;
using korvel::ComPtr;
using korvel::CTrueFont;
using korvel::ITrueFontOut;
using korvel::MapImage;
using korvel::SFontDescription;

// Makes an object through the factory and asks it for one interface. CreateUtil reports success as
// 1, and the reference it hands out is adopted, so it is released when held goes out of scope
// while the queried pointer keeps its own. If no object came, the result is an empty pointer,
// which callers test with ASSERT_TRUE. The check here is an EXPECT because gtest's ASSERT macros
// return without a value and don't compile in a function that returns one.
template <class T>
ComPtr<T> Create(const CLSID& clsid, const IID& iid) {
    IUnknown* object = nullptr;
    EXPECT_EQ(CreateUtil(&clsid, &object), 1);
    ComPtr<IUnknown> held = ComPtr<IUnknown>::Adopt(object);
    return held ? held.query<T>(iid) : ComPtr<T>();
}

ComPtr<ICFont> NewFont() { return Create<ICFont>(CLSID_Font, IID_ICFont); }

// A BSTR for the length of one statement.
class Bstr {
public:
    // The length is passed on its own, so the view needs no terminating zero.
    explicit Bstr(std::u16string_view text)
        : bstr_(SysAllocStringLen(text.data(), static_cast<UINT>(text.size()))) {}
    // A temporary lives until the end of the full expression, so a call such as put_Name(Bstr(x))
    // has returned before the string is freed here.
    ~Bstr() { SysFreeString(bstr_); }
    operator BSTR() const { return bstr_; }

private:
    BSTR bstr_;
};

// Copies the string and frees it, so the caller must not use the BSTR afterwards. Null gives an
// empty string: SysStringLen returns 0 for it and u"" stands in for the pointer.
std::u16string Take(BSTR b) {
    std::u16string s(b ? b : u"", SysStringLen(b));
    SysFreeString(b);
    return s;
}

// The text style behind a Font, counted for the caller.
ComPtr<ITrueFontOut> TrueFontOf(ICFont* font) {
    // GetTrueFont returns a reference that now belongs to the caller, hence Adopt. The pointer is
    // cast down rather than queried because the style's QueryInterface answers E_ABORT, even for
    // IID_IUnknown.
    IUnknown* unknown = nullptr;
    EXPECT_EQ(font->GetTrueFont(&unknown), S_OK);
    return ComPtr<ITrueFontOut>::Adopt(static_cast<ITrueFontOut*>(unknown));
}

// What GDI measures for the font on a plain DC: the oracle for the
// Font's own measuring, which goes through a scratch image.
SIZE MeasureWithGdi(const LOGFONTW& logFont, std::u16string_view text) {
    // The image just provides a DC to select the font into. Its 4 by 4 size has no effect on the
    // result, since text is measured and not drawn.
    MapImage image(24);
    EXPECT_TRUE(image.Create(4, 4));
    HFONT font = CreateFontIndirectW(&logFont);
    HGDIOBJ old = SelectObject(image.GetDC(), font);
    SIZE size{};
    GetTextExtentPoint32W(image.GetDC(), text.data(), static_cast<int>(text.size()), &size);
    // The old font goes back first, because a GDI font must not be deleted while it is selected
    // into a DC.
    SelectObject(image.GetDC(), old);
    DeleteObject(font);
    return size;
}

TEST(FontObject, ANewFontIsTwelvePixelArialInBlack) {
    auto font = NewFont();
    ASSERT_TRUE(font);
    BSTR name = nullptr;
    ASSERT_EQ(font->get_Name(&name), S_OK);
    EXPECT_EQ(Take(name), u"Arial");
    // The out variables in this test start with values other than the expected ones, so a getter
    // that returned without writing would fail its check.
    int32_t size = 0;
    font->get_Size(&size);
    EXPECT_EQ(size, 12);
    OLE_COLOR colour = 1, outlineColour = 0;
    font->get_Color(&colour);
    font->get_OutlineColor(&outlineColour);
    EXPECT_EQ(colour, 0u);
    EXPECT_EQ(outlineColour, 0xFFFFFFu);
    VARIANT_BOOL flag = VARIANT_TRUE;
    // These getters share one signature, so a member pointer can walk through them. The flag is
    // set to VARIANT_TRUE again on each pass; otherwise the VARIANT_FALSE from one getter would
    // hide a later one that writes nothing.
    for (auto getter : {&ICFont::get_Bold, &ICFont::get_Italic, &ICFont::get_Underline, &ICFont::get_StrikeThrough,
                        &ICFont::get_Outline, &ICFont::get_Antialias}) {
        flag = VARIANT_TRUE;
        EXPECT_EQ((font.get()->*getter)(&flag), S_OK);
        EXPECT_EQ(flag, VARIANT_FALSE);
    }
    int32_t charset = 0;
    font->get_Charset(&charset);
    EXPECT_EQ(charset, 1);
    eTextAlign alignment = mcRight;
    font->get_Alignment(&alignment);
    EXPECT_EQ(alignment, mcLeft);
    eFontQuality quality = mcClearType;
    font->get_Quality(&quality);
    EXPECT_EQ(quality, mcDefaultQuality);

    // Drawn on a default surface it has proof quality; on a Map surface
    // asking for antialiased text, antialiased quality.
    auto text = TrueFontOf(font.get());
    CTrueFont* style = CTrueFont::FromInterface(text.get());
    MapImage image(24);
    ASSERT_TRUE(image.Create(20, 20));
    // The order of the pairs matters: the antialiased surface comes last, and the get_Antialias
    // check after the loop relies on that.
    for (auto [surfaceQuality, expected] : {std::pair{0, PROOF_QUALITY}, {1, ANTIALIASED_QUALITY}}) {
        CDrawDC dc;
        dc.AttachImage(&image);
        dc.SetFontQuality(surfaceQuality);
        ASSERT_TRUE(style->Attach(&dc));
        LOGFONTW selected{};
        // Asks GDI for the font now selected in the DC, so the check sees what drawing would use.
        // It has to happen between Attach and Detach, while the style's font is still selected.
        GetObjectW(GetCurrentObject(image.GetDC(), OBJ_FONT), sizeof selected, &selected);
        style->Detach(&dc);
        EXPECT_EQ(selected.lfQuality, expected) << surfaceQuality;
        EXPECT_EQ(selected.lfHeight, 12);
        EXPECT_EQ(std::u16string(selected.lfFaceName), u"Arial");
    }
    // The same getter gave VARIANT_FALSE before the loop. Attaching stores the chosen quality in
    // the style's logical font, and the last pass chose ANTIALIASED_QUALITY.
    font->get_Antialias(&flag);
    EXPECT_EQ(flag, VARIANT_TRUE) << "Antialias reads what the last attach chose";
}

TEST(FontObject, GettersRefuseANullPointer) {
    auto font = NewFont();
    ICFont* f = font.get();
    EXPECT_EQ(f->get_Name(nullptr), E_POINTER);
    EXPECT_EQ(f->get_Bold(nullptr), E_POINTER);
    EXPECT_EQ(f->get_Italic(nullptr), E_POINTER);
    EXPECT_EQ(f->get_StrikeThrough(nullptr), E_POINTER);
    EXPECT_EQ(f->get_Underline(nullptr), E_POINTER);
    EXPECT_EQ(f->get_Outline(nullptr), E_POINTER);
    EXPECT_EQ(f->get_Size(nullptr), E_POINTER);
    EXPECT_EQ(f->get_Color(nullptr), E_POINTER);
    EXPECT_EQ(f->get_OutlineColor(nullptr), E_POINTER);
    EXPECT_EQ(f->get_Charset(nullptr), E_POINTER);
    EXPECT_EQ(f->GetTrueFont(nullptr), E_POINTER);
    EXPECT_EQ(f->GetStringWidth(Bstr(u"x"), nullptr), E_POINTER);
    EXPECT_EQ(f->GetStringHeight(Bstr(u"x"), nullptr), E_POINTER);
    EXPECT_EQ(f->get_Antialias(nullptr), E_POINTER);
    EXPECT_EQ(f->get_Alignment(nullptr), E_POINTER);
    EXPECT_EQ(f->Clone(nullptr), E_POINTER);
    EXPECT_EQ(f->get_Quality(nullptr), E_POINTER);
}

TEST(FontObject, PutsStoreWhatTheLogicalFontCanHold) {
    auto font = NewFont();
    auto text = TrueFontOf(font.get());
    // A reference into the live style, not a copy, so the checks below see each put without
    // fetching again. It stays valid because text holds the style.
    const LOGFONTW& logFont = CTrueFont::FromInterface(text.get())->LogFont();

    // A face name longer than the logical font holds keeps 31 characters.
    const std::u16string forty = u"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmn";
    ASSERT_EQ(forty.size(), 40u);
    EXPECT_EQ(font->put_Name(Bstr(forty)), S_OK);
    BSTR name = nullptr;
    font->get_Name(&name);
    EXPECT_EQ(Take(name), forty.substr(0, 31));
    // lfFaceName has room for 32 characters and the last is the closing zero. Of the 40 given, the
    // 26 capitals and "abcde" remain.
    EXPECT_EQ(logFont.lfFaceName[31], u'\0');
    // A null BSTR counts as an empty string, so it clears the name and is not an error.
    EXPECT_EQ(font->put_Name(nullptr), S_OK);
    font->get_Name(&name);
    EXPECT_EQ(Take(name), u"");

    // The charset is the value's low byte; sizes of any sign are kept.
    font->put_Charset(0x102);
    // 0x102 is 258; its low byte is 0x02, so 2 is read back.
    int32_t charset = 0;
    font->get_Charset(&charset);
    EXPECT_EQ(charset, 2);
    for (int32_t size : {-30, 0, 48}) {
        font->put_Size(size);
        int32_t back = 1;
        font->get_Size(&back);
        EXPECT_EQ(back, size);
    }

    // Bold is any weight but normal, however the weight was set.
    struct {
        LONG weight;
        VARIANT_BOOL bold;
    } weights[] = {{FW_NORMAL, VARIANT_FALSE}, {FW_SEMIBOLD, VARIANT_TRUE}, {FW_THIN, VARIANT_TRUE}, {FW_BOLD, VARIANT_TRUE}};
    for (auto w : weights) {
        // put_Bold sets just FW_BOLD or FW_NORMAL, so other weights have to go in through the
        // style. The description is read first and written back whole, which leaves everything but
        // the weight as it was.
        SFontDescription description{};
        text->GetLogFont(&description);
        description.logFont.lfWeight = w.weight;
        text->SetLogFont(&description);
        VARIANT_BOOL bold = 0;
        font->get_Bold(&bold);
        EXPECT_EQ(bold, w.bold) << w.weight;
    }
    font->put_Bold(VARIANT_TRUE);
    EXPECT_EQ(logFont.lfWeight, FW_BOLD);
    font->put_Bold(VARIANT_FALSE);
    EXPECT_EQ(logFont.lfWeight, FW_NORMAL);

    // Antialias has no field of its own here: the put writes lfQuality, the same field that Attach
    // sets.
    font->put_Antialias(VARIANT_TRUE);
    EXPECT_EQ(logFont.lfQuality, ANTIALIASED_QUALITY);
    font->put_Antialias(VARIANT_FALSE);
    EXPECT_EQ(logFont.lfQuality, NONANTIALIASED_QUALITY);

    // Alignment and Quality keep any value.
    EXPECT_EQ(font->put_Alignment(static_cast<eTextAlign>(17)), S_OK);
    eTextAlign alignment{};
    font->get_Alignment(&alignment);
    EXPECT_EQ(alignment, 17);
    EXPECT_EQ(font->put_Quality(static_cast<eFontQuality>(-4)), S_OK);
    eFontQuality quality{};
    font->get_Quality(&quality);
    EXPECT_EQ(quality, -4);
}

// The font's own quality wins over the surface's. With the default quality an antialiased surface
// leads to ANTIALIASED_QUALITY, as the first test shows; with mcClearType the same request ends in
// CLEARTYPE_QUALITY.
TEST(FontObject, QualityTwoForcesClearTypeOnAnAntialiasedSurface) {
    auto font = NewFont();
    font->put_Quality(mcClearType);
    auto text = TrueFontOf(font.get());
    MapImage image(24);
    ASSERT_TRUE(image.Create(10, 10));
    CDrawDC dc;
    dc.AttachImage(&image);
    dc.SetFontQuality(mcAntialiasedQuality);
    CTrueFont* style = CTrueFont::FromInterface(text.get());
    ASSERT_TRUE(style->Attach(&dc));
    LOGFONTW selected{};
    GetObjectW(GetCurrentObject(image.GetDC(), OBJ_FONT), sizeof selected, &selected);
    style->Detach(&dc);
    EXPECT_EQ(selected.lfQuality, CLEARTYPE_QUALITY);
}

// The width of a text is that of its widest line, and its height is the number of lines times the
// height of one line. Both are compared with GDI's own figures for the same logical font.
TEST(FontObject, StringSizesAreWhatTheFontMeasuresOnAnySurface) {
    auto font = NewFont();
    // The size goes into lfHeight unchanged, and GDI takes a negative height as the height of the
    // characters without the internal leading.
    font->put_Size(-17);
    font->put_Name(Bstr(u"Times New Roman"));
    auto text = TrueFontOf(font.get());
    LOGFONTW logFont = CTrueFont::FromInterface(text.get())->LogFont();

    // For "North\nNorthampton Road" the width must be that of the second line alone and the height
    // two lines. Empty text has no lines at all, so both its width and height are 0.
    struct Case {
        const char16_t* text;
        int lines;
        const char16_t* widest;
    } cases[] = {
        {u"Main Street", 1, u"Main Street"},
        {u"Fish & Chips", 1, u"Fish & Chips"},  // "&" is measured as it is drawn
        {u"North\nNorthampton Road", 2, u"Northampton Road"},
        {u"", 0, u""},
    };
    for (const Case& c : cases) {
        int32_t width = -1, height = -1;
        ASSERT_EQ(font->GetStringWidth(Bstr(c.text), &width), S_OK);
        ASSERT_EQ(font->GetStringHeight(Bstr(c.text), &height), S_OK);
        SIZE line = MeasureWithGdi(logFont, c.widest);
        // The text measured here doesn't matter, since the height GDI reports is that of the font
        // and not of the letters.
        SIZE one = MeasureWithGdi(logFont, u"x");
        EXPECT_EQ(width, line.cx) << std::string(c.text, c.text + std::char_traits<char16_t>::length(c.text));
        EXPECT_EQ(height, c.lines * one.cy) << c.lines;
    }
    // Null text is measured like empty text: the call succeeds and writes 0 over the -1.
    int32_t width = -1;
    EXPECT_EQ(font->GetStringWidth(nullptr, &width), S_OK);
    EXPECT_EQ(width, 0);

    // Bold text is wider: the measure follows the style.
    int32_t regular = 0, bold = 0;
    font->GetStringWidth(Bstr(u"Wide bold text"), &regular);
    font->put_Bold(VARIANT_TRUE);
    font->GetStringWidth(Bstr(u"Wide bold text"), &bold);
    EXPECT_GT(bold, regular);
}

TEST(FontObject, GetTrueFontHandsOutTheLiveStyleAndCloneAnIndependentCopy) {
    auto font = NewFont();
    // These values all differ from those of a new font, so a Clone that skipped one would give
    // back a default and be noticed.
    font->put_Color(0x123456);
    font->put_Outline(VARIANT_TRUE);
    font->put_OutlineColor(0x00FF00);
    font->put_Italic(VARIANT_TRUE);
    font->put_Alignment(mcCenter);
    font->put_Quality(mcAntialiasedQuality);

    auto text = TrueFontOf(font.get());
    ASSERT_TRUE(text);
    void* none = reinterpret_cast<void*>(1);
    EXPECT_EQ(text->QueryInterface(IID_IUnknown, &none), E_ABORT) << "an internal interface";
    // Live: later puts show through the interface already handed out.
    font->put_Size(40);
    SFontDescription description{};
    text->GetLogFont(&description);
    EXPECT_EQ(description.logFont.lfHeight, 40);
    EXPECT_EQ(description.textColor, 0x123456);
    EXPECT_EQ(description.outline, 1);
    EXPECT_EQ(description.outlineColor, 0x00FF00);
    // The caller's reference keeps the style alive after the Font goes.
    CTrueFont* style = CTrueFont::FromInterface(text.get());
    // The angle is set before Clone is called, so the 0 found on the copy further down shows that
    // Clone leaves it out.
    style->SetAngle(450);

    ICFont* cloned = nullptr;
    ASSERT_EQ(font->Clone(&cloned), S_OK);
    ASSERT_NE(cloned, nullptr);
    auto copy = ComPtr<ICFont>::Adopt(cloned);
    // From here on text is what holds the original style, and style points into it. The clone is
    // read after this point too, so it must not depend on the Font it came from.
    font.reset();
    EXPECT_EQ(style->LogFont().lfHeight, 40);

    int32_t size = 0;
    copy->get_Size(&size);
    EXPECT_EQ(size, 40);
    VARIANT_BOOL italic = 0, outline = 0;
    copy->get_Italic(&italic);
    copy->get_Outline(&outline);
    EXPECT_EQ(italic, VARIANT_TRUE);
    EXPECT_EQ(outline, VARIANT_TRUE);
    OLE_COLOR colour = 0;
    copy->get_OutlineColor(&colour);
    EXPECT_EQ(colour, 0x00FF00u);
    eTextAlign alignment{};
    copy->get_Alignment(&alignment);
    EXPECT_EQ(alignment, mcCenter);
    eFontQuality quality{};
    copy->get_Quality(&quality);
    EXPECT_EQ(quality, mcAntialiasedQuality);
    auto copyText = TrueFontOf(copy.get());
    EXPECT_NE(copyText.get(), text.get());
    EXPECT_EQ(CTrueFont::FromInterface(copyText.get())->GetAngle(), 0) << "the angle is not copied";
    copy->put_Size(8);
    EXPECT_EQ(style->LogFont().lfHeight, 40) << "the copy is independent";
}

// Calls by name, as a script host does.
class ByName {
public:
    // Takes no reference: the object must outlive this wrapper.
    explicit ByName(IDispatch* object) : object_(object) {}

    // GetIDsOfNames wants an array of writable strings, so the name is copied into a local that
    // lasts through the call.
    HRESULT Id(const char16_t* name, DISPID* id) {
        std::u16string text(name);
        LPOLESTR names[] = {text.data()};
        return object_->GetIDsOfNames(IID_NULL, names, 1, LOCALE_USER_DEFAULT, id);
    }
    // Arguments in their natural order.
    HRESULT Call(const char16_t* name, WORD flags, std::vector<VARIANT> args, VARIANT* result) {
        DISPID id = DISPID_UNKNOWN;
        HRESULT hr = Id(name, &id);
        // An unknown name ends the call here, with Invoke not reached and result left untouched.
        if (FAILED(hr)) return hr;
        // Invoke expects the arguments last to first.
        std::reverse(args.begin(), args.end());
        // IDispatch wants the new value of a property put passed as a named argument with the id
        // DISPID_PROPERTYPUT. Gets and method calls pass no named arguments.
        DISPID put = DISPID_PROPERTYPUT;
        bool isPut = flags == DISPATCH_PROPERTYPUT;
        DISPPARAMS params{args.data(), isPut ? &put : nullptr, UINT(args.size()), isPut ? 1u : 0u};
        // Callers pass a VARIANT they haven't initialised.
        if (result) VariantInit(result);
        return object_->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, flags, &params, result, nullptr, nullptr);
    }
    // The value is passed bit by bit and stays the caller's, who clears it afterwards if it holds
    // a string.
    HRESULT Put(const char16_t* name, VARIANT value) { return Call(name, DISPATCH_PROPERTYPUT, {value}, nullptr); }
    // The caller owns what comes back and must call VariantClear if it is a string or an object.
    VARIANT Get(const char16_t* name) {
        VARIANT v;
        EXPECT_EQ(Call(name, DISPATCH_PROPERTYGET, {}, &v), S_OK);
        return v;
    }

private:
    IDispatch* object_;
};

VARIANT Long(int32_t value) {
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_I4;
    v.lVal = value;
    return v;
}

// VARIANT_TRUE is -1, not 1, so a C++ bool can't be stored directly.
VARIANT Bool(bool value) {
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_BOOL;
    v.boolVal = value ? VARIANT_TRUE : VARIANT_FALSE;
    return v;
}

// Allocates the string, so each result needs a VariantClear once the call that uses it is done.
VARIANT Text(const char16_t* text) {
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_BSTR;
    v.bstrVal = SysAllocString(text);
    return v;
}

TEST(FontObject, ByNameAsAScriptUsesIt) {
    auto object = Create<IDispatch>(CLSID_Font, IID_IDispatch);
    ASSERT_TRUE(object);
    ByName font(object.get());

    VARIANT face = Text(u"Courier New");
    EXPECT_EQ(font.Put(u"name", face), S_OK);  // names ignore case
    VariantClear(&face);
    EXPECT_EQ(font.Put(u"Size", Long(-20)), S_OK);
    EXPECT_EQ(font.Put(u"BOLD", Bool(true)), S_OK);
    // A string where a number is expected is converted, as scripts expect.
    VARIANT colour = Text(u"255");
    EXPECT_EQ(font.Put(u"Color", colour), S_OK);
    VariantClear(&colour);

    // The VARIANT used to set the name has been cleared by now, so the Font must have kept its own
    // copy.
    VARIANT name = font.Get(u"Name");
    ASSERT_EQ(name.vt, VT_BSTR);
    EXPECT_EQ(std::u16string(name.bstrVal), u"Courier New");
    VariantClear(&name);
    VARIANT size = font.Get(u"Size");
    EXPECT_EQ(size.vt, VT_I4);
    EXPECT_EQ(size.lVal, -20);
    VARIANT bold = font.Get(u"Bold");
    EXPECT_EQ(bold.vt, VT_BOOL);
    EXPECT_EQ(bold.boolVal, VARIANT_TRUE);
    VARIANT red = font.Get(u"Color");
    EXPECT_EQ(red.lVal, 255);

    // Courier New is monospaced (Liberation Mono): every character has
    // the width of any other.
    VARIANT word = Text(u"iiii");
    VARIANT wide = Text(u"WWWW");
    VARIANT narrowWidth, wideWidth, twoLines;
    ASSERT_EQ(font.Call(u"GetStringWidth", DISPATCH_METHOD, {word}, &narrowWidth), S_OK);
    ASSERT_EQ(font.Call(u"GetStringWidth", DISPATCH_METHOD, {wide}, &wideWidth), S_OK);
    VariantClear(&word);
    VariantClear(&wide);
    EXPECT_EQ(narrowWidth.vt, VT_I4);
    EXPECT_GT(narrowWidth.lVal, 0);
    EXPECT_EQ(narrowWidth.lVal, wideWidth.lVal);
    VARIANT lines = Text(u"one\ntwo");
    VARIANT line = Text(u"one");
    VARIANT oneLine;
    ASSERT_EQ(font.Call(u"GetStringHeight", DISPATCH_METHOD, {lines}, &twoLines), S_OK);
    ASSERT_EQ(font.Call(u"GetStringHeight", DISPATCH_METHOD, {line}, &oneLine), S_OK);
    VariantClear(&lines);
    VariantClear(&line);
    EXPECT_GT(oneLine.lVal, 0);
    EXPECT_EQ(twoLines.lVal, 2 * oneLine.lVal);

    VARIANT clone;
    // The new Font comes back as the call's result, and the VARIANT owns its reference. The
    // temporary ByName borrows that pointer, so the size is read before the VARIANT is cleared.
    ASSERT_EQ(font.Call(u"Clone", DISPATCH_METHOD, {}, &clone), S_OK);
    ASSERT_EQ(clone.vt, VT_DISPATCH);
    VARIANT clonedSize = ByName(clone.pdispVal).Get(u"Size");
    EXPECT_EQ(clonedSize.lVal, -20);
    VariantClear(&clone);

    VARIANT inner;
    ASSERT_EQ(font.Call(u"GetTrueFont", DISPATCH_METHOD, {}, &inner), S_OK);
    EXPECT_EQ(inner.vt, VT_UNKNOWN);
    EXPECT_NE(inner.punkVal, nullptr);
    VariantClear(&inner);

    VARIANT nothing;
    EXPECT_EQ(font.Call(u"NoSuchMember", DISPATCH_PROPERTYGET, {}, &nothing), DISP_E_UNKNOWNNAME);
}

}  // namespace
