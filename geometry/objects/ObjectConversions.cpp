/*
 * Copies points and rectangles between plain structs and automation objects, going through the
 * interface's property calls alone so that any implementation works. All four functions check
 * their pointers and then hand their property calls to InOrder, which fixes the order and the
 * error result.
 */
#include "geometry/objects/ObjectConversions.h"

namespace korvel {

namespace {

// Runs the calls in order and stops at the first failure.
template <class... Calls>
HRESULT InOrder(Calls&&... calls) {
    // Starting from success lets the first call run. If get_X fails, get_Y is skipped and the
    // HRESULT of get_X is returned.
    HRESULT hr = S_OK;
    ((SUCCEEDED(hr) ? (hr = calls(), 0) : 0), ...);
    return hr;
}

}  // namespace

HRESULT GetPointFromIPoint(IPoint* point, CPointFloat64* out) {
    if (!point || !out) return E_POINTER;
    return InOrder([&] { return point->get_X(&out->x); }, [&] { return point->get_Y(&out->y); });
}

HRESULT SetIPointFromPoint(IPoint* point, const CPointFloat64& value) {
    if (!point) return E_POINTER;
    return InOrder([&] { return point->put_X(value.x); }, [&] { return point->put_Y(value.y); });
}

HRESULT GetRectFromIRectangle(IRectangle* rectangle, DRect* out) {
    if (!rectangle || !out) return E_POINTER;
    // Top maps to ymax and Bottom to ymin, as y grows upwards in DRect.
    return InOrder([&] { return rectangle->get_Left(&out->xmin); }, [&] { return rectangle->get_Top(&out->ymax); },
                   [&] { return rectangle->get_Right(&out->xmax); },
                   [&] { return rectangle->get_Bottom(&out->ymin); });
}

HRESULT SetIRectangleFromRect(IRectangle* rectangle, const DRect& value) {
    if (!rectangle) return E_POINTER;
    return InOrder([&] { return rectangle->put_Top(value.ymax); }, [&] { return rectangle->put_Left(value.xmin); },
                   [&] { return rectangle->put_Bottom(value.ymin); },
                   [&] { return rectangle->put_Right(value.xmax); });
}

}  // namespace korvel
