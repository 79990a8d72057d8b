// Converting one shape in map coordinates into screen points and drawing
// it: what the vector layer does per record and the Map's queue of drawing
// items does per item.
#ifndef KORVEL_MAP_SHAPETOSCREEN_H
#define KORVEL_MAP_SHAPETOSCREEN_H

#include "platform/gdil/Gdi.h"

#include <vector>

namespace korvel {

class CDrawDC;
class CShape32scr;
class IScaler;
struct IDrawer;
struct IShape;

// Working buffers reused from shape to shape and from draw to draw: they
// grow to the largest shape seen and are never shrunk or refilled.
struct ScreenPointBuffers {
    std::vector<POINT> converted;
    std::vector<POINT> clipped;
    std::vector<int> counts;
    // For a surface that draws partial pixels: the exact device positions
    // (x, y pairs) beside the converted and the clipped points, which keep
    // the points inside a pixel too; the rings of a polygon so kept, their
    // point counts and exact positions; and a part's distinct points for
    // the screen shape.
    std::vector<double> exact;
    std::vector<double> exactClipped;
    std::vector<POINT> smoothShape;
    std::vector<int> smoothCounts;
    std::vector<double> exactShape;
    std::vector<POINT> distinct;
};

// What the caller does with the screen shape besides drawing it.
struct ScreenShapeOptions {
    // Parts lying wholly outside the clip rectangle become runs along its
    // border, which never show but count for label anchors. When false
    // (nothing reads anchors from the screen shape) such parts are dropped
    // and runs along one border line are merged into their ends.
    bool keepOutsideParts = true;
};

// Converts `shape` (map coordinates) to device points through the scaler
// and draws it with `drawer` (null: convert only). Points and multipoints
// are drawn point by point, lines part by part, polygons all rings at once
// from `screen` (so a polygon is drawn only when `screen` is given). With
// `clip` set, lines and rings are clipped to `device` grown by the
// drawer's margin. Every part goes into `screen` when it is given.
//
// False when a line or polygon lies wholly off the device rectangle
// (nothing is drawn; markers of points outside may still reach in, so
// points go on), for a shape kind that cannot be drawn, and when the work
// throws.
bool ShapeToScreen(IShape* shape, CDrawDC* surface, const RECT& device, IScaler* scaler, IDrawer* drawer,
                   ScreenPointBuffers& buffers, bool clip, CShape32scr* screen, ScreenShapeOptions options = {});

}  // namespace korvel

#endif
