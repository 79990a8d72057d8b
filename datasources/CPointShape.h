// A one-point shape made from an X/Y row of a database or reader table.
#ifndef KORVEL_DATASOURCES_CPOINTSHAPE_H
#define KORVEL_DATASOURCES_CPOINTSHAPE_H

#include "geometry/IShape.h"
#include "platform/comrt/InternalObject.h"

namespace korvel {

class CPointShape final : public CInternalObject<IShape> {
public:
    CPointShape(double x, double y) : point_{x, y} {}

    int GetShapeType() override { return ShapeKind::Point; }
    int GetExtent(DRect* extent) override;
    int GetCenter(CPointFloat64* center) override;
    int GetPartCount() override { return 1; }
    int GetPartPointCount(int part, int* count) override;
    int GetPointCount(int* count) override;
    const CPointFloat64* GetPartPoints(int part) override { return part == 0 ? &point_ : nullptr; }
    // Copies the point and reports 1 whatever range is asked.
    int GetPoints(int first, CPointFloat64* buffer, int maximum, int* copied) override;
    int SetExtent(const DRect&) override { return 1; }
    int GetPartRingType(int) override { return RingType::Unknown; }

private:
    CPointFloat64 point_;
};

}  // namespace korvel

#endif
