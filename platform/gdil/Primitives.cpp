// Lines, figures and pixels, in logical coordinates.
//
// A figure is an area filled with the brush and a path drawn with the pen,
// both mapped to device space. The path runs through the pixels the
// outline covers (pixel x at device x); the area of Rectangle and Ellipse
// ends one pixel before their right and bottom edges, so the pen's outline
// supplies the last row and column and a null pen leaves them out.
#include "platform/gdil/DeviceContext.h"

#include <algorithm>
#include <cmath>
#include <numbers>

using korvel::gdil::Bgr;
using korvel::gdil::BgrFromColorref;
using korvel::gdil::CosmeticSegment;
using korvel::gdil::CosmeticStyle;
using korvel::gdil::DeviceContext;
using korvel::gdil::DPoint;
using korvel::gdil::FindDc;
using korvel::gdil::Outline;
using korvel::gdil::Paint;
using korvel::gdil::Painter;
using korvel::gdil::Pen;
using korvel::gdil::StrokeStyle;

namespace {

bool CanDraw(const DeviceContext& dc) { return dc.Target().Valid(); }

void AddLogical(const DeviceContext& dc, Outline& outline, double x, double y) {
    DPoint p = dc.ToDevice(x, y);
    outline.Add(p.x, p.y);
}

CosmeticStyle PenStyle(const DeviceContext& dc, const Pen& pen, int64_t position) {
    CosmeticStyle style;
    style.pattern = &pen.CosmeticPattern();
    style.position = position;
    style.colour = BgrFromColorref(pen.Colour());
    style.opaqueGaps = dc.State().bkMode == OPAQUE;
    style.gapColour = BgrFromColorref(dc.State().bkColor);
    return style;
}

int64_t Round(double v) {
    // Device points beyond int32 are clamped; the clip keeps them off the
    // bitmap anyway.
    double r = std::floor(v + 0.5);
    if (!(r > -2147483648.0)) return INT32_MIN;
    if (r > 2147483647.0) return INT32_MAX;
    return static_cast<int64_t>(r);
}

// Draws the pen along every part of the path. `position` carries the dash
// pattern of a cosmetic pen in and out.
void DrawPen(const DeviceContext& dc, Painter& painter, const Outline& path, int64_t* position) {
    const Pen* pen = dc.State().pen.get();
    if (!pen || pen->GetForm() == Pen::Form::Null || path.Parts() == 0) return;
    if (pen->GetForm() == Pen::Form::Wide) {
        StrokeStyle stroke;
        stroke.width = pen->Width() < 1 ? 1 : pen->Width();
        DWORD cap = pen->EndCap();
        DWORD join = pen->Join();
        stroke.cap = cap == PS_ENDCAP_FLAT     ? StrokeStyle::Cap::Flat
                     : cap == PS_ENDCAP_SQUARE ? StrokeStyle::Cap::Square
                                               : StrokeStyle::Cap::Round;
        stroke.join = join == PS_JOIN_BEVEL   ? StrokeStyle::Join::Bevel
                      : join == PS_JOIN_MITER ? StrokeStyle::Join::Miter
                                              : StrokeStyle::Join::Round;
        stroke.dashes = pen->WidePattern();
        Outline centred = path;
        centred.Offset(0.5, 0.5);
        korvel::gdil::StrokeOutline(centred, stroke, painter, Paint::Solid(BgrFromColorref(pen->Colour())));
        return;
    }
    CosmeticStyle style = PenStyle(dc, *pen, position ? *position : 0);
    for (size_t part = 0; part < path.Parts(); ++part) {
        size_t begin = path.PartBegin(part);
        size_t end = path.PartEnd(part);
        if (begin == end) continue;
        int64_t drawnBefore = style.position;
        int64_t x = Round(path.Point(begin).x);
        int64_t y = Round(path.Point(begin).y);
        int64_t firstX = x, firstY = y;
        for (size_t i = begin + 1; i < end; ++i) {
            int64_t nx = Round(path.Point(i).x);
            int64_t ny = Round(path.Point(i).y);
            CosmeticSegment(painter, x, y, nx, ny, style);
            x = nx;
            y = ny;
        }
        if (path.PartClosed(part)) {
            CosmeticSegment(painter, x, y, firstX, firstY, style);
            // A closed figure squeezed into one pixel still shows it.
            if (style.position == drawnBefore) painter.Pixel(static_cast<int>(firstX), static_cast<int>(firstY), style.colour);
        }
    }
    if (position) *position = style.position;
}

void DrawFigure(const DeviceContext& dc, const Outline& area, const Outline& path) {
    Painter painter = dc.MakePainter();
    Paint paint;
    if (area.Parts() && dc.BrushPaint(&paint)) korvel::gdil::FillOutline(area, painter, paint);
    DrawPen(dc, painter, path, nullptr);
}

// Points of the ellipse through the pixel centres of the box (right and
// bottom excluded), from angle `start` by `sweep` radians; y points down,
// so growing angles turn clockwise on screen. Each point lies on the ray
// from the centre at its angle.
void AddArc(const DeviceContext& dc, Outline& outline, double cx, double cy, double rx, double ry, double start,
            double sweep) {
    // About one vertex per device pixel of arc length keeps aliased edges
    // as smooth as they can be.
    const XFORM& m = dc.State().transform;
    double scale = std::sqrt(std::fabs(static_cast<double>(m.eM11) * m.eM22 - static_cast<double>(m.eM12) * m.eM21));
    double length = std::fabs(sweep) * std::max(rx, ry) * scale;
    int steps = static_cast<int>(std::clamp(std::ceil(length), 8.0, 8192.0));
    for (int i = 0; i <= steps; ++i) {
        double a = start + sweep * i / steps;
        double c = std::cos(a);
        double s = std::sin(a);
        double denominator = std::hypot(ry * c, rx * s);
        double r = denominator > 0 ? rx * ry / denominator : 0;
        AddLogical(dc, outline, cx + r * c, cy + r * s);
    }
}

// The area of a curved figure whose outline runs through pixel centres:
// the same curve moved onto the centres, so the fill keeps the outline's
// centre instead of reaching past it on the top and left.
Outline CentredArea(const Outline& path) {
    Outline area = path;
    area.Offset(0.5, 0.5);
    return area;
}

struct Box {
    double left, top, right, bottom;  // the outline's pixel centres
};

// The outline box of a figure drawn in (left, top, right, bottom), corners
// put in order, right and bottom excluded.
Box FigureBox(int left, int top, int right, int bottom) {
    if (left > right) std::swap(left, right);
    if (top > bottom) std::swap(top, bottom);
    return Box{static_cast<double>(left), static_cast<double>(top), right - 1.0, bottom - 1.0};
}

}  // namespace

BOOL MoveToEx(HDC hdc, int x, int y, POINT* previous) {
    auto dc = FindDc(hdc);
    if (!dc) return 0;
    if (previous) *previous = dc->State().position;
    dc->State().position = POINT{x, y};
    dc->LineStylePosition() = 0;
    return 1;
}

BOOL GetCurrentPositionEx(HDC hdc, POINT* position) {
    auto dc = FindDc(hdc);
    if (!dc || !position) return 0;
    *position = dc->State().position;
    return 1;
}

BOOL LineTo(HDC hdc, int x, int y) {
    auto dc = FindDc(hdc);
    if (!dc) return 0;
    POINT from = dc->State().position;
    dc->State().position = POINT{x, y};
    if (!CanDraw(*dc)) return 0;
    Outline path;
    path.Begin(false);
    AddLogical(*dc, path, from.x, from.y);
    AddLogical(*dc, path, x, y);
    Painter painter = dc->MakePainter();
    DrawPen(*dc, painter, path, &dc->LineStylePosition());
    return 1;
}

BOOL Polyline(HDC hdc, const POINT* points, int count) {
    auto dc = FindDc(hdc);
    if (!dc || !points || count < 2 || !CanDraw(*dc)) return 0;
    Outline path;
    path.Begin(false);
    for (int i = 0; i < count; ++i) AddLogical(*dc, path, points[i].x, points[i].y);
    Painter painter = dc->MakePainter();
    int64_t position = 0;
    DrawPen(*dc, painter, path, &position);
    return 1;
}

BOOL Polygon(HDC hdc, const POINT* points, int count) {
    auto dc = FindDc(hdc);
    if (!dc || !points || count < 2 || !CanDraw(*dc)) return 0;
    Outline figure;
    figure.Begin(true);
    for (int i = 0; i < count; ++i) AddLogical(*dc, figure, points[i].x, points[i].y);
    DrawFigure(*dc, figure, figure);
    return 1;
}

BOOL PolyPolygon(HDC hdc, const POINT* points, const INT* counts, int polygons) {
    auto dc = FindDc(hdc);
    if (!dc || !points || !counts || polygons < 1 || !CanDraw(*dc)) return 0;
    for (int i = 0; i < polygons; ++i)
        if (counts[i] < 2) return 0;
    // One even-odd fill over all rings, so holes stay open; then each ring
    // is outlined.
    Outline figure;
    size_t next = 0;
    for (int i = 0; i < polygons; ++i) {
        figure.Begin(true);
        for (int j = 0; j < counts[i]; ++j, ++next) AddLogical(*dc, figure, points[next].x, points[next].y);
    }
    DrawFigure(*dc, figure, figure);
    return 1;
}

BOOL Rectangle(HDC hdc, int left, int top, int right, int bottom) {
    auto dc = FindDc(hdc);
    if (!dc || !CanDraw(*dc)) return 0;
    Box box = FigureBox(left, top, right, bottom);
    if (box.right < box.left || box.bottom < box.top) return 1;
    Outline figure;
    figure.Begin(true);
    AddLogical(*dc, figure, box.left, box.top);
    AddLogical(*dc, figure, box.right, box.top);
    AddLogical(*dc, figure, box.right, box.bottom);
    AddLogical(*dc, figure, box.left, box.bottom);
    DrawFigure(*dc, figure, figure);
    return 1;
}

BOOL Ellipse(HDC hdc, int left, int top, int right, int bottom) {
    auto dc = FindDc(hdc);
    if (!dc || !CanDraw(*dc)) return 0;
    Box box = FigureBox(left, top, right, bottom);
    if (box.right < box.left || box.bottom < box.top) return 1;
    Outline figure;
    figure.Begin(true);
    AddArc(*dc, figure, (box.left + box.right) / 2, (box.top + box.bottom) / 2, (box.right - box.left) / 2,
           (box.bottom - box.top) / 2, 0, 2 * std::numbers::pi);
    DrawFigure(*dc, CentredArea(figure), figure);
    return 1;
}

BOOL Pie(HDC hdc, int left, int top, int right, int bottom, int x1, int y1, int x2, int y2) {
    auto dc = FindDc(hdc);
    if (!dc || !CanDraw(*dc)) return 0;
    Box box = FigureBox(left, top, right, bottom);
    if (box.right < box.left || box.bottom < box.top) return 1;
    double cx = (box.left + box.right) / 2;
    double cy = (box.top + box.bottom) / 2;
    double first = std::atan2(y1 - cy, x1 - cx);
    double second = std::atan2(y2 - cy, x2 - cx);
    // Counter-clockwise on screen is towards smaller angles here.
    double sweep = std::fmod(first - second, 2 * std::numbers::pi);
    if (sweep < 0) sweep += 2 * std::numbers::pi;
    if (sweep == 0) sweep = 2 * std::numbers::pi;
    Outline figure;
    figure.Begin(true);
    AddLogical(*dc, figure, cx, cy);
    AddArc(*dc, figure, cx, cy, (box.right - box.left) / 2, (box.bottom - box.top) / 2, first, -sweep);
    DrawFigure(*dc, CentredArea(figure), figure);
    return 1;
}

COLORREF SetPixel(HDC hdc, int x, int y, COLORREF color) {
    auto dc = FindDc(hdc);
    if (!dc || !CanDraw(*dc)) return CLR_INVALID;
    POINT p = dc->ToDevicePoint(x, y);
    if (!dc->EffectiveClip().Contains(p.x, p.y)) return CLR_INVALID;
    // Pixels are set as they are, whatever the mix mode.
    uint8_t* pixel = dc->Target().At(p.x, p.y);
    pixel[0] = GetBValue(color);
    pixel[1] = GetGValue(color);
    pixel[2] = GetRValue(color);
    return color & 0xFFFFFF;
}

COLORREF GetPixel(HDC hdc, int x, int y) {
    auto dc = FindDc(hdc);
    if (!dc || !CanDraw(*dc)) return CLR_INVALID;
    POINT p = dc->ToDevicePoint(x, y);
    if (!dc->EffectiveClip().Contains(p.x, p.y)) return CLR_INVALID;
    const uint8_t* pixel = dc->Target().At(p.x, p.y);
    return RGB(pixel[2], pixel[1], pixel[0]);
}

BOOL FillSolidRect(HDC hdc, const RECT* rect, COLORREF color) {
    auto dc = FindDc(hdc);
    if (!dc || !rect) return 0;
    dc->State().bkColor = color & 0xFFFFFF;
    if (!CanDraw(*dc)) return 0;
    RECT r = *rect;
    if (r.left > r.right) std::swap(r.left, r.right);
    if (r.top > r.bottom) std::swap(r.top, r.bottom);
    Outline area;
    area.Begin(true);
    AddLogical(*dc, area, r.left, r.top);
    AddLogical(*dc, area, r.right, r.top);
    AddLogical(*dc, area, r.right, r.bottom);
    AddLogical(*dc, area, r.left, r.bottom);
    Painter painter(dc->Target(), dc->EffectiveClip(), R2_COPYPEN);
    korvel::gdil::FillOutline(area, painter, Paint::Solid(BgrFromColorref(color)));
    return 1;
}
