// The antialiased canvas under the 32-bit map image: a path with an affine
// transform, filled with the even-odd rule (as the aliased surface fills)
// and stroked with round caps and joins, or with butt-ended dashes for the
// dashed line styles, blended onto blue-green-red-unused pixels. Strokes
// pass over vertices closer than an eighth of a pixel to the one before.
//
// Coordinates are continuous pixel coordinates: pixel (x, y) is the square
// [x, x + 1) x [y, y + 1). The canvas knows nothing of device contexts;
// whoever drives it says how far fills and strokes are moved after the
// transform (pixelShift), which is how a device point comes to lie on a
// pixel corner for one and on a pixel centre for the other. AGG stays
// inside the source file.
#ifndef KORVEL_DRAWING_AGG_MYAGG2D_H
#define KORVEL_DRAWING_AGG_MYAGG2D_H

#include <cstdint>
#include <memory>
#include <vector>

namespace korvel {

class MyAgg2D {
public:
    // What drawPath puts on the pixels.
    enum DrawPathFlag { FillOnly = 0, StrokeOnly = 1, FillAndStroke = 2, FillWithLineColor = 3 };

    // A 2 x 3 affine matrix: x' = sx x + shx y + tx, y' = shy x + sy y + ty.
    struct Affine {
        double sx = 1, shy = 0, shx = 0, sy = 1, tx = 0, ty = 0;
    };

    MyAgg2D();
    ~MyAgg2D();
    MyAgg2D(const MyAgg2D&) = delete;
    MyAgg2D& operator=(const MyAgg2D&) = delete;

    // Draws into `width` x `height` pixels of four bytes; `stride` is the
    // distance from one row to the next one down, negative when the rows
    // are stored bottom-up (then `buffer` is the first stored row, the
    // bottom one). The buffer is borrowed. The clip becomes the buffer.
    void attach(uint8_t* buffer, unsigned width, unsigned height, int stride);
    void detach();
    bool attached() const;

    // Colours are 0x00BBGGRR; the canvas paints them opaque.
    void lineColor(uint32_t colour);
    void noLine();
    bool hasLine() const { return m_line; }
    void fillColor(uint32_t colour);
    void noFill();
    bool hasFill() const { return m_fill; }
    uint32_t lineColorRef() const { return m_lineColour; }
    uint32_t fillColorRef() const { return m_fillColour; }

    // Sets the stroke width and rebuilds the dash list, which scales with it.
    void lineWidth(double width);
    double lineWidth() const { return m_lineWidth; }
    // Line styles 0 none, 1 solid, 2 dash, 3 dot, 4 dash-dot, 5
    // dash-dot-dot; anything else strokes solid.
    void setLineStyle(int style);
    int lineStyle() const { return m_lineStyle; }
    // On and off lengths as the stroke lays them down; empty when solid.
    const std::vector<double>& dashes() const { return m_dashes; }

    // Later drawing goes through `m` after the current transform.
    void affine(const Affine& m);
    void translate(double dx, double dy);
    void rotate(double radians);
    void resetTransformations();
    const Affine& transformations() const { return m_user; }
    // A device offset applied after the transform (a viewport origin).
    void viewportOffset(double dx, double dy);
    // Fills are moved by `fill` and strokes by `stroke` in x and y, after
    // the transform; both 0 at construction.
    void pixelShift(double fill, double stroke);
    // Drawing stays inside the pixels [left, right) x [top, bottom),
    // intersected with the buffer.
    void clipBox(int left, int top, int right, int bottom);
    void resetClip();

    void resetPath();
    void moveTo(double x, double y);
    void lineTo(double x, double y);
    void closePolygon();
    // Puts pixels per `flag`, through the transform, clip and line style.
    void drawPath(DrawPathFlag flag = FillAndStroke);

    // Figures: each replaces the path and draws it filled and stroked
    // (polyline: stroked only). Points are x, y pairs.
    void polyline(const double* xy, int count);
    void polygon(const double* xy, int count);
    void ellipse(double cx, double cy, double rx, double ry);
    void rectangle(double x1, double y1, double x2, double y2);
    // The sector from `start` through start + sweep (degrees); with y
    // pointing down it runs clockwise on screen for positive sweeps.
    void pie(double cx, double cy, double rx, double ry, double start, double sweep);

    // Path building without drawing, for several rings filled as one.
    void addRing(const double* xy, int count, bool closed);
    // Draws rings of x, y pairs (`counts` points each, closed or open) as
    // drawPath would draw them added to an empty path, without copying
    // them into the path, which is left as it is; except that closed rings
    // are filled each in the winding that the rasteriser rounds down for,
    // so that their coverage is the same whichever way they are wound, and
    // that thin solid lines are stroked by ThinStroke.
    void drawRings(const double* xy, const int* counts, int rings, bool closed, DrawPathFlag flag);

private:
    struct Engine;

    void buildDashes();
    // Fills from `fillSource` and strokes from `source`: the same figure,
    // its rings perhaps in another order.
    template <class Source, class FillSource>
    void drawSource(Source& source, FillSource& fillSource, DrawPathFlag flag);

    std::unique_ptr<Engine> m_engine;
    Affine m_user;
    double m_offsetX = 0;
    double m_offsetY = 0;
    double m_fillShift = 0;
    double m_strokeShift = 0;
    uint32_t m_lineColour = 0;
    uint32_t m_fillColour = 0xFFFFFF;
    bool m_line = true;
    bool m_fill = false;
    double m_lineWidth = 1;
    int m_lineStyle = 1;
    std::vector<double> m_dashes;
};

}  // namespace korvel

#endif
