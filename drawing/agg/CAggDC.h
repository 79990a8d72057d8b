// The antialiased surface: the drawing surface over the 32-bit map image
// whose lines, outlines, solid fills, ellipses, rectangles, pies and
// MoveTo/LineTo strokes are drawn antialiased by the canvas, while text,
// pixels, raster operations, hatch, pattern and picture fills and bitmap
// markers stay on the device context over the same pixels.
//
// Drawers do not know the difference: they select pens and brushes as
// usual, and the surface reads those objects back to set up the canvas.
// Device points lie on the canvas where the aliased surface puts them: the
// vertices of a filled polygon or rectangle are pixel corners, strokes run
// through pixel centres, ellipses and pies are filled inside their outline
// through the pixel centres, and figures given by a box (ellipse,
// rectangle) leave out its right and bottom edge as there.
#ifndef KORVEL_DRAWING_AGG_CAGGDC_H
#define KORVEL_DRAWING_AGG_CAGGDC_H

#include "drawing/CDrawDC.h"
#include "drawing/agg/MyAgg2D.h"

#include <vector>

namespace korvel {

class CAggDC : public CDrawDC {
public:
    CAggDC();
    ~CAggDC() override;

    // As the base; the canvas then draws on the image's pixels, which must
    // be 32 bits deep (any other image leaves the canvas detached and the
    // primitives fall back to the device context).
    void AttachImage(MapImage* image) override;
    HGDIOBJ SelectBrush(HGDIOBJ brush) override;
    HGDIOBJ SelectPen(HGDIOBJ pen) override;
    // Starts a new canvas path; the device context's current position is
    // left alone, so every LineTo needs its own MoveTo.
    POINT MoveTo(int x, int y) override;
    POINT MoveTo(POINT point) override;
    BOOL LineTo(int x, int y) override;
    BOOL LineTo(POINT point) override;
    BOOL Polyline(const POINT* points, int count) override;
    BOOL Ellipse(const RECT* rect) override;
    BOOL Ellipse(int left, int top, int right, int bottom) override;
    BOOL Rectangle(const RECT* rect) override;
    BOOL Rectangle(int left, int top, int right, int bottom) override;
    BOOL Polygon(const POINT* points, int count) override;
    BOOL PolyPolygon(const POINT* points, const int* counts, int rings) override;
    BOOL Pie(POINT centre, int radius, double start, double sweep) override;
    BOOL SetRotation(int x, int y, double angle) override;
    BOOL ResetRotation() override;

    MyAgg2D& GetCanvas() { return m_canvas; }

    // Device points known more exactly than whole pixels, for the figures
    // drawn next: while set, a polyline, polygon or set of rings whose
    // points lie within `points`' `count` is drawn from the matching x, y
    // pairs of `exact` instead, so that its edges keep their place within
    // a pixel. Any other figure, and the fills the device context does,
    // keep the whole points. Exact positions are where edges and the middle
    // of strokes lie, with no shift to pixel centres. Both arrays are
    // borrowed; clear them (nulls) before they go.
    void SetExactPoints(const POINT* points, const double* exact, int count);
    // Whether the canvas draws (so exact points would be used).
    bool DrawsPartialPixels() const { return m_canvas.attached(); }

private:
    // Reads the pen or brush into the canvas.
    void ConfigurePen(HGDIOBJ pen);
    void ConfigureBrush(HGDIOBJ brush);
    // Before every canvas draw: the canvas follows what the device context
    // has selected (RestoreDC may have changed it behind the surface), and
    // takes the context's viewport origin and clip, so a map or legend
    // drawn at an offset into this surface lands where the context says.
    // False when the canvas cannot draw.
    bool PrepareCanvas();
    // The points as doubles: their exact positions where set, else the
    // whole points in the point buffer; sets the canvas's shifts for them.
    const double* Convert(const POINT* points, int count);
    // Fills the figure on the device context with the selected brush and
    // no outline, for brushes the canvas cannot paint.
    template <class Figure>
    void FillOnContext(Figure&& figure);

    MyAgg2D m_canvas;
    std::vector<double> m_points;
    const POINT* m_exactPoints = nullptr;
    const double* m_exact = nullptr;
    int m_exactCount = 0;
    HPEN m_nullPen = nullptr;
    BOOL m_penActive = 1;
    BOOL m_solidBrush = 0;
    // The brush paints nothing at all (null or hollow).
    bool m_nullBrush = false;
    HGDIOBJ m_canvasPen = nullptr;
    HGDIOBJ m_canvasBrush = nullptr;
    // Where the canvas path starts for the next LineTo.
    double m_startX = 0;
    double m_startY = 0;
};

}  // namespace korvel

#endif
