// An editable single-part shape: the storage of the points object.
#ifndef KORVEL_GEOMETRY_SHAPE_CONEPARTSHAPE_H
#define KORVEL_GEOMETRY_SHAPE_CONEPARTSHAPE_H

#include "geometry/IShape.h"

#include <vector>

namespace korvel {

// Has no reference count of its own: AddRef and Release count on the owner
// that embeds it (and do nothing, answering 1, without one). The bounds are
// kept lazily: edits that can shrink them reset them to empty, and
// GetExtent/GetCenter recompute them from the points when they are empty.
class COnePartShape : public IShape {
public:
    // A kind outside 0 to 3 and 9 becomes 0.
    explicit COnePartShape(int kind = ShapeKind::Point, IUnknown* owner = nullptr);
    COnePartShape(const COnePartShape&) = delete;
    COnePartShape& operator=(const COnePartShape&) = delete;
    ~COnePartShape() override = default;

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
    const CPointFloat64* GetPartPoints(int part) override;
    int GetPoints(int first, CPointFloat64* buffer, int maximum, int* copied) override;
    int SetExtent(const DRect& extent) override;
    int GetPartRingType(int part) override { return ringType_; }

    // Copies `count` points; the bounds become empty.
    virtual void SetPoints(const CPointFloat64* points, int count);
    // Accepts 0 to 3 and 9; ignores anything else.
    virtual void SetType(int kind);
    virtual void AddPoint(const CPointFloat64& point);
    // Inserts before `index`; the count itself appends. Throws the
    // invalid-argument exception for an index below 0 or above the count.
    virtual void InsertPoint(int index, const CPointFloat64& point);
    // Ignored when `index` is not a point.
    virtual void RemovePoint(int index);
    virtual void Clear();
    virtual int GetCount() { return static_cast<int>(points_.size()); }
    // Writes nothing when `index` is not a point.
    virtual void GetPoint(int index, CPointFloat64* point);
    // Ignored when `index` is not a point.
    virtual void SetPoint(int index, const CPointFloat64& point);
    virtual void SetRingType(int ringType) { ringType_ = ringType; }

private:
    void EnsureBounds();
    void GrowBounds(const CPointFloat64& point);

    IUnknown* owner_;
    int kind_;
    DRect bounds_;
    std::vector<CPointFloat64> points_;
    int ringType_ = RingType::Unknown;
};

}  // namespace korvel

#endif
