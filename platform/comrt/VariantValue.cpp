/*
 * Fills, copies, moves and converts one VARIANT while keeping a single owner for whatever it
 * refers to. Copies go through VariantCopy; moves, Attach and Detach carry the raw bytes across
 * and then reset the source, so just one side later clears them. The To... methods convert into a
 * temporary Variant, leaving the stored value as it was, and the temporary's destructor frees the
 * result.
 */
#include "platform/comrt/VariantValue.h"

#include <cstring>
#include <new>

namespace korvel {

namespace {

// Out of memory must be tested first: E_OUTOFMEMORY is itself a failure code and would otherwise
// become a VariantError.
void ThrowIfFailed(HRESULT hr) {
    if (hr == E_OUTOFMEMORY) throw std::bad_alloc();
    if (FAILED(hr)) throw VariantError(hr);
}

}  // namespace

Variant::Variant(const VARIANT& value) {
    // VariantCopy clears its destination first, so the tag must be valid before the call.
    VariantInit(&value_);
    ThrowIfFailed(VariantCopy(&value_, &value));
}

Variant::Variant(int32_t value) noexcept {
    VariantInit(&value_);
    value_.vt = VT_I4;
    value_.lVal = value;
}

Variant::Variant(int64_t value) noexcept {
    VariantInit(&value_);
    value_.vt = VT_I8;
    value_.llVal = value;
}

Variant::Variant(double value) noexcept {
    VariantInit(&value_);
    value_.vt = VT_R8;
    value_.dblVal = value;
}

Variant::Variant(bool value) noexcept {
    VariantInit(&value_);
    value_.vt = VT_BOOL;
    value_.boolVal = value ? VARIANT_TRUE : VARIANT_FALSE;
}

Variant::Variant(std::u16string_view text) {
    VariantInit(&value_);
    // The limit keeps the cast to UINT from cutting the length short.
    if (text.size() > 0x7FFFFFF0u) throw std::bad_alloc();
    BSTR copy = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
    if (!copy) throw std::bad_alloc();
    value_.vt = VT_BSTR;
    value_.bstrVal = copy;
}

Variant::Variant(Variant&& other) noexcept {
    std::memcpy(&value_, &other.value_, sizeof value_);
    // VariantInit only resets the tag and frees nothing, so the moved string or reference survives
    // with its new owner.
    VariantInit(&other.value_);
}

Variant& Variant::operator=(const Variant& other) {
    ThrowIfFailed(VariantCopy(&value_, &other.value_));
    return *this;
}

Variant& Variant::operator=(Variant&& other) noexcept {
    // Moving onto itself would otherwise clear the value and then copy the remains.
    if (this != &other) {
        VariantClear(&value_);
        std::memcpy(&value_, &other.value_, sizeof value_);
        VariantInit(&other.value_);
    }
    return *this;
}

Variant Variant::Attach(VARIANT& owned) noexcept {
    Variant out;
    std::memcpy(&out.value_, &owned, sizeof owned);
    VariantInit(&owned);
    return out;
}

Variant Variant::CopyIndirect(const VARIANT& value) {
    Variant out;
    ThrowIfFailed(VariantCopyInd(&out.value_, &value));
    return out;
}

VARIANT* Variant::Out() {
    // The receiving function overwrites without clearing, so an old string left here would leak.
    Clear();
    return &value_;
}

void Variant::Clear() { ThrowIfFailed(VariantClear(&value_)); }

VARIANT Variant::Detach() noexcept {
    VARIANT out;
    std::memcpy(&out, &value_, sizeof out);
    VariantInit(&value_);
    return out;
}

HRESULT Variant::ChangeType(VARTYPE type, USHORT flags) noexcept {
    return VariantChangeType(&value_, &value_, flags, type);
}

std::u16string Variant::ToText() const {
    Variant converted;
    ThrowIfFailed(VariantChangeType(converted.ptr(), &value_, 0, VT_BSTR));
    const BSTR text = converted.get().bstrVal;
    // A null BSTR stands for empty text, and SysStringLen gives 0 for it; taking the stored length
    // also keeps embedded null characters.
    return std::u16string(text ? text : u"", SysStringLen(text));
}

int32_t Variant::ToInt32() const {
    Variant converted;
    ThrowIfFailed(VariantChangeType(converted.ptr(), &value_, 0, VT_I4));
    return converted.get().lVal;
}

double Variant::ToDouble() const {
    Variant converted;
    ThrowIfFailed(VariantChangeType(converted.ptr(), &value_, 0, VT_R8));
    return converted.get().dblVal;
}

bool Variant::ToBool() const {
    Variant converted;
    ThrowIfFailed(VariantChangeType(converted.ptr(), &value_, 0, VT_BOOL));
    return converted.get().boolVal != VARIANT_FALSE;
}

}  // namespace korvel
