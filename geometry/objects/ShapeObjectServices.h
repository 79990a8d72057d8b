// What the points and Shape objects need from the libraries above geometry:
// search regions for Contains and Intersects, and the labeler's label point.
//
// Geometry sits below both, so it cannot call them; the module's start-up
// registers them here instead. Until it has, the members that need them
// answer E_FAIL, as an object lacking its internal part does.
#ifndef KORVEL_GEOMETRY_OBJECTS_SHAPEOBJECTSERVICES_H
#define KORVEL_GEOMETRY_OBJECTS_SHAPEOBJECTSERVICES_H

#include <korvel/korvel.h>

#include "geometry/CPointFloat64.h"
#include "geometry/IShape.h"

namespace korvel {

enum class ShapeRelation { Intersects, Contains };

struct ShapeObjectServices {
    // The search region of `shape` as a counted object: 1 with one reference
    // in `region`, or 1 with null for kinds that have none (null shape, 9);
    // 0 when it cannot be built.
    int (*buildRegion)(IShape* shape, IUnknown** region) = nullptr;
    // 1 when `tested` meets (Intersects) or lies inside (Contains) a region
    // made by buildRegion.
    int (*testRegion)(IUnknown* region, IShape* tested, ShapeRelation relation) = nullptr;
    // 1 with the world point where the shape's label goes; 0 when there is
    // none.
    int (*labelPoint)(IShape* shape, CPointFloat64* point) = nullptr;
};

// Called once at start-up, before any object exists.
void RegisterShapeObjectServices(const ShapeObjectServices& services);
[[nodiscard]] const ShapeObjectServices& GetShapeObjectServices();

// Contains and Intersects of the points and Shape objects: the region is
// built from `own` first (E_OUTOFMEMORY when that fails), then the argument
// must hand out IShape, else "Shape required." is reported for `clsid` and
// the answer is E_INVALIDARG. A shape without a region answers false.
// E_POINTER for a null argument or result.
HRESULT RelateShapeObject(const CLSID& clsid, IShape* own, IDispatch* argument, ShapeRelation relation,
                          VARIANT_BOOL* result);

}  // namespace korvel

#endif
