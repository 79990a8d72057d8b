// A glyph of a TrueType font as the marker (point style 501), centred on
// the point and turned with the surface's rotation plus the drawer's
// angle. The symbol size is the font size in points.
#ifndef KORVEL_DRAWING_DRAWERS_CFONTDRAWER_H
#define KORVEL_DRAWING_DRAWERS_CFONTDRAWER_H

#include "drawing/drawers/CCommonDrawer.h"

namespace korvel {

class CTrueFont;

class CFontDrawer : public CCommonDrawer {
public:
    // Draws with `font` (one reference held), or, when it is null, with a
    // 12-pixel "Wingdings" of its own.
    explicit CFontDrawer(CTrueFont* font);

    // The glyph's box, valid after Attach.
    SIZE GetSize() override;
    int GetMargin() override;
    int IsGlyphDrawer() override;
    BOOL DrawPoint(CDrawDC* dc, int x, int y) override;
    ~CFontDrawer() override;

    BOOL Attach(CDrawDC* dc) override;
    BOOL Detach(CDrawDC* dc) override;

    // 0-255; other values are ignored.
    void SetGlyphIndex(int index);
    int GetGlyphIndex() const { return m_glyph; }
    CTrueFont* GetFont() const { return m_font; }

private:
    int32_t m_glyph = 65;
    CTrueFont* m_font = nullptr;
    UINT m_oldAlign = 0;
    int32_t m_baselineOffset = 0;
    int32_t m_boxWidth = 0;
    int32_t m_boxHeight = 0;
    int32_t m_escapement = 0;  // tenths of a degree, while attached
};

}  // namespace korvel

#endif
