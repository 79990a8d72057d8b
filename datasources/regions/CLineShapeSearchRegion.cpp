/*
 * Makes a line shape with several parts into one region by holding a CLineSearchRegion for each
 * part and asking them in turn until one says yes. Init has to succeed first, since without parts
 * every test answers 0. Only containment of a shape with several parts needs more than one round
 * of asking.
 */
#include "datasources/regions/CLineShapeSearchRegion.h"

#include "geometry/shape/CSinglePartOfShape.h"

#include <algorithm>

namespace korvel {

int CLineShapeSearchRegion::Init(IShape* line) {
    if (!line) return 0;
    try {
        DRect extent;
        line->GetExtent(&extent);
        const int count = line->GetPartCount();
        std::vector<ComPtr<CLineSearchRegion>> parts;
        parts.reserve(static_cast<size_t>(std::max(count, 0)));
        std::vector<CPointFloat64> scratch;
        for (int part = 0; part < count; ++part) {
            const CPointFloat64* points = nullptr;
            int n = 0;
            // One unreadable or empty part rejects the whole line.
            if (!ReadPartPoints(line, part, scratch, &points, &n) || n <= 0) return 0;
            ComPtr<CLineSearchRegion> region(new CLineSearchRegion);
            // The shape's extent is the part's own only when there is a single part; with more it
            // would be too wide for each of them.
            if (!region->Init(points, n, count == 1 ? &extent : nullptr)) return 0;
            parts.push_back(std::move(region));
        }
        // The members change only after every part has been built, so a failed Init leaves the
        // earlier parts and bounds in place.
        parts_ = std::move(parts);
        bounds_ = extent;
        return 1;
    } catch (...) {
        return 0;
    }
}

int CLineShapeSearchRegion::GetBounds(DRect* bounds) {
    if (!bounds) return 0;
    *bounds = bounds_;
    return 1;
}

template <class Test>
int CLineShapeSearchRegion::AnyPart(Test&& test) const {
    for (const ComPtr<CLineSearchRegion>& part : parts_)
        if (test(*part)) return 1;
    return 0;
}

int CLineShapeSearchRegion::IntersectsShape(IShape* shape) {
    return AnyPart([&](CLineSearchRegion& r) { return r.IntersectsShape(shape) != 0; });
}

int CLineShapeSearchRegion::IntersectsRect(const DRect& rect) {
    return AnyPart([&](CLineSearchRegion& r) { return r.IntersectsRect(rect) != 0; });
}

int CLineShapeSearchRegion::ContainsPoint(const CPointFloat64& point) {
    return AnyPart([&](CLineSearchRegion& r) { return r.ContainsPoint(point) != 0; });
}

// A line has no area and each part answers 0, so the result is always 0.
int CLineShapeSearchRegion::ContainsRect(const DRect& rect) {
    return AnyPart([&](CLineSearchRegion& r) { return r.ContainsRect(rect) != 0; });
}

int CLineShapeSearchRegion::ContainsPointInterior(const CPointFloat64& point) {
    return AnyPart([&](CLineSearchRegion& r) { return r.ContainsPointInterior(point) != 0; });
}

int CLineShapeSearchRegion::ContainsShape(IShape* shape) {
    if (!shape) return 0;
    try {
        const int parts = shape->GetPartCount();
        // A shape with fewer than two parts can be passed on as it is, without the wrapper used
        // below.
        if (parts < 2) return AnyPart([&](CLineSearchRegion& r) { return r.ContainsShape(shape) != 0; });
        CSinglePartOfShape single;
        for (int part = 0; part < parts; ++part) {
            single.SetFromPart(shape, part);
            // Different parts may be held by different lines: if the first lies on one line of the
            // region and the second on another, the shape is contained although neither line holds
            // it all.
            if (!AnyPart([&](CLineSearchRegion& r) { return r.ContainsShape(&single) != 0; })) return 0;
        }
        return 1;
    } catch (...) {
        return 0;
    }
}

}  // namespace korvel
