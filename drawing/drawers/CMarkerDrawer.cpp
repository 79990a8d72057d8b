/*
 * Draws the eleven built-in point markers, from circles and stars to an arrow, around a given
 * point. Attach prepares the outline pen and fill through CPolygonDrawer and adds a brush in the
 * line colour for the inner centres. DrawPoint turns the surface about the point, calls the shape
 * routine that kStyles holds for the style, and resets the turn. The shape routines therefore work
 * out upright coordinates from m_width and m_height alone.
 */
#include "drawing/drawers/CMarkerDrawer.h"

#include "drawing/CDrawDC.h"
#include "drawing/drawers/DrawerMath.h"

#include <algorithm>
#include <cmath>

namespace korvel {

// Indexed by the point style.
const CMarkerDrawer::DrawStyle CMarkerDrawer::kStyles[11] = {
    &CMarkerDrawer::DrawCircle,
    &CMarkerDrawer::DrawStar,
    &CMarkerDrawer::DrawRhomb,
    &CMarkerDrawer::DrawSquare,
    &CMarkerDrawer::DrawTriangle,
    &CMarkerDrawer::DrawCross,
    &CMarkerDrawer::DrawCircleSmallCenter,
    &CMarkerDrawer::DrawCircleLargeCenter,
    &CMarkerDrawer::DrawSquareSmallCenter,
    &CMarkerDrawer::DrawSquareLargeCenter,
    &CMarkerDrawer::DrawArrow,
};

// DrawPoint indexes kStyles without a check, so the constructor and SetPointStyle must keep the
// style within 0-10.
CMarkerDrawer::CMarkerDrawer(int pointStyle)
    : CPolygonDrawer(mcSolidFill), m_pointStyle(pointStyle >= 0 && pointStyle <= 10 ? pointStyle : 0) {}

CMarkerDrawer::~CMarkerDrawer() {
    if (m_centreBrush) DeleteObject(m_centreBrush);
}

// Attach picks the pen width by style, so a change to or from the cross shows its own width only
// after the next Attach.
void CMarkerDrawer::SetPointStyle(int style) {
    if (style >= 0 && style <= 10) m_pointStyle = style;
}

BOOL CMarkerDrawer::Attach(CDrawDC* dc) {
    // A non-null centre brush marks the drawer as attached.
    if (m_centreBrush) Detach(dc);
    // The outline stays thin whatever the marker size; the cross is drawn
    // with its pen alone, so it gets two pixels.
    int width = m_width;
    int height = m_height;
    int pen = m_pointStyle == mcCrossPoint ? 2 : 1;
    m_width = pen;
    m_height = pen;
    BOOL attached = CPolygonDrawer::Attach(dc);
    // The marker size goes back before the result is tested, so a failed Attach does not leave the
    // pen width as the size.
    m_width = width;
    m_height = height;
    if (!attached) return 0;
    m_centreBrush = CreateSolidBrush(m_lineColor);
    if (!m_centreBrush) {
        CPolygonDrawer::Detach(dc);
        return 0;
    }
    return 1;
}

BOOL CMarkerDrawer::Detach(CDrawDC* dc) {
    if (m_centreBrush) DeleteObject(m_centreBrush);
    m_centreBrush = nullptr;
    return CPolygonDrawer::Detach(dc);
}

BOOL CMarkerDrawer::DrawPoint(CDrawDC* dc, int x, int y) {
    double rotation = dc->GetRotation() + m_angle;
    if (rotation != 0) dc->SetRotation(x, y, rotation);
    BOOL drawn = 0;
    try {
        const DrawStyle style = kStyles[m_pointStyle];
        drawn = (this->*style)(dc, x, y);
    } catch (...) {
        // Reset before rethrowing, so that an exception does not leave the surface turned about
        // this point.
        dc->ResetRotation();
        throw;
    }
    dc->ResetRotation();
    return drawn;
}

// Fills ten corners, 36 degrees apart, clockwise from the top: even indexes on the outer radius,
// odd ones on the inner. A 20 x 20 star has radii 10 and 4, so points[0] is (x, y - 10) and
// points[1] is (x + 2, y - 3). Because floor rounds negatives away from zero, the matching left
// corner, points[9], is (x - 3, y - 3).
void CMarkerDrawer::StarPoints(int x, int y, int width, int height, POINT points[10]) {
    // Single precision throughout, so the corners fall where they always
    // have.
    float outer = static_cast<float>(std::max(width >> 1, height >> 1));
    float inner = std::max(static_cast<float>(width) / 5.0f, static_cast<float>(height) / 5.0f);
    const float step = 0.6283184f;
    float t = 0;
    for (int i = 0; i < 10; i += 2) {
        points[i] = POINT{x + static_cast<LONG>(std::floor(outer * std::sin(t))),
                          y - static_cast<LONG>(std::floor(outer * std::cos(t)))};
        t += step;
        points[i + 1] = POINT{x + static_cast<LONG>(std::floor(inner * std::sin(t))),
                              y - static_cast<LONG>(std::floor(inner * std::cos(t)))};
        t += step;
    }
}

// Scales a template on a ten-unit grid whose y runs upwards, hence the subtraction from y. Width
// 20 doubles it: the tip (0,5) lands at (x, y - 10). The height plays no part.
void CMarkerDrawer::ArrowPoints(int x, int y, int width, POINT points[8]) {
    static constexpr int kTemplate[8][2] = {{-5, 0}, {0, 5}, {5, 0}, {2, 0}, {2, -5}, {-2, -5}, {-2, 0}, {-5, 0}};
    double scale = width / 10.0;
    for (int i = 0; i < 8; ++i)
        points[i] = POINT{x + RoundToInt(kTemplate[i][0] * scale), y - RoundToInt(kTemplate[i][1] * scale)};
}

BOOL CMarkerDrawer::DrawCircle(CDrawDC* dc, int x, int y) {
    int hw = m_width >> 1;
    int hh = m_height >> 1;
    // An odd size loses a pixel to the halving: 9 gives 4 on each side.
    RECT box{x - hw, y - hh, x + hw, y + hh};
    return DrawEllipse(dc, &box);
}

BOOL CMarkerDrawer::DrawStar(CDrawDC* dc, int x, int y) {
    POINT points[10];
    StarPoints(x, y, m_width, m_height, points);
    return DrawPolygon(dc, points, 10);
}

BOOL CMarkerDrawer::DrawRhomb(CDrawDC* dc, int x, int y) {
    int hw = m_width >> 1;
    int hh = m_height >> 1;
    POINT points[4] = {{x - hw, y}, {x, y - hh}, {x + hw, y}, {x, y + hh}};
    return DrawPolygon(dc, points, 4);
}

BOOL CMarkerDrawer::DrawSquare(CDrawDC* dc, int x, int y) {
    int hw = m_width >> 1;
    int hh = m_height >> 1;
    RECT box{x - hw, y - hh, x + hw, y + hh};
    return DrawRectangle(dc, &box);
}

BOOL CMarkerDrawer::DrawTriangle(CDrawDC* dc, int x, int y) {
    int hw = m_width >> 1;
    int hh = m_height >> 1;
    POINT points[3] = {{x - hw, y + hh}, {x + hw, y + hh}, {x, y - hh}};
    return DrawPolygon(dc, points, 3);
}

BOOL CMarkerDrawer::DrawCross(CDrawDC* dc, int x, int y) {
    int hw = m_width >> 1;
    int hh = m_height >> 1;
    BOOL drawn = 1;
    for (POINT end : {POINT{x - hw, y - hh}, POINT{x + hw, y - hh}, POINT{x - hw, y + hh}, POINT{x + hw, y + hh}}) {
        dc->MoveTo(x, y);
        // LineTo stands before `&& drawn` so that one failed arm does not stop the others from
        // being drawn.
        drawn = dc->LineTo(end) && drawn;
    }
    return drawn;
}

// Draws the filled middle at a fraction of the marker's half size. For size 20, divisor 3 gives 10
// / 3 = 3 on each side and divisor 2 gives 5. Call it after the outer shape, whose fill would
// otherwise cover it.
BOOL CMarkerDrawer::DrawCentre(CDrawDC* dc, int x, int y, int divisor, bool round) {
    int hw = (m_width >> 1) / divisor;
    int hh = (m_height >> 1) / divisor;
    HGDIOBJ previous = m_centreBrush ? dc->SelectBrush(m_centreBrush) : nullptr;
    BOOL drawn = round ? dc->Ellipse(x - hw, y - hh, x + hw, y + hh) : dc->Rectangle(x - hw, y - hh, x + hw, y + hh);
    if (previous) dc->SelectBrush(previous);
    return drawn;
}

BOOL CMarkerDrawer::DrawCircleSmallCenter(CDrawDC* dc, int x, int y) {
    BOOL drawn = DrawCircle(dc, x, y);
    // The centre is drawn even if the circle failed, and the result needs both.
    return DrawCentre(dc, x, y, 3, true) && drawn;
}

BOOL CMarkerDrawer::DrawCircleLargeCenter(CDrawDC* dc, int x, int y) {
    BOOL drawn = DrawCircle(dc, x, y);
    return DrawCentre(dc, x, y, 2, true) && drawn;
}

BOOL CMarkerDrawer::DrawSquareSmallCenter(CDrawDC* dc, int x, int y) {
    BOOL drawn = DrawSquare(dc, x, y);
    return DrawCentre(dc, x, y, 3, false) && drawn;
}

BOOL CMarkerDrawer::DrawSquareLargeCenter(CDrawDC* dc, int x, int y) {
    BOOL drawn = DrawSquare(dc, x, y);
    return DrawCentre(dc, x, y, 2, false) && drawn;
}

BOOL CMarkerDrawer::DrawArrow(CDrawDC* dc, int x, int y) {
    POINT points[8];
    ArrowPoints(x, y, m_width, points);
    return DrawPolygon(dc, points, 8);
}

}  // namespace korvel
