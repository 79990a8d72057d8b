#include "drawing/agg/CAggDC.h"

#include "drawing/image/MapImage.h"
#include "platform/gdil/DrawState.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <utility>

namespace korvel {

namespace {

constexpr double kRadiansPerDegree = 0.017453292519943295;
// Where device points lie on the canvas, as on the aliased surface: a
// filled polygon's vertices are pixel corners, so a square from (20, 30)
// to (60, 80) covers exactly the pixels 20-59 x 30-79; a stroke runs
// through pixel centres, so a one-pixel line on a whole coordinate covers
// one column or row.
constexpr double kCornerFill = 0;
constexpr double kCentreStroke = 0.5;
// Curved figures (ellipses, pies) are filled inside the curve that their
// outline traces through the pixel centres, as the aliased surface fills
// them.
constexpr double kCentreFill = 0.5;
// Exact positions are where the world puts an edge or a line's middle:
// fills and strokes both lie on them.
constexpr double kExactStroke = 0;

int LineStyleOfPen(DWORD style, int current) {
    switch (style & PS_STYLE_MASK) {
        case PS_SOLID: return 1;
        case PS_DASH: return 2;
        case PS_DOT: return 3;
        case PS_DASHDOT: return 4;
        case PS_DASHDOTDOT: return 5;
        // Other styles draw as the previous one did, but never as none.
        default: return current == 0 ? 1 : current;
    }
}

}  // namespace

CAggDC::CAggDC() : m_nullPen(CreatePen(PS_NULL, 0, 0)) {}

CAggDC::~CAggDC() {
    m_canvas.detach();
    if (m_nullPen) DeleteObject(m_nullPen);
}

void CAggDC::AttachImage(MapImage* image) {
    CDrawDC::AttachImage(image);
    m_canvas.detach();
    uint8_t* bits = image ? image->GetDib().GetBits() : nullptr;
    if (bits && image->GetBitsPerPixel() == 32) {
        const int width = image->GetWidth();
        // Bottom-up rows of whole four-byte pixels: the first stored row is
        // the bottom one.
        const int stride = -((width * 32 + 31) / 32 * 4);
        m_canvas.attach(bits, static_cast<unsigned>(width), static_cast<unsigned>(image->GetHeight()), stride);
    }
    m_canvas.noFill();
    m_solidBrush = 0;
    // The new context has its own selection; the next draw reads it.
    m_canvasPen = nullptr;
    m_canvasBrush = nullptr;
}

void CAggDC::ConfigurePen(HGDIOBJ pen) {
    m_canvasPen = pen;
    DWORD style = PS_NULL;
    int width = 0;
    COLORREF colour = 0;
    bool visible = false;
    const int size = pen ? GetObjectW(pen, 0, nullptr) : 0;
    if (size == static_cast<int>(sizeof(LOGPEN))) {
        LOGPEN logPen{};
        if (GetObjectW(pen, sizeof logPen, &logPen)) {
            style = logPen.lopnStyle;
            width = logPen.lopnWidth.x;
            colour = logPen.lopnColor;
            visible = (style & PS_STYLE_MASK) != PS_NULL;
        }
    } else if (size >= static_cast<int>(sizeof(EXTLOGPEN))) {
        EXTLOGPEN extPen{};
        if (GetObjectW(pen, sizeof extPen, &extPen)) {
            style = extPen.elpPenStyle;
            width = static_cast<int>(extPen.elpWidth);
            colour = extPen.elpColor;
            visible = (style & PS_STYLE_MASK) != PS_NULL && extPen.elpBrushStyle != BS_NULL;
        }
    }
    if (!visible) {
        m_canvas.noLine();
        m_canvas.setLineStyle(0);
        m_penActive = 0;
        return;
    }
    // A pen of width 0 is one pixel wide, as on the device context.
    m_canvas.lineWidth(std::max(width, 1));
    m_canvas.lineColor(colour);
    m_canvas.setLineStyle(LineStyleOfPen(style, m_canvas.lineStyle()));
    m_penActive = 1;
}

void CAggDC::ConfigureBrush(HGDIOBJ brush) {
    m_canvasBrush = brush;
    LOGBRUSH logBrush{};
    const bool readable = brush && GetObjectW(brush, sizeof logBrush, &logBrush) == static_cast<int>(sizeof logBrush);
    m_nullBrush = readable && logBrush.lbStyle == BS_NULL;
    if (readable && logBrush.lbStyle == BS_SOLID) {
        m_canvas.fillColor(logBrush.lbColor);
        m_solidBrush = 1;
    } else {
        m_canvas.noFill();
        m_solidBrush = 0;
    }
}

HGDIOBJ CAggDC::SelectBrush(HGDIOBJ brush) {
    ConfigureBrush(brush);
    return CDrawDC::SelectBrush(brush);
}

HGDIOBJ CAggDC::SelectPen(HGDIOBJ pen) {
    ConfigurePen(pen);
    return CDrawDC::SelectPen(pen);
}

bool CAggDC::PrepareCanvas() {
    gdil::DrawState state;
    if (!m_canvas.attached() || !gdil::GetDrawState(GetSafeHdc(), &state)) return false;
    if (state.pen != m_canvasPen) ConfigurePen(state.pen);
    if (state.brush != m_canvasBrush) ConfigureBrush(state.brush);
    m_canvas.viewportOffset(state.viewportOrigin.x, state.viewportOrigin.y);
    if (state.hasClip)
        m_canvas.clipBox(state.clip.left, state.clip.top, state.clip.right, state.clip.bottom);
    else
        m_canvas.resetClip();
    return true;
}

void CAggDC::SetExactPoints(const POINT* points, const double* exact, int count) {
    const bool valid = points && exact && count > 0;
    m_exactPoints = valid ? points : nullptr;
    m_exact = valid ? exact : nullptr;
    m_exactCount = valid ? count : 0;
}

const double* CAggDC::Convert(const POINT* points, int count) {
    if (m_exactPoints) {
        // Compared as addresses: the figure may be any array at all.
        const auto at = reinterpret_cast<std::uintptr_t>(points);
        const auto base = reinterpret_cast<std::uintptr_t>(m_exactPoints);
        if (at >= base && (at - base) % sizeof(POINT) == 0) {
            const std::uintptr_t first = (at - base) / sizeof(POINT);
            if (first + static_cast<std::uintptr_t>(count) <= static_cast<std::uintptr_t>(m_exactCount)) {
                m_canvas.pixelShift(kCornerFill, kExactStroke);
                return m_exact + 2 * first;
            }
        }
    }
    m_canvas.pixelShift(kCornerFill, kCentreStroke);
    m_points.resize(static_cast<size_t>(count) * 2);
    for (int i = 0; i < count; ++i) {
        m_points[2 * i] = points[i].x;
        m_points[2 * i + 1] = points[i].y;
    }
    return m_points.data();
}

template <class Figure>
void CAggDC::FillOnContext(Figure&& figure) {
    if (m_nullBrush) return;
    // The device context fills with its brush; the outline follows on the
    // canvas.
    HGDIOBJ previous = m_dc.SelectObject(m_nullPen);
    figure(GetSafeHdc());
    if (previous) m_dc.SelectObject(previous);
}

POINT CAggDC::MoveTo(int x, int y) {
    POINT previous = CDrawDC::MoveTo(x, y);
    m_startX = x;
    m_startY = y;
    return previous;
}

POINT CAggDC::MoveTo(POINT point) { return MoveTo(point.x, point.y); }

BOOL CAggDC::LineTo(int x, int y) {
    if (!PrepareCanvas()) return CDrawDC::LineTo(x, y);
    CDrawDC::MoveTo(x, y);
    const double endX = x;
    const double endY = y;
    if (m_penActive) {
        m_drawn = 1;
        m_canvas.pixelShift(kCornerFill, kCentreStroke);
        m_canvas.resetPath();
        m_canvas.moveTo(m_startX, m_startY);
        m_canvas.lineTo(endX, endY);
        m_canvas.drawPath(MyAgg2D::StrokeOnly);
        m_canvas.resetPath();
    }
    // A following LineTo goes on from here, as on the device context.
    m_startX = endX;
    m_startY = endY;
    return 1;
}

BOOL CAggDC::LineTo(POINT point) { return LineTo(point.x, point.y); }

BOOL CAggDC::Polyline(const POINT* points, int count) {
    if (!points || count < 2) return 0;
    if (!PrepareCanvas()) return CDrawDC::Polyline(points, count);
    if (!m_penActive) return 1;
    m_drawn = 1;
    m_canvas.polyline(Convert(points, count), count);
    return 1;
}

BOOL CAggDC::Ellipse(const RECT* rect) {
    if (!rect) return 0;
    return Ellipse(rect->left, rect->top, rect->right, rect->bottom);
}

BOOL CAggDC::Ellipse(int left, int top, int right, int bottom) {
    if (!PrepareCanvas()) return CDrawDC::Ellipse(left, top, right, bottom);
    if (left > right) std::swap(left, right);
    if (top > bottom) std::swap(top, bottom);
    m_drawn = 1;
    if (!m_solidBrush) FillOnContext([&](HDC hdc) { ::Ellipse(hdc, left, top, right, bottom); });
    // Through the centres of the box's pixels, right and bottom left out:
    // the outline the device context draws, and the fill shares its centre.
    const double rx = (right - left - 1) / 2.0;
    const double ry = (bottom - top - 1) / 2.0;
    if (rx < 0 || ry < 0) return 1;
    m_canvas.pixelShift(kCentreFill, kCentreStroke);
    m_canvas.ellipse(left + rx, top + ry, rx, ry);
    return 1;
}

BOOL CAggDC::Rectangle(const RECT* rect) {
    if (!rect) return 0;
    return Rectangle(rect->left, rect->top, rect->right, rect->bottom);
}

BOOL CAggDC::Rectangle(int left, int top, int right, int bottom) {
    if (!PrepareCanvas()) return CDrawDC::Rectangle(left, top, right, bottom);
    if (left > right) std::swap(left, right);
    if (top > bottom) std::swap(top, bottom);
    m_drawn = 1;
    if (!m_solidBrush) FillOnContext([&](HDC hdc) { ::Rectangle(hdc, left, top, right, bottom); });
    if (right - left < 1 || bottom - top < 1) return 1;
    // The outline through the centres of the box's outer pixels, the fill
    // one pixel short of the right and bottom, as the device context does.
    m_canvas.pixelShift(kCornerFill, kCentreStroke);
    m_canvas.rectangle(left, top, right - 1, bottom - 1);
    return 1;
}

BOOL CAggDC::Polygon(const POINT* points, int count) {
    if (!points || count < 2) return 0;
    if (!PrepareCanvas()) return CDrawDC::Polygon(points, count);
    m_drawn = 1;
    if (!m_solidBrush) FillOnContext([&](HDC hdc) { ::Polygon(hdc, points, count); });
    m_canvas.polygon(Convert(points, count), count);
    return 1;
}

BOOL CAggDC::PolyPolygon(const POINT* points, const int* counts, int rings) {
    if (!points || !counts || rings < 1) return 0;
    for (int i = 0; i < rings; ++i)
        if (counts[i] < 2) return 0;
    if (!PrepareCanvas()) return CDrawDC::PolyPolygon(points, counts, rings);
    m_drawn = 1;
    if (!m_solidBrush) FillOnContext([&](HDC hdc) { ::PolyPolygon(hdc, points, counts, rings); });
    // All rings make one figure: a solid fill covers them in one even-odd
    // pass, so holes stay open, and every ring is outlined closed, as the
    // device context outlines them.
    int total = 0;
    for (int i = 0; i < rings; ++i) total += counts[i];
    const MyAgg2D::DrawPathFlag flag = m_solidBrush && m_penActive ? MyAgg2D::FillAndStroke
                                       : m_solidBrush            ? MyAgg2D::FillOnly
                                                                 : MyAgg2D::StrokeOnly;
    if (!m_solidBrush && !m_penActive) return 1;
    m_canvas.drawRings(Convert(points, total), counts, rings, true, flag);
    return 1;
}

BOOL CAggDC::Pie(POINT centre, int radius, double start, double sweep) {
    if (!PrepareCanvas()) return CDrawDC::Pie(centre, radius, start, sweep);
    // A slice of nothing is not drawn; the canvas would stroke a radius.
    if (sweep == 0) return 1;
    // The sector of the circle in the box (x - r, y - r) to (x + r, y + r),
    // right and bottom left out, as the device context draws it: centred
    // on the corner the point names, its outline through the centres of
    // the box's outer pixels.
    const double r = radius - 0.5;
    if (r < 0) return 1;
    m_drawn = 1;
    // Hatch and pattern slices are filled by the device context; the canvas
    // has no fill then and only outlines them.
    if (!m_solidBrush) FillOnContext([&](HDC) { CDrawDC::Pie(centre, radius, start, sweep); });
    m_canvas.pixelShift(kCentreFill, kCentreStroke);
    m_canvas.pie(centre.x - 0.5, centre.y - 0.5, r, r, start, sweep);
    return 1;
}

BOOL CAggDC::SetRotation(int x, int y, double angle) {
    // The device context turns too, so hatch and pattern fills done there
    // turn with the outline the canvas draws.
    BOOL turned = CDrawDC::SetRotation(x, y, angle);
    // In device points: the fill and stroke shifts come after the turn.
    m_canvas.translate(-x, -y);
    m_canvas.rotate(angle * kRadiansPerDegree);
    m_canvas.translate(x, y);
    return turned;
}

BOOL CAggDC::ResetRotation() {
    m_canvas.resetTransformations();
    return CDrawDC::ResetRotation();
}

}  // namespace korvel
