// A rectangle of four doubles in the order x-min, y-max, x-max, y-min (the
// Left, Top, Right, Bottom of a rectangle object).
#ifndef KORVEL_GEOMETRY_DRECT_H
#define KORVEL_GEOMETRY_DRECT_H

#include "geometry/CPointFloat64.h"

#include <cstddef>
#include <type_traits>

namespace korvel {

// Empty when xmax < xmin or ymin > ymax. Every constructor and reset stores
// the one canonical empty value (1, 0, 0, 1), so an empty rectangle compares
// equal to DRect(). "Closed" tests count points on an edge as inside.
struct DRect {
    double xmin = 1.0;
    double ymax = 0.0;
    double xmax = 0.0;
    double ymin = 1.0;

    constexpr DRect() = default;
    constexpr DRect(double xmin_, double ymax_, double xmax_, double ymin_)
        : xmin(xmin_), ymax(ymax_), xmax(xmax_), ymin(ymin_) {}

    friend constexpr bool operator==(const DRect&, const DRect&) = default;

    [[nodiscard]] constexpr bool IsEmpty() const { return xmax < xmin || ymin > ymax; }
    constexpr void SetEmpty() { *this = DRect(); }

    [[nodiscard]] constexpr double Width() const { return xmax - xmin; }
    [[nodiscard]] constexpr double Height() const { return ymax - ymin; }
    [[nodiscard]] constexpr CPointFloat64 Center() const {
        return {(xmin + xmax) / 2.0, (ymax + ymin) / 2.0};
    }

    // Closed: xmin <= x <= xmax and ymin <= y <= ymax.
    [[nodiscard]] constexpr bool ContainsPoint(const CPointFloat64& p) const {
        return xmin <= p.x && p.x <= xmax && ymin <= p.y && p.y <= ymax;
    }
    // True when `other` is empty or lies inside (closed).
    [[nodiscard]] constexpr bool ContainsRect(const DRect& other) const {
        if (other.IsEmpty()) return true;
        return xmin <= other.xmin && other.xmax <= xmax && ymin <= other.ymin && other.ymax <= ymax;
    }
    // In place; the result may be empty (and is then not normalised).
    constexpr void Intersect(const DRect& other) {
        if (other.xmin > xmin) xmin = other.xmin;
        if (other.ymin > ymin) ymin = other.ymin;
        if (other.xmax < xmax) xmax = other.xmax;
        if (other.ymax < ymax) ymax = other.ymax;
    }
    // An empty operand changes nothing; an empty target becomes the operand.
    constexpr void Union(const DRect& other) {
        if (other.IsEmpty()) return;
        if (IsEmpty()) {
            *this = other;
            return;
        }
        if (other.xmin < xmin) xmin = other.xmin;
        if (other.ymin < ymin) ymin = other.ymin;
        if (other.xmax > xmax) xmax = other.xmax;
        if (other.ymax > ymax) ymax = other.ymax;
    }
    // An empty rectangle becomes the point itself.
    constexpr void ExtendToPoint(const CPointFloat64& p) {
        if (IsEmpty()) {
            xmin = xmax = p.x;
            ymax = ymin = p.y;
            return;
        }
        if (p.x < xmin) xmin = p.x;
        if (p.x > xmax) xmax = p.x;
        if (p.y < ymin) ymin = p.y;
        if (p.y > ymax) ymax = p.y;
    }
    constexpr void ExtendToPoints(const CPointFloat64* points, size_t count) {
        for (size_t i = 0; i < count; ++i) ExtendToPoint(points[i]);
    }
    // The closed ring (xmin, ymax), (xmax, ymax), (xmax, ymin), (xmin, ymin),
    // (xmin, ymax): clockwise with y up.
    constexpr void GetRingPoints(CPointFloat64 ring[5]) const {
        ring[0] = {xmin, ymax};
        ring[1] = {xmax, ymax};
        ring[2] = {xmax, ymin};
        ring[3] = {xmin, ymin};
        ring[4] = {xmin, ymax};
    }
};

static_assert(sizeof(DRect) == 32 && std::is_standard_layout_v<DRect>, "DRect keeps its four-double layout");

// True when the intersection is not empty: touching edges intersect.
[[nodiscard]] constexpr bool RectsIntersect(const DRect& a, const DRect& b) {
    DRect r = a;
    r.Intersect(b);
    return !r.IsEmpty();
}

// Closed overlap of two integer screen boxes. Works with any rectangle type
// that has left, top, right and bottom members (y grows downwards).
template <class IntRect>
[[nodiscard]] constexpr bool IntRectsIntersect(const IntRect& a, const IntRect& other) {
    return other.right >= a.left && a.right >= other.left && a.bottom >= other.top && other.bottom >= a.top;
}

// Shapefile boxes store x-min, y-min, x-max, y-max: the second and fourth
// values trade places with those of a DRect.
constexpr void RectToShpBox(const DRect& rect, double box[4]) {
    box[0] = rect.xmin;
    box[1] = rect.ymin;
    box[2] = rect.xmax;
    box[3] = rect.ymax;
}
[[nodiscard]] constexpr DRect RectFromShpBox(const double box[4]) { return DRect(box[0], box[3], box[2], box[1]); }

}  // namespace korvel

#endif
