// Lines in the sixteen line styles (eLineStyle): 0 none, 1 solid, 2-5 the
// dashed pens, 6 railroad (ticks across the line), 7-11 roads (a casing in
// the line colour under an inner line in the inner colour, solid or
// dashed), 12 road with a centre line, 13-15 arrows at the start, the end
// or both ends. Roads draw their casing in pass 1, the inner line in
// pass 2 and the centre line in pass 3 (see CScreenShapes).
//
// The pens exist only while the drawer is attached to a surface. A width
// of 0 always gives an invisible pen.
#ifndef KORVEL_DRAWING_DRAWERS_CARCDRAWER_H
#define KORVEL_DRAWING_DRAWERS_CARCDRAWER_H

#include "drawing/drawers/CCommonDrawer.h"

namespace korvel {

enum eLineStyle {
    mcNullLine = 0,
    mcSolidLine = 1,
    mcDashLine = 2,
    mcDotLine = 3,
    mcDashDotLine = 4,
    mcDashDotDotLine = 5,
    mcRailRoad = 6,
    mcRoad = 7,
    mcRoadDash = 8,
    mcRoadDot = 9,
    mcRoadDashDot = 10,
    mcRoadDashDotDot = 11,
    mcRoadCenterLine = 12,
    mcArrowStart = 13,
    mcArrowEnd = 14,
    mcArrowBoth = 15,
};

// A pen as every drawer makes them: cosmetic for solid and null pens and
// for widths below 2, geometric (so dashes keep their pattern) otherwise;
// width 0 gives a null pen. Null when the pen cannot be made.
HPEN MakeDrawerPen(int style, int width, COLORREF color);

class CArcDrawer : public CCommonDrawer {
public:
    // Width 1, line colour 0, fill colour 255, inner colour 0xFFFFFF.
    explicit CArcDrawer(int lineStyle = mcSolidLine);

    int GetMargin() override;
    int GetPassCount() override;
    BOOL DrawSegment(CDrawDC* dc, int x1, int y1, int x2, int y2) override;
    BOOL DrawPolyline(CDrawDC* dc, const POINT* points, int count) override;
    ~CArcDrawer() override;

    BOOL Attach(CDrawDC* dc) override;
    BOOL Detach(CDrawDC* dc) override;

    // 0-15; other values are ignored.
    void SetLineStyle(int style);
    int GetLineStyle() const { return m_lineStyle; }
    void SetInnerColor(COLORREF color) { m_innerColor = color; }
    COLORREF GetInnerColor() const { return m_innerColor; }

    // The arrowhead's size in pixels for a pen width.
    static int ArrowSize(int width);

protected:
    // The pens of the line style; 0 (with nothing left made) on failure.
    BOOL CreatePens();
    void DeletePens();

    int32_t m_lineStyle;
    HPEN m_mainPen = nullptr;
    HPEN m_secondPen = nullptr;
    HPEN m_thirdPen = nullptr;
    COLORREF m_innerColor = 0xFFFFFF;
    HBRUSH m_arrowBrush = nullptr;
    HGDIOBJ m_oldPen = nullptr;

private:
    BOOL DrawRailroad(CDrawDC* dc, const POINT* points, int count);
    BOOL DrawArrows(CDrawDC* dc, const POINT* points, int count);
};

}  // namespace korvel

#endif
