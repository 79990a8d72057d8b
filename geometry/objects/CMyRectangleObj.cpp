/*
 * Keeps a rectangle as a DRect, with Top in ymax and Bottom in ymin, and offers it to hosts
 * through properties and to internal code as a polygon outline. Members that change rect_ first
 * call editWatch_.NoteEdit, so a watched rectangle's edits are counted. The outline is built from
 * rect_ only when IID_IShape is asked for, while an extent set through it is written back to
 * rect_.
 */
#include "geometry/objects/CMyRectangleObj.h"

#include "geometry/objects/CPointObj.h"
#include "geometry/objects/ObjectConversions.h"

namespace korvel {

namespace {

HRESULT Get(double value, double* pVal) {
    if (!pVal) return E_POINTER;
    *pVal = value;
    return S_OK;
}

}  // namespace

HRESULT CMyRectangleObj::get_Top(double* pVal) { return Get(rect_.ymax, pVal); }
HRESULT CMyRectangleObj::get_Left(double* pVal) { return Get(rect_.xmin, pVal); }
HRESULT CMyRectangleObj::get_Bottom(double* pVal) { return Get(rect_.ymin, pVal); }
HRESULT CMyRectangleObj::get_Right(double* pVal) { return Get(rect_.xmax, pVal); }
HRESULT CMyRectangleObj::get_Width(double* pVal) { return Get(rect_.Width(), pVal); }
HRESULT CMyRectangleObj::get_Height(double* pVal) { return Get(rect_.Height(), pVal); }

HRESULT CMyRectangleObj::put_Top(double newVal) {
    editWatch_.NoteEdit();
    rect_.ymax = newVal;
    return S_OK;
}
HRESULT CMyRectangleObj::put_Left(double newVal) {
    editWatch_.NoteEdit();
    rect_.xmin = newVal;
    return S_OK;
}
HRESULT CMyRectangleObj::put_Bottom(double newVal) {
    editWatch_.NoteEdit();
    rect_.ymin = newVal;
    return S_OK;
}
HRESULT CMyRectangleObj::put_Right(double newVal) {
    editWatch_.NoteEdit();
    rect_.xmax = newVal;
    return S_OK;
}

HRESULT CMyRectangleObj::Scale(double Factor) {
    editWatch_.NoteEdit();
    // Each side moves by Factor times the extent on its axis: outward for a
    // factor above 1, inward below it.
    const double dx = Factor * rect_.Width();
    const double dy = Factor * rect_.Height();
    // With Left 0 and Right 10, a factor of 0.25 moves each side in by 2.5 and leaves 2.5 to 7.5;
    // 0.5 leaves no width, and 0.75 crosses the sides at 7.5 and 2.5. A factor of exactly 1, or
    // NaN, takes neither branch.
    if (Factor > 1.0) {
        rect_ = DRect(rect_.xmin - dx, rect_.ymax + dy, rect_.xmax + dx, rect_.ymin - dy);
    } else if (Factor < 1.0) {
        rect_ = DRect(rect_.xmin + dx, rect_.ymax - dy, rect_.xmax - dx, rect_.ymin + dy);
    }
    return S_OK;
}

HRESULT CMyRectangleObj::get_Center(IPoint** pVal) {
    if (!pVal) return E_POINTER;
    *pVal = NewPointObject(rect_.Center());
    return *pVal ? S_OK : E_OUTOFMEMORY;
}

HRESULT CMyRectangleObj::IsPointIn(IPoint* Point, VARIANT_BOOL* pVal) {
    if (!Point || !pVal) return E_POINTER;
    CPointFloat64 p;
    if (const HRESULT hr = GetPointFromIPoint(Point, &p); FAILED(hr)) return hr;
    *pVal = rect_.ContainsPoint(p) ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
}

HRESULT CMyRectangleObj::Inflate(double cx, double cy) {
    editWatch_.NoteEdit();
    // DRect takes left, top, right, bottom. Both sides move, so a width of 10 inflated by 2
    // becomes 14.
    rect_ = DRect(rect_.xmin - cx, rect_.ymax + cy, rect_.xmax + cx, rect_.ymin - cy);
    return S_OK;
}

HRESULT CMyRectangleObj::Deflate(double cx, double cy) {
    editWatch_.NoteEdit();
    rect_ = DRect(rect_.xmin + cx, rect_.ymax - cy, rect_.xmax - cx, rect_.ymin + cy);
    return S_OK;
}

HRESULT CMyRectangleObj::Union(IPoint* Point) {
    // Noted before the argument is checked, so a refused call counts as an edit too, although
    // rect_ stays as it was.
    editWatch_.NoteEdit();
    if (!Point) return E_POINTER;
    CPointFloat64 p;
    if (const HRESULT hr = GetPointFromIPoint(Point, &p); FAILED(hr)) return hr;
    rect_.ExtendToPoint(p);
    return S_OK;
}

HRESULT CMyRectangleObj::Offset(double cx, double cy) {
    editWatch_.NoteEdit();
    rect_ = DRect(rect_.xmin + cx, rect_.ymax + cy, rect_.xmax + cx, rect_.ymin + cy);
    return S_OK;
}

HRESULT CMyRectangleObj::UnionRectangle(IRectangle* Rectangle) {
    editWatch_.NoteEdit();
    if (!Rectangle) return E_POINTER;
    DRect other;
    // The argument is read into a separate DRect first, so a rectangle can be united with itself.
    if (const HRESULT hr = GetRectFromIRectangle(Rectangle, &other); FAILED(hr)) return hr;
    rect_.Union(other);
    return S_OK;
}

HRESULT CMyRectangleObj::Intersects(IRectangle* rect, VARIANT_BOOL* pVal) {
    if (!rect || !pVal) return E_POINTER;
    DRect other;
    if (const HRESULT hr = GetRectFromIRectangle(rect, &other); FAILED(hr)) return hr;
    *pVal = RectsIntersect(rect_, other) ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
}

bool CMyRectangleObj::QueryPrivateInterface(REFIID riid, void** object) {
    if (riid != IID_IShape) return false;
    // The single ring_ and view_ serve every caller: each query refills them and the property
    // setters do not, so an outline obtained earlier shows later edits only after another query.
    rect_.GetRingPoints(ring_);
    view_.SetPoints(ring_, 5, ShapeKind::Polygon);
    view_.AddRef();
    *object = static_cast<IShape*>(&view_);
    return true;
}

int CMyRectangleObj::RingView::SetExtent(const DRect& extent) {
    owner_->editWatch_.NoteEdit();
    CSinglePartOfShape::SetExtent(extent);
    // Without this the view would have the new bounds while Left, Top, Right and Bottom kept the
    // old ones.
    owner_->rect_ = extent;
    return 1;
}

IDispatch* CreateMyRectangleObject() { return NewObject<CMyRectangleObj>(); }

IRectangle* NewRectangleObject(const DRect& rect) { return NewObject<CMyRectangleObj>(rect); }

}  // namespace korvel
