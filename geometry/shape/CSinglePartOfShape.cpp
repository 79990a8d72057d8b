/*
 * Presents a borrowed point array as a shape with a single part, copying no points. Setting the
 * view computes its bounds once, so later changes to the array do not reach the extent or centre
 * until the view is set again.
 */
#include "geometry/shape/CSinglePartOfShape.h"

#include "geometry/shape/PointRange.h"

namespace korvel {

HRESULT CSinglePartOfShape::QueryInterface(REFIID, void** object) {
    if (object) *object = nullptr;
    return E_ABORT;
}

ULONG CSinglePartOfShape::AddRef() { return owner_ ? owner_->AddRef() : 1; }

ULONG CSinglePartOfShape::Release() { return owner_ ? owner_->Release() : 1; }

int CSinglePartOfShape::GetExtent(DRect* extent) {
    *extent = bounds_;
    return 1;
}

int CSinglePartOfShape::GetCenter(CPointFloat64* center) {
    *center = bounds_.Center();
    return 1;
}

int CSinglePartOfShape::GetPartPointCount(int, int* count) {
    *count = count_;
    return 1;
}

int CSinglePartOfShape::GetPointCount(int* count) {
    *count = count_;
    return 1;
}

int CSinglePartOfShape::GetPoints(int first, CPointFloat64* buffer, int maximum, int* copied) {
    return CopyPointRange(points_, count_, first, buffer, maximum, copied);
}

int CSinglePartOfShape::SetExtent(const DRect& extent) {
    bounds_ = extent;
    return 1;
}

void CSinglePartOfShape::SetPoints(const CPointFloat64* points, int count, int kind) {
    points_ = count > 0 ? points : nullptr;
    // Count and pointer are kept in step: a null array with a count of 5 becomes an empty view
    // with count 0.
    count_ = points_ ? count : 0;
    bounds_ = DRect();
    bounds_.ExtendToPoints(points_, size_t(count_));
    kind_ = kind;
}

void CSinglePartOfShape::SetFromPart(IShape* shape, int part) {
    // Starting from 0 gives an empty view if the shape leaves the count unset for this part.
    int count = 0;
    shape->GetPartPointCount(part, &count);
    SetPoints(count > 0 ? shape->GetPartPoints(part) : nullptr, count, shape->GetShapeType());
}

}  // namespace korvel
