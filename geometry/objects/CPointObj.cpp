/*
 * Holds a coordinate pair, reads and writes it as X and Y, and measures its distance to another
 * shape. Both setters note the edit before they store the value. A request for IID_IShape loads
 * view_ from point_ at that moment, so a later put_X or put_Y does not reach the view until the
 * interface is requested again.
 */
#include "geometry/objects/CPointObj.h"

#include "geometry/planar/Distances.h"
#include "platform/comrt/ComPtr.h"

namespace korvel {

HRESULT CPointObj::get_X(double* pVal) {
    if (!pVal) return E_POINTER;
    *pVal = point_.x;
    return S_OK;
}

HRESULT CPointObj::put_X(double newVal) {
    editWatch_.NoteEdit();
    point_.x = newVal;
    return S_OK;
}

HRESULT CPointObj::get_Y(double* pVal) {
    if (!pVal) return E_POINTER;
    *pVal = point_.y;
    return S_OK;
}

HRESULT CPointObj::put_Y(double newVal) {
    editWatch_.NoteEdit();
    point_.y = newVal;
    return S_OK;
}

HRESULT CPointObj::DistanceTo(IDispatch* Shape, double* pVal) {
    if (!pVal) return E_POINTER;
    *pVal = -1.0;
    // From here on −1 is already stored, so both early exits answer S_OK with it.
    if (!Shape) return S_OK;
    ComPtr<IShape> shape;
    if (FAILED(Shape->QueryInterface(IID_IShape, reinterpret_cast<void**>(shape.put()))) || !shape) return S_OK;
    *pVal = DistanceToShape(point_, shape.get());
    return S_OK;
}

bool CPointObj::QueryPrivateInterface(REFIID riid, void** object) {
    if (riid != IID_IShape) return false;
    // A copy, as the rectangle's ring is: points and extent of a view handed
    // out earlier stay together when the coordinates are set again.
    viewPoint_ = point_;
    // There is one view_ for the whole object, so a new request also changes what holders of an
    // earlier one see.
    view_.SetPoints(&viewPoint_, 1, ShapeKind::Point);
    view_.AddRef();
    *object = static_cast<IShape*>(&view_);
    return true;
}

IDispatch* CreatePointObject() { return NewObject<CPointObj>(); }

IPoint* NewPointObject(const CPointFloat64& point) { return NewObject<CPointObj>(point.x, point.y); }

}  // namespace korvel
