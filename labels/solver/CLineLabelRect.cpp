/*
 * Finds where tilted text can sit along a polyline and adds a box, a text anchor and an angle for
 * it. AddPart drives the work: ForEachRun cuts the line to the clip rectangle, PlaceOnRun picks a
 * centre and direction from the run's cumulative lengths, and AddCandidate turns the box about
 * that centre and rounds it to pixels. Init comes first, as it sets the clip rectangle, gap and
 * maximum that AddPart reads. m_buffer and m_run are scratch, overwritten from run to run.
 */
#include "labels/solver/CLineLabelRect.h"

#include <algorithm>
#include <cmath>

namespace korvel {

namespace {

LONG RoundHalfUp(double v) { return static_cast<LONG>(std::trunc(v + 0.5)); }

// The distance along a segment of length `length` at which the text's
// centre goes when the segment is long enough to hold it off its ends.
double AlongFromStart(double length, int w, int mx) {
    // With w 40 and mx 5, a segment of 100 puts the centre at 25, so the text starts 5 from the
    // segment's end; a segment of 45 is too short for both margins and takes its middle, 22.5.
    return length <= w + 2.0 * mx ? length / 2 : w / 2 + mx;
}
double AlongFromEnd(double length, int w, int mx) {
    return length <= w + 2.0 * mx ? length / 2 : length - w / 2 - mx;
}

}  // namespace

void CLineLabelRect::Init(const RECT& screen, int gap, int maximum) {
    // The clip edges count as inside, so an exclusive right edge of 800 has to become 799, the
    // last pixel column.
    m_clip = {screen.left, screen.top, screen.right - 1, screen.bottom - 1};
    m_gap = gap;
    m_maximum = std::clamp(maximum, 0, CLabelPositions::kMax);
}

void CLineLabelRect::FreeBuffers() {
    m_buffer = {};
    m_run = CLineRun();
}

bool CLineLabelRect::PointOnSegment(size_t segment, double distance, Placement* placement) const {
    const SRunPoint& a = m_run.Points()[segment];
    const SRunPoint& b = m_run.Points()[segment + 1];
    const double length = m_run.SegmentLength(segment);
    // Guards the division below; the caller passes the failure on as an unsound line.
    if (length <= 0.0) return false;
    placement->cx = a.x + (b.x - a.x) * distance / length;
    placement->cy = a.y + (b.y - a.y) * distance / length;
    // The direction keeps the segment's full length, since AddCandidate scales it to a unit
    // vector.
    placement->dx = b.x - a.x;
    placement->dy = b.y - a.y;
    return true;
}

bool CLineLabelRect::PlaceOnRun(SIZE box, POINT marker, int shortLines, Placement* placement, bool* sound) const {
    const auto& points = m_run.Points();
    const double length = m_run.Length();
    const double width = box.cx;
    const int w = box.cx, mx = marker.x;
    if (length <= width) {
        // For a text 100 wide, a run of 60 passes with shortLines set and a run of 30 does not.
        if (!shortLines || !(length > 0.4 * width)) return false;
        // The centre is the mean of the segment midpoints weighted by length. The sums add both
        // end points instead of their midpoint, hence the division by twice the length. The
        // direction runs from the first point to the last.
        double sx = 0, sy = 0;
        for (size_t i = 0; i + 1 < points.size(); ++i) {
            sx += (points[i].x + points[i + 1].x) * m_run.SegmentLength(i);
            sy += (points[i].y + points[i + 1].y) * m_run.SegmentLength(i);
        }
        *placement = {sx / (2 * length), sy / (2 * length), points.back().x - points.front().x,
                      points.back().y - points.front().y};
        return true;
    }
    const double half = length / 2;
    const size_t g = m_run.SegmentHolding(half);
    const double segment = m_run.SegmentLength(g);
    if (segment > width) {
        // Room on the halfway segment before and after the halfway point; half the text plus the
        // marker margin has to fit into both.
        const double d1 = half - m_run.At(g), d2 = m_run.At(g + 1) - half;
        double p = d1;
        // Too near either end to centre the text on the halfway point: the
        // text keeps the same distance from whichever end it is near.
        if (d1 - w / 2 < mx)
            p = AlongFromStart(segment, w, mx);
        else if (!(d2 - w / 2 >= mx))
            p = AlongFromEnd(segment, w, mx);
        *sound = PointOnSegment(g, p, placement);
        return *sound;
    }
    const size_t last = points.size() - 1;
    size_t i = g, j = g + 1;
    // Walks outwards from the halfway segment, trying next the side whose near end is closer to
    // the halfway point, and the later side on a tie. A segment before the middle takes the text
    // near its end and one after it near its start, which keeps the label close to the middle. The
    // walk stops once either side is used up.
    while (i != 0 && j != last) {
        if (half - m_run.At(i) < m_run.At(j) - half) {
            --i;
            const double s = m_run.SegmentLength(i);
            if (s > width) {
                *sound = PointOnSegment(i, AlongFromEnd(s, w, mx), placement);
                return *sound;
            }
        } else {
            const double s = m_run.SegmentLength(j);
            if (s > width) {
                *sound = PointOnSegment(j, AlongFromStart(s, w, mx), placement);
                return *sound;
            }
            ++j;
        }
    }
    // No segment holds the text: the chord of the middle stretch.
    const double from = (length - width) / 2, to = (length + width) / 2;
    // The stretch is as long as the text and centred on the halfway point: a run of 100 with a
    // text of 60 gives 20 to 80. Both ends lie on the run because shorter runs returned earlier.
    SRunPoint start{}, end{};
    if (!m_run.PointAt(from, &start) || !m_run.PointAt(to, &end)) {
        *sound = false;
        return false;
    }
    // As for short runs, the centre is the length-weighted mean, here over the pieces between
    // start and end. It follows the bends, so it may lie off the straight chord that gives the
    // direction.
    double sx = 0, sy = 0;
    SRunPoint previous = start;
    for (size_t k = m_run.SegmentHolding(from) + 1; k <= last && m_run.At(k) < to; ++k) {
        const SRunPoint& p = points[k];
        const double piece = std::hypot(p.x - previous.x, p.y - previous.y);
        sx += (previous.x + p.x) * piece;
        sy += (previous.y + p.y) * piece;
        previous = p;
    }
    const double piece = std::hypot(end.x - previous.x, end.y - previous.y);
    sx += (previous.x + end.x) * piece;
    sy += (previous.y + end.y) * piece;
    *placement = {sx / (2 * width), sy / (2 * width), static_cast<double>(RoundHalfUp(end.x - start.x)),
                  static_cast<double>(RoundHalfUp(end.y - start.y))};
    return true;
}

void CLineLabelRect::AddCandidate(const Placement& placement, SIZE box, POINT marker, CLineLabelResult* result) const {
    double dx = placement.dx, dy = placement.dy;
    // Pointing the direction to the right keeps the text from standing on its head. A vertical
    // line has dx 0 and keeps its sense: drawn downwards it gives -900, upwards 900.
    if (dx < 0) {
        dx = -dx;
        dy = -dy;
    }
    // A closed run ends where it began and has no direction; it gets level text instead of a
    // division by zero.
    if (dx == 0 && dy == 0) dx = 1;
    const double d = std::sqrt(dx * dx + dy * dy);
    const double ux = dx / d, uy = dy / d;
    const double cx = placement.cx, cy = placement.cy;
    const double g = m_gap, w = box.cx, h = box.cy, my = marker.y;
    // The box before turning, with the gap on its four sides. For h 10, my 2 and g 1 it reaches
    // from cy - 13 to cy - 1, which leaves the text itself between cy - 12 and cy - 2, above the
    // line.
    const double halfWidth = (w + 2 * g) / 2;
    const double bottom = cy - my + g, top = bottom - (h + 2 * g);
    auto turn = [&](double x, double y) {
        return POINT{RoundHalfUp(cx + (x - cx) * ux - (y - cy) * uy), RoundHalfUp(cy + (x - cx) * uy + (y - cy) * ux)};
    };
    const POINT c0 = turn(cx - halfWidth, top), c1 = turn(cx + halfWidth, top), c2 = turn(cx + halfWidth, bottom);
    // The fourth corner from the other three, so the box stays a
    // parallelogram after rounding.
    const POINT c3{c0.x + c2.x - c1.x, c0.y + c2.y - c1.y};
    const RECT rect{std::min({c0.x, c1.x, c2.x, c3.x}), std::min({c0.y, c1.y, c2.y, c3.y}),
                    std::max({c0.x, c1.x, c2.x, c3.x}), std::max({c0.y, c1.y, c2.y, c3.y})};
    // The anchor is the text's own upper left corner without the gap, rounded once before turning
    // and again after it.
    const POINT anchor = turn(std::trunc(cx - w / 2 + 0.5), std::trunc(cy - h - my + 0.5));
    const int value = static_cast<int>(std::trunc(std::asin(-uy) * 10 * 180 / 3.14159265358));
    result->Add(rect, anchor, value);
}

bool CLineLabelRect::AddPart(const POINT* points, int count, SIZE box, POINT marker, int shortLines,
                             CLineLabelResult* result) {
    bool sound = true;
    ForEachRun(points, count, m_clip, &m_buffer, [&](const std::vector<SRunPoint>& run) {
        // Earlier parts may have filled the result already, since it is shared by the calls for
        // one label.
        if (result->GetCount() >= m_maximum) return false;
        m_run.Assign(run);
        Placement placement{};
        if (PlaceOnRun(box, marker, shortLines, &placement, &sound)) AddCandidate(placement, box, marker, result);
        // An unsound run ends the walk at once, because the whole request is dropped anyway.
        return sound && result->GetCount() < m_maximum;
    });
    return sound;
}

}  // namespace korvel
