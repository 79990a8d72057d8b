/*
 * Gives access to bytes held in a VARIANT and packs bytes into a new one. ByteArrayView locks the
 * array while it is constructed and unlocks it when destroyed, so its pointer must not outlive the
 * view.
 */
#include "geometry/encoding/ByteArrayVariant.h"

#include <cstring>
#include <limits>

namespace korvel {

ByteArrayView::ByteArrayView(const VARIANT* value) {
    if (!value || !(value->vt & VT_ARRAY)) return;
    SAFEARRAY* array = (value->vt & VT_BYREF) ? (value->pparray ? *value->pparray : nullptr) : value->parray;
    if (!array || SafeArrayGetDim(array) != 1) return;
    LONG lower = 0;
    LONG upper = -1;
    if (FAILED(SafeArrayGetLBound(array, 1, &lower)) || FAILED(SafeArrayGetUBound(array, 1, &upper))) return;
    if (int64_t(upper) < int64_t(lower)) return;
    // Both bounds are inclusive: 0 to 9 makes 10 elements. The 64-bit arithmetic keeps extreme
    // bounds from overflowing a LONG.
    const size_t elements = size_t(int64_t(upper) - int64_t(lower) + 1);
    const size_t elementSize = SafeArrayGetElemsize(array);
    if (elementSize == 0 || elements > std::numeric_limits<size_t>::max() / elementSize) return;
    void* data = nullptr;
    if (FAILED(SafeArrayAccessData(array, &data)) || !data) return;
    // Stored only once the lock is held, so the destructor never unlocks an array it did not lock.
    array_ = array;
    data_ = static_cast<const uint8_t*>(data);
    size_ = elements * elementSize;
}

ByteArrayView::~ByteArrayView() {
    if (array_) SafeArrayUnaccessData(array_);
}

bool SetByteArrayVariant(VARIANT* value, const uint8_t* data, size_t size) {
    VariantInit(value);
    if (size > std::numeric_limits<ULONG>::max()) return false;
    SAFEARRAY* array = SafeArrayCreateVector(VT_UI1, 0, static_cast<ULONG>(size));
    if (!array) return false;
    void* target = nullptr;
    if (FAILED(SafeArrayAccessData(array, &target))) {
        SafeArrayDestroy(array);
        return false;
    }
    // memcpy must not be given a null pointer, even for zero bytes.
    if (size > 0) std::memcpy(target, data, size);
    SafeArrayUnaccessData(array);
    value->vt = VT_ARRAY | VT_UI1;
    value->parray = array;
    return true;
}

}  // namespace korvel
