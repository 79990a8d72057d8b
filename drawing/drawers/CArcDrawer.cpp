/*
 * Draws segments and polylines in the line styles of eLineStyle. Attach builds the pens and brush
 * the current style needs from the width and colours and selects the main pen; Detach puts the old
 * pen back and deletes them, so drawing belongs between the two. DrawSegment goes through
 * DrawPolyline, which hands railroads and arrows to their own routines and otherwise picks a pen
 * by the surface's pass number. The second and third pens and the arrow brush are selected only
 * around the calls that use them.
 */
#include "drawing/drawers/CArcDrawer.h"

#include "drawing/CDrawDC.h"
#include "drawing/drawers/DrawerMath.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace korvel {

namespace {

// The pen styles of line styles 0-5; the others build their pens in code.
constexpr int kPenStyles[6] = {PS_NULL, PS_SOLID, PS_DASH, PS_DOT, PS_DASHDOT, PS_DASHDOTDOT};

// Inner-line pen styles of the dashed roads 8-11.
constexpr int kRoadDashes[4] = {PS_DASH, PS_DOT, PS_DASHDOT, PS_DASHDOTDOT};

// Half the opening angle of an arrowhead, in radians.
constexpr double kArrowAngle = 0.6;

// Two pixels less than the casing leave one pixel of it showing on each side: 5 gives 3. Small
// widths give 1, since 0 would make the pen invisible.
int InnerWidth(int width) { return width > 2 ? width - 2 : 1; }

struct ArrowHead {
    POINT tip{};
    POINT base{};  // the centre of the head's base
    POINT wings[2]{};
};

// The head at `tip` for a line arriving from `from`; the two differ.
ArrowHead MakeHead(POINT tip, POINT from, int size) {
    double dx = static_cast<double>(tip.x) - from.x;
    double dy = static_cast<double>(tip.y) - from.y;
    double length = std::sqrt(dx * dx + dy * dy);
    // The base lies size / tan(kArrowAngle) behind the tip, and each wing size / 2 to the side of
    // the base. With size 8, tip (100,0) and from (0,0), the base lands at (88,0) and the wings at
    // (88,4) and (88,-4).
    double f = size / (std::tan(kArrowAngle) * length);
    double k = size / (2 * length);
    ArrowHead head;
    head.tip = tip;
    head.base = POINT{tip.x + RoundToInt(-f * dx), tip.y + RoundToInt(-f * dy)};
    head.wings[0] = POINT{head.base.x + RoundToInt(-k * dy), head.base.y + RoundToInt(k * dx)};
    head.wings[1] = POINT{head.base.x + RoundToInt(k * dy), head.base.y + RoundToInt(-k * dx)};
    return head;
}

bool SamePoint(POINT a, POINT b) { return a.x == b.x && a.y == b.y; }

// The index of the first point from `from` (stepping by `step`) that
// differs from points[tip], or -1. A part of one point repeated has no
// direction, so it gets no head.
int FindDistinct(const POINT* points, int count, int tip, int from, int step) {
    for (int i = from; i >= 0 && i < count; i += step)
        if (!SamePoint(points[i], points[tip])) return i;
    return -1;
}

BOOL Segment(CDrawDC* dc, POINT a, POINT b) {
    dc->MoveTo(a);
    return dc->LineTo(b);
}

BOOL Head(CDrawDC* dc, const ArrowHead& head) {
    POINT triangle[3] = {head.tip, head.wings[0], head.wings[1]};
    return dc->Polygon(triangle, 3);
}

}  // namespace

HPEN MakeDrawerPen(int style, int width, COLORREF color) {
    // CreatePen turns dashed styles solid once they are wider than one pixel, so wide dashes need
    // the geometric pen below.
    if (style == PS_SOLID || style == PS_NULL || width < 2)
        return CreatePen(width > 0 ? style : PS_NULL, width, color);
    LOGBRUSH brush{BS_SOLID, color, 0};
    return ExtCreatePen(PS_GEOMETRIC | static_cast<DWORD>(style), static_cast<DWORD>(width), &brush, 0, nullptr);
}

// An unknown style becomes solid. The size set here replaces the base's 8 x 8, because m_width is
// the pen width for a line.
CArcDrawer::CArcDrawer(int lineStyle) : m_lineStyle(lineStyle >= 0 && lineStyle <= 15 ? lineStyle : mcSolidLine) {
    m_width = 1;
    m_height = 1;
    m_lineColor = 0;
    m_fillColor = 255;
}

CArcDrawer::~CArcDrawer() { DeletePens(); }

// Set the style before Attach: the pens are built there, but DrawPolyline reads the style at each
// call, so a later change would draw with the old style's pens.
void CArcDrawer::SetLineStyle(int style) {
    if (style >= 0 && style <= 15) m_lineStyle = style;
}

// Starts at 8 for width 1 and grows by 1.6 per pixel of width: width 5 gives 8 + round(6.4) = 14.
int CArcDrawer::ArrowSize(int width) { return 8 + RoundToInt(0.08 * (20.0 * width - 20)); }

int CArcDrawer::GetMargin() {
    // Ticks reach (m_width + 4) / 2 to each side, the same half length DrawRailroad uses: width 3
    // gives 3 + 3 = 6.
    if (m_lineStyle == mcRailRoad) return m_width + (m_width + 4) / 2;
    return m_width;
}

int CArcDrawer::GetPassCount() {
    if (m_lineStyle >= mcRoad && m_lineStyle <= mcRoadDashDotDot) return 2;
    if (m_lineStyle == mcRoadCenterLine) return 3;
    return 1;
}

// On failure this returns at once with the pens made so far still in the members, so the caller
// must run DeletePens, as Attach does.
BOOL CArcDrawer::CreatePens() {
    int w = m_width;
    COLORREF c = m_lineColor;
    COLORREF inner = m_innerColor;
    int style = m_lineStyle;
    m_mainPen = MakeDrawerPen(style <= 5 ? kPenStyles[style] : PS_SOLID, w, c);
    if (!m_mainPen) return 0;
    switch (style) {
    case mcRailRoad:
        m_secondPen = MakeDrawerPen(PS_SOLID, w, c);
        break;
    case mcRoad:
        // Under three pixels no inner line fits between two casing edges, so pass 2 draws with a
        // null pen and only the casing shows.
        m_secondPen = MakeDrawerPen(w < 3 ? PS_NULL : PS_SOLID, InnerWidth(w), inner);
        break;
    case mcRoadDash:
    case mcRoadDot:
    case mcRoadDashDot:
    case mcRoadDashDotDot:
        m_secondPen = MakeDrawerPen(kRoadDashes[style - mcRoadDash], InnerWidth(w), inner);
        break;
    case mcRoadCenterLine:
        m_secondPen = MakeDrawerPen(w < 3 ? PS_NULL : PS_SOLID, InnerWidth(w), inner);
        m_thirdPen = MakeDrawerPen(PS_SOLID, 1, c);
        if (!m_thirdPen) return 0;
        break;
    case mcArrowStart:
    case mcArrowEnd:
    case mcArrowBoth:
        // The heads are outlined with this thin pen, as a wide main pen would swell the triangle
        // beyond its corners.
        m_secondPen = MakeDrawerPen(PS_SOLID, 1, c);
        m_arrowBrush = CreateSolidBrush(c);
        if (!m_arrowBrush) return 0;
        break;
    default:
        return 1;
    }
    return m_secondPen != nullptr;
}

// Handles are nulled so that Detach followed by the destructor deletes nothing twice. No pen may
// still be selected here, because GDI does not delete an object a device context holds.
void CArcDrawer::DeletePens() {
    for (HPEN* pen : {&m_mainPen, &m_secondPen, &m_thirdPen}) {
        if (*pen) DeleteObject(*pen);
        *pen = nullptr;
    }
    if (m_arrowBrush) DeleteObject(m_arrowBrush);
    m_arrowBrush = nullptr;
}

BOOL CArcDrawer::Attach(CDrawDC* dc) {
    // A non-null m_oldPen marks the drawer as attached. Without this Detach, a second Attach would
    // overwrite the pen handles and leak them.
    if (m_oldPen) Detach(dc);
    if (!CreatePens()) {
        DeletePens();
        return 0;
    }
    m_oldPen = dc->SelectPen(m_mainPen);
    if (!m_oldPen) {
        DeletePens();
        return 0;
    }
    return 1;
}

BOOL CArcDrawer::Detach(CDrawDC* dc) {
    if (m_oldPen) dc->SelectPen(m_oldPen);
    m_oldPen = nullptr;
    DeletePens();
    return 1;
}

BOOL CArcDrawer::DrawSegment(CDrawDC* dc, int x1, int y1, int x2, int y2) {
    POINT points[2] = {{x1, y1}, {x2, y2}};
    return DrawPolyline(dc, points, 2);
}

BOOL CArcDrawer::DrawPolyline(CDrawDC* dc, const POINT* points, int count) {
    if (m_lineStyle == mcRailRoad) return DrawRailroad(dc, points, count);
    if (m_lineStyle >= mcArrowStart) return DrawArrows(dc, points, count);
    int pass = dc->GetPassNumber();
    // Pass 1 needs no selection, as Attach left m_mainPen in the surface.
    if (pass == 1) return dc->Polyline(points, count);
    HPEN pen = pass == 2 ? m_secondPen : pass == 3 ? m_thirdPen : nullptr;
    // A style without a pen for this pass has nothing to add in it.
    if (!pen) return 1;
    HGDIOBJ previous = dc->SelectPen(pen);
    BOOL drawn = dc->Polyline(points, count);
    if (previous) dc->SelectPen(previous);
    return drawn;
}

BOOL CArcDrawer::DrawRailroad(CDrawDC* dc, const POINT* points, int count) {
    BOOL drawn = dc->Polyline(points, count);
    if (count < 2) return drawn;
    HGDIOBJ previous = m_secondPen ? dc->SelectPen(m_secondPen) : nullptr;
    int w = m_width;
    double spacing = std::max(5 * w, 8);
    double half = (w + 4) / 2;
    for (int i = 0; i + 1 < count; ++i) {
        POINT a = points[i];
        POINT b = points[i + 1];
        Segment(dc, a, b);
        double dx = static_cast<double>(b.x) - a.x;
        double dy = static_cast<double>(b.y) - a.y;
        int ticks = RoundToInt(std::sqrt(dx * dx + dy * dy) / spacing);
        // A segment shorter than about half the spacing gets no tick, which also keeps the
        // divisions by ticks below away from zero.
        if (ticks < 1) continue;
        // The angle g points back from b to a, so each tick stands one spacing ahead of its base,
        // reaching `half` to each side. For width 2 and a segment (0,0)-(40,0), spacing is 10 and
        // half is 3: four ticks, the first from (10,-3) to (10,3), the last at x = 40.
        double g = std::atan2(-dy, -dx);
        double c = std::cos(g);
        double s = std::sin(g);
        POINT from{RoundToInt(-spacing * c - half * s), RoundToInt(half * c - spacing * s)};
        POINT to{RoundToInt(half * s - spacing * c), -RoundToInt(half * c + spacing * s)};
        for (int k = 0; k < ticks; ++k) {
            POINT base{a.x + RoundToInt(k * dx / ticks), a.y + RoundToInt(k * dy / ticks)};
            Segment(dc, POINT{base.x + from.x, base.y + from.y}, POINT{base.x + to.x, base.y + to.y});
        }
    }
    if (previous) dc->SelectPen(previous);
    return drawn;
}

BOOL CArcDrawer::DrawArrows(CDrawDC* dc, const POINT* points, int count) {
    if (count < 2) return dc->Polyline(points, count);
    const RECT& device = dc->GetDeviceRect();
    int size = ArrowSize(m_width);
    bool atStart = m_lineStyle != mcArrowEnd;
    bool atEnd = m_lineStyle != mcArrowStart;
    int last = count - 1;
    // The neighbours that give each tip its direction.
    int startFrom = FindDistinct(points, count, 0, 1, 1);
    int endFrom = FindDistinct(points, count, last, last - 1, -1);
    // Either search fails only when all points coincide, and then both do.
    if (startFrom < 0 || endFrom < 0) return dc->Polyline(points, count);
    ArrowHead startHead = MakeHead(points[0], points[startFrom], size);
    ArrowHead endHead = MakeHead(points[last], points[endFrom], size);
    // A head is drawn only when its tip lies on the device; PtInRect leaves out the right and
    // bottom edges.
    bool startInside = atStart && PtInRect(&device, points[0]);
    bool endInside = atEnd && PtInRect(&device, points[last]);

    HGDIOBJ previousBrush = m_arrowBrush ? dc->SelectBrush(m_arrowBrush) : nullptr;
    BOOL drawn = 1;
    auto withSecondPen = [&](auto&& draw) {
        HGDIOBJ previous = m_secondPen ? dc->SelectPen(m_secondPen) : nullptr;
        draw();
        if (previous) dc->SelectPen(previous);
    };
    if (m_lineStyle == mcArrowEnd) {
        if (!endInside) {
            drawn = dc->Polyline(points, count);
        } else {
            // The last stretch is drawn apart so that it stops at the head's base and a wide pen
            // does not show past the tip. With two points endFrom is 0 and that stretch is the
            // whole line.
            if (endFrom > 0) drawn = dc->Polyline(points, endFrom + 1);
            Segment(dc, points[endFrom], endHead.base);
            withSecondPen([&] { Head(dc, endHead); });
        }
    } else if (m_lineStyle == mcArrowStart) {
        if (!startInside) {
            drawn = dc->Polyline(points, count);
        } else {
            if (startFrom < last) drawn = dc->Polyline(points + startFrom, count - startFrom);
            Segment(dc, points[startFrom], startHead.base);
            withSecondPen([&] { Head(dc, startHead); });
        }
    } else {
        // Draws the part between the two neighbours. With three distinct points both indexes are 1
        // and nothing lies between.
        if (endFrom > startFrom) drawn = dc->Polyline(points + startFrom, endFrom - startFrom + 1);
        if (startInside && endInside) {
            if (endFrom < startFrom) {
                // Only the two tips differ: one line joins the heads.
                Segment(dc, startHead.base, endHead.base);
            } else {
                Segment(dc, startHead.base, points[startFrom]);
                Segment(dc, points[endFrom], endHead.base);
            }
        } else if (endInside) {
            Segment(dc, points[endFrom], endHead.base);
        } else if (startInside) {
            Segment(dc, startHead.base, points[startFrom]);
        } else {
            drawn = dc->Polyline(points, count);
        }
        withSecondPen([&] {
            if (endInside)
                Head(dc, endHead);
            else
                Segment(dc, points[endFrom], points[last]);
            if (startInside)
                Head(dc, startHead);
            else
                Segment(dc, points[0], points[startFrom]);
        });
    }
    if (previousBrush) dc->SelectBrush(previousBrush);
    return drawn;
}

}  // namespace korvel
