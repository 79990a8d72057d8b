// Byte arrays in VARIANTs (VT_ARRAY | VT_UI1), the form shape blobs travel in.
#ifndef KORVEL_GEOMETRY_ENCODING_BYTEARRAYVARIANT_H
#define KORVEL_GEOMETRY_ENCODING_BYTEARRAYVARIANT_H

#include <korvel/automation.h>

#include <cstddef>
#include <cstdint>

namespace korvel {

// The bytes of a one-dimensional array held by a VARIANT (directly or by
// reference), locked for the view's lifetime. Any element type is read as
// its bytes. Empty (valid() false) for a VARIANT without an array, an array
// of more than one dimension, or one without elements.
class ByteArrayView {
public:
    explicit ByteArrayView(const VARIANT* value);
    ~ByteArrayView();
    ByteArrayView(const ByteArrayView&) = delete;
    ByteArrayView& operator=(const ByteArrayView&) = delete;

    [[nodiscard]] bool valid() const { return data_ != nullptr; }
    [[nodiscard]] const uint8_t* data() const { return data_; }
    [[nodiscard]] size_t size() const { return size_; }

private:
    SAFEARRAY* array_ = nullptr;
    const uint8_t* data_ = nullptr;
    size_t size_ = 0;
};

// Puts a copy of `size` bytes into `value` as VT_ARRAY | VT_UI1, overwriting
// it without clearing. Answers false, with `value` VT_EMPTY, when the array
// cannot be made.
bool SetByteArrayVariant(VARIANT* value, const uint8_t* data, size_t size);

}  // namespace korvel

#endif
