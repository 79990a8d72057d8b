// The Font automation object: the face, style, size, colours, outline,
// alignment and quality of a text, held in one CTrueFont that layers,
// symbols, callouts and queued texts draw with.
#ifndef KORVEL_DRAWING_TEXT_CCFONT_H
#define KORVEL_DRAWING_TEXT_CCFONT_H

#include <korvel/korvel.h>

#include "drawing/text/CTrueFont.h"
#include "platform/comrt/ComObject.h"

namespace korvel {

class CCFont final : public CDispatchObject<CCFont, ICFont> {
public:
    static constexpr const CLSID& kClassId = CLSID_Font;
    static constexpr bool kSupportsErrorInfo = true;

    // Throws std::bad_alloc.
    CCFont();
    ~CCFont();

    // The live text object (not counted for the caller).
    CTrueFont* TrueFont() const { return m_font; }

    HRESULT get_Name(BSTR* pVal) override;
    HRESULT put_Name(BSTR newVal) override;
    HRESULT get_Bold(VARIANT_BOOL* pVal) override;
    HRESULT put_Bold(VARIANT_BOOL newVal) override;
    HRESULT get_Italic(VARIANT_BOOL* pVal) override;
    HRESULT put_Italic(VARIANT_BOOL newVal) override;
    HRESULT get_StrikeThrough(VARIANT_BOOL* pVal) override;
    HRESULT put_StrikeThrough(VARIANT_BOOL newVal) override;
    HRESULT get_Underline(VARIANT_BOOL* pVal) override;
    HRESULT put_Underline(VARIANT_BOOL newVal) override;
    HRESULT get_Outline(VARIANT_BOOL* pVal) override;
    HRESULT put_Outline(VARIANT_BOOL newVal) override;
    HRESULT get_Size(int32_t* pVal) override;
    HRESULT put_Size(int32_t newVal) override;
    HRESULT get_Color(OLE_COLOR* pVal) override;
    HRESULT put_Color(OLE_COLOR newVal) override;
    HRESULT get_OutlineColor(OLE_COLOR* pVal) override;
    HRESULT put_OutlineColor(OLE_COLOR newVal) override;
    HRESULT get_Charset(int32_t* pVal) override;
    HRESULT put_Charset(int32_t newVal) override;
    HRESULT GetTrueFont(IUnknown** pVal) override;
    HRESULT GetStringWidth(BSTR string, int32_t* pVal) override;
    HRESULT GetStringHeight(BSTR string, int32_t* pVal) override;
    HRESULT get_Antialias(VARIANT_BOOL* pVal) override;
    HRESULT put_Antialias(VARIANT_BOOL newVal) override;
    HRESULT get_Alignment(eTextAlign* pVal) override;
    HRESULT put_Alignment(eTextAlign newVal) override;
    HRESULT Clone(ICFont** pVal) override;
    HRESULT get_Quality(::eFontQuality* pVal) override;
    HRESULT put_Quality(::eFontQuality newVal) override;

private:
    // The text's size measured on a 2 x 2 scratch image; (0, 0) when the
    // image cannot be made.
    SIZE MeasureString(BSTR string);

    CTrueFont* m_font;  // one reference
};

// A new Font with one reference for the caller; null when memory ran out.
IDispatch* CreateFontObject();

}  // namespace korvel

#endif
