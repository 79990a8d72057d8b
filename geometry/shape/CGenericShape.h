// A multi-part shape built point by point.
#ifndef KORVEL_GEOMETRY_SHAPE_CGENERICSHAPE_H
#define KORVEL_GEOMETRY_SHAPE_CGENERICSHAPE_H

#include "geometry/IShape.h"
#include "platform/comrt/InternalObject.h"

#include <vector>

namespace korvel {

// Starts with no references, no parts, no points and empty bounds. Points
// added before the first AddPart belong to no part. Ring types are all 0.
class CGenericShape final : public CInternalObject<IShape> {
public:
    explicit CGenericShape(int kind) : kind_(kind) {}
    CGenericShape(const CGenericShape&) = delete;
    CGenericShape& operator=(const CGenericShape&) = delete;
    ~CGenericShape() override = default;

    int GetShapeType() override { return kind_; }
    int GetExtent(DRect* extent) override;
    // The centre of the bounds.
    int GetCenter(CPointFloat64* center) override;
    int GetPartCount() override { return static_cast<int>(partStarts_.size()); }
    int GetPartPointCount(int part, int* count) override;
    int GetPointCount(int* count) override;
    const CPointFloat64* GetPartPoints(int part) override;
    int GetPoints(int first, CPointFloat64* buffer, int maximum, int* copied) override;
    int SetExtent(const DRect& extent) override;
    int GetPartRingType(int part) override { return RingType::Unknown; }

    // Starts a new, empty part at the end.
    void AddPart();
    // Appends to the last part and grows the bounds.
    void AddPoint(const CPointFloat64& point);
    // Appends to part `part`: the starts of all later parts move up by one.
    // Throws the invalid-argument exception for a part that does not exist.
    void AddPointToPart(int part, const CPointFloat64& point);
    // Room for `points` points and `parts` parts, for builders that know.
    void Reserve(size_t points, size_t parts);

private:
    int kind_;
    DRect bounds_;
    std::vector<CPointFloat64> points_;
    std::vector<unsigned> partStarts_;
};

}  // namespace korvel

#endif
