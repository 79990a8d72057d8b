/*
 * Keeps the points of all parts in one flat array, with a second array holding the index where
 * each part starts; a part ends where the next one starts, or at the end of the points. Parts are
 * normally filled in order by appending, while a point for an earlier part is inserted and the
 * later starts shifted. The bounds grow with each added point, so extent and centre need no
 * rescan.
 */
#include "geometry/shape/CGenericShape.h"

#include "geometry/shape/PointRange.h"
#include "geometry/shape/ShapeErrors.h"

namespace korvel {

int CGenericShape::GetExtent(DRect* extent) {
    *extent = bounds_;
    return 1;
}

int CGenericShape::GetCenter(CPointFloat64* center) {
    *center = bounds_.Center();
    return 1;
}

int CGenericShape::GetPartPointCount(int part, int* count) {
    *count = 0;
    if (part < 0 || size_t(part) >= partStarts_.size()) return 0;
    // With starts 0 and 3 and 7 points, part 0 holds 3 - 0 = 3 points and part 1 holds 7 - 3 = 4.
    const size_t end = size_t(part) + 1 < partStarts_.size() ? partStarts_[size_t(part) + 1] : points_.size();
    *count = static_cast<int>(end - partStarts_[size_t(part)]);
    return 1;
}

int CGenericShape::GetPointCount(int* count) {
    *count = static_cast<int>(points_.size());
    return 1;
}

const CPointFloat64* CGenericShape::GetPartPoints(int part) {
    int n = 0;
    if (!GetPartPointCount(part, &n) || n == 0) return nullptr;
    return points_.data() + partStarts_[size_t(part)];
}

int CGenericShape::GetPoints(int first, CPointFloat64* buffer, int maximum, int* copied) {
    return CopyPointRange(points_.data(), static_cast<int>(points_.size()), first, buffer, maximum, copied);
}

int CGenericShape::SetExtent(const DRect& extent) {
    bounds_ = extent;
    return 1;
}

void CGenericShape::AddPart() { partStarts_.push_back(static_cast<unsigned>(points_.size())); }

void CGenericShape::AddPoint(const CPointFloat64& point) {
    points_.push_back(point);
    bounds_.ExtendToPoint(point);
}

void CGenericShape::AddPointToPart(int part, const CPointFloat64& point) {
    if (part < 0 || size_t(part) >= partStarts_.size()) RaiseInvalidArgument();
    // The last part has no following start to insert before, so its points are simply appended.
    if (size_t(part) + 1 == partStarts_.size()) {
        AddPoint(point);
        return;
    }
    const unsigned at = partStarts_[size_t(part) + 1];
    points_.insert(points_.begin() + at, point);
    // With starts 0, 3, 3, a point for part 0 goes in at index 3 and the starts become 0, 4, 4.
    for (size_t i = size_t(part) + 1; i < partStarts_.size(); ++i) ++partStarts_[i];
    bounds_.ExtendToPoint(point);
}

void CGenericShape::Reserve(size_t points, size_t parts) {
    points_.reserve(points);
    partStarts_.reserve(parts);
}

}  // namespace korvel
