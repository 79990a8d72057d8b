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

struct Exact {
    double x = 0;
    double y = 0;
};

struct Cut {
    double t;
    POINT at;
    Exact exact;
};

// Where the exact segment a-b meets the line x = `line` (y = `line` when
// `horizontal`): its ends lie on either side of the line, so the share
// along it stays within [0, 1].
Exact CutExactly(Exact a, Exact b, double line, bool horizontal) {
    const double from = horizontal ? a.y : a.x;
    const double to = horizontal ? b.y : b.x;
    const double t = to != from ? std::clamp((line - from) / (to - from), 0.0, 1.0) : 0.0;
    return horizontal ? Exact{a.x + t * (b.x - a.x), line} : Exact{line, a.y + t * (b.y - a.y)};
}

// PlaceInZone for exact positions.
Exact PlaceExactly(const RECT& r, int zone, Exact p) {
    switch (zone) {
    case 1: return Exact{p.x, static_cast<double>(r.top)};
    case 7: return Exact{p.x, static_cast<double>(r.bottom)};
    case 3: return Exact{static_cast<double>(r.left), p.y};
    case 5: return Exact{static_cast<double>(r.right), p.y};
    default: return p;
    }
}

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
    const double* const exactIn = m_exactOutput ? m_exactInput : nullptr;
    double* const exactOut = exactIn ? m_exactOutput : nullptr;
    const auto exactOf = [&](int i) { return exactIn ? Exact{exactIn[2 * i], exactIn[2 * i + 1]} : Exact{}; };
    const auto write = [&](int at, POINT p, Exact e) {
        m_output[at] = p;
        if (exactOut) {
            exactOut[2 * at] = e.x;
            exactOut[2 * at + 1] = e.y;
        }
    };
    auto emit = [&](POINT p, Exact e) {
        if (merge && written >= 2 && ContinuesBorderRun(r, m_output[written - 2], m_output[written - 1], p)) {
            write(written - 1, p, e);
            return true;
        }
        if (written >= m_capacity) return false;
        write(written++, p, e);
        return true;
    };
    {
        const Exact first = exactOf(0);
        if (!emit(MoveInside(r, m_input[0]),
                  Exact{std::clamp<double>(first.x, r.left, r.right), std::clamp<double>(first.y, r.top, r.bottom)}))
            return 0;
    }

    int segments = closed ? m_inputCount : m_inputCount - 1;
    int zoneOfA = ZoneOf(r, m_input[0]);
    for (int i = 0; i < segments; ++i) {
        POINT a = m_input[i];
        const int indexOfB = i + 1 < m_inputCount ? i + 1 : 0;
        POINT b = m_input[indexOfB];
        const Exact exactB = exactOf(indexOfB);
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
                write(written++, b, exactB);
                continue;
            }
            POINT placed;
            if (PlaceInZone(r, zoneOfB, b, &placed) && !emit(placed, PlaceExactly(r, zoneOfB, exactB))) return 0;
            continue;
        }
        int64_t dx = static_cast<int64_t>(b.x) - a.x;
        int64_t dy = static_cast<int64_t>(b.y) - a.y;
        // Cuts where the segment strictly crosses an edge line, in order
        // along the segment.
        const Exact exactA = exactIn ? exactOf(i) : Exact{};
        Cut cuts[4];
        int cutCount = 0;
        for (LONG line : {r.left, r.right}) {
            int64_t d1 = static_cast<int64_t>(line) - a.x;
            if (dx != 0 && ((d1 > 0 && d1 < dx) || (d1 < 0 && d1 > dx)))
                cuts[cutCount++] = Cut{static_cast<double>(d1) / static_cast<double>(dx),
                                       POINT{line, Interpolate(a.y, d1, dy, dx)},
                                       exactIn ? CutExactly(exactA, exactB, line, false) : Exact{}};
        }
        for (LONG line : {r.top, r.bottom}) {
            int64_t d1 = static_cast<int64_t>(line) - a.y;
            if (dy != 0 && ((d1 > 0 && d1 < dy) || (d1 < 0 && d1 > dy)))
                cuts[cutCount++] = Cut{static_cast<double>(d1) / static_cast<double>(dy),
                                       POINT{Interpolate(a.x, d1, dx, dy), line},
                                       exactIn ? CutExactly(exactA, exactB, line, true) : Exact{}};
        }
        // At most four cuts: an insertion sort, stable like the order they were found in.
        for (int k = 1; k < cutCount; ++k)
            for (int m = k; m > 0 && cuts[m].t < cuts[m - 1].t; --m) std::swap(cuts[m], cuts[m - 1]);

        double from = 0;
        for (int k = 0; k <= cutCount; ++k) {
            double to = k < cutCount ? cuts[k].t : 1.0;
            POINT end = k < cutCount ? cuts[k].at : b;
            const Exact exactEnd = k < cutCount ? cuts[k].exact : exactB;
            // The piece's zone is that of its middle, which no edge line
            // passes through.
            double middle = (from + to) / 2;
            int zone = ZoneOf(r, a.x + middle * static_cast<double>(dx), a.y + middle * static_cast<double>(dy));
            POINT placed;
            if (PlaceInZone(r, zone, end, &placed) && !emit(placed, PlaceExactly(r, zone, exactEnd))) return 0;
            from = to;
        }
    }
    if (count) *count = written;
    return 1;
}

}  // namespace korvel
