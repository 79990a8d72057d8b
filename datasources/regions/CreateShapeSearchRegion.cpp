/*
 * Turns shapes and other COM objects into search regions. CreateShapeSearchRegion picks the region
 * class by shape kind; the callbacks in ShapeRegionServices, ShapeArgToSearch and
 * BufferSearchShape all go through it, the last after buffering the shape. BuildSearchRegion works
 * the other way round and keeps a single point taken from the object. The public builders clear
 * the output first, turn exceptions into failure codes, and hand the caller a finished region only
 * as their last step.
 */
#include "datasources/regions/CreateShapeSearchRegion.h"

#include <korvel/korvel.h>

#include "datasources/regions/CLineShapeSearchRegion.h"
#include "datasources/regions/CPointInPolygonSearchRegion.h"
#include "datasources/regions/CPointSearchRegion.h"
#include "datasources/regions/CPolygonShapeSearchRegion.h"
#include "geometry/geos/GeosBridge.h"
#include "platform/comrt/ComPtr.h"

#include <vector>

namespace korvel {

namespace {

int BuildPointSet(IShape* shape, ISearchRegion** region) {
    int count = 0;
    if (!shape->GetPointCount(&count) || count <= 0) return 0;
    std::vector<CPointFloat64> points(static_cast<size_t>(count));
    int copied = 0;
    // A short copy would leave entries in the vector that the shape never supplied, so anything
    // but the full count fails.
    if (!shape->GetPoints(0, points.data(), count, &copied) || copied != count) return 0;
    DRect extent;
    shape->GetExtent(&extent);
    ComPtr<CPointSearchRegion> set(new CPointSearchRegion);
    if (!set->Init(points.data(), count, &extent)) return 0;
    *region = set.detach();
    return 1;
}

template <class Region>
int BuildFromShape(IShape* shape, ISearchRegion** region) {
    // The ComPtr releases the region when Init fails or throws; on success detach passes its
    // reference to the caller.
    ComPtr<Region> built(new Region);
    if (!built->Init(shape)) return 0;
    *region = built.detach();
    return 1;
}

int BuildShapeRegion(IShape* shape, IUnknown** region) {
    ISearchRegion* built = nullptr;
    if (!CreateShapeSearchRegion(shape, &built)) return 0;
    *region = built;
    return 1;
}

int TestShapeRegion(IUnknown* region, IShape* tested, ShapeRelation relation) {
    // Reverses the upcast made in BuildShapeRegion, so the pointer must be one stored there: a
    // static_cast checks nothing at run time.
    auto* searchRegion = static_cast<ISearchRegion*>(region);
    return relation == ShapeRelation::Contains ? searchRegion->ContainsShape(tested)
                                               : searchRegion->IntersectsShape(tested);
}

ComPtr<IShape> ShapeOf(IDispatch* object) {
    ComPtr<IShape> shape;
    if (object) object->QueryInterface(IID_IShape, reinterpret_cast<void**>(shape.put()));
    return shape;
}

}  // namespace

int CreateShapeSearchRegion(IShape* shape, ISearchRegion** region) {
    if (!region) return 0;
    *region = nullptr;
    if (!shape) return 0;
    try {
        switch (shape->GetShapeType()) {
            case ShapeKind::Line: return BuildFromShape<CLineShapeSearchRegion>(shape, region);
            case ShapeKind::Polygon: return BuildFromShape<CPolygonShapeSearchRegion>(shape, region);
            case ShapeKind::Point:
            case ShapeKind::MultiPoint: return BuildPointSet(shape, region);
            // Success here comes with a null region, so callers that need a region must test the
            // pointer as well as the result.
            default: return 1;
        }
    } catch (...) {
        return 0;
    }
}

ShapeObjectServices ShapeRegionServices() {
    ShapeObjectServices services;
    services.buildRegion = &BuildShapeRegion;
    services.testRegion = &TestShapeRegion;
    return services;
}

HRESULT ShapeArgToSearch(IDispatch* shapeObject, ISearchRegion** region) {
    if (!region) return E_POINTER;
    *region = nullptr;
    try {
        ComPtr<IShape> shape = ShapeOf(shapeObject);
        if (!shape) return E_INVALIDARG;
        // The factory's 0 carries no reason, so each of its failures is reported with the same
        // code. A shape kind without a region gives S_OK and a null region.
        return CreateShapeSearchRegion(shape.get(), region) ? S_OK : E_OUTOFMEMORY;
    } catch (...) {
        return E_OUTOFMEMORY;
    }
}

HRESULT BufferSearchShape(IDispatch* shapeObject, double distance, ISearchRegion** region) {
    if (!region) return E_POINTER;
    *region = nullptr;
    try {
        ComPtr<IShape> shape = ShapeOf(shapeObject);
        // Arguments are checked before any geometry work, which keeps bad input (E_INVALIDARG)
        // apart from a buffer or region that could not be built (E_OUTOFMEMORY).
        if (!shape || !GeosAcceptsDistance(distance) || !GeosAcceptsShape(shape.get())) return E_INVALIDARG;
        IShape* raw = nullptr;
        if (!ShapeBuffer(shape.get(), distance, &raw)) return E_OUTOFMEMORY;
        ComPtr<IShape> buffer = ComPtr<IShape>::Adopt(raw);
        ComPtr<ISearchRegion> built;
        // The pointer test catches a buffer of a kind that has no region, for which the factory
        // answers 1.
        if (!CreateShapeSearchRegion(buffer.get(), built.put()) || !built) return E_OUTOFMEMORY;
        *region = built.detach();
        return S_OK;
    } catch (...) {
        return E_OUTOFMEMORY;
    }
}

HRESULT BuildSearchRegion(IDispatch* object, ISearchRegion** region) {
    if (!region) return E_POINTER;
    *region = nullptr;
    if (!object) return E_INVALIDARG;
    try {
        CPointFloat64 test;
        ComPtr<IUnknown> holder(object);
        // The first interface the object supports decides the point: a point's own coordinates, a
        // rectangle's top left corner (left 2 and top 9 give (2, 9)), or a shape's first point.
        if (ComPtr<IPoint> point = holder.query<IPoint>(IID_IPoint)) {
            point->get_X(&test.x);
            point->get_Y(&test.y);
        } else if (ComPtr<IRectangle> rect = holder.query<IRectangle>(IID_IRectangle)) {
            rect->get_Left(&test.x);
            rect->get_Top(&test.y);
        } else if (ComPtr<IShape> shape = ShapeOf(object)) {
            // A shape without points has no test point to offer.
            int copied = 0;
            if (!shape->GetPoints(0, &test, 1, &copied) || copied != 1) return E_INVALIDARG;
        } else {
            return E_INVALIDARG;
        }
        ComPtr<CPointInPolygonSearchRegion> built(new CPointInPolygonSearchRegion);
        built->Init(test);
        *region = built.detach();
        return S_OK;
    } catch (...) {
        return E_OUTOFMEMORY;
    }
}

}  // namespace korvel
