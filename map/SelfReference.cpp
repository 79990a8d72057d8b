/*
 * Searches a variant for one object by descending through arrays and by-reference variants until a
 * match or a leaf. The two recursive helpers call each other and pass on a depth that grows with
 * each nested variant, which bounds the recursion. Objects met on the way are compared by
 * identity, not by pointer alone.
 */
#include "map/SelfReference.h"

#include "platform/comrt/ComPtr.h"

namespace korvel {

namespace {

// Arrays nest inside variants inside arrays; a host cannot build a deep
// chain by accident, and the walk must not exhaust the stack on one made
// on purpose.
constexpr int kMaxDepth = 32;

bool RefersTo(const VARIANT& value, IUnknown* self, int depth);

bool ArrayRefersTo(SAFEARRAY* array, VARTYPE elementType, IUnknown* self, int depth) {
    if (!array || depth > kMaxDepth) return false;
    if (elementType != VT_VARIANT && elementType != VT_DISPATCH && elementType != VT_UNKNOWN) return false;
    // The dimensions are walked as one flat run, so bounds of 2 x 3 give 6 cells.
    size_t cells = 1;
    for (USHORT d = 0; d < array->cDims; ++d) cells *= array->rgsabound[d].cElements;
    void* data = nullptr;
    if (FAILED(SafeArrayAccessData(array, &data)) || !data) return false;
    bool found = false;
    // A match ends the loop instead of returning, so that the array's lock is released below.
    for (size_t i = 0; i < cells && !found; ++i) {
        if (elementType == VT_VARIANT)
            found = RefersTo(static_cast<const VARIANT*>(data)[i], self, depth + 1);
        else
            found = IsSameObject(static_cast<IUnknown* const*>(data)[i], self);
    }
    SafeArrayUnaccessData(array);
    return found;
}

bool RefersTo(const VARIANT& value, IUnknown* self, int depth) {
    if (depth > kMaxDepth) return false;
    const VARTYPE type = value.vt;
    if (type & VT_ARRAY) {
        SAFEARRAY* array = (type & VT_BYREF) ? (value.pparray ? *value.pparray : nullptr) : value.parray;
        return ArrayRefersTo(array, type & VT_TYPEMASK, self, depth);
    }
    switch (type) {
        // IDispatch derives from IUnknown, so punkVal reads both kinds of object.
        case VT_DISPATCH:
        case VT_UNKNOWN: return IsSameObject(value.punkVal, self);
        case VT_DISPATCH | VT_BYREF:
        case VT_UNKNOWN | VT_BYREF: return value.ppunkVal && IsSameObject(*value.ppunkVal, self);
        case VT_VARIANT | VT_BYREF: return value.pvarVal && RefersTo(*value.pvarVal, self, depth + 1);
        default: return false;
    }
}

}  // namespace

bool IsSameObject(IUnknown* a, IUnknown* b) {
    if (!a || !b) return false;
    if (a == b) return true;
    // Two interfaces of one object may have different addresses, but COM requires a query for
    // IUnknown to give the same pointer each time; the smart pointers release the references
    // gained.
    ComPtr<IUnknown> identityA, identityB;
    if (FAILED(a->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(identityA.put()))) ||
        FAILED(b->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(identityB.put()))))
        return false;
    return identityA.get() == identityB.get();
}

bool VariantRefersTo(const VARIANT& value, IUnknown* self) { return RefersTo(value, self, 0); }

}  // namespace korvel
