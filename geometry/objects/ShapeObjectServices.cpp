/*
 * Connects shape objects to region and label functions registered from outside, and answers
 * Intersects and Contains through them. RelateShapeObject gets a region for the object's own
 * geometry, from the cache if one is given, and tests the argument's IShape against it. The cache
 * keeps one region together with the edit epoch it was built under. Building happens outside the
 * cache's mutex, so Get compares reset counts before it stores anything.
 */
#include "geometry/objects/ShapeObjectServices.h"

#include "platform/comrt/ComPtr.h"
#include "resources/StringTable.h"
#include "typelib/ErrorReport.h"

#include <utility>

namespace korvel {

namespace {

ShapeObjectServices gServices;

}  // namespace

void RegisterShapeObjectServices(const ShapeObjectServices& services) { gServices = services; }

const ShapeObjectServices& GetShapeObjectServices() { return gServices; }

int CShapeRegionCache::Get(IShape* own, ComPtr<IUnknown>* region) {
    uint64_t resets = 0;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // kept_ is separate from region_ because a null region is a valid answer that can be kept
        // too.
        if (kept_ && epoch_ == ShapeEditEpoch()) {
            *region = region_;
            return 1;
        }
        resets = resets_;
    }
    const ShapeObjectServices& services = GetShapeObjectServices();
    if (!services.buildRegion) return 0;
    // Read before building: an edit made meanwhile leaves the region stale.
    const uint64_t epoch = ShapeEditEpoch();
    ComPtr<IUnknown> built;
    if (!services.buildRegion(own, built.put())) return 0;
    // Declared before the lock, so it is destroyed after the mutex is released and the old
    // region's Release does not run under it.
    ComPtr<IUnknown> dropped;
    std::lock_guard<std::mutex> lock(mutex_);
    // If resets_ was 4 before the build and a Reset made it 5, the new region goes to this caller
    // but is not kept.
    if (resets == resets_) {
        dropped = std::exchange(region_, built);
        epoch_ = epoch;
        kept_ = true;
    }
    *region = std::move(built);
    return 1;
}

void CShapeRegionCache::Reset() {
    ComPtr<IUnknown> dropped;
    std::lock_guard<std::mutex> lock(mutex_);
    kept_ = false;
    // Tells a Get that is building right now not to store its region.
    ++resets_;
    dropped = std::move(region_);
}

HRESULT RelateShapeObject(const CLSID& clsid, IShape* own, IDispatch* argument, ShapeRelation relation,
                          VARIANT_BOOL* result, CShapeRegionCache* cache) {
    if (!argument || !result) return E_POINTER;
    *result = VARIANT_FALSE;
    const ShapeObjectServices& services = GetShapeObjectServices();
    if (!services.buildRegion || !services.testRegion) return E_FAIL;
    return Guarded([&]() -> HRESULT {
        ComPtr<IUnknown> region;
        const int built = cache ? cache->Get(own, &region) : services.buildRegion(own, region.put());
        if (!built) return E_OUTOFMEMORY;
        ComPtr<IShape> other;
        if (FAILED(argument->QueryInterface(IID_IShape, reinterpret_cast<void**>(other.put()))) || !other) {
            ReportError(clsid, kMsgShapeRequired);
            return E_INVALIDARG;
        }
        if (region && services.testRegion(region.get(), other.get(), relation)) *result = VARIANT_TRUE;
        return S_OK;
    });
}

}  // namespace korvel
