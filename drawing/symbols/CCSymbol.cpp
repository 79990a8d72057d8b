/*
 * Offers a symbol's settings as COM properties and hands out the drawer built from them. The
 * properties pass through to m_symbol, which drops its drawer when a setting is stored. A drawer
 * is requested by shape type, or through the private point drawer interface; both set the kind of
 * the one symbol first, so alternating between points and polygons rebuilds the drawer each time.
 * The point font is held here, not in m_symbol, and is passed down when a drawer is requested.
 */
#include "drawing/symbols/CCSymbol.h"

#include "drawing/text/CCFont.h"
#include "drawing/text/CTrueFont.h"
#include "platform/comrt/BStr.h"
#include "typelib/ErrorReport.h"

namespace korvel {

namespace {

// The glyph a new Symbol draws (a bare CBaseSymbol has 65).
constexpr int32_t kSymbolGlyphIndex = 171;
// A COLORREF has red in its low byte, so this is full red.
constexpr COLORREF kPointFontColor = 255;

// T is deduced from both arguments, which must then agree; callers name it where the stored type
// may differ from the property's.
template <class T>
HRESULT Read(T* out, T value) {
    if (!out) return E_POINTER;
    *out = value;
    return S_OK;
}

// The symbol kind a shape type is drawn with: points and multipoints as
// markers, the Map's rectangle and ellipse items as fills; -1 keeps the
// current kind.
int KindForShapeType(int32_t type) {
    switch (type) {
        case 0:
        case 3: return SymbolKind::Point;
        case 1: return SymbolKind::Line;
        case 2:
        case 8:
        case 9: return SymbolKind::Fill;
        default: return -1;
    }
}

}  // namespace

CCSymbol::CCSymbol() { m_symbol.SetGlyphIndex(kSymbolGlyphIndex); }

IDispatch* CreateSymbolObject() { return NewObject<CCSymbol>(); }

// This query changes state: the symbol is left as a point symbol, and a kept line or fill drawer
// is dropped. The drawer's reference passes to the caller with the pointer.
bool CCSymbol::QueryPrivateInterface(REFIID riid, void** object) {
    if (riid != IID_SymbolPointDrawer) return false;
    std::lock_guard lock(m_lock);
    m_symbol.SetType(SymbolKind::Point);
    IDrawer* drawer = nullptr;
    // The drawer is built without a point font unless one is cached.
    if (!m_symbol.GetDrawer(&drawer, nullptr) || !drawer) return false;
    *object = drawer;
    return true;
}

// Answers null when no point font has been set or created; unlike get_PointFont it does not make
// one. The reference from GetTrueFont is adopted, not added to. The cast is unchecked, so
// GetTrueFont has to answer an ITrueFontOut.
ComPtr<ITrueFontOut> CCSymbol::GlyphFont() const {
    if (!m_pointFont) return nullptr;
    IUnknown* font = nullptr;
    if (FAILED(m_pointFont->GetTrueFont(&font)) || !font) return nullptr;
    return ComPtr<ITrueFontOut>::Adopt(static_cast<ITrueFontOut*>(font));
}

int CCSymbol::GetDrawerFor(int shapeType, IDrawer** drawer) {
    // Held over both the change of kind and the request, so that another call for a different
    // shape type cannot switch the kind in between.
    std::lock_guard lock(m_lock);
    const int kind = KindForShapeType(shapeType);
    if (kind >= 0) m_symbol.SetType(kind);
    // Kept in a local so that the font stays referenced while the drawer is being built from it.
    const ComPtr<ITrueFontOut> font = GlyphFont();
    return m_symbol.GetDrawer(drawer, font ? CTrueFont::FromInterface(font.get()) : nullptr);
}

HRESULT CCSymbol::get_Type(int32_t* pVal) {
    if (!pVal) return E_POINTER;
    return E_NOTIMPL;
}

HRESULT CCSymbol::put_Type(int32_t) { return E_NOTIMPL; }

HRESULT CCSymbol::get_PointStyle(::ePointStyle* pVal) {
    return Read(pVal, static_cast<::ePointStyle>(m_symbol.GetPointStyle()));
}

HRESULT CCSymbol::put_PointStyle(::ePointStyle newVal) {
    // A style the symbol does not accept is dropped silently: 50 leaves the former style in place
    // and still answers S_OK. The line and fill style setters behave the same way.
    m_symbol.SetPointStyle(newVal);
    return S_OK;
}

HRESULT CCSymbol::get_LineColor(OLE_COLOR* pVal) { return Read<OLE_COLOR>(pVal, m_symbol.GetLineColor()); }

HRESULT CCSymbol::put_LineColor(OLE_COLOR newVal) {
    m_symbol.SetLineColor(newVal);
    return S_OK;
}

HRESULT CCSymbol::get_FillColor(OLE_COLOR* pVal) { return Read<OLE_COLOR>(pVal, m_symbol.GetFillColor()); }

HRESULT CCSymbol::put_FillColor(OLE_COLOR newVal) {
    m_symbol.SetFillColor(newVal);
    return S_OK;
}

HRESULT CCSymbol::get_Size(int32_t* pVal) { return Read(pVal, m_symbol.GetSize()); }

HRESULT CCSymbol::put_Size(int32_t newVal) {
    m_symbol.SetSize(newVal);
    return S_OK;
}

HRESULT CCSymbol::get_LineStyle(::eLineStyle* pVal) {
    return Read(pVal, static_cast<::eLineStyle>(m_symbol.GetLineStyle()));
}

HRESULT CCSymbol::put_LineStyle(::eLineStyle newVal) {
    m_symbol.SetLineStyle(newVal);
    return S_OK;
}

HRESULT CCSymbol::get_FillStyle(::eFillStyle* pVal) {
    return Read(pVal, static_cast<::eFillStyle>(m_symbol.GetFillStyle()));
}

HRESULT CCSymbol::put_FillStyle(::eFillStyle newVal) {
    m_symbol.SetFillStyle(newVal);
    return S_OK;
}

HRESULT CCSymbol::GetDrawer(IUnknown** pDrw, int32_t Type) {
    if (!pDrw) return E_POINTER;
    return Guarded([&] {
        IDrawer* drawer = nullptr;
        // Every failure to make a drawer is reported this way, including a picture that does not
        // load, and *pDrw is then left untouched.
        if (!GetDrawerFor(Type, &drawer) || !drawer) return E_OUTOFMEMORY;
        *pDrw = drawer;
        return S_OK;
    });
}

HRESULT CCSymbol::get_Bitmap(BSTR* pVal) {
    if (!pVal) return E_POINTER;
    const std::u16string& path = m_symbol.GetBitmapPath();
    *pVal = SysAllocStringLen(path.data(), static_cast<UINT>(path.size()));
    // An empty path gives an empty string, not null, so null here does mean that the allocation
    // failed.
    return *pVal ? S_OK : E_OUTOFMEMORY;
}

HRESULT CCSymbol::put_Bitmap(BSTR newVal) {
    return Guarded([&] {
        // A null string leaves the path as it is, while an empty one clears it. The path is passed
        // on as terminated text, so it ends at the first embedded null character.
        if (newVal) m_symbol.SetBitmapPath(std::u16string(newVal, SysStringLen(newVal)).c_str());
        return S_OK;
    });
}

HRESULT CCSymbol::get_TransparentColor(OLE_COLOR* pVal) {
    return Read<OLE_COLOR>(pVal, m_symbol.GetTransparentColor());
}

HRESULT CCSymbol::put_TransparentColor(OLE_COLOR newVal) {
    m_symbol.SetTransparentColor(newVal);
    return S_OK;
}

HRESULT CCSymbol::get_InnerColor(OLE_COLOR* pVal) { return Read<OLE_COLOR>(pVal, m_symbol.GetInnerColor()); }

HRESULT CCSymbol::put_InnerColor(OLE_COLOR newVal) {
    m_symbol.SetInnerColor(newVal);
    return S_OK;
}

HRESULT CCSymbol::get_Rotation(double* pVal) { return Read(pVal, m_symbol.GetRotation()); }

HRESULT CCSymbol::put_Rotation(double newVal) {
    m_symbol.SetRotation(newVal);
    return S_OK;
}

HRESULT CCSymbol::Clone(ISymbol** pVal) {
    if (!pVal) return E_POINTER;
    *pVal = nullptr;
    return Guarded([&] {
        CCSymbol* clone = NewObject<CCSymbol>();
        if (!clone) return E_OUTOFMEMORY;
        // Adopted at once so that the failures below release the clone; *pVal stays null until
        // everything has been copied.
        ComPtr<ISymbol> held = ComPtr<ISymbol>::Adopt(clone);
        m_symbol.CopyTo(clone->m_symbol);
        if (m_pointFont) {
            ComPtr<ICFont> font;
            // The font is cloned, not shared, so that changing the font of one symbol does not
            // alter the other.
            if (FAILED(m_pointFont->Clone(font.put())) || !font) return E_OUTOFMEMORY;
            clone->m_pointFont = font;
        }
        *pVal = held.detach();
        return S_OK;
    });
}

HRESULT CCSymbol::get_PointFont(ICFont** pVal) {
    if (!pVal) return E_POINTER;
    return Guarded([&] {
        if (!m_pointFont) {
            CCFont* font = NewObject<CCFont>();
            if (!font) return E_OUTOFMEMORY;
            ComPtr<ICFont> held = ComPtr<ICFont>::Adopt(font);
            BStr name(std::u16string_view(u"Wingdings"));
            held->put_Name(name.get());
            held->put_Color(kPointFontColor);
            // Stored only after its name and colour are set, so a failure before this point leaves
            // no font and the next call starts afresh.
            m_pointFont = held;
        }
        *pVal = ComPtr<ICFont>(m_pointFont).detach();
        return S_OK;
    });
}

HRESULT CCSymbol::putref_PointFont(ICFont* newVal) {
    // Null is ignored with S_OK, so a font can be replaced here but not removed. Setting the same
    // font again keeps the drawer.
    if (!newVal || newVal == m_pointFont.get()) return S_OK;
    m_pointFont = ComPtr<ICFont>(newVal);
    // A glyph drawer made before draws with the font it was made with.
    m_symbol.DropDrawer();
    return S_OK;
}

HRESULT CCSymbol::get_IsPointFontCreated(VARIANT_BOOL* pVal) {
    // Lets a caller test for the font without creating it, which get_PointFont would do.
    return Read<VARIANT_BOOL>(pVal, m_pointFont ? VARIANT_TRUE : VARIANT_FALSE);
}

HRESULT CCSymbol::get_CharIndex(int32_t* pVal) { return Read(pVal, m_symbol.GetGlyphIndex()); }

HRESULT CCSymbol::put_CharIndex(int32_t newVal) {
    m_symbol.SetGlyphIndex(newVal);
    return S_OK;
}

}  // namespace korvel
