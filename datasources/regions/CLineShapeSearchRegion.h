// A line of any number of parts as a search region: one polyline region per
// part, any of which may answer.
#ifndef KORVEL_DATASOURCES_REGIONS_CLINESHAPESEARCHREGION_H
#define KORVEL_DATASOURCES_REGIONS_CLINESHAPESEARCHREGION_H

#include "datasources/regions/CBaseSearchRegion.h"
#include "datasources/regions/CLineSearchRegion.h"
#include "platform/comrt/ComPtr.h"

#include <vector>

namespace korvel {

class CLineShapeSearchRegion final : public CCountedSearchRegion {
public:
    CLineShapeSearchRegion() = default;
    // A line of one part gives it the shape's extent as bounds; parts of a
    // longer line compute their own. Answers 0, keeping nothing, when a part
    // cannot be read or has no points.
    int Init(IShape* line);

    int GetBounds(DRect* bounds) override;
    int IntersectsShape(IShape* shape) override;
    int IntersectsRect(const DRect& rect) override;
    int ContainsPoint(const CPointFloat64& point) override;
    // Each part of the shape (the whole shape when it has one) must lie
    // along some part of the line.
    int ContainsShape(IShape* shape) override;
    int ContainsRect(const DRect& rect) override;
    int ContainsPointInterior(const CPointFloat64& point) override;

private:
    template <class Test>
    int AnyPart(Test&& test) const;

    std::vector<ComPtr<CLineSearchRegion>> parts_;
    DRect bounds_;
};

}  // namespace korvel

#endif
