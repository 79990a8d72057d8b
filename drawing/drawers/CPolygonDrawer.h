// Filled polygons, ellipses and rectangles in the twelve fill styles
// (eFillStyle): 0 none, 1 solid, 2-7 hatches, 8-10 light, medium and dark
// grey patterns drawn in the fill colour with transparent gaps, 11 a
// picture. The outline uses the line style of CArcDrawer; passes 2 and 3
// draw only the outline's inner lines.
#ifndef KORVEL_DRAWING_DRAWERS_CPOLYGONDRAWER_H
#define KORVEL_DRAWING_DRAWERS_CPOLYGONDRAWER_H

#include "drawing/drawers/CArcDrawer.h"

#include <string>
#include <vector>

namespace korvel {

enum eFillStyle {
    mcTransparentFill = 0,
    mcSolidFill = 1,
    mcHorizontalFill = 2,
    mcVerticalFill = 3,
    mcFDiagonalFill = 4,
    mcBDiagonalFill = 5,
    mcCrossFill = 6,
    mcDiagCrossFill = 7,
    mcLightGrayFill = 8,
    mcGrayFill = 9,
    mcDarkGrayFill = 10,
    mcBitmapFill = 11,
};

class CPolygonDrawer : public CArcDrawer {
public:
    // Fill colour 0xAECCE1; the rest as CArcDrawer.
    explicit CPolygonDrawer(int fillStyle = mcSolidFill);

    BOOL DrawPolygon(CDrawDC* dc, const POINT* points, int count) override;
    BOOL DrawPolyPolygon(CDrawDC* dc, const POINT* points, const int* counts, int parts) override;
    BOOL DrawEllipse(CDrawDC* dc, const RECT* box) override;
    BOOL DrawRectangle(CDrawDC* dc, const RECT* box) override;
    ~CPolygonDrawer() override;

    BOOL Attach(CDrawDC* dc) override;
    BOOL Detach(CDrawDC* dc) override;

    // 0-11; other values are ignored.
    void SetFillStyle(int style);
    int GetFillStyle() const { return m_fillStyle; }
    // The picture of fill style 11. A path that cannot be loaded leaves no
    // picture, and the style then fills with the stock grey brush.
    void SetBitmapPath(const char16_t* path);
    bool HasPicture() const { return !m_picture.empty(); }

protected:
    int32_t m_fillStyle;
    HBRUSH m_fillBrush = nullptr;
    HGDIOBJ m_nullBrush = nullptr;
    HGDIOBJ m_oldBrush = nullptr;
    bool m_ownsFillBrush = false;
    std::u16string m_bitmapPath;
    std::vector<uint8_t> m_picture;  // packed DIB; empty without a picture

private:
    BOOL CreateFillBrush();
    // Draws one filled figure by the surface's pass, through the grey
    // patterns' two raster operations where the fill style needs them.
    template <typename Figure>
    BOOL DrawFilled(CDrawDC* dc, Figure&& figure);
};

}  // namespace korvel

#endif
