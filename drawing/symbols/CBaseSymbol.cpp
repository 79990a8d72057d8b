/*
 * Turns a set of style settings into a drawer and keeps it for reuse. A setter that accepts its
 * value stores it and drops the kept drawer; GetDrawer then has MakeDrawer build a new one from
 * the current settings. The kind chooses the drawer class and, for points, the point style chooses
 * further. A new setting needs the same treatment: copied in CopyTo, passed on in MakeDrawer, and
 * dropping the drawer when set.
 */
#include "drawing/symbols/CBaseSymbol.h"

#include "drawing/drawers/CArcDrawer.h"
#include "drawing/drawers/CBitmapDrawer.h"
#include "drawing/drawers/CFontDrawer.h"
#include "drawing/drawers/CMarkerDrawer.h"
#include "drawing/drawers/CPolygonDrawer.h"
#include "drawing/drawers/CStdBitmapDrawer.h"

#include <new>

namespace korvel {

namespace {

// Because SetPointStyle admits nothing else, the last branch for points in MakeDrawer can take
// what remains as a marker style from 0 to 10.
bool IsPointStyle(int32_t style) {
    return (style >= 0 && style <= 10) || (style >= kFirstStdBitmapStyle && style <= kLastStdBitmapStyle) ||
           style == kPictureStyle || style == kGlyphStyle;
}

}  // namespace

void CBaseSymbol::CopyTo(CBaseSymbol& other) const {
    // Copying onto itself would change no setting but still drop the drawer.
    if (&other == this) return;
    other.m_kind = m_kind;
    other.m_size = m_size;
    other.m_fillColor = m_fillColor;
    other.m_lineColor = m_lineColor;
    other.m_pointStyle = m_pointStyle;
    other.m_lineStyle = m_lineStyle;
    other.m_fillStyle = m_fillStyle;
    other.m_transparentColor = m_transparentColor;
    other.m_innerColor = m_innerColor;
    other.m_bitmapPath = m_bitmapPath;
    other.m_glyphIndex = m_glyphIndex;
    other.m_rotation = m_rotation;
    // The target's drawer was built from its former settings; the source keeps its own.
    other.DropDrawer();
}

void CBaseSymbol::SetType(int kind) {
    // An unchanged kind must return early: CCSymbol sets the kind before each drawer request, and
    // dropping the drawer here would rebuild it every time.
    if (kind < SymbolKind::Point || kind > SymbolKind::Fill || kind == m_kind) return;
    m_kind = kind;
    DropDrawer();
}

void CBaseSymbol::SetSize(int32_t size) {
    m_size = size;
    DropDrawer();
}

void CBaseSymbol::SetFillColor(COLORREF color) {
    m_fillColor = color;
    DropDrawer();
}

void CBaseSymbol::SetLineColor(COLORREF color) {
    m_lineColor = color;
    DropDrawer();
}

void CBaseSymbol::SetPointStyle(int32_t style) {
    if (!IsPointStyle(style)) return;
    m_pointStyle = style;
    DropDrawer();
}

void CBaseSymbol::SetLineStyle(int32_t style) {
    if (style < 0 || style > 15) return;
    m_lineStyle = style;
    DropDrawer();
}

void CBaseSymbol::SetFillStyle(int32_t style) {
    if (style < 0 || style > 11) return;
    m_fillStyle = style;
    DropDrawer();
}

void CBaseSymbol::SetTransparentColor(COLORREF color) {
    m_transparentColor = color;
    DropDrawer();
}

void CBaseSymbol::SetInnerColor(COLORREF color) {
    m_innerColor = color;
    DropDrawer();
}

void CBaseSymbol::SetBitmapPath(const char16_t* path) {
    if (!path) return;
    m_bitmapPath = path;
    DropDrawer();
}

void CBaseSymbol::SetGlyphIndex(int32_t index) {
    m_glyphIndex = index;
    DropDrawer();
}

void CBaseSymbol::SetRotation(double degrees) {
    m_rotation = degrees;
    DropDrawer();
}

// Each branch hands the new drawer to `made` before calling its setters, so an early return or an
// exception releases it. The typed pointer beside it is used for the settings of that class.
ComPtr<IDrawer> CBaseSymbol::MakeDrawer(CTrueFont* glyphFont) const {
    ComPtr<IDrawer> made;
    switch (m_kind) {
        case SymbolKind::Fill: {
            auto* fill = new CPolygonDrawer(m_fillStyle);
            made = ComPtr<IDrawer>(fill);
            fill->SetFillColor(m_fillColor);
            fill->SetLineColor(m_lineColor);
            fill->SetInnerColor(m_innerColor);
            fill->SetLineStyle(m_lineStyle);
            if (m_fillStyle == kPictureFillStyle) fill->SetBitmapPath(m_bitmapPath.c_str());
            break;
        }
        case SymbolKind::Line: {
            auto* line = new CArcDrawer(m_lineStyle);
            made = ComPtr<IDrawer>(line);
            line->SetFillColor(m_fillColor);
            line->SetLineColor(m_lineColor);
            line->SetInnerColor(m_innerColor);
            break;
        }
        case SymbolKind::Point:
            if (m_pointStyle >= kFirstStdBitmapStyle && m_pointStyle <= kLastStdBitmapStyle) {
                auto* bitmap = new CStdBitmapDrawer();
                made = ComPtr<IDrawer>(bitmap);
                // The marker's pixel size follows the width: size first.
                bitmap->SetSize(m_size, m_size);
                bitmap->SetStyle(m_pointStyle);
            } else if (m_pointStyle == kPictureStyle) {
                auto* picture = new CBitmapDrawer();
                made = ComPtr<IDrawer>(picture);
                // A picture that cannot be loaded yields no drawer, and since nothing is kept, the
                // next GetDrawer tries the load again.
                if (!picture->LoadPicture(m_bitmapPath.c_str())) return nullptr;
                // The value for no colour is a marker, not a colour, so it is not passed on.
                if (m_transparentColor != kNoTransparentColor) picture->SetTransparentColor(m_transparentColor);
            } else if (m_pointStyle == kGlyphStyle) {
                auto* glyph = new CFontDrawer(glyphFont);
                made = ComPtr<IDrawer>(glyph);
                glyph->SetGlyphIndex(m_glyphIndex);
                glyph->SetAngle(m_rotation);
            } else {
                auto* marker = new CMarkerDrawer(m_pointStyle);
                made = ComPtr<IDrawer>(marker);
                marker->SetFillColor(m_fillColor);
                marker->SetLineColor(m_lineColor);
                marker->SetInnerColor(m_innerColor);
                marker->SetLineStyle(m_lineStyle);
                marker->SetFillStyle(m_fillStyle);
                if (m_fillStyle == kPictureFillStyle) marker->SetBitmapPath(m_bitmapPath.c_str());
                marker->SetAngle(m_rotation);
            }
            break;
        default: return nullptr;
    }
    // Shared by all kinds, so lines and fills receive the symbol's size too, as equal width and
    // height.
    made->SetSize(m_size, m_size);
    return made;
}

// The font matters only when a drawer is built: while one is kept, a different `glyphFont` has no
// effect until DropDrawer is called.
int CBaseSymbol::GetDrawer(IDrawer** drawer, CTrueFont* glyphFont) {
    if (!m_drawer) {
        try {
            m_drawer = MakeDrawer(glyphFont);
        } catch (...) {
            m_drawer = nullptr;
        }
        if (!m_drawer) return 0;
    }
    // The temporary copy takes a reference of its own and detach passes it to the caller, so the
    // drawer outlives a later DropDrawer for as long as the caller holds it.
    if (drawer) *drawer = ComPtr<IDrawer>(m_drawer).detach();
    return 1;
}

}  // namespace korvel
