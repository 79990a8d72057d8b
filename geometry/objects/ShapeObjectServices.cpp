#include "geometry/objects/ShapeObjectServices.h"

#include "platform/comrt/ComPtr.h"
#include "resources/StringTable.h"
#include "typelib/ErrorReport.h"

namespace korvel {

namespace {

ShapeObjectServices gServices;

}  // namespace

void RegisterShapeObjectServices(const ShapeObjectServices& services) { gServices = services; }

const ShapeObjectServices& GetShapeObjectServices() { return gServices; }

HRESULT RelateShapeObject(const CLSID& clsid, IShape* own, IDispatch* argument, ShapeRelation relation,
                          VARIANT_BOOL* result) {
    if (!argument || !result) return E_POINTER;
    *result = VARIANT_FALSE;
    const ShapeObjectServices& services = GetShapeObjectServices();
    if (!services.buildRegion || !services.testRegion) return E_FAIL;
    return Guarded([&]() -> HRESULT {
        ComPtr<IUnknown> region;
        if (!services.buildRegion(own, region.put())) return E_OUTOFMEMORY;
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
