/*
 * Exposes a route list as an automation object: each property or method checks its out pointer,
 * enters WithList, and there asks the list for the answer. WithList takes the object's lock and
 * refuses the call when there is no list, so the lambdas can use their list pointer unchecked.
 * SetRouteList supplies the list and Dispose drops it. The route type is the one setting kept
 * here, and it reaches the list only when a search starts. A search that finds nothing is not an
 * error: it answers S_OK with a false Result.
 */
#include "routing/objects/CRoute.h"

#include "datasources/IGeoDS.h"
#include "geometry/objects/CCShape.h"
#include "geometry/objects/CMyRectangleObj.h"
#include "geometry/objects/CPointObj.h"
#include "geometry/objects/CPointsObj.h"
#include "geometry/objects/ObjectConversions.h"
#include "platform/comrt/BStr.h"
#include "typelib/ErrorReport.h"

namespace korvel {

namespace {

// {DCD63B81-989A-11D4-A1D1-E42B373BCC40}: the data source a Map draws for a
// source object added as a layer.
constexpr IID IID_LayerDataSource = {0xDCD63B81, 0x989A, 0x11D4, {0xA1, 0xD1, 0xE4, 0x2B, 0x37, 0x3B, 0xCC, 0x40}};

// Null becomes an empty view; otherwise the view borrows the caller's BSTR and is good only during
// the call.
std::u16string_view View(BSTR text) { return text ? std::u16string_view(text, SysStringLen(text)) : u""; }

// VARIANT_TRUE is -1, so a list's answer of 1 can't be passed on as it is.
VARIANT_BOOL Bool(int value) { return value ? VARIANT_TRUE : VARIANT_FALSE; }

}  // namespace

// Replaces any list held before. Taking the lock makes the swap wait for a member that is running
// on another thread.
void CRoute::SetRouteList(IRouteList* list) {
    std::lock_guard lock(lock_);
    list_ = ComPtr<IRouteList>(list);
}

bool CRoute::QueryPrivateInterface(REFIID riid, void** object) {
    // Only this one identifier is answered here; for any other, and for a route without a list,
    // the result is false and `object` is left untouched.
    if (riid != IID_LayerDataSource) return false;
    std::lock_guard lock(lock_);
    if (!list_) return false;
    IGeoDS* source = list_->GetDataSource();
    // QueryInterface rules: the pointer handed out carries a reference that the receiver releases.
    // The list must have a data source, since the pointer is used unchecked.
    source->AddRef();
    *object = source;
    return true;
}

// The gate for nearly all members. The lock is held until the body returns, so a Dispose on
// another thread can't release the list halfway through. The mutex is recursive, so a body that
// comes back into this object on the same thread doesn't deadlock.
template <class Body>
HRESULT CRoute::WithList(Body&& body) {
    std::lock_guard lock(lock_);
    if (!list_) {
        ReportError(kClassId, u"Route has no network: it was disposed or not created by a Network");
        return E_FAIL;
    }
    return Guarded([&]() -> HRESULT { return body(list_.get()); });
}

// Generates a getter whose Expression is evaluated inside the lambda, under the lock. The
// expressions refer to `list` by name, so that parameter can't be renamed on its own. The pointer
// is tested first, so a null pVal gives E_POINTER even when there is no list.
#define KORVEL_ROUTE_GET(Member, Type, Expression)          \
    HRESULT CRoute::Member(Type* pVal) {                    \
        if (!pVal) return E_POINTER;                        \
        return WithList([&](IRouteList* list) -> HRESULT {  \
            *pVal = Expression;                             \
            return S_OK;                                    \
        });                                                 \
    }
// The same for properties that take a segment or street number. The expressions also use the name
// `index`, and the number goes to the list without a range check here.
#define KORVEL_ROUTE_INDEXED(Member, Type, Expression)          \
    HRESULT CRoute::Member(int32_t index, Type* pVal) {         \
        if (!pVal) return E_POINTER;                            \
        return WithList([&](IRouteList* list) -> HRESULT {      \
            *pVal = Expression;                                 \
            return S_OK;                                        \
        });                                                     \
    }

// Enumerations need a cast because the list deals in plain integers. get_RouteType reads the
// member of this object and not the list, yet still fails without a list, as the others do.
KORVEL_ROUTE_GET(get_MaxDistance, double, list->GetMaxDistance())
KORVEL_ROUTE_GET(get_DistanceUnit, eMeasureUnit, static_cast<eMeasureUnit>(list->GetDistanceUnit()))
KORVEL_ROUTE_GET(get_RouteTime, int32_t, list->GetRouteTime())
KORVEL_ROUTE_GET(get_RouteDistance, double, list->GetRouteDistance())
KORVEL_ROUTE_GET(get_RouteType, eRouteType, routeType_)
KORVEL_ROUTE_GET(get_SegmentCount, int32_t, list->GetSegmentCount())
KORVEL_ROUTE_GET(get_StreetCount, int32_t, list->GetStreetCount())
KORVEL_ROUTE_GET(get_TransportationMode, int32_t, list->GetTransportationMode())
KORVEL_ROUTE_GET(get_EnableRestrictions, VARIANT_BOOL, Bool(list->GetEnableRestrictions()))
KORVEL_ROUTE_INDEXED(get_SegmentTurnAngle, double, list->GetSegmentTurnAngle(index))
KORVEL_ROUTE_INDEXED(get_SegmentTime, int32_t, list->GetSegmentTime(index))
KORVEL_ROUTE_INDEXED(get_SegmentDistance, double, list->GetSegmentDistance(index))
KORVEL_ROUTE_INDEXED(get_SegmentDirection, eCompassDirection,
                     static_cast<eCompassDirection>(list->GetSegmentDirection(index)))
KORVEL_ROUTE_INDEXED(get_StreetTurnAngle, double, list->GetStreetTurnAngle(index))
KORVEL_ROUTE_INDEXED(get_StreetTime, int32_t, list->GetStreetTime(index))
KORVEL_ROUTE_INDEXED(get_StreetDistance, double, list->GetStreetDistance(index))
KORVEL_ROUTE_INDEXED(get_StreetDirection, eCompassDirection,
                     static_cast<eCompassDirection>(list->GetStreetDirection(index)))

#undef KORVEL_ROUTE_GET
#undef KORVEL_ROUTE_INDEXED

HRESULT CRoute::put_MaxDistance(double newVal) {
    return WithList([&](IRouteList* list) -> HRESULT {
        list->SetMaxDistance(newVal);
        return S_OK;
    });
}

HRESULT CRoute::put_DistanceUnit(eMeasureUnit newVal) {
    return WithList([&](IRouteList* list) -> HRESULT {
        list->SetDistanceUnit(int32_t(newVal));
        return S_OK;
    });
}

HRESULT CRoute::put_RouteType(eRouteType newVal) {
    // Only stored: a route already found is unaffected until the next FindRoute or
    // FindMultipointRoute passes the type on. The list goes unused, but WithList still supplies
    // the lock and the check for a disposed route.
    return WithList([&](IRouteList*) -> HRESULT {
        routeType_ = newVal;
        return S_OK;
    });
}

HRESULT CRoute::put_TransportationMode(int32_t newVal) {
    return WithList([&](IRouteList* list) -> HRESULT {
        list->SetTransportationMode(newVal);
        return S_OK;
    });
}

HRESULT CRoute::put_EnableRestrictions(VARIANT_BOOL newVal) {
    return WithList([&](IRouteList* list) -> HRESULT {
        // Any nonzero value counts as true, so VARIANT_TRUE (-1) reaches the list as 1.
        list->SetEnableRestrictions(newVal ? 1 : 0);
        return S_OK;
    });
}

HRESULT CRoute::SetDate(int32_t day, int32_t hour, int32_t minute) {
    return WithList([&](IRouteList* list) -> HRESULT {
        list->SetDate(day, hour, minute);
        return S_OK;
    });
}

HRESULT CRoute::get_SegmentID(int32_t segment, VARIANT* pVal) {
    if (!pVal) return E_POINTER;
    return WithList([&](IRouteList* list) -> HRESULT {
        // The out VARIANT is taken as uninitialized, so it is initialized and not cleared; a value
        // the caller left in it would not be freed.
        VariantInit(pVal);
        pVal->vt = VT_I4;
        pVal->lVal = list->GetSegmentId(segment);
        return S_OK;
    });
}

// Field picks the column by name or by number. A string is always a name, so "3" looks for a
// column called 3, while a numeric 3 of any convertible type is a column number.
HRESULT CRoute::get_SegmentFieldValue(int32_t segment, VARIANT Field, VARIANT* pVal) {
    if (!pVal) return E_POINTER;
    return WithList([&](IRouteList* list) -> HRESULT {
        // Done before any branch, so a failed lookup that writes nothing leaves an empty VARIANT
        // and not garbage.
        VariantInit(pVal);
        int read = 0;
        if (Field.vt == VT_BSTR) {
            read = list->GetSegmentFieldValueByName(segment, View(Field.bstrVal), pVal);
        } else if (Field.vt == (VT_BSTR | VT_BYREF)) {
            // Script hosts may pass a string variable by reference, which adds one level of
            // indirection; a null reference counts as not found.
            read = Field.pbstrVal && list->GetSegmentFieldValueByName(segment, View(*Field.pbstrVal), pVal);
        } else {
            VARIANT index;
            VariantInit(&index);
            // Brings other numeric types to a 32-bit integer: a double 2.0 becomes 2. What can't
            // be converted is the caller's error. The result is a VT_I4, which owns nothing and
            // needs no VariantClear.
            if (FAILED(VariantChangeType(&index, &Field, 0, VT_I4))) return E_INVALIDARG;
            read = list->GetSegmentFieldValue(segment, index.lVal, pVal);
        }
        return read ? S_OK : E_INVALIDARG;
    });
}

// Serves the four coordinate getters of a segment. The list gives both ends at once and the flags
// choose one number: start = false, x = true yields the end's x. If the list refuses the segment,
// pVal stays unwritten.
HRESULT CRoute::SegmentEnd(int32_t segment, bool start, bool x, double* pVal) {
    if (!pVal) return E_POINTER;
    return WithList([&](IRouteList* list) -> HRESULT {
        CPointFloat64 s, e;
        if (!list->GetSegmentEnds(segment, &s, &e)) return E_INVALIDARG;
        const CPointFloat64& p = start ? s : e;
        *pVal = x ? p.x : p.y;
        return S_OK;
    });
}

// The counterpart of SegmentEnd for streets, with the same flags.
HRESULT CRoute::StreetEnd(int32_t street, bool start, bool x, double* pVal) {
    if (!pVal) return E_POINTER;
    return WithList([&](IRouteList* list) -> HRESULT {
        CPointFloat64 s, e;
        if (!list->GetStreetEnds(street, &s, &e)) return E_INVALIDARG;
        const CPointFloat64& p = start ? s : e;
        *pVal = x ? p.x : p.y;
        return S_OK;
    });
}

// The flags are (start, x) in that order; swapping them would still compile and mix up ends with
// axes.
HRESULT CRoute::get_SegmentStartX(int32_t i, double* pVal) { return SegmentEnd(i, true, true, pVal); }
HRESULT CRoute::get_SegmentStartY(int32_t i, double* pVal) { return SegmentEnd(i, true, false, pVal); }
HRESULT CRoute::get_SegmentEndX(int32_t i, double* pVal) { return SegmentEnd(i, false, true, pVal); }
HRESULT CRoute::get_SegmentEndY(int32_t i, double* pVal) { return SegmentEnd(i, false, false, pVal); }
HRESULT CRoute::get_StreetStartX(int32_t i, double* pVal) { return StreetEnd(i, true, true, pVal); }
HRESULT CRoute::get_StreetStartY(int32_t i, double* pVal) { return StreetEnd(i, true, false, pVal); }
HRESULT CRoute::get_StreetEndX(int32_t i, double* pVal) { return StreetEnd(i, false, true, pVal); }
HRESULT CRoute::get_StreetEndY(int32_t i, double* pVal) { return StreetEnd(i, false, false, pVal); }

// Wraps a coordinate pair in a new Point object. The object's reference passes to the caller, so
// nothing is released here. pVal is written only on success, which is why the callers set it to
// null first.
HRESULT CRoute::PointOut(const CPointFloat64& point, IPoint** pVal) {
    CPointObj* made = NewObject<CPointObj>(point.x, point.y);
    if (!made) return E_OUTOFMEMORY;
    *pVal = made;
    return S_OK;
}

// Null is stored before WithList, so the caller sees a null object on every failure past the
// pointer test, a missing list included.
HRESULT CRoute::get_SegmentStart(int32_t segment, IPoint** pVal) {
    if (!pVal) return E_POINTER;
    *pVal = nullptr;
    return WithList([&](IRouteList* list) -> HRESULT {
        CPointFloat64 s, e;
        return list->GetSegmentEnds(segment, &s, &e) ? PointOut(s, pVal) : E_INVALIDARG;
    });
}

HRESULT CRoute::get_SegmentEnd(int32_t segment, IPoint** pVal) {
    if (!pVal) return E_POINTER;
    *pVal = nullptr;
    return WithList([&](IRouteList* list) -> HRESULT {
        CPointFloat64 s, e;
        return list->GetSegmentEnds(segment, &s, &e) ? PointOut(e, pVal) : E_INVALIDARG;
    });
}

HRESULT CRoute::get_StreetStart(int32_t street, IPoint** pVal) {
    if (!pVal) return E_POINTER;
    *pVal = nullptr;
    return WithList([&](IRouteList* list) -> HRESULT {
        CPointFloat64 s, e;
        return list->GetStreetEnds(street, &s, &e) ? PointOut(s, pVal) : E_INVALIDARG;
    });
}

HRESULT CRoute::get_StreetEnd(int32_t street, IPoint** pVal) {
    if (!pVal) return E_POINTER;
    *pVal = nullptr;
    return WithList([&](IRouteList* list) -> HRESULT {
        CPointFloat64 s, e;
        return list->GetStreetEnds(street, &s, &e) ? PointOut(e, pVal) : E_INVALIDARG;
    });
}

HRESULT CRoute::get_StartPoint(IPoint** pVal) {
    if (!pVal) return E_POINTER;
    *pVal = nullptr;
    // Unlike the segment and street ends, the list reports no failure here, so whatever point it
    // returns is wrapped.
    return WithList([&](IRouteList* list) -> HRESULT { return PointOut(list->GetStartPoint(), pVal); });
}

HRESULT CRoute::get_EndPoint(IPoint** pVal) {
    if (!pVal) return E_POINTER;
    *pVal = nullptr;
    return WithList([&](IRouteList* list) -> HRESULT { return PointOut(list->GetEndPoint(), pVal); });
}

HRESULT CRoute::get_StreetStartSegment(int32_t street, int32_t* pVal) {
    if (!pVal) return E_POINTER;
    return WithList([&](IRouteList* list) -> HRESULT {
        int32_t first = 0, last = 0;
        // The list gives the first and last segment numbers of a street together; this getter
        // keeps the first and get_StreetEndSegment the last.
        if (!list->GetStreetSegments(street, &first, &last)) return E_INVALIDARG;
        *pVal = first;
        return S_OK;
    });
}

HRESULT CRoute::get_StreetEndSegment(int32_t street, int32_t* pVal) {
    if (!pVal) return E_POINTER;
    return WithList([&](IRouteList* list) -> HRESULT {
        int32_t first = 0, last = 0;
        if (!list->GetStreetSegments(street, &first, &last)) return E_INVALIDARG;
        *pVal = last;
        return S_OK;
    });
}

HRESULT CRoute::get_StreetName(int32_t street, BSTR* pVal) {
    if (!pVal) return E_POINTER;
    return WithList([&](IRouteList* list) -> HRESULT {
        *pVal = BStr(list->GetStreetName(street)).Detach();
        return S_OK;
    });
}

HRESULT CRoute::MergeSegments(BSTR fields, VARIANT_BOOL* Result) {
    if (!Result) return E_POINTER;
    return WithList([&](IRouteList* list) -> HRESULT {
        *Result = Bool(list->MergeSegments(View(fields)));
        return S_OK;
    });
}

HRESULT CRoute::FindRoute(double startX, double startY, double endX, double endY, VARIANT_BOOL* Result) {
    if (!Result) return E_POINTER;
    return WithList([&](IRouteList* list) -> HRESULT {
        // Must come before the search, as put_RouteType only stores the value. Any nonzero type is
        // sent as 1, while get_RouteType still returns the value that was set.
        list->SetRouteType(routeType_ ? 1 : 0);
        *Result = Bool(list->FindRoute({startX, startY}, {endX, endY}));
        return S_OK;
    });
}

HRESULT CRoute::FindMultipointRoute(IPoints* points, VARIANT_BOOL* Result) {
    if (!Result) return E_POINTER;
    return WithList([&](IRouteList* list) -> HRESULT {
        if (!points) return E_INVALIDARG;
        // The coordinates are read through the IShape that the Points object must also implement;
        // an object without it is refused. ComPtr releases the queried reference on every return.
        ComPtr<IShape> storage;
        if (FAILED(points->QueryInterface(IID_IShape, reinterpret_cast<void**>(storage.put()))) || !storage)
            return E_INVALIDARG;
        std::vector<CPointFloat64> stops;
        int count = 0;
        // Only part 0 is read, so points in further parts are not stops. If it has no points, the
        // search still runs with an empty list of stops, and the list decides the result.
        if (const CPointFloat64* p = storage->GetPartPoints(0); p && storage->GetPartPointCount(0, &count))
            stops.assign(p, p + count);
        list->SetRouteType(routeType_ ? 1 : 0);
        *Result = Bool(list->FindMultipointRoute(stops));
        return S_OK;
    });
}

HRESULT CRoute::IsStopPoint(IPoint* Point, VARIANT_BOOL* Result) {
    if (!Result) return E_POINTER;
    return WithList([&](IRouteList* list) -> HRESULT {
        if (!Point) return E_INVALIDARG;
        CPointFloat64 at;
        // The conversion's own error code is passed on, so the caller can tell a bad point from a
        // point that is no stop.
        if (const HRESULT hr = GetPointFromIPoint(Point, &at); FAILED(hr)) return hr;
        *Result = Bool(list->IsStopPoint(at));
        return S_OK;
    });
}

HRESULT CRoute::Dispose() {
    // Takes the lock directly and not through WithList, so a second Dispose also answers S_OK
    // where the other members would fail.
    std::lock_guard lock(lock_);
    list_ = nullptr;
    return S_OK;
}

HRESULT CRoute::ClearRoute() {
    return WithList([&](IRouteList* list) -> HRESULT {
        // Keeps the list, so another search can follow; after Dispose it can't.
        list->ClearRoute();
        return S_OK;
    });
}

HRESULT CRoute::get_StreetShape(int32_t street, ICShape** pVal) {
    if (!pVal) return E_POINTER;
    *pVal = nullptr;
    return WithList([&](IRouteList* list) -> HRESULT {
        ComPtr<IShape> shape;
        // Any refusal by the list is answered E_OUTOFMEMORY here, whereas StreetEnd answers
        // E_INVALIDARG. The local ComPtr drops its reference to the shape on return, after the
        // wrapper has been made.
        if (!list->GetStreetShape(street, shape.put()) || !shape) return E_OUTOFMEMORY;
        *pVal = MakeShapeObject(shape.get());
        return *pVal ? S_OK : E_OUTOFMEMORY;
    });
}

HRESULT CRoute::get_SegmentShape(int32_t segment, ICShape** pVal) {
    if (!pVal) return E_POINTER;
    *pVal = nullptr;
    return WithList([&](IRouteList* list) -> HRESULT {
        ComPtr<IShape> shape;
        if (!list->GetSegmentShape(segment, shape.put()) || !shape) return E_OUTOFMEMORY;
        *pVal = MakeShapeObject(shape.get());
        return *pVal ? S_OK : E_OUTOFMEMORY;
    });
}

HRESULT CRoute::get_Extent(IRectangle** pVal) {
    if (!pVal) return E_POINTER;
    *pVal = nullptr;
    return WithList([&](IRouteList* list) -> HRESULT {
        DRect extent;
        // The data source is borrowed without AddRef, which holds because the list stays alive
        // under the lock. The extent is thus the one a Map sees for this layer.
        if (!list->GetDataSource()->GetExtent(&extent)) return E_OUTOFMEMORY;
        CMyRectangleObj* made = NewObject<CMyRectangleObj>(extent);
        if (!made) return E_OUTOFMEMORY;
        *pVal = made;
        return S_OK;
    });
}

HRESULT CRoute::GetRouteShape(IPoints** points) {
    if (!points) return E_POINTER;
    *points = nullptr;
    return WithList([&](IRouteList* list) -> HRESULT {
        std::vector<CPointFloat64> shape;
        // Collects the whole route into one run of points, returned as a single Line object. As
        // with the shapes, a list that gives none is reported as E_OUTOFMEMORY.
        if (!list->GetRouteShape(&shape)) return E_OUTOFMEMORY;
        CPointsObj* made = NewPointsObject(ShapeKind::Line, shape.data(), int(shape.size()), 0);
        if (!made) return E_OUTOFMEMORY;
        *points = made;
        return S_OK;
    });
}

// The new object has no list until SetRouteList is called.
IDispatch* CreateRouteObject() { return NewObject<CRoute>(); }

}  // namespace korvel
