/*
 * Holds the size, colours and angle that derived drawers share, and forwards each drawing call to
 * the surface with whatever pen and brush are selected there. Attach and Detach bracket the
 * drawing by saving and restoring the surface's state.
 */
#include "drawing/drawers/CCommonDrawer.h"

#include "drawing/CDrawDC.h"

#include <algorithm>

namespace korvel {

CCommonDrawer::~CCommonDrawer() = default;

// Clamps each side to the limit in both directions; zero and negative sizes pass through.
void CCommonDrawer::SetSize(int width, int height) {
    m_width = std::clamp(width, -kMaxDrawerSize, kMaxDrawerSize);
    m_height = std::clamp(height, -kMaxDrawerSize, kMaxDrawerSize);
}

SIZE CCommonDrawer::GetSize() { return SIZE{m_width, m_height}; }

int CCommonDrawer::GetMargin() { return m_width; }

int CCommonDrawer::GetPassCount() { return 1; }

int CCommonDrawer::IsGlyphDrawer() { return 0; }

// Success is tested against CLR_INVALID because black itself is 0.
BOOL CCommonDrawer::DrawPoint(CDrawDC* dc, int x, int y) { return dc->SetPixel(x, y, 0) != CLR_INVALID; }

BOOL CCommonDrawer::DrawSegment(CDrawDC* dc, int x1, int y1, int x2, int y2) {
    dc->MoveTo(x1, y1);
    return dc->LineTo(x2, y2);
}

BOOL CCommonDrawer::DrawPolygon(CDrawDC* dc, const POINT* points, int count) { return dc->Polygon(points, count); }

BOOL CCommonDrawer::DrawPolyPolygon(CDrawDC* dc, const POINT* points, const int* counts, int parts) {
    return dc->PolyPolygon(points, counts, parts);
}

BOOL CCommonDrawer::DrawPolyline(CDrawDC* dc, const POINT* points, int count) { return dc->Polyline(points, count); }

BOOL CCommonDrawer::DrawEllipse(CDrawDC* dc, const RECT* box) { return dc->Ellipse(box); }

BOOL CCommonDrawer::DrawRectangle(CDrawDC* dc, const RECT* box) { return dc->Rectangle(box); }

void CCommonDrawer::SetAngle(double angle) { m_angle = angle; }

double CCommonDrawer::GetAngle() { return m_angle; }

void CCommonDrawer::SetFillColor(COLORREF color) { m_fillColor = color; }

COLORREF CCommonDrawer::GetFillColor() { return m_fillColor; }

void CCommonDrawer::SetLineColor(COLORREF color) { m_lineColor = color; }

COLORREF CCommonDrawer::GetLineColor() { return m_lineColor; }

// Pair each Attach with one Detach: a second Attach would overwrite the saved id.
BOOL CCommonDrawer::Attach(CDrawDC* dc) {
    m_savedState = dc->SaveDC();
    return m_savedState != 0;
}

// The id is cleared after use, so a Detach without an Attach restores nothing and returns 0.
BOOL CCommonDrawer::Detach(CDrawDC* dc) {
    BOOL restored = m_savedState != 0 ? dc->RestoreDC(m_savedState) : 0;
    m_savedState = 0;
    return restored;
}

}  // namespace korvel
