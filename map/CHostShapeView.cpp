/*
 * Forwards each shape call to the geometry the host object gives at that moment: every method
 * fetches the host's IShape again through Current and caches nothing. A host that gives none reads
 * as an empty shape, with the null kind, zero counts and failed calls. Two reads in a row may
 * therefore describe different geometry.
 */
#include "map/CHostShapeView.h"

namespace korvel {

// The HRESULT is not looked at: a failed QueryInterface leaves the pointer null, which each caller
// tests. The reference lasts as long as the caller's local.
ComPtr<IShape> CHostShapeView::Current() const {
    ComPtr<IShape> shape;
    host_->QueryInterface(IID_IShape, reinterpret_cast<void**>(shape.put()));
    return shape;
}

int CHostShapeView::GetShapeType() {
    const ComPtr<IShape> shape = Current();
    return shape ? shape->GetShapeType() : ShapeKind::Null;
}

int CHostShapeView::GetExtent(DRect* extent) {
    const ComPtr<IShape> shape = Current();
    return shape ? shape->GetExtent(extent) : 0;
}

int CHostShapeView::GetCenter(CPointFloat64* center) {
    const ComPtr<IShape> shape = Current();
    return shape ? shape->GetCenter(center) : 0;
}

int CHostShapeView::GetPartCount() {
    const ComPtr<IShape> shape = Current();
    return shape ? shape->GetPartCount() : 0;
}

int CHostShapeView::GetPartPointCount(int part, int* count) {
    const ComPtr<IShape> shape = Current();
    // The count is cleared as well, so a caller that ignores the result still sees no points.
    if (!shape) {
        if (count) *count = 0;
        return 0;
    }
    return shape->GetPartPointCount(part, count);
}

int CHostShapeView::GetPointCount(int* count) {
    const ComPtr<IShape> shape = Current();
    if (!shape) {
        if (count) *count = 0;
        return 0;
    }
    return shape->GetPointCount(count);
}

const CPointFloat64* CHostShapeView::GetPartPoints(int part) {
    const ComPtr<IShape> shape = Current();
    return shape ? shape->GetPartPoints(part) : nullptr;
}

int CHostShapeView::GetPoints(int first, CPointFloat64* buffer, int maximum, int* copied) {
    const ComPtr<IShape> shape = Current();
    if (!shape) {
        if (copied) *copied = 0;
        return 0;
    }
    return shape->GetPoints(first, buffer, maximum, copied);
}

int CHostShapeView::SetExtent(const DRect& extent) {
    const ComPtr<IShape> shape = Current();
    return shape ? shape->SetExtent(extent) : 0;
}

int CHostShapeView::GetPartRingType(int part) {
    const ComPtr<IShape> shape = Current();
    return shape ? shape->GetPartRingType(part) : RingType::Unknown;
}

}  // namespace korvel
