// A picture file as the marker (point style 500), drawn centred on the
// point at the symbol size; it never turns with the map.
#ifndef KORVEL_DRAWING_DRAWERS_CBITMAPDRAWER_H
#define KORVEL_DRAWING_DRAWERS_CBITMAPDRAWER_H

#include "drawing/drawers/CCommonDrawer.h"
#include "drawing/pictures/CDIB.h"

#include <string>

namespace korvel {

class CBitmapDrawer : public CCommonDrawer {
public:
    CBitmapDrawer() = default;

    // (w, picture height) when the width equals the picture's, else (w, h).
    SIZE GetSize() override;
    int GetMargin() override;
    // Nothing (0) without a picture.
    BOOL DrawPoint(CDrawDC* dc, int x, int y) override;
    ~CBitmapDrawer() override;

    BOOL Attach(CDrawDC* dc) override;
    BOOL Detach(CDrawDC* dc) override;

    // 1 when the picture was loaded; an empty or unreadable path answers 0
    // and leaves no picture.
    BOOL LoadPicture(const char16_t* path);
    // CLR_INVALID: no transparent colour.
    void SetTransparentColor(COLORREF color) { m_transparentColor = color; }
    bool HasPicture() const { return m_hasPicture; }

private:
    std::u16string m_path;
    CDIBEx m_picture;
    bool m_hasPicture = false;
    COLORREF m_transparentColor = CLR_INVALID;
    int32_t m_pictureWidth = 0;
    int32_t m_pictureHeight = 0;
};

}  // namespace korvel

#endif
