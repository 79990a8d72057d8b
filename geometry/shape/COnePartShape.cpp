/*
 * Holds one editable array of points and answers the shape queries from it as part 0. Appending
 * and inserting extend bounds that are already known, while replacing, removing or overwriting
 * points marks them empty, and the next extent or centre query rescans the array. Reference
 * counting is passed on to the owner, so the owner's lifetime governs this object.
 */
#include "geometry/shape/COnePartShape.h"

#include "geometry/shape/PointRange.h"
#include "geometry/shape/ShapeErrors.h"

namespace korvel {

namespace {

bool IsStorableKind(int kind) {
    return (kind >= ShapeKind::Point && kind <= ShapeKind::MultiPoint) || kind == ShapeKind::Unmeasured;
}

}  // namespace

COnePartShape::COnePartShape(int kind, IUnknown* owner)
    : owner_(owner), kind_(IsStorableKind(kind) ? kind : ShapeKind::Point) {}

// Refuses every interface, clearing the result pointer first so that a caller is not left with a
// stale one.
HRESULT COnePartShape::QueryInterface(REFIID, void** object) {
    if (object) *object = nullptr;
    return E_ABORT;
}

ULONG COnePartShape::AddRef() { return owner_ ? owner_->AddRef() : 1; }

ULONG COnePartShape::Release() { return owner_ ? owner_->Release() : 1; }

void COnePartShape::EnsureBounds() {
    if (bounds_.IsEmpty()) {
        // A rectangle that counts as empty, even one given to SetExtent, is replaced by a default
        // one before the points are added to it.
        bounds_ = DRect();
        bounds_.ExtendToPoints(points_.data(), points_.size());
    }
}

int COnePartShape::GetExtent(DRect* extent) {
    EnsureBounds();
    *extent = bounds_;
    return 1;
}

int COnePartShape::GetCenter(CPointFloat64* center) {
    EnsureBounds();
    *center = bounds_.Center();
    return 1;
}

int COnePartShape::GetPartPointCount(int part, int* count) {
    *count = part == 0 ? static_cast<int>(points_.size()) : 0;
    return part == 0;
}

int COnePartShape::GetPointCount(int* count) {
    *count = static_cast<int>(points_.size());
    return 1;
}

const CPointFloat64* COnePartShape::GetPartPoints(int part) {
    return part == 0 && !points_.empty() ? points_.data() : nullptr;
}

int COnePartShape::GetPoints(int first, CPointFloat64* buffer, int maximum, int* copied) {
    return CopyPointRange(points_.data(), static_cast<int>(points_.size()), first, buffer, maximum, copied);
}

int COnePartShape::SetExtent(const DRect& extent) {
    // A non-empty extent is kept as given, without a check against the points, until an edit
    // resets it; an empty one makes the next query recompute.
    bounds_ = extent;
    return 1;
}

void COnePartShape::SetPoints(const CPointFloat64* points, int count) {
    if (count > 0 && points)
        points_.assign(points, points + count);
    else
        points_.clear();
    bounds_.SetEmpty();
}

void COnePartShape::SetType(int kind) {
    if (IsStorableKind(kind)) kind_ = kind;
}

// Empty bounds over existing points mean "not known yet": growing them by the
// new point alone would hide every earlier point from GetExtent, so they are
// grown only when they are known (or the point is the first).
void COnePartShape::GrowBounds(const CPointFloat64& point) {
    if (!bounds_.IsEmpty() || points_.size() == 1) bounds_.ExtendToPoint(point);
}

void COnePartShape::AddPoint(const CPointFloat64& point) {
    // The point goes in before GrowBounds runs, because that method recognises the first point by
    // a size of 1.
    points_.push_back(point);
    GrowBounds(point);
}

void COnePartShape::InsertPoint(int index, const CPointFloat64& point) {
    // With 3 points, index 3 is valid here and appends, whereas RemovePoint and SetPoint ignore
    // it.
    if (index < 0 || size_t(index) > points_.size()) RaiseInvalidArgument();
    points_.insert(points_.begin() + index, point);
    GrowBounds(point);
}

void COnePartShape::RemovePoint(int index) {
    if (index < 0 || size_t(index) >= points_.size()) return;
    points_.erase(points_.begin() + index);
    bounds_.SetEmpty();
}

void COnePartShape::Clear() {
    points_.clear();
    bounds_.SetEmpty();
}

void COnePartShape::GetPoint(int index, CPointFloat64* point) {
    if (index < 0 || size_t(index) >= points_.size()) return;
    *point = points_[size_t(index)];
}

void COnePartShape::SetPoint(int index, const CPointFloat64& point) {
    if (index < 0 || size_t(index) >= points_.size()) return;
    points_[size_t(index)] = point;
    // The old point may have defined an edge of the bounds, and extending by the new one could
    // never pull that edge back in.
    bounds_.SetEmpty();
}

}  // namespace korvel
