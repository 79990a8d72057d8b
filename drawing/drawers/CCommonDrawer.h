// The base of every drawer: size, colours and angle, reference counting,
// and plain drawing through whatever pen and brush the surface holds.
// Attach only saves the surface's state and Detach restores it.
#ifndef KORVEL_DRAWING_DRAWERS_CCOMMONDRAWER_H
#define KORVEL_DRAWING_DRAWERS_CCOMMONDRAWER_H

#include "drawing/IDCInit.h"
#include "drawing/IDrawer.h"
#include "platform/comrt/InternalObject.h"

#include <cstdint>

namespace korvel {

class CCommonDrawer : public CInternalObject<IDrawer>, public IDCInit {
public:
    // 8 x 8, fill and line colour 0xFF0000, angle 0, no references.
    CCommonDrawer() = default;
    CCommonDrawer(const CCommonDrawer&) = delete;
    CCommonDrawer& operator=(const CCommonDrawer&) = delete;

    void SetSize(int width, int height) override;
    SIZE GetSize() override;
    int GetMargin() override;
    int GetPassCount() override;
    int IsGlyphDrawer() override;
    // One black pixel.
    BOOL DrawPoint(CDrawDC* dc, int x, int y) override;
    BOOL DrawSegment(CDrawDC* dc, int x1, int y1, int x2, int y2) override;
    BOOL DrawPolygon(CDrawDC* dc, const POINT* points, int count) override;
    BOOL DrawPolyPolygon(CDrawDC* dc, const POINT* points, const int* counts, int parts) override;
    BOOL DrawPolyline(CDrawDC* dc, const POINT* points, int count) override;
    BOOL DrawEllipse(CDrawDC* dc, const RECT* box) override;
    BOOL DrawRectangle(CDrawDC* dc, const RECT* box) override;
    ~CCommonDrawer() override;
    void SetAngle(double angle) override;
    double GetAngle() override;
    void SetFillColor(COLORREF color) override;
    COLORREF GetFillColor() override;
    void SetLineColor(COLORREF color) override;
    COLORREF GetLineColor() override;
    IDCInit* GetDCInit() override { return this; }

    BOOL Attach(CDrawDC* dc) override;
    BOOL Detach(CDrawDC* dc) override;

protected:
    int m_savedState = 0;  // the surface's SaveDC id while attached
    int32_t m_width = 8;
    int32_t m_height = 8;
    COLORREF m_fillColor = 0xFF0000;
    COLORREF m_lineColor = 0xFF0000;
    double m_angle = 0;
};

}  // namespace korvel

#endif
