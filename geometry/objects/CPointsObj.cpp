/*
 * Wraps a COnePartShape as an automation object: the members edit or read shape_, and geometry
 * results are handed out as new objects that do not share its storage. Each editing member notes
 * the edit before it touches the storage. Relations, crossings and nearest points pass &shape_ as
 * an IShape to the free functions, which work on any IShape. NewPointsObject is the common way to
 * make a filled object, used by Clone and by CrossingsObject. Members that return an object clear
 * the output first, so a failure leaves null behind.
 */
#include "geometry/objects/CPointsObj.h"

#include "geometry/objects/CMyRectangleObj.h"
#include "geometry/objects/CPointObj.h"
#include "geometry/objects/ObjectConversions.h"
#include "geometry/objects/ShapeObjectServices.h"
#include "geometry/planar/Centroids.h"
#include "geometry/planar/Distances.h"
#include "geometry/planar/Measures.h"
#include "geometry/planar/ShapeCrossings.h"
#include "platform/comrt/ComPtr.h"
#include "typelib/ErrorReport.h"

#include <vector>

namespace korvel {

HRESULT CPointsObj::get_Extent(IRectangle** pVal) {
    if (!pVal) return E_POINTER;
    *pVal = nullptr;
    return Guarded([&]() -> HRESULT {
        DRect extent;
        shape_.GetExtent(&extent);
        IRectangle* object = NewRectangleObject(extent);
        if (!object) return E_OUTOFMEMORY;
        *pVal = object;
        return S_OK;
    });
}

HRESULT CPointsObj::get_Count(int32_t* pVal) {
    if (!pVal) return E_POINTER;
    *pVal = shape_.GetCount();
    return S_OK;
}

HRESULT CPointsObj::get_ShapeType(eShapeType* pVal) {
    if (!pVal) return E_POINTER;
    *pVal = static_cast<eShapeType>(shape_.GetShapeType());
    return S_OK;
}

HRESULT CPointsObj::put_ShapeType(eShapeType newVal) {
    editWatch_.NoteEdit();
    shape_.SetType(static_cast<int>(newVal));
    return S_OK;
}

HRESULT CPointsObj::get_Point(int32_t Index, IPoint** pVal) {
    if (!pVal) return E_POINTER;
    *pVal = nullptr;
    // The range is checked here because the result of the storage call is not looked at. With
    // three points, 0 to 2 pass and 3 is refused.
    if (Index < 0 || Index >= shape_.GetCount()) return E_INVALIDARG;
    CPointFloat64 point;
    shape_.GetPoint(Index, &point);
    IPoint* object = NewPointObject(point);
    if (!object) return E_OUTOFMEMORY;
    *pVal = object;
    return S_OK;
}

HRESULT CPointsObj::putref_Point(int32_t Index, IPoint* Point) {
    // The edit is noted before the arguments are checked, so a refused call is noted as well.
    editWatch_.NoteEdit();
    if (!Point) return E_INVALIDARG;
    CPointFloat64 point;
    // The point is read through its interface into a local first; if either coordinate cannot be
    // read, the stored point stays as it was.
    if (HRESULT hr = GetPointFromIPoint(Point, &point); FAILED(hr)) return hr;
    shape_.SetPoint(Index, point);
    return S_OK;
}

HRESULT CPointsObj::AddPoint(double X, double Y) {
    editWatch_.NoteEdit();
    return Guarded([&] {
        shape_.AddPoint({X, Y});
        return S_OK;
    });
}

HRESULT CPointsObj::RemovePoint(int32_t Index) {
    editWatch_.NoteEdit();
    shape_.RemovePoint(Index);
    return S_OK;
}

HRESULT CPointsObj::Clear() {
    editWatch_.NoteEdit();
    shape_.Clear();
    return S_OK;
}

HRESULT CPointsObj::Intersects(IDispatch* Shape, VARIANT_BOOL* pVal) {
    return RelateShapeObject(kClassId, &shape_, Shape, ShapeRelation::Intersects, pVal);
}

HRESULT CPointsObj::Contains(IDispatch* Shape, VARIANT_BOOL* pVal) {
    return RelateShapeObject(kClassId, &shape_, Shape, ShapeRelation::Contains, pVal);
}

HRESULT CPointsObj::Clone(IPoints** pVal) {
    if (!pVal) return E_POINTER;
    *pVal = nullptr;
    return Guarded([&]() -> HRESULT {
        // An empty object has no part 0 to ask for a ring type, so its clone gets Unknown. The
        // shape type is carried over even without points.
        CPointsObj* copy = NewPointsObject(shape_.GetShapeType(), shape_.GetPartPoints(0), shape_.GetCount(),
                                           shape_.GetCount() ? shape_.GetPartRingType(0) : RingType::Unknown);
        if (!copy) return E_OUTOFMEMORY;
        *pVal = copy;
        return S_OK;
    });
}

HRESULT CPointsObj::get_Area(double* pVal) {
    if (!pVal) return E_POINTER;
    double area = 0.0;
    // The return value is not examined: if no area is written, the caller gets the 0 set above
    // with S_OK.
    ShapeArea(&shape_, &area);
    *pVal = area;
    return S_OK;
}

HRESULT CPointsObj::get_Length(double* pVal) {
    if (!pVal) return E_POINTER;
    double length = 0.0;
    ShapeLength(&shape_, &length);
    *pVal = length;
    return S_OK;
}

HRESULT CPointsObj::get_Centroid(IPoint** pVal) {
    if (!pVal) return E_POINTER;
    *pVal = nullptr;
    CPointFloat64 centroid;
    if (!ShapeCentroid(&shape_, &centroid)) return E_INVALIDARG;
    IPoint* object = NewPointObject(centroid);
    if (!object) return E_OUTOFMEMORY;
    *pVal = object;
    return S_OK;
}

HRESULT CPointsObj::GetCrossings(IDispatch* Shape, IPoints** pVal) {
    if (!pVal) return E_POINTER;
    *pVal = nullptr;
    // A null from CrossingsObject is passed on with S_OK, so the caller must test the object and
    // not just the HRESULT.
    return Guarded([&] {
        *pVal = CrossingsObject(&shape_, Shape);
        return S_OK;
    });
}

HRESULT CPointsObj::FindNearestPoint(IPoint* Point, IPoint** pVal) {
    return NearestPointObject(&shape_, Point, pVal);
}

HRESULT CPointsObj::Insert(int32_t Index, IPoint* Point) {
    editWatch_.NoteEdit();
    // Index may equal Count, which appends: with three points, 3 is accepted while −1 and 4 are
    // refused.
    if (!Point || Index < 0 || Index > shape_.GetCount()) return E_INVALIDARG;
    CPointFloat64 point;
    if (HRESULT hr = GetPointFromIPoint(Point, &point); FAILED(hr)) return hr;
    return Guarded([&] {
        shape_.InsertPoint(Index, point);
        return S_OK;
    });
}

bool CPointsObj::QueryPrivateInterface(REFIID riid, void** object) {
    if (riid != IID_IShape) return false;
    // The caller gets the live storage and not a copy, so later edits show through the interface.
    // The reference taken here is the one the caller releases.
    shape_.AddRef();
    *object = static_cast<IShape*>(&shape_);
    return true;
}

IDispatch* CreatePointsObject() { return NewObject<CPointsObj>(); }

CPointsObj* NewPointsObject(int kind, const CPointFloat64* points, int count, int ringType) {
    // Adopt takes over the reference that NewObject made, so each early return below releases the
    // object, and detach hands that one reference to the caller.
    ComPtr<CPointsObj> object = ComPtr<CPointsObj>::Adopt(NewObject<CPointsObj>());
    if (!object) return nullptr;
    COnePartShape& storage = object->Storage();
    try {
        // A null pointer or a count of 0 is no error: the object stays empty but still gets its
        // type and ring type.
        if (points && count > 0) storage.SetPoints(points, count);
    } catch (const std::bad_alloc&) {
        // Running out of memory becomes a null result here, so callers need to check for null and
        // not for an exception.
        return nullptr;
    }
    storage.SetType(kind);
    storage.SetRingType(ringType);
    return object.detach();
}

IPoints* CrossingsObject(IShape* shape, IDispatch* argument) {
    if (!argument) return nullptr;
    ComPtr<IShape> other;
    if (FAILED(argument->QueryInterface(IID_IShape, reinterpret_cast<void**>(other.put()))) || !other) return nullptr;
    ComPtr<IShape> crossings;
    if (!ShapeCrossings(shape, other.get(), crossings.put()) || !crossings) return nullptr;
    // Stays 0 if the count cannot be read, which gives an empty multipoint object.
    int count = 0;
    crossings->GetPartPointCount(0, &count);
    // The points are copied into the new object while `crossings` still holds them; its reference
    // is dropped on return.
    return NewPointsObject(ShapeKind::MultiPoint, crossings->GetPartPoints(0), count, RingType::Unknown);
}

HRESULT NearestPointObject(IShape* shape, IPoint* point, IPoint** result) {
    if (!result) return E_POINTER;
    *result = nullptr;
    if (!point) return E_INVALIDARG;
    CPointFloat64 from;
    // A failure to read the point goes back unchanged, with *result already null.
    if (HRESULT hr = GetPointFromIPoint(point, &from); FAILED(hr)) return hr;
    return Guarded([&]() -> HRESULT {
        CPointFloat64 nearest;
        // A shape without a segment is a valid answer and not an error: S_OK with a null result.
        if (!NearestPointOnShape(from, shape, &nearest, nullptr)) return S_OK;
        IPoint* object = NewPointObject(nearest);
        if (!object) return E_OUTOFMEMORY;
        *result = object;
        return S_OK;
    });
}

}  // namespace korvel
