/*
 * Exposes one CTrueFont as automation properties: getters and setters work directly on its logical
 * font, colours and outline, and no second copy is kept here. A changed face, style or size shows
 * when CTrueFont::Attach next builds a GDI font from the logical font. GetTrueFont hands out that
 * same object, so its holders see later changes, while Clone copies the values into a separate
 * one. Text is measured as it is drawn: attach to a surface, measure, detach.
 */
#include "drawing/text/CCFont.h"

#include "drawing/CDrawDC.h"
#include "drawing/image/MapImage.h"
#include "typelib/ErrorReport.h"

#include <algorithm>

namespace korvel {

namespace {

// VARIANT_TRUE is -1, so a bool converted directly to 1 would fail a caller's comparison with it.
VARIANT_BOOL ToVariantBool(bool value) { return value ? VARIANT_TRUE : VARIANT_FALSE; }

template <class T>
HRESULT Read(T* out, T value) {
    if (!out) return E_POINTER;
    *out = value;
    return S_OK;
}

}  // namespace

CCFont::CCFont() : m_font(new CTrueFont) { m_font->AddRef(); }

// Drops just this object's own reference; a caller that took the text object through GetTrueFont
// keeps it alive.
CCFont::~CCFont() { m_font->Release(); }

HRESULT CCFont::get_Name(BSTR* pVal) {
    if (!pVal) return E_POINTER;
    const LOGFONTW& font = m_font->LogFont();
    UINT length = 0;
    while (length < LF_FACESIZE && font.lfFaceName[length]) ++length;
    *pVal = SysAllocStringLen(font.lfFaceName, length);
    return *pVal ? S_OK : E_OUTOFMEMORY;
}

HRESULT CCFont::put_Name(BSTR newVal) {
    LOGFONTW& font = m_font->LogFont();
    // Clearing the whole array first guarantees a terminator, because at most 31 characters are
    // copied over it. A 40-character name keeps its first 31, and a null BSTR leaves the face name
    // empty.
    std::fill(std::begin(font.lfFaceName), std::end(font.lfFaceName), u'\0');
    UINT length = std::min<UINT>(SysStringLen(newVal), LF_FACESIZE - 1);
    if (newVal) std::copy(newVal, newVal + length, font.lfFaceName);
    return S_OK;
}

HRESULT CCFont::get_Bold(VARIANT_BOOL* pVal) { return Read(pVal, ToVariantBool(m_font->LogFont().lfWeight != FW_NORMAL)); }

HRESULT CCFont::put_Bold(VARIANT_BOOL newVal) {
    m_font->LogFont().lfWeight = newVal ? FW_BOLD : FW_NORMAL;
    return S_OK;
}

HRESULT CCFont::get_Italic(VARIANT_BOOL* pVal) { return Read(pVal, ToVariantBool(m_font->LogFont().lfItalic)); }

HRESULT CCFont::put_Italic(VARIANT_BOOL newVal) {
    m_font->LogFont().lfItalic = newVal ? 1 : 0;
    return S_OK;
}

HRESULT CCFont::get_StrikeThrough(VARIANT_BOOL* pVal) {
    return Read(pVal, ToVariantBool(m_font->LogFont().lfStrikeOut));
}

HRESULT CCFont::put_StrikeThrough(VARIANT_BOOL newVal) {
    m_font->LogFont().lfStrikeOut = newVal ? 1 : 0;
    return S_OK;
}

HRESULT CCFont::get_Underline(VARIANT_BOOL* pVal) { return Read(pVal, ToVariantBool(m_font->LogFont().lfUnderline)); }

HRESULT CCFont::put_Underline(VARIANT_BOOL newVal) {
    m_font->LogFont().lfUnderline = newVal ? 1 : 0;
    return S_OK;
}

HRESULT CCFont::get_Outline(VARIANT_BOOL* pVal) { return Read(pVal, ToVariantBool(m_font->GetOutline())); }

HRESULT CCFont::put_Outline(VARIANT_BOOL newVal) {
    m_font->SetOutline(newVal ? 1 : 0);
    return S_OK;
}

HRESULT CCFont::get_Size(int32_t* pVal) { return Read(pVal, m_font->LogFont().lfHeight); }

HRESULT CCFont::put_Size(int32_t newVal) {
    m_font->LogFont().lfHeight = newVal;
    return S_OK;
}

HRESULT CCFont::get_Color(OLE_COLOR* pVal) { return Read<OLE_COLOR>(pVal, m_font->GetTextColor()); }

HRESULT CCFont::put_Color(OLE_COLOR newVal) {
    m_font->SetTextColor(newVal);
    return S_OK;
}

HRESULT CCFont::get_OutlineColor(OLE_COLOR* pVal) { return Read<OLE_COLOR>(pVal, m_font->GetOutlineColor()); }

HRESULT CCFont::put_OutlineColor(OLE_COLOR newVal) {
    m_font->SetOutlineColor(newVal);
    return S_OK;
}

HRESULT CCFont::get_Charset(int32_t* pVal) { return Read<int32_t>(pVal, m_font->LogFont().lfCharSet); }

HRESULT CCFont::put_Charset(int32_t newVal) {
    // The logical font stores the charset in one byte, so higher bits are dropped: 257 is kept as
    // 1.
    m_font->LogFont().lfCharSet = static_cast<BYTE>(newVal & 0xFF);
    return S_OK;
}

HRESULT CCFont::GetTrueFont(IUnknown** pVal) {
    if (!pVal) return E_POINTER;
    m_font->AddRef();
    *pVal = static_cast<ITrueFontOut*>(m_font);
    return S_OK;
}

SIZE CCFont::MeasureString(BSTR string) {
    // Four pixels are enough because GetTextSize only calculates a rectangle and draws nothing.
    // The font must not be attached to another surface at this point: Attach would replace its GDI
    // font and Detach would then delete it. The extra pixel an outline adds on each side is not
    // counted.
    MapImage image(24);
    if (!image.Create(2, 2)) return SIZE{0, 0};
    CDrawDC dc(image.GetDC());
    if (!m_font->Attach(&dc)) return SIZE{0, 0};
    SIZE size = m_font->GetTextSize(&dc, std::u16string_view(string ? string : u"", SysStringLen(string)));
    m_font->Detach(&dc);
    return size;
}

HRESULT CCFont::GetStringWidth(BSTR string, int32_t* pVal) {
    if (!pVal) return E_POINTER;
    return Guarded([&] {
        *pVal = MeasureString(string).cx;
        return S_OK;
    });
}

HRESULT CCFont::GetStringHeight(BSTR string, int32_t* pVal) {
    if (!pVal) return E_POINTER;
    return Guarded([&] {
        *pVal = MeasureString(string).cy;
        return S_OK;
    });
}

HRESULT CCFont::get_Antialias(VARIANT_BOOL* pVal) {
    return Read(pVal, ToVariantBool(m_font->LogFont().lfQuality == ANTIALIASED_QUALITY));
}

HRESULT CCFont::put_Antialias(VARIANT_BOOL newVal) {
    m_font->LogFont().lfQuality = newVal ? ANTIALIASED_QUALITY : NONANTIALIASED_QUALITY;
    return S_OK;
}

HRESULT CCFont::get_Alignment(eTextAlign* pVal) { return Read(pVal, static_cast<eTextAlign>(m_font->GetAlignment())); }

HRESULT CCFont::put_Alignment(eTextAlign newVal) {
    // Used by CTrueFont::DrawText for text in a rectangle; TextOut ignores it and follows the
    // surface's own text alignment.
    m_font->SetAlignment(newVal);
    return S_OK;
}

HRESULT CCFont::Clone(ICFont** pVal) {
    if (!pVal) return E_POINTER;
    return Guarded([&] {
        *pVal = nullptr;
        CCFont* copy = NewObject<CCFont>();
        if (!copy) return E_OUTOFMEMORY;
        // The angle and the glyph flag are not copied, so the clone starts with both at 0.
        m_font->CopyTo(copy->m_font);
        *pVal = copy;
        return S_OK;
    });
}

HRESULT CCFont::get_Quality(::eFontQuality* pVal) { return Read(pVal, static_cast<::eFontQuality>(m_font->GetQuality())); }

HRESULT CCFont::put_Quality(::eFontQuality newVal) {
    m_font->SetQuality(newVal);
    return S_OK;
}

IDispatch* CreateFontObject() { return NewObject<CCFont>(); }

}  // namespace korvel
