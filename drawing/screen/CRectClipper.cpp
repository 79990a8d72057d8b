#include "drawing/screen/CRectClipper.h"

#include <algorithm>
#include <cstdint>

namespace korvel {

namespace {

// start + round(d1 * d2 / d3), halves away from zero, computed exactly: the
// product of two coordinate differences needs up to 64 bits and the
// quotient every one of its digits, or far-off points lose pixels or wrap.
LONG Interpolate(LONG start, int64_t d1, int64_t d2, int64_t d3) {
    __int128 n = static_cast<__int128>(d1) * d2;
    __int128 q = n / d3;
    __int128 r = n % d3;
    if (r != 0) {
        __int128 twice = r < 0 ? -2 * r : 2 * r;
        __int128 d = d3 < 0 ? -static_cast<__int128>(d3) : d3;
        if (twice >= d) q += ((n < 0) != (d3 < 0)) ? -1 : 1;
    }
    __int128 v = static_cast<__int128>(start) + q;
    // A cut lies between the segment's ends, so this never clamps.
    v = std::clamp<__int128>(v, INT32_MIN, INT32_MAX);
    return static_cast<LONG>(v);
}

struct Cut {
    double t;
    POINT at;
};

int ZoneOf(const RECT& r, double x, double y) {
    int column = x <= r.left ? 0 : x >= r.right ? 2 : 1;
    int row = y <= r.top ? 0 : y >= r.bottom ? 6 : 3;
    return column + row;
}

// The same for a point, without the trip through double.
int ZoneOf(const RECT& r, POINT p) {
    const int column = p.x <= r.left ? 0 : p.x >= r.right ? 2 : 1;
    const int row = p.y <= r.top ? 0 : p.y >= r.bottom ? 6 : 3;
    return column + row;
}

// Where a point of a piece in `zone` goes in the output; false when a
// corner zone drops it.
bool PlaceInZone(const RECT& r, int zone, POINT p, POINT* out) {
    switch (zone) {
    case 4: *out = p; return true;
    case 1: *out = POINT{p.x, r.top}; return true;
    case 7: *out = POINT{p.x, r.bottom}; return true;
    case 3: *out = POINT{r.left, p.y}; return true;
    case 5: *out = POINT{r.right, p.y}; return true;
    default: return false;
    }
}

bool Between(LONG a, LONG b, LONG c) { return (a <= b && b <= c) || (a >= b && b >= c); }

// a, b and c lie on one border line of `r` in that order, b between a and c.
bool ContinuesBorderRun(const RECT& r, POINT a, POINT b, POINT c) {
    if (a.x == b.x && b.x == c.x && (c.x == r.left || c.x == r.right)) return Between(a.y, b.y, c.y);
    if (a.y == b.y && b.y == c.y && (c.y == r.top || c.y == r.bottom)) return Between(a.x, b.x, c.x);
    return false;
}

// The first point: corner zones move to their corner.
POINT MoveInside(const RECT& r, POINT p) {
    POINT out{std::clamp<LONG>(p.x, r.left, r.right), std::clamp<LONG>(p.y, r.top, r.bottom)};
    return out;
}

}  // namespace

int CRectClipper::Zone(const RECT& clip, POINT point) { return ZoneOf(clip, point); }

BOOL CRectClipper::Clip(BOOL closed, int* count) {
    if (count) *count = 0;
    const RECT& r = m_clip;
    if (r.right <= r.left || r.bottom <= r.top) return 0;
    if (!m_input || m_inputCount < 2 || !m_output || m_capacity < 2) return 0;

    int written = 0;
    const bool merge = m_mergeBorderRuns;
    auto emit = [&](POINT p) {
        if (merge && written >= 2 && ContinuesBorderRun(r, m_output[written - 2], m_output[written - 1], p)) {
            m_output[written - 1] = p;
            return true;
        }
        if (written >= m_capacity) return false;
        m_output[written++] = p;
        return true;
    };
    if (!emit(MoveInside(r, m_input[0]))) return 0;

    int segments = closed ? m_inputCount : m_inputCount - 1;
    int zoneOfA = ZoneOf(r, m_input[0]);
    for (int i = 0; i < segments; ++i) {
        POINT a = m_input[i];
        POINT b = m_input[i + 1 < m_inputCount ? i + 1 : 0];
        // A segment whose ends share a zone crosses no edge line (every zone
        // is convex): one piece in that zone, its end placed as below. Most
        // segments of a large shape seen close up are such runs, in or out.
        const int zoneOfB = ZoneOf(r, b);
        const bool sameZone = zoneOfA == zoneOfB;
        zoneOfA = zoneOfB;
        if (sameZone) {
            if (zoneOfB == 4) {
                // Inside: kept as it is, and never on a border line to merge.
                if (written >= m_capacity) return 0;
                m_output[written++] = b;
                continue;
            }
            POINT placed;
            if (PlaceInZone(r, zoneOfB, b, &placed) && !emit(placed)) return 0;
            continue;
        }
        int64_t dx = static_cast<int64_t>(b.x) - a.x;
        int64_t dy = static_cast<int64_t>(b.y) - a.y;
        // Cuts where the segment strictly crosses an edge line, in order
        // along the segment.
        Cut cuts[4];
        int cutCount = 0;
        for (LONG line : {r.left, r.right}) {
            int64_t d1 = static_cast<int64_t>(line) - a.x;
            if (dx != 0 && ((d1 > 0 && d1 < dx) || (d1 < 0 && d1 > dx)))
                cuts[cutCount++] = Cut{static_cast<double>(d1) / static_cast<double>(dx),
                                       POINT{line, Interpolate(a.y, d1, dy, dx)}};
        }
        for (LONG line : {r.top, r.bottom}) {
            int64_t d1 = static_cast<int64_t>(line) - a.y;
            if (dy != 0 && ((d1 > 0 && d1 < dy) || (d1 < 0 && d1 > dy)))
                cuts[cutCount++] = Cut{static_cast<double>(d1) / static_cast<double>(dy),
                                       POINT{Interpolate(a.x, d1, dx, dy), line}};
        }
        // At most four cuts: an insertion sort, stable like the order they were found in.
        for (int k = 1; k < cutCount; ++k)
            for (int m = k; m > 0 && cuts[m].t < cuts[m - 1].t; --m) std::swap(cuts[m], cuts[m - 1]);

        double from = 0;
        for (int k = 0; k <= cutCount; ++k) {
            double to = k < cutCount ? cuts[k].t : 1.0;
            POINT end = k < cutCount ? cuts[k].at : b;
            // The piece's zone is that of its middle, which no edge line
            // passes through.
            double middle = (from + to) / 2;
            int zone = ZoneOf(r, a.x + middle * static_cast<double>(dx), a.y + middle * static_cast<double>(dy));
            POINT placed;
            if (PlaceInZone(r, zone, end, &placed) && !emit(placed)) return 0;
            from = to;
        }
    }
    if (count) *count = written;
    return 1;
}

}  // namespace korvel
