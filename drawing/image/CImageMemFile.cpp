/*
 * Gathers encoded bytes in a vector and hands them out as a byte-array VARIANT. ToVariant lets the
 * image encode into a local sink, then copies the result into a SAFEARRAY of exactly that length.
 */
#include "drawing/image/CImageMemFile.h"

#include "drawing/image/MapImage.h"

#include <cstring>
#include <limits>
#include <new>
#include <stdexcept>

namespace korvel {

namespace {
// Growth in whole steps of this size, and never less than doubling, so a
// large image is not copied once per step.
constexpr size_t kGrowStep = 16384;
}  // namespace

bool CImageMemFile::Write(const void* bytes, uint32_t count) {
    if (count == 0) return true;
    try {
        size_t needed = bytes_.size() + count;
        if (needed > bytes_.capacity()) {
            // Needing 20000 bytes reserves two steps, 32768.
            size_t capacity = (needed + kGrowStep - 1) / kGrowStep * kGrowStep;
            if (capacity < 2 * bytes_.capacity()) capacity = 2 * bytes_.capacity();
            bytes_.reserve(capacity);
        }
        const uint8_t* p = static_cast<const uint8_t*>(bytes);
        bytes_.insert(bytes_.end(), p, p + count);
        return true;
    } catch (const std::bad_alloc&) {
        return false;
    } catch (const std::length_error&) {
        return false;
    }
}

int CImageMemFile::ToVariant(MapImage& image, VARIANT* out) {
    if (!out) return 0;
    // Clearing first leaves the VARIANT empty on every later failure; it must be initialised on
    // entry, since VariantClear releases what it holds.
    VariantClear(out);
    CImageMemFile sink;
    if (!image.SaveToMemory(&sink)) return 0;
    size_t length = sink.Length();
    if (length < 1 || length > std::numeric_limits<ULONG>::max()) return 0;
    SAFEARRAY* array = SafeArrayCreateVector(VT_UI1, 0, static_cast<ULONG>(length));
    if (!array) return 0;
    void* data = nullptr;
    if (FAILED(SafeArrayAccessData(array, &data))) {
        SafeArrayDestroy(array);
        return 0;
    }
    std::memcpy(data, sink.Data(), length);
    SafeArrayUnaccessData(array);
    // The VARIANT owns the array from here, and the caller releases it with VariantClear.
    out->vt = VT_ARRAY | VT_UI1;
    out->parray = array;
    return 1;
}

}  // namespace korvel
