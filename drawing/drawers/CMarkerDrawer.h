// The eleven vector markers (ePointStyle 0-10): circle, star, rhomb,
// square, triangle, cross, circles and squares with a centre, and an arrow,
// filled and outlined as CPolygonDrawer does with a thin outline whatever
// the marker size. Markers turn with the surface's rotation plus the
// drawer's angle.
#ifndef KORVEL_DRAWING_DRAWERS_CMARKERDRAWER_H
#define KORVEL_DRAWING_DRAWERS_CMARKERDRAWER_H

#include "drawing/drawers/CPolygonDrawer.h"

namespace korvel {

enum ePointStyle {
    mcCirclePoint = 0,
    mcStarPoint = 1,
    mcRhombPoint = 2,
    mcSquarePoint = 3,
    mcTrianglePoint = 4,
    mcCrossPoint = 5,
    mcCircleSmallCenterPoint = 6,
    mcCircleLargeCenterPoint = 7,
    mcSquareSmallCenterPoint = 8,
    mcSquareLargeCenterPoint = 9,
    mcArrowPoint = 10,
    mcBitmapPoint = 500,
    mcFontPoint = 501,
};

class CMarkerDrawer : public CPolygonDrawer {
public:
    explicit CMarkerDrawer(int pointStyle = mcCirclePoint);

    // The marker centred on (x, y).
    BOOL DrawPoint(CDrawDC* dc, int x, int y) override;
    ~CMarkerDrawer() override;

    BOOL Attach(CDrawDC* dc) override;
    BOOL Detach(CDrawDC* dc) override;

    // 0-10; other values are ignored.
    void SetPointStyle(int style);
    int GetPointStyle() const { return m_pointStyle; }

    // The ten corners of the star of size (w, h) about (x, y), clockwise
    // from the top.
    static void StarPoints(int x, int y, int width, int height, POINT points[10]);
    // The eight corners of the arrow of width w about (x, y), pointing up.
    static void ArrowPoints(int x, int y, int width, POINT points[8]);

private:
    using DrawStyle = BOOL (CMarkerDrawer::*)(CDrawDC*, int, int);
    static const DrawStyle kStyles[11];

    BOOL DrawCircle(CDrawDC* dc, int x, int y);
    BOOL DrawStar(CDrawDC* dc, int x, int y);
    BOOL DrawRhomb(CDrawDC* dc, int x, int y);
    BOOL DrawSquare(CDrawDC* dc, int x, int y);
    BOOL DrawTriangle(CDrawDC* dc, int x, int y);
    BOOL DrawCross(CDrawDC* dc, int x, int y);
    BOOL DrawCircleSmallCenter(CDrawDC* dc, int x, int y);
    BOOL DrawCircleLargeCenter(CDrawDC* dc, int x, int y);
    BOOL DrawSquareSmallCenter(CDrawDC* dc, int x, int y);
    BOOL DrawSquareLargeCenter(CDrawDC* dc, int x, int y);
    BOOL DrawArrow(CDrawDC* dc, int x, int y);
    BOOL DrawCentre(CDrawDC* dc, int x, int y, int divisor, bool round);

    int32_t m_pointStyle;
    HBRUSH m_centreBrush = nullptr;
};

}  // namespace korvel

#endif
