// The spatial half of a query: a region that tells whether shapes,
// rectangles and points meet it or lie inside it.
//
// Counted with interlocked operations; a new region starts at 0 and its
// creator adds the first reference. QueryInterface answers E_ABORT. The
// operations answer 1 for true and 0 for false.
#ifndef KORVEL_DATASOURCES_ISEARCHREGION_H
#define KORVEL_DATASOURCES_ISEARCHREGION_H

#include <korvel/automation.h>

#include "geometry/CPointFloat64.h"
#include "geometry/DRect.h"
#include "geometry/IShape.h"

namespace korvel {

struct ISearchRegion : IUnknown {
    // The region's bounding rectangle.
    virtual int GetBounds(DRect* bounds) = 0;
    virtual int IntersectsShape(IShape* shape) = 0;
    virtual int IntersectsRect(const DRect& rect) = 0;
    // Boundary included.
    virtual int ContainsPoint(const CPointFloat64& point) = 0;
    virtual int ContainsShape(IShape* shape) = 0;
    virtual int ContainsRect(const DRect& rect) = 0;
    // Boundary excluded where the region can tell.
    virtual int ContainsPointInterior(const CPointFloat64& point) = 0;
    virtual ~ISearchRegion() = default;
};

}  // namespace korvel

#endif
