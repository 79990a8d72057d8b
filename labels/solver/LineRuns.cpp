/*
 * Cuts a polyline at a rectangle's edges and measures the pieces. ForEachRun clips one segment
 * after another, joins connected pieces in the caller's buffer and hands a finished run to the
 * callback. CLineRun keeps a copy of such a run with its cumulative lengths, from which it finds
 * the segment and point at a given distance. It relies on runs having at least two points, which
 * ForEachRun ensures.
 */
#include "labels/solver/LineRuns.h"

#include <algorithm>
#include <cmath>

namespace korvel {

void CLineRun::Assign(const std::vector<SRunPoint>& points) {
    m_points = points;
    m_lengths.assign(points.size(), 0.0);
    for (size_t i = 1; i < points.size(); ++i)
        m_lengths[i] = m_lengths[i - 1] + std::hypot(points[i].x - points[i - 1].x, points[i].y - points[i - 1].y);
}

size_t CLineRun::SegmentHolding(double d) const {
    // Takes the entry before the first length beyond d. With lengths 0, 10, 10, 25 and d 10 that
    // is index 2, past the zero-length segment; d 25 is held back to the last segment, also 2.
    const auto it = std::upper_bound(m_lengths.begin(), m_lengths.end(), d);
    size_t k = it == m_lengths.begin() ? 0 : static_cast<size_t>(it - m_lengths.begin()) - 1;
    return std::min(k, m_points.size() - 2);
}

bool CLineRun::PointAt(double d, SRunPoint* point) const {
    const size_t k = SegmentHolding(d);
    const double length = SegmentLength(k);
    // A run whose points all coincide ends up here.
    if (length <= 0.0) return false;
    const double t = (d - m_lengths[k]) / length;
    point->x = m_points[k].x + (m_points[k + 1].x - m_points[k].x) * t;
    point->y = m_points[k].y + (m_points[k + 1].y - m_points[k].y) * t;
    return true;
}

namespace {

enum : int { kBottom = 1, kRight = 2, kTop = 4, kLeft = 8 };

int Outcode(double x, double y, const RECT& r) {
    int code = 0;
    if (x < r.left) code |= kLeft;
    if (x > r.right) code |= kRight;
    if (y < r.top) code |= kTop;
    if (y > r.bottom) code |= kBottom;
    return code;
}

// Cohen-Sutherland on one segment; false when nothing of it is inside.
bool ClipSegment(SRunPoint* a, SRunPoint* b, const RECT& r) {
    int codeA = Outcode(a->x, a->y, r), codeB = Outcode(b->x, b->y, r);
    for (int guard = 0; guard < 8; ++guard) {
        if ((codeA | codeB) == 0) return true;
        // Both ends lie beyond the same edge, so nothing between them can be inside.
        if (codeA & codeB) return false;
        const int out = codeA ? codeA : codeB;
        const double dx = b->x - a->x, dy = b->y - a->y;
        SRunPoint p{};
        // The division is sound: the other end is not above the top too, or the test before would
        // have returned, so dy is not 0. The same holds for the other edges.
        if (out & kTop) {
            p = {a->x + dx * (r.top - a->y) / dy, static_cast<double>(r.top)};
        } else if (out & kBottom) {
            p = {a->x + dx * (r.bottom - a->y) / dy, static_cast<double>(r.bottom)};
        } else if (out & kRight) {
            p = {static_cast<double>(r.right), a->y + dy * (r.right - a->x) / dx};
        } else {
            p = {static_cast<double>(r.left), a->y + dy * (r.left - a->x) / dx};
        }
        if (out == codeA) {
            *a = p;
            codeA = Outcode(a->x, a->y, r);
        } else {
            *b = p;
            codeB = Outcode(b->x, b->y, r);
        }
    }
    return (codeA | codeB) == 0;
}

}  // namespace

void ForEachRun(const POINT* points, int count, const RECT& clip, std::vector<SRunPoint>* buffer,
                const std::function<bool(const std::vector<SRunPoint>&)>& visit) {
    buffer->clear();
    // Hands over the gathered run and empties the buffer; a lone point is dropped without a visit.
    // False means the visitor wants no more.
    auto flush = [&]() {
        const bool more = buffer->size() < 2 || visit(*buffer);
        buffer->clear();
        return more;
    };
    for (int i = 0; i + 1 < count; ++i) {
        SRunPoint a{static_cast<double>(points[i].x), static_cast<double>(points[i].y)};
        SRunPoint b{static_cast<double>(points[i + 1].x), static_cast<double>(points[i + 1].y)};
        // Has to be tested before ClipSegment moves a onto the edge.
        const bool startInside = Outcode(a.x, a.y, clip) == 0;
        if (!ClipSegment(&a, &b, clip)) {
            if (!flush()) return;
            continue;
        }
        // A segment entering from outside starts a new run.
        if (!startInside || buffer->empty()) {
            if (!flush()) return;
            buffer->push_back(a);
        }
        buffer->push_back(b);
        // Tests the original end point, as b may have been moved to the edge. A line that leaves
        // the rectangle ends its run there.
        if (Outcode(points[i + 1].x, points[i + 1].y, clip) != 0 && !flush()) return;
    }
    flush();
}

}  // namespace korvel
