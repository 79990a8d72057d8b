// Draws screen geometry in one symbol's style on a surface: points as
// markers, lines in a line style, polygons, ellipses and rectangles with a
// fill. Every drawer also offers IDCInit: attach it to a surface before a
// run of shapes (that creates and selects its pens and brushes) and detach
// it afterwards; a detached drawer draws with whatever the surface holds.
//
// Coordinates are device pixels; POINT arrays hold x, y pairs. Drawing
// operations answer 1 for success and 0 for failure. Some styles draw in
// several passes: the surface's pass number (CDrawDC::GetPassNumber) picks
// what a call draws, and GetPassCount tells how many passes a shape needs.
//
// An internal interface: QueryInterface refuses every request (E_ABORT),
// references are counted with interlocked operations, and the last Release
// deletes the drawer. The order of the virtual operations is part of the
// contract.
#ifndef KORVEL_DRAWING_IDRAWER_H
#define KORVEL_DRAWING_IDRAWER_H

#include <korvel/automation.h>

#include "platform/gdil/Gdi.h"

namespace korvel {

class CDrawDC;
class IDCInit;

// The largest marker size or line width, in pixels, a drawer works with.
// Sizes come from hosts unchecked (a Symbol's Size may be 2147483647) and
// drawers add, double and square them: clamped to this bound first, no
// arithmetic overflows and no drawing runs for longer than a picture the
// size of a device would take.
inline constexpr int kMaxDrawerSize = 32767;

struct IDrawer : IUnknown {
    // Width and height are clamped to +-kMaxDrawerSize; GetSize answers
    // the clamped values.
    virtual void SetSize(int width, int height) = 0;
    virtual SIZE GetSize() = 0;
    // How far drawing may reach beyond the geometry, in pixels: clip
    // rectangles are grown by it so that no cut edge shows.
    virtual int GetMargin() = 0;
    // 1, or 2 and 3 for styles whose inner lines are drawn after every
    // casing of a layer (see CScreenShapes).
    virtual int GetPassCount() = 0;
    // 1 for glyph markers, 0 for every other drawer.
    virtual int IsGlyphDrawer() = 0;
    virtual BOOL DrawPoint(CDrawDC* dc, int x, int y) = 0;
    virtual BOOL DrawSegment(CDrawDC* dc, int x1, int y1, int x2, int y2) = 0;
    virtual BOOL DrawPolygon(CDrawDC* dc, const POINT* points, int count) = 0;
    // `counts` holds the point count of each of the `parts` rings, whose
    // points follow one another in `points`.
    virtual BOOL DrawPolyPolygon(CDrawDC* dc, const POINT* points, const int* counts, int parts) = 0;
    virtual BOOL DrawPolyline(CDrawDC* dc, const POINT* points, int count) = 0;
    virtual BOOL DrawEllipse(CDrawDC* dc, const RECT* box) = 0;
    virtual BOOL DrawRectangle(CDrawDC* dc, const RECT* box) = 0;
    virtual ~IDrawer() = default;
    // Degrees, clockwise on screen; markers that turn add it to the map's
    // rotation.
    virtual void SetAngle(double angle) = 0;
    virtual double GetAngle() = 0;
    virtual void SetFillColor(COLORREF color) = 0;
    virtual COLORREF GetFillColor() = 0;
    virtual void SetLineColor(COLORREF color) = 0;
    virtual COLORREF GetLineColor() = 0;
    // The drawer's IDCInit (never null; not counted separately).
    virtual IDCInit* GetDCInit() = 0;
};

}  // namespace korvel

#endif
