// The settings of one drawing style (a point marker, a line style or a
// fill) and the drawer built from them. The drawer is made once, on the
// first GetDrawer, and kept until a setting changes: drawers attach to a
// surface only while they draw, so one drawer serves every render.
//
// Not locked: a symbol is used by one thread at a time.
#ifndef KORVEL_DRAWING_SYMBOLS_CBASESYMBOL_H
#define KORVEL_DRAWING_SYMBOLS_CBASESYMBOL_H

#include "drawing/IDrawer.h"
#include "platform/comrt/ComPtr.h"
#include "platform/gdil/Gdi.h"

#include <cstdint>
#include <string>

namespace korvel {

class CTrueFont;

// The kinds of drawer a symbol builds.
namespace SymbolKind {
inline constexpr int Point = 0;
inline constexpr int Line = 1;
inline constexpr int Fill = 2;
}  // namespace SymbolKind

// Point styles beyond the vector markers.
inline constexpr int kFirstStdBitmapStyle = 100;
inline constexpr int kLastStdBitmapStyle = 241;
inline constexpr int kPictureStyle = 500;
inline constexpr int kGlyphStyle = 501;
inline constexpr int kPictureFillStyle = 11;
// The transparent colour that means none.
inline constexpr COLORREF kNoTransparentColor = 0xFFFFFFFF;

class CBaseSymbol {
public:
    CBaseSymbol() = default;
    virtual ~CBaseSymbol() = default;
    CBaseSymbol(const CBaseSymbol&) = delete;
    CBaseSymbol& operator=(const CBaseSymbol&) = delete;

    // Every setting, bitmap path included, but not the drawer.
    void CopyTo(CBaseSymbol& other) const;

    // 0, 1 or 2 (SymbolKind); other values are ignored. The drawer is
    // dropped only when the kind changes.
    void SetType(int kind);
    int GetType() const { return m_kind; }

    // The setters below drop the drawer, even when the value is unchanged.
    void SetSize(int32_t size);
    void SetFillColor(COLORREF color);
    void SetLineColor(COLORREF color);
    // 0-10, 100-241, 500, 501; other values are ignored.
    void SetPointStyle(int32_t style);
    // 0-15; other values are ignored.
    void SetLineStyle(int32_t style);
    // 0-11; other values are ignored.
    void SetFillStyle(int32_t style);
    void SetTransparentColor(COLORREF color);
    void SetInnerColor(COLORREF color);
    // Null is ignored.
    void SetBitmapPath(const char16_t* path);
    void SetGlyphIndex(int32_t index);
    void SetRotation(double degrees);

    int32_t GetSize() const { return m_size; }
    COLORREF GetFillColor() const { return m_fillColor; }
    COLORREF GetLineColor() const { return m_lineColor; }
    int32_t GetPointStyle() const { return m_pointStyle; }
    int32_t GetLineStyle() const { return m_lineStyle; }
    int32_t GetFillStyle() const { return m_fillStyle; }
    COLORREF GetTransparentColor() const { return m_transparentColor; }
    COLORREF GetInnerColor() const { return m_innerColor; }
    const std::u16string& GetBitmapPath() const { return m_bitmapPath; }
    int32_t GetGlyphIndex() const { return m_glyphIndex; }
    double GetRotation() const { return m_rotation; }
    bool HasDrawer() const { return static_cast<bool>(m_drawer); }
    // The next GetDrawer builds a new drawer (the glyph font changed).
    void DropDrawer() { m_drawer = nullptr; }

    // The drawer of the current kind, with one reference for the caller
    // (nothing is handed out when `drawer` is null). `glyphFont` is the
    // font of glyph markers, or null for the drawer's own. Answers 0 when
    // no drawer can be made (unknown kind, no picture, no memory); nothing
    // is kept then.
    int GetDrawer(IDrawer** drawer, CTrueFont* glyphFont);

private:
    ComPtr<IDrawer> MakeDrawer(CTrueFont* glyphFont) const;

    int32_t m_kind = SymbolKind::Point;
    int32_t m_size = 8;
    COLORREF m_fillColor = 0xDEEFF7;
    COLORREF m_lineColor = 0;
    int32_t m_pointStyle = 0;
    int32_t m_lineStyle = 1;
    int32_t m_fillStyle = 1;
    COLORREF m_transparentColor = kNoTransparentColor;
    COLORREF m_innerColor = 0xFFFFFF;
    std::u16string m_bitmapPath;
    int32_t m_glyphIndex = 65;
    double m_rotation = 0;
    ComPtr<IDrawer> m_drawer;
};

}  // namespace korvel

#endif
