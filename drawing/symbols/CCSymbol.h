// The Symbol automation object: one CBaseSymbol and, for glyph markers, an
// optional point Font. Layers, renderer features, the legend and the Map's
// drawing items ask it for the drawer of the shape type they draw.
#ifndef KORVEL_DRAWING_SYMBOLS_CCSYMBOL_H
#define KORVEL_DRAWING_SYMBOLS_CCSYMBOL_H

#include <korvel/korvel.h>

#include "drawing/symbols/CBaseSymbol.h"
#include "platform/comrt/ComObject.h"
#include "platform/comrt/ComPtr.h"

#include <mutex>

namespace korvel {

class ITrueFontOut;

// {D337D270-7CE6-4DE0-A98E-5E41B2F3A9F1}: a Symbol answers it with its
// drawer as a point symbol.
inline constexpr IID IID_SymbolPointDrawer = {
    0xD337D270, 0x7CE6, 0x4DE0, {0xA9, 0x8E, 0x5E, 0x41, 0xB2, 0xF3, 0xA9, 0xF1}};

class CCSymbol final : public CDispatchObject<CCSymbol, ISymbol> {
public:
    static constexpr const CLSID& kClassId = CLSID_Symbol;
    static constexpr bool kSupportsErrorInfo = true;

    CCSymbol();

    bool QueryPrivateInterface(REFIID riid, void** object);

    CBaseSymbol& Base() { return m_symbol; }
    // The drawer for a shape type (as ISymbol::GetDrawer chooses the kind),
    // one reference for the caller; 0 when none can be made.
    int GetDrawerFor(int shapeType, IDrawer** drawer);

    HRESULT get_Type(int32_t* pVal) override;
    HRESULT put_Type(int32_t newVal) override;
    HRESULT get_PointStyle(::ePointStyle* pVal) override;
    HRESULT put_PointStyle(::ePointStyle newVal) override;
    HRESULT get_LineColor(OLE_COLOR* pVal) override;
    HRESULT put_LineColor(OLE_COLOR newVal) override;
    HRESULT get_FillColor(OLE_COLOR* pVal) override;
    HRESULT put_FillColor(OLE_COLOR newVal) override;
    HRESULT get_Size(int32_t* pVal) override;
    HRESULT put_Size(int32_t newVal) override;
    HRESULT get_LineStyle(::eLineStyle* pVal) override;
    HRESULT put_LineStyle(::eLineStyle newVal) override;
    HRESULT get_FillStyle(::eFillStyle* pVal) override;
    HRESULT put_FillStyle(::eFillStyle newVal) override;
    HRESULT GetDrawer(IUnknown** pDrw, int32_t Type) override;
    HRESULT get_Bitmap(BSTR* pVal) override;
    HRESULT put_Bitmap(BSTR newVal) override;
    HRESULT get_TransparentColor(OLE_COLOR* pVal) override;
    HRESULT put_TransparentColor(OLE_COLOR newVal) override;
    HRESULT get_InnerColor(OLE_COLOR* pVal) override;
    HRESULT put_InnerColor(OLE_COLOR newVal) override;
    HRESULT get_Rotation(double* pVal) override;
    HRESULT put_Rotation(double newVal) override;
    HRESULT Clone(ISymbol** pVal) override;
    HRESULT get_PointFont(ICFont** pVal) override;
    HRESULT putref_PointFont(ICFont* newVal) override;
    HRESULT get_IsPointFontCreated(VARIANT_BOOL* pVal) override;
    HRESULT get_CharIndex(int32_t* pVal) override;
    HRESULT put_CharIndex(int32_t newVal) override;

private:
    // The point font's text object with one reference, or null.
    ComPtr<ITrueFontOut> GlyphFont() const;

    std::recursive_mutex m_lock;
    CBaseSymbol m_symbol;
    ComPtr<ICFont> m_pointFont;
};

// A new Symbol with one reference for the caller; null when memory ran out.
IDispatch* CreateSymbolObject();

}  // namespace korvel

#endif
