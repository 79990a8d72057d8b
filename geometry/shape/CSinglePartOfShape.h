// A one-part view over a point array owned by someone else.
#ifndef KORVEL_GEOMETRY_SHAPE_CSINGLEPARTOFSHAPE_H
#define KORVEL_GEOMETRY_SHAPE_CSINGLEPARTOFSHAPE_H

#include "geometry/IShape.h"

namespace korvel {

// Never owns anything: the viewed array must outlive the view's use. On its
// own (on the stack) AddRef and Release do nothing and answer 1; embedded in
// an automation object they count on that object (SetOwner). Every part
// index presents the same array.
class CSinglePartOfShape : public IShape {
public:
    explicit CSinglePartOfShape(IUnknown* owner = nullptr) : owner_(owner) {}
    CSinglePartOfShape(const CSinglePartOfShape&) = delete;
    CSinglePartOfShape& operator=(const CSinglePartOfShape&) = delete;
    ~CSinglePartOfShape() override = default;

    void SetOwner(IUnknown* owner) { owner_ = owner; }

    HRESULT QueryInterface(REFIID iid, void** object) override;
    ULONG AddRef() override;
    ULONG Release() override;

    int GetShapeType() override { return kind_; }
    int GetExtent(DRect* extent) override;
    int GetCenter(CPointFloat64* center) override;
    int GetPartCount() override { return 1; }
    int GetPartPointCount(int part, int* count) override;
    int GetPointCount(int* count) override;
    const CPointFloat64* GetPartPoints(int part) override { return count_ > 0 ? points_ : nullptr; }
    int GetPoints(int first, CPointFloat64* buffer, int maximum, int* copied) override;
    int SetExtent(const DRect& extent) override;
    int GetPartRingType(int part) override { return RingType::Unknown; }

    // Views `count` points without copying; the bounds come from them.
    void SetPoints(const CPointFloat64* points, int count, int kind);
    // Views one part of `shape` (not counted: the shape must stay alive),
    // with the shape's kind.
    void SetFromPart(IShape* shape, int part);

private:
    IUnknown* owner_;
    const CPointFloat64* points_ = nullptr;
    int count_ = 0;
    DRect bounds_;
    int kind_ = ShapeKind::Point;
};

}  // namespace korvel

#endif
