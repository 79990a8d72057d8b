#include "drawing/scaler/CScaler.h"

#include "drawing/scaler/DeviceCoordinate.h"
#include "geometry/units/UnitsOfMeasure.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <utility>

namespace korvel {

namespace {

constexpr double kDegreesToRadians = 0.017453292519943295;
constexpr double kInchesPerMetre = 39.3700787;
constexpr int kDegreeUnit = 9102;
// The zoom-out limit: the view may be at most this many times the full
// extent in either dimension.
constexpr double kMaxZoomOut = 20.0;
constexpr int kFallbackDpi = 72;

int DeviceWidth(const RECT& r) { return r.right - r.left; }
int DeviceHeight(const RECT& r) { return r.bottom - r.top; }

// Pixels per world unit that fit `extent` into the device, and whether the
// width is what limits it (ties count as height-limited). A dimension of
// zero size never limits.
double FittingScale(const DRect& extent, int deviceWidth, int deviceHeight, bool* widthLimited) {
    constexpr double inf = std::numeric_limits<double>::infinity();
    const double w = extent.Width();
    const double h = extent.Height();
    const double sx = w > 0 ? deviceWidth / w : inf;
    const double sy = h > 0 ? deviceHeight / h : inf;
    if (widthLimited) *widthLimited = sx < sy;
    return std::min(sx, sy);
}

double RoundHalfAwayFromZero(double x) { return x >= 0 ? std::floor(x + 0.5) : std::ceil(x - 0.5); }

}  // namespace

DRect NormalizeRect(const DRect& rect) {
    if (rect == DRect()) return rect;
    DRect r = rect;
    if (r.xmin > r.xmax) std::swap(r.xmin, r.xmax);
    if (r.ymax < r.ymin) std::swap(r.ymax, r.ymin);
    return r;
}

POINT CScaler::TurnAboutCentre(int64_t x, int64_t y, double a11, double a12, double a21, double a22) const {
    const double dx = static_cast<double>(x - m_centerX);
    const double dy = static_cast<double>(y - m_centerY);
    return {ClampDevice(TruncToInt64(m_centerX + dx * a11 + dy * a12)),
            ClampDevice(TruncToInt64(m_centerY + dx * a21 + dy * a22))};
}

double CScaler::PlacedX(double x) const {
    return m_exactPlacement ? (x - m_originX) * m_scale : x * m_scale + static_cast<double>(m_offsetX);
}

double CScaler::PlacedY(double y) const {
    return m_exactPlacement ? m_originHeight - (y - m_originY) * m_scale : static_cast<double>(m_offsetY) - y * m_scale;
}

double CScaler::WorldX(double deviceX) const {
    return m_exactPlacement ? m_originX + deviceX / m_scale : (deviceX - static_cast<double>(m_offsetX)) / m_scale;
}

double CScaler::WorldY(double deviceY) const {
    return m_exactPlacement ? m_originY + (m_originHeight - deviceY) / m_scale
                            : (static_cast<double>(m_offsetY) - deviceY) / m_scale;
}

int64_t CScaler::Whole(double placed) const { return ClampDevice(TruncToInt64(std::floor(placed))); }

POINT CScaler::ToDevice(const CPointFloat64& world) const {
    if (m_exactPlacement) {
        double x, y;
        Placed(world, &x, &y);
        return {static_cast<LONG>(Whole(x)), static_cast<LONG>(Whole(y))};
    }
    const int64_t x = AddClamped(TruncToInt64(world.x * m_scale), m_offsetX);
    const int64_t y = AddClamped(m_offsetY, -TruncToInt64(world.y * m_scale));
    if (m_rotation == 0.0) return {ClampDevice(x), ClampDevice(y)};
    return TurnAboutCentre(x, y, m_m11, m_m12, m_m21, m_m22);
}

void CScaler::Placed(const CPointFloat64& world, double* x, double* y) const {
    *x = PlacedX(world.x);
    *y = PlacedY(world.y);
    if (m_rotation != 0.0) {
        const double dx = *x - m_centerX;
        const double dy = *y - m_centerY;
        *x = m_centerX + dx * m_m11 + dy * m_m12;
        *y = m_centerY + dx * m_m21 + dy * m_m22;
    }
}

void CScaler::ToDeviceExact(const CPointFloat64& world, POINT whole, double* exact) const {
    double x, y;
    Placed(world, &x, &y);
    constexpr double limit = static_cast<double>(kDeviceCoordinateLimit);
    // NaN fails the test too.
    if (!(std::fabs(x) < limit && std::fabs(y) < limit)) {
        x = whole.x;
        y = whole.y;
    }
    exact[0] = x;
    exact[1] = y;
}

CPointFloat64 CScaler::ToWorld(POINT device) const {
    // Without a view there is no world position to give.
    if (m_scale == 0.0) return {};
    if (m_rotation != 0.0) device = TurnAboutCentre(device.x, device.y, m_m11, m_m21, m_m12, m_m22);
    return {WorldX(device.x), WorldY(device.y)};
}

namespace {

// Scaled coordinates below this magnitude (NaN fails the test) truncate
// exactly in a cast, and their sum with an offset (itself within 2^61 plus
// a device height) cannot overflow int64; clamping that sum to the device
// limit gives what TruncToInt64, AddClamped and ClampDevice give together.
constexpr double kDirectLimit = 2305843009213693952.0;  // 2^61

bool IsDirect(double vx, double vy) { return std::fabs(vx) < kDirectLimit && std::fabs(vy) < kDirectLimit; }

}  // namespace

// The unrotated transform with the scale and offsets held in locals, for
// loops over whole parts: scaled coordinates below `near` in magnitude (NaN
// is not) land within the device limit once the offsets are added, so no
// clamp is needed and the sums fit 32 bits; others below 2^61 are clamped;
// the rare far-off or NaN coordinate goes through ToDevice.
//
// With exact placement the scaled coordinates are taken from the origin,
// already device coordinates, and the whole point is their floor.
class CScaler::CUnrotated {
public:
    explicit CUnrotated(const CScaler& scaler)
        : scaler_(scaler), scale_(scaler.m_scale), offsetX_(scaler.m_offsetX), offsetY_(scaler.m_offsetY),
          exact_(scaler.m_exactPlacement), originX_(scaler.m_originX), originY_(scaler.m_originY),
          height_(scaler.m_originHeight) {
        if (exact_) {
            near_ = static_cast<double>(kDeviceCoordinateLimit);
            return;
        }
        const int64_t largestOffset = std::max(std::abs(offsetX_), std::abs(offsetY_));
        near_ = largestOffset < kDeviceCoordinateLimit ? static_cast<double>(kDeviceCoordinateLimit - largestOffset) : 0.0;
        offsetX32_ = near_ > 0 ? static_cast<int32_t>(offsetX_) : 0;
        offsetY32_ = near_ > 0 ? static_cast<int32_t>(offsetY_) : 0;
    }

    POINT operator()(const CPointFloat64& world) const {
        if (exact_) {
            double at[2];
            return Placed(world, at);
        }
        const double vx = world.x * scale_;
        const double vy = world.y * scale_;
        if ((std::fabs(vx) < near_) & (std::fabs(vy) < near_)) [[likely]]
            return POINT{static_cast<int32_t>(vx) + offsetX32_, offsetY32_ - static_cast<int32_t>(vy)};
        if (IsDirect(vx, vy))
            return POINT{ClampDevice(static_cast<int64_t>(vx) + offsetX_), ClampDevice(offsetY_ - static_cast<int64_t>(vy))};
        return scaler_.ToDevice(world);
    }

    // The same, with the position before truncation into exact[0], exact[1]
    // as ToDeviceExact gives it.
    POINT operator()(const CPointFloat64& world, double* exact) const {
        if (exact_) return Placed(world, exact);
        const double vx = world.x * scale_;
        const double vy = world.y * scale_;
        if ((std::fabs(vx) < near_) & (std::fabs(vy) < near_)) [[likely]] {
            exact[0] = vx + static_cast<double>(offsetX_);
            exact[1] = static_cast<double>(offsetY_) - vy;
            return POINT{static_cast<int32_t>(vx) + offsetX32_, offsetY32_ - static_cast<int32_t>(vy)};
        }
        const POINT whole = (*this)(world);
        scaler_.ToDeviceExact(world, whole, exact);
        return whole;
    }

private:
    // Floors by truncation, one lower for a negative fraction.
    static int32_t Floor(double v) {
        const auto t = static_cast<int32_t>(v);
        return t - (v < static_cast<double>(t));
    }

    POINT Placed(const CPointFloat64& world, double* exact) const {
        const double x = (world.x - originX_) * scale_;
        const double y = height_ - (world.y - originY_) * scale_;
        if ((std::fabs(x) < near_) & (std::fabs(y) < near_)) [[likely]] {
            exact[0] = x;
            exact[1] = y;
            return POINT{Floor(x), Floor(y)};
        }
        const POINT whole = scaler_.ToDevice(world);
        scaler_.ToDeviceExact(world, whole, exact);
        return whole;
    }

    const CScaler& scaler_;
    double scale_;
    int64_t offsetX_, offsetY_;
    bool exact_;
    double originX_, originY_, height_;
    double near_;
    int32_t offsetX32_ = 0, offsetY32_ = 0;
};

void CScaler::WorldToDevice(const CPointFloat64* world, POINT* device, int count) {
    if (m_rotation != 0.0) {
        for (int i = 0; i < count; ++i) device[i] = ToDevice(world[i]);
        return;
    }
    const CUnrotated convert(*this);
    for (int i = 0; i < count; ++i) device[i] = convert(world[i]);
}

namespace {

// Of a run of points, [first, end) with its first point kept, which the
// outline needs: a point goes where the segment between the points kept
// around it passes within kOutlineTolerance of it (the farthest point from
// a segment stays and splits it, as Douglas and Peucker simplify). The
// segment from the last point runs to the point at `end`, which stays; with
// `closing` the run ends the part, its last point stays unless the whole
// run lies within the tolerance of its first point, and nothing follows.
// Runs are taken in pieces of at most kPiece points, whose ends stay, so
// that no run costs more than kPiece steps a point. Returns the new end
// (the points kept move up, the one at `end` too).
constexpr int kPiece = 64;

int ThinRun(POINT* device, double* exact, int first, int end, bool closing) {
    constexpr double t2 = CScaler::kOutlineTolerance * CScaler::kOutlineTolerance;
    int last = end;
    if (closing) {
        last = end - 1;
        const double ax = exact[2 * first], ay = exact[2 * first + 1];
        bool far = false;
        for (int i = first + 1; i < end && !far; ++i) {
            const double qx = exact[2 * i] - ax, qy = exact[2 * i + 1] - ay;
            far = qx * qx + qy * qy > t2;
        }
        if (!far) return first + 1;
    }
    bool keep[kPiece + 1];
    int stack[2 * kPiece];
    int out = first + 1;
    for (int from = first; from < last;) {
        const int to = std::min(last, from + kPiece);
        for (int i = 0; i <= to - from; ++i) keep[i] = false;
        int depth = 0;
        stack[depth++] = from;
        stack[depth++] = to;
        while (depth > 0) {
            const int b = stack[--depth];
            const int a = stack[--depth];
            if (b - a < 2) continue;
            const double ax = exact[2 * a], ay = exact[2 * a + 1];
            const double vx = exact[2 * b] - ax, vy = exact[2 * b + 1] - ay;
            const double v2 = vx * vx + vy * vy;
            // Squared distances times v2, which the segment shares; from a
            // segment of no length, plain squared distances.
            const double scale = v2 > 0 ? v2 : 1;
            double most = t2 * scale;
            int farthest = -1;
            for (int i = a + 1; i < b; ++i) {
                const double qx = exact[2 * i] - ax, qy = exact[2 * i + 1] - ay;
                const double along = qx * vx + qy * vy;
                const double across = qx * vy - qy * vx;
                const double rx = qx - vx, ry = qy - vy;
                // Chosen without branches: which applies follows the
                // outline's wiggles, which no predictor follows.
                double d = across * across;
                d = along <= 0 ? (qx * qx + qy * qy) * scale : d;
                d = along >= v2 ? (rx * rx + ry * ry) * scale : d;
                farthest = d > most ? i : farthest;
                most = d > most ? d : most;
            }
            if (farthest < 0) continue;
            keep[farthest - from] = true;
            stack[depth++] = a;
            stack[depth++] = farthest;
            stack[depth++] = farthest;
            stack[depth++] = b;
        }
        keep[to - from] = to < last;
        for (int i = from + 1; i <= to; ++i) {
            if (!keep[i - from]) continue;
            device[out] = device[i];
            exact[2 * out] = exact[2 * i];
            exact[2 * out + 1] = exact[2 * i + 1];
            ++out;
        }
        from = to;
    }
    // The point after the run, or the run's own last.
    device[out] = device[last];
    exact[2 * out] = exact[2 * last];
    exact[2 * out + 1] = exact[2 * last + 1];
    return closing ? out + 1 : out;
}

}  // namespace

RECT CScaler::NearDevice() const {
    const RECT& d = m_deviceRect;
    return RECT{d.left - kOutlineReach, d.top - kOutlineReach, d.right + kOutlineReach, d.bottom + kOutlineReach};
}

template <class Convert>
int CScaler::KeepShape(const CPointFloat64* world, POINT* device, int count, double* exact, Convert convert) const {
    int kept = 0;
    // The run of points inside the pixel of the point kept before them,
    // from that point on (-1: none): written out as they come and thinned
    // when the run ends.
    int runStart = -1;
    // Far off the device what an outline does inside a pixel cannot show:
    // there a point goes with its pixel, as without exact positions (a
    // large shape seen close up has most of its points there).
    const RECT near = NearDevice();
    for (int i = 0; i < count; ++i) {
        const POINT p = convert(world[i], exact + 2 * kept);
        if (kept > 0 && p.x == device[kept - 1].x && p.y == device[kept - 1].y) {
            if (runStart < 0) {
                if (p.x < near.left || p.x >= near.right || p.y < near.top || p.y >= near.bottom) continue;
                runStart = kept - 1;
            }
            device[kept++] = p;
            continue;
        }
        device[kept] = p;
        if (runStart >= 0) {
            kept = ThinRun(device, exact, runStart, kept, false);
            runStart = -1;
        }
        ++kept;
    }
    if (runStart >= 0) kept = ThinRun(device, exact, runStart, kept, true);
    return kept;
}

namespace {

double Cross(double ax, double ay, double bx, double by) { return ax * by - ay * bx; }

// Floors into 32 bits (the coordinates are within the device limit).
int32_t FloorToInt(double v) {
    const auto t = static_cast<int32_t>(v);
    return t - (v < static_cast<double>(t));
}

// Below this, twice the area a run of points sweeps inside a pixel is no
// more than the rasteriser resolves (its cells count area in 256ths of a
// pixel each way).
constexpr double kNoArea = 1.0 / (256.0 * 256.0);

// A run of points inside one pixel, [first, end) of the kept points, cut
// down in place to its first point, at most one point that sweeps the same
// area, and its last point; returns the new end. The rasteriser sums, per
// pixel, how far the outline runs up or down inside it (which only the
// first and last point decide) and the area it sweeps there (the shoelace
// sum), and nothing else, so the coverage of every pixel stays as it was.
// The point is taken on the line of points that sweep that area, across
// from the middle of the run's chord, else nearest the pixel's centre;
// where neither lies inside the pixel (a run that comes back near where it
// came in) the run is split at its middle point, which stays, and each
// half is cut down alike.
int ReduceRun(POINT* device, double* exact, int first, int end, int32_t cellX, int32_t cellY) {
    const int count = end - first;
    if (count <= 2) return end;
    const double x0 = exact[2 * first], y0 = exact[2 * first + 1];
    const double xn = exact[2 * end - 2], yn = exact[2 * end - 1];
    double twice = 0;
    for (int i = first + 1; i + 1 < end; ++i)
        twice += Cross(exact[2 * i] - x0, exact[2 * i + 1] - y0, exact[2 * i + 2] - x0, exact[2 * i + 3] - y0);
    const POINT whole = device[first];
    const auto put = [&](int at, double x, double y) {
        device[at] = whole;
        exact[2 * at] = x;
        exact[2 * at + 1] = y;
    };
    if (std::fabs(twice) < kNoArea) {
        put(first + 1, xn, yn);
        return first + 2;
    }
    const double cx = xn - x0, cy = yn - y0;
    const double chord2 = cx * cx + cy * cy;
    if (chord2 > 0) {
        // Q sweeps the area when cross(Q - P0, chord) = twice: from a point
        // M along perp(chord) = (-cy, cx), whose cross with the chord is
        // -|chord|^2. M is the chord's middle (a stroke through Q bends
        // least), else the pixel's centre.
        const double middles[2][2] = {{(x0 + xn) / 2, (y0 + yn) / 2}, {cellX + 0.5, cellY + 0.5}};
        for (const auto& m : middles) {
            const double t = (Cross(m[0] - x0, m[1] - y0, cx, cy) - twice) / chord2;
            const double qx = m[0] - t * cy, qy = m[1] + t * cx;
            if (FloorToInt(qx) == cellX && FloorToInt(qy) == cellY) {
                put(first + 1, qx, qy);
                put(first + 2, xn, yn);
                return first + 3;
            }
        }
    }
    // Split at the middle point: the second half first, while the first
    // half's points still lie before it.
    const int middle = first + count / 2;
    const int secondEnd = ReduceRun(device, exact, middle, end, cellX, cellY);
    const int firstEnd = ReduceRun(device, exact, first, middle + 1, cellX, cellY);
    // The middle point ends the first half; the rest of the second moves
    // up behind it.
    int at = firstEnd;
    for (int i = middle + 1; i < secondEnd; ++i, ++at) {
        device[at] = device[i];
        exact[2 * at] = exact[2 * i];
        exact[2 * at + 1] = exact[2 * i + 1];
    }
    return at;
}

}  // namespace

template <class Convert>
int CScaler::KeepArea(const CPointFloat64* world, POINT* device, int count, double* exact, Convert convert) const {
    int kept = 0;
    // The run of points inside one pixel that the last kept points make,
    // from runStart on (-1: none): they are written out as they come, each
    // at a place no later than its own in the input, and cut down when the
    // run ends.
    int runStart = -1;
    int32_t cellX = 0, cellY = 0;
    // Far off the device what an outline does inside a pixel cannot show:
    // there a point goes with its pixel, as without exact positions (a
    // large shape seen close up has most of its points there).
    const RECT near = NearDevice();
    for (int i = 0; i < count; ++i) {
        double* at = exact + 2 * kept;
        const POINT p = convert(world[i], at);
        const bool inNear = p.x >= near.left && p.x < near.right && p.y >= near.top && p.y < near.bottom;
        if (inNear) {
            // The pixel the exact position lies in, which is the whole
            // point's with exact placement.
            const int32_t x = FloorToInt(at[0]), y = FloorToInt(at[1]);
            if (runStart >= 0 && x == cellX && y == cellY && p.x == device[runStart].x && p.y == device[runStart].y) {
                device[kept++] = p;
                continue;
            }
            if (runStart >= 0) {
                kept = ReduceRun(device, exact, runStart, kept, cellX, cellY);
                // The point moves up with the run's end.
                exact[2 * kept] = at[0];
                exact[2 * kept + 1] = at[1];
            }
            runStart = kept;
            cellX = x;
            cellY = y;
            device[kept++] = p;
            continue;
        }
        if (runStart >= 0) {
            const double ax = at[0], ay = at[1];
            kept = ReduceRun(device, exact, runStart, kept, cellX, cellY);
            exact[2 * kept] = ax;
            exact[2 * kept + 1] = ay;
            runStart = -1;
        }
        if (kept > 0 && p.x == device[kept - 1].x && p.y == device[kept - 1].y) continue;
        device[kept++] = p;
    }
    if (runStart >= 0) kept = ReduceRun(device, exact, runStart, kept, cellX, cellY);
    return kept;
}

int CScaler::WorldToDeviceDistinct(const CPointFloat64* world, POINT* device, int count, double* exact,
                                   bool areas) {
    if (count <= 0) return 0;
    if (exact) {
        const auto keep = [&](auto convert) {
            return areas ? KeepArea(world, device, count, exact, convert) : KeepShape(world, device, count, exact, convert);
        };
        if (m_rotation != 0.0) {
            return keep([&](const CPointFloat64& w, double* at) {
                const POINT p = ToDevice(w);
                ToDeviceExact(w, p, at);
                return p;
            });
        }
        const CUnrotated convert(*this);
        return keep([&](const CPointFloat64& w, double* at) { return convert(w, at); });
    }
    if (m_rotation != 0.0) {
        int kept = 0;
        for (int i = 0; i < count; ++i) {
            const POINT p = ToDevice(world[i]);
            if (kept == 0 || p.x != device[kept - 1].x || p.y != device[kept - 1].y) device[kept++] = p;
        }
        return kept;
    }
    const CUnrotated convert(*this);
    POINT last = convert(world[0]);
    device[0] = last;
    int kept = 1;
    for (int i = 1; i < count; ++i) {
        const POINT p = convert(world[i]);
        if (p.x != last.x || p.y != last.y) {
            device[kept++] = p;
            last = p;
        }
    }
    return kept;
}

void CScaler::DeviceToWorld(const POINT* device, CPointFloat64* world, int count) {
    for (int i = 0; i < count; ++i) world[i] = ToWorld(device[i]);
}

void CScaler::ConvertPoint(CPointFloat64* world, POINT* device, int toDevice) {
    if (toDevice)
        WorldToDevice(world, device, 1);
    else
        DeviceToWorld(device, world, 1);
}

void CScaler::TransformRect(DRect* world, RECT* device, int toDevice) {
    if (toDevice) {
        int64_t left, right, top, bottom;
        if (m_exactPlacement) {
            left = Whole(PlacedX(world->xmin));
            right = Whole(PlacedX(world->xmax));
            top = Whole(PlacedY(world->ymax));
            bottom = Whole(PlacedY(world->ymin));
        } else {
            left = AddClamped(TruncToInt64(world->xmin * m_scale), m_offsetX);
            right = AddClamped(TruncToInt64(world->xmax * m_scale), m_offsetX);
            top = AddClamped(m_offsetY, -TruncToInt64(world->ymax * m_scale));
            bottom = AddClamped(m_offsetY, -TruncToInt64(world->ymin * m_scale));
        }
        if (m_rotation == 0.0) {
            *device = {ClampDevice(left), ClampDevice(top), ClampDevice(right), ClampDevice(bottom)};
            return;
        }
        const POINT corners[4] = {TurnAboutCentre(left, top, m_m11, m_m12, m_m21, m_m22),
                                  TurnAboutCentre(right, top, m_m11, m_m12, m_m21, m_m22),
                                  TurnAboutCentre(right, bottom, m_m11, m_m12, m_m21, m_m22),
                                  TurnAboutCentre(left, bottom, m_m11, m_m12, m_m21, m_m22)};
        RECT box{corners[0].x, corners[0].y, corners[0].x, corners[0].y};
        for (const POINT& p : corners) {
            box.left = std::min(box.left, p.x);
            box.right = std::max(box.right, p.x);
            box.top = std::min(box.top, p.y);
            box.bottom = std::max(box.bottom, p.y);
        }
        *device = box;
        return;
    }

    if (m_scale == 0.0) return;
    RECT r = *device;
    if (m_rotation != 0.0) {
        // The corners turned back give the centre; the rectangle keeps the
        // width and height the caller gave.
        const POINT corners[4] = {TurnAboutCentre(r.left, r.top, m_m11, m_m21, m_m12, m_m22),
                                  TurnAboutCentre(r.right, r.top, m_m11, m_m21, m_m12, m_m22),
                                  TurnAboutCentre(r.right, r.bottom, m_m11, m_m21, m_m12, m_m22),
                                  TurnAboutCentre(r.left, r.bottom, m_m11, m_m21, m_m12, m_m22)};
        int64_t minX = corners[0].x, maxX = corners[0].x, minY = corners[0].y, maxY = corners[0].y;
        for (const POINT& p : corners) {
            minX = std::min<int64_t>(minX, p.x);
            maxX = std::max<int64_t>(maxX, p.x);
            minY = std::min<int64_t>(minY, p.y);
            maxY = std::max<int64_t>(maxY, p.y);
        }
        const int64_t w = static_cast<int64_t>(r.right) - r.left;
        const int64_t h = static_cast<int64_t>(r.bottom) - r.top;
        const int64_t cx = (minX + maxX) / 2;
        const int64_t cy = (minY + maxY) / 2;
        r.left = ClampDevice(cx - w / 2);
        r.top = ClampDevice(cy - h / 2);
        r.right = ClampDevice(static_cast<int64_t>(r.left) + w);
        r.bottom = ClampDevice(static_cast<int64_t>(r.top) + h);
    }
    world->xmin = WorldX(r.left);
    world->xmax = WorldX(r.right);
    world->ymax = WorldY(r.top);
    world->ymin = WorldY(r.bottom);
}

void CScaler::GetVisibleExtent(DRect* out) {
    if (m_rotation == 0.0 || m_visibleExtent.IsEmpty()) {
        *out = m_visibleExtent;
        return;
    }
    CPointFloat64 ring[5];
    m_visibleExtent.GetRingPoints(ring);
    const CPointFloat64 c = m_visibleExtent.Center();
    const double a = m_rotation * kDegreesToRadians;
    const double cosA = std::cos(a);
    const double sinA = std::sin(a);
    DRect box;
    for (const CPointFloat64& p : ring) {
        const double dx = p.x - c.x;
        const double dy = p.y - c.y;
        box.ExtendToPoint({c.x + dx * cosA - dy * sinA, c.y + dx * sinA + dy * cosA});
    }
    *out = box;
}

void CScaler::ApplyZoomInLimit(DRect& extent, int deviceWidth, int deviceHeight) const {
    bool widthLimited = false;
    const double scale = FittingScale(extent, deviceWidth, deviceHeight, &widthLimited);
    if (!(1.0 / scale < m_minUnitsPerPixel)) return;
    const double m = m_minUnitsPerPixel;
    if (widthLimited) {
        const double e = m + (deviceWidth * m - extent.Width()) / 2.0;
        extent.xmin -= e;
        extent.xmax += e;
    } else {
        const double e = m + (deviceHeight * m - extent.Height()) / 2.0;
        extent.ymin -= e;
        extent.ymax += e;
    }
}

int CScaler::Fit(DRect requested) {
    const int deviceWidth = DeviceWidth(m_deviceRect);
    const int deviceHeight = DeviceHeight(m_deviceRect);
    if (deviceWidth <= 0 || deviceHeight <= 0) return 0;
    if (m_fullExtent.IsEmpty()) {
        m_visibleExtent = m_fullExtent;
        return 0;
    }
    DRect v = requested.IsEmpty() ? m_fullExtent : requested;

    // Zoom-out limit, each dimension on its own, about the centre. A full
    // extent of no width (one point, or points on one meridian) or no height
    // sets no limit along that dimension: it would shrink every view to it.
    const CPointFloat64 c = v.Center();
    if (m_fullExtent.Width() > 0.0 && v.Width() > kMaxZoomOut * m_fullExtent.Width()) {
        v.xmin = c.x - m_fullExtent.Width() / 2.0;
        v.xmax = c.x + m_fullExtent.Width() / 2.0;
    }
    if (m_fullExtent.Height() > 0.0 && v.Height() > kMaxZoomOut * m_fullExtent.Height()) {
        v.ymin = c.y - m_fullExtent.Height() / 2.0;
        v.ymax = c.y + m_fullExtent.Height() / 2.0;
    }

    ApplyZoomInLimit(v, deviceWidth, deviceHeight);

    // Grow the other dimension to the device's aspect ratio.
    bool widthLimited = false;
    double scale = FittingScale(v, deviceWidth, deviceHeight, &widthLimited);
    if (widthLimited) {
        const double h = deviceHeight / scale;
        const double cy = (v.ymin + v.ymax) / 2.0;
        v.ymin = cy - h / 2.0;
        v.ymax = cy + h / 2.0;
        v.ymax += h - (v.ymax - v.ymin);
    } else {
        const double w = deviceWidth / scale;
        const double cx = (v.xmin + v.xmax) / 2.0;
        v.xmin = cx - w / 2.0;
        v.xmax = cx + w / 2.0;
        v.xmax += w - (v.xmax - v.xmin);
    }

    ApplyZoomInLimit(v, deviceWidth, deviceHeight);
    scale = FittingScale(v, deviceWidth, deviceHeight, nullptr);

    // A degenerate request (a point with the zoom-in limit switched off) or
    // non-finite coordinates give no usable transform: keep the old view.
    if (!std::isfinite(scale) || scale <= 0.0 || !std::isfinite(v.xmin) || !std::isfinite(v.xmax) ||
        !std::isfinite(v.ymin) || !std::isfinite(v.ymax))
        return 0;

    m_visibleExtent = v;
    m_scale = scale;
    m_offsetX = TruncToInt64(-scale * v.xmin);
    m_offsetY = AddClamped(TruncToInt64(scale * v.ymin), deviceHeight);
    m_originX = v.xmin;
    m_originY = v.ymin;
    m_originHeight = deviceHeight;
    return 1;
}

void CScaler::SetView(const RECT& device, const DRect& extent) {
    if (DeviceWidth(device) < 1 || DeviceHeight(device) < 1) return;
    SetDeviceRectOnly(device);
    const DRect normalized = NormalizeRect(extent);
    m_fullExtent = normalized;
    m_visibleExtent.SetEmpty();
    Fit(normalized);
}

void CScaler::SetDeviceRectOnly(const RECT& device) {
    m_deviceRect = device;
    m_centerX = (device.left + device.right) / 2;
    m_centerY = (device.top + device.bottom) / 2;
}

void CScaler::SetDeviceRect(const RECT& device) {
    SetDeviceRectOnly(device);
    Fit(m_visibleExtent);
}

BOOL CScaler::SetVisibleExtent(const DRect& extent) { return Fit(NormalizeRect(extent)); }

BOOL CScaler::CenterAt(const CPointFloat64& point) {
    DRect v = m_visibleExtent;
    if (!v.IsEmpty()) {
        const double w = v.Width();
        const double h = v.Height();
        v = DRect(point.x - w / 2.0, point.y + h / 2.0, point.x + w / 2.0, point.y - h / 2.0);
    }
    return Fit(v);
}

void CScaler::ZoomIn(const CPointFloat64& point) {
    const double w = m_visibleExtent.Width() / 2.0;
    const double h = m_visibleExtent.Height() / 2.0;
    Fit(DRect(point.x - w / 2.0, point.y + h / 2.0, point.x + w / 2.0, point.y - h / 2.0));
}

void CScaler::ZoomOut(const CPointFloat64& point) {
    const double w = m_visibleExtent.Width() * 2.0;
    const double h = m_visibleExtent.Height() * 2.0;
    Fit(DRect(point.x - w / 2.0, point.y + h / 2.0, point.x + w / 2.0, point.y - h / 2.0));
}

BOOL CScaler::SetMapScale(double x) {
    if (!(x > 0.0) || !std::isfinite(x)) return 0;
    const int deviceWidth = DeviceWidth(m_deviceRect);
    if (deviceWidth <= 0 || DeviceHeight(m_deviceRect) <= 0) return 0;
    const double inches = InchesPerUnit(m_unit);
    if (!(inches > 0.0)) return 0;
    const double g = x * deviceWidth / (GetDpi() * inches) / 2.0;
    const CPointFloat64 c = m_visibleExtent.Center();
    // Zero height: the extent is width-limited and Fit fills the height.
    return Fit(DRect(c.x - g, c.y, c.x + g, c.y));
}

void CScaler::ZoomScale(const CPointFloat64& point, double x) {
    SetMapScale(x);
    CenterAt(point);
}

double CScaler::InchesPerUnit(int unit) const {
    CPointFloat64 centre;
    const CPointFloat64* at = nullptr;
    if (m_useCenter && !m_visibleExtent.IsEmpty()) {
        centre = m_visibleExtent.Center();
        at = &centre;
    }
    return GetUnitFactor(unit, at) * kInchesPerMetre;
}

double CScaler::CalculateScale(double worldWidth, int unit, int pixelWidth) {
    if (!(worldWidth > 0.0) || pixelWidth < 1) return 0.0;
    const double inches = InchesPerUnit(unit);
    if (!(inches > 0.0)) return 0.0;
    const double n = worldWidth * GetDpi() * inches / pixelWidth;
    return unit == kDegreeUnit ? RoundHalfAwayFromZero(n) : n;
}

double CScaler::GetMapScale() {
    const int deviceWidth = DeviceWidth(m_deviceRect);
    if (deviceWidth <= 0 || DeviceHeight(m_deviceRect) <= 0) return 0.0;
    if (m_visibleExtent.Width() == 0.0 || m_visibleExtent.Height() == 0.0) return 0.0;
    return CalculateScale(m_visibleExtent.Width(), m_unit, deviceWidth);
}

double CScaler::ConvertDistance(double value, int fromUnit, int toUnit) {
    if (m_visibleExtent.IsEmpty()) return ConvertUnits(value, fromUnit, toUnit, nullptr);
    const CPointFloat64 centre = m_visibleExtent.Center();
    return ConvertUnits(value, fromUnit, toUnit, &centre);
}

double CScaler::GetUnitsPerPixel() {
    const int deviceWidth = DeviceWidth(m_deviceRect);
    const int deviceHeight = DeviceHeight(m_deviceRect);
    if (deviceWidth <= 0 || deviceHeight <= 0 || m_visibleExtent.IsEmpty()) return 0.0;
    const double scale = FittingScale(m_visibleExtent, deviceWidth, deviceHeight, nullptr);
    if (scale == 0.0 || !std::isfinite(scale)) return 0.0;
    return 1.0 / scale;
}

void CScaler::SetRotation(double degrees) {
    m_rotation = degrees;
    const double a = -degrees * kDegreesToRadians;
    m_m11 = std::cos(a);
    m_m12 = std::sin(a);
    m_m21 = -std::sin(a);
    m_m22 = std::cos(a);
}

int CScaler::GetDpi() {
    if (m_dpi >= 0) return m_dpi;
    int dpi = kFallbackDpi;
    if (HDC display = CreateDCW(u"DISPLAY", nullptr, nullptr, nullptr)) {
        dpi = std::max(GetDeviceCaps(display, LOGPIXELSX), kFallbackDpi);
        DeleteDC(display);
    }
    m_dpi = dpi;
    return dpi;
}

}  // namespace korvel
