/*
 * Holds one callout's anchor, text, style and tag behind property accessors, most of them backed
 * by the single record m_info. The render pass gets that same record by reference through Info and
 * writes the drawn rectangle into it, which get_Coords later formats for the host. The font exists
 * twice: m_font is the object the host sees, m_info.font the one used for drawing, and only Info
 * with refreshFont carries the first over to the second.
 */
#include "labels/callouts/CCallout.h"

#include "drawing/text/CCFont.h"
#include "drawing/text/CTrueFont.h"
#include "typelib/ErrorReport.h"

#include <cstdio>

namespace korvel {

namespace {

template <class T>
HRESULT Read(T* out, T value) {
    if (!out) return E_POINTER;
    *out = value;
    return S_OK;
}

// The explicit length keeps embedded nulls. An empty text still allocates a BSTR, so a null result
// here means that memory ran out.
HRESULT CopyOut(const std::u16string& text, BSTR* out) {
    if (!out) return E_POINTER;
    *out = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
    return *out ? S_OK : E_OUTOFMEMORY;
}

// A null BSTR counts as length 0 and becomes an empty string; the substitute literal keeps a null
// pointer out of the string constructor.
std::u16string TextOf(BSTR text) { return std::u16string(text ? text : u"", SysStringLen(text)); }

}  // namespace

IDispatch* CreateCalloutObject() { return NewObject<CCallout>(); }

CCallout::CCallout() { m_info.font = ComPtr<ITrueFontOut>(new CTrueFont); }

SCalloutInfo& CCallout::Info(bool refreshFont) {
    if (refreshFont && m_font) {
        IUnknown* trueFont = nullptr;
        // The cast needs the returned pointer to be the ITrueFontOut interface itself, since no
        // QueryInterface is made. Adopt takes over the returned reference. On failure the record
        // keeps its previous font.
        if (SUCCEEDED(m_font->GetTrueFont(&trueFont)) && trueFont)
            m_info.font = ComPtr<ITrueFontOut>::Adopt(static_cast<ITrueFontOut*>(trueFont));
    }
    return m_info;
}

HRESULT CCallout::get_X(double* pVal) { return Read(pVal, m_info.X); }

HRESULT CCallout::put_X(double newVal) {
    m_info.X = newVal;
    return S_OK;
}

HRESULT CCallout::get_Y(double* pVal) { return Read(pVal, m_info.Y); }

HRESULT CCallout::put_Y(double newVal) {
    m_info.Y = newVal;
    return S_OK;
}

HRESULT CCallout::get_Text(BSTR* pVal) { return CopyOut(m_info.text, pVal); }

HRESULT CCallout::put_Text(BSTR newVal) {
    return Guarded([&] {
        m_info.text = TextOf(newVal);
        return S_OK;
    });
}

HRESULT CCallout::get_BackColor(OLE_COLOR* pVal) { return Read<OLE_COLOR>(pVal, m_info.backColor); }

HRESULT CCallout::put_BackColor(OLE_COLOR newVal) {
    m_info.backColor = newVal;
    return S_OK;
}

HRESULT CCallout::get_LineColor(OLE_COLOR* pVal) { return Read<OLE_COLOR>(pVal, m_info.lineColor); }

HRESULT CCallout::put_LineColor(OLE_COLOR newVal) {
    m_info.lineColor = newVal;
    return S_OK;
}

HRESULT CCallout::get_Font(ICFont** pVal) {
    if (!pVal) return E_POINTER;
    *pVal = nullptr;
    // Created on first read and then kept, so later reads return the same object with the host's
    // changes.
    if (!m_font) {
        IDispatch* created = CreateFontObject();
        if (!created) return E_OUTOFMEMORY;
        ICFont* font = nullptr;
        const HRESULT hr = created->QueryInterface(IID_ICFont, reinterpret_cast<void**>(&font));
        // The query result holds its own reference, so the creation reference is dropped on
        // success and failure alike.
        created->Release();
        if (FAILED(hr) || !font) return E_OUTOFMEMORY;
        m_font = ComPtr<ICFont>::Adopt(font);
    }
    *pVal = ComPtr<ICFont>(m_font).detach();
    return S_OK;
}

HRESULT CCallout::put_Font(ICFont* newVal) {
    // Putting null drops the font object: the next read creates a new one, while m_info.font stays
    // as last refreshed.
    m_font = ComPtr<ICFont>(newVal);
    return S_OK;
}

HRESULT CCallout::get_XIndent(int32_t* pVal) { return Read(pVal, m_info.xIndent); }

HRESULT CCallout::put_XIndent(int32_t newVal) {
    m_info.xIndent = newVal;
    return S_OK;
}

HRESULT CCallout::get_YIndent(int32_t* pVal) { return Read(pVal, m_info.yIndent); }

HRESULT CCallout::put_YIndent(int32_t newVal) {
    m_info.yIndent = newVal;
    return S_OK;
}

HRESULT CCallout::get_Coords(BSTR* pVal) {
    if (!pVal) return E_POINTER;
    const RECT& r = m_info.drawn;
    // A callout that was not drawn leaves here instead of being reported as 0,0,0,0.
    if (IsRectEmpty(&r)) return CopyOut(u"", pVal);
    // Four numbers of at most 11 characters, three commas and the terminator need 48 bytes.
    char text[64];
    const int n = std::snprintf(text, sizeof text, "%d,%d,%d,%d", static_cast<int>(r.left), static_cast<int>(r.top),
                                static_cast<int>(r.right), static_cast<int>(r.bottom));
    return CopyOut(std::u16string(text, text + n), pVal);
}

HRESULT CCallout::get_Tag(BSTR* pVal) {
    if (!pVal) return E_POINTER;
    if (!m_tag) {
        *pVal = nullptr;
        return S_OK;
    }
    return CopyOut(*m_tag, pVal);
}

HRESULT CCallout::put_Tag(BSTR newVal) {
    return Guarded([&] {
        // The optional keeps a null tag apart from an empty one, and get_Tag gives the null back.
        if (newVal)
            m_tag = TextOf(newVal);
        else
            m_tag.reset();
        return S_OK;
    });
}

HRESULT CCallout::get_TextAlignment(eTextAlign* pVal) {
    return Read(pVal, static_cast<eTextAlign>(m_info.textAlignment));
}

HRESULT CCallout::put_TextAlignment(eTextAlign newVal) {
    m_info.textAlignment = newVal;
    return S_OK;
}

}  // namespace korvel
