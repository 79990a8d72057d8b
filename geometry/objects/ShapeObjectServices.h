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
#include "geometry/shape/ShapeEditEpoch.h"
#include "platform/comrt/ComPtr.h"

#include <cstdint>
#include <mutex>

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

// The region of an object's geometry, kept from one Contains or Intersects
// to the next. A region stays valid while the shape edit epoch stands
// where it stood when the region was built and no one resets it: the owner
// marks its geometry as watched (ShapeEditEpoch.h) before the first build
// and resets the cache on every edit the epoch does not see.
class CShapeRegionCache {
public:
    // The region of `own`, built when none is kept or the kept one is stale:
    // 1 with a counted region (null for a shape without one), 0 when it
    // cannot be built.
    int Get(IShape* own, ComPtr<IUnknown>* region);
    void Reset();

private:
    std::mutex mutex_;
    bool kept_ = false;
    uint64_t epoch_ = 0;
    // Counts the resets, so that a region built across one is not kept.
    uint64_t resets_ = 0;
    ComPtr<IUnknown> region_;
};

// Contains and Intersects of the points and Shape objects: the region is
// built from `own` first, or taken from `cache` when given (E_OUTOFMEMORY
// when that fails), then the argument must hand out IShape, else "Shape
// required." is reported for `clsid` and the answer is E_INVALIDARG. A shape
// without a region answers false. E_POINTER for a null argument or result.
HRESULT RelateShapeObject(const CLSID& clsid, IShape* own, IDispatch* argument, ShapeRelation relation,
                          VARIANT_BOOL* result, CShapeRegionCache* cache = nullptr);

}  // namespace korvel

#endif
