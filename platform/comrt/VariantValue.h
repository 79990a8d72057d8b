// korvel::Variant: sole owner of one VARIANT, for the library's own code. It
// clears its value on destruction; copies are deep (VariantCopy), so a copy
// owns its own strings, references and arrays.
//
// Failures throw: std::bad_alloc when memory runs out, VariantError with the
// HRESULT for anything else (a bad type tag, a locked array).
#ifndef KORVEL_PLATFORM_COMRT_VARIANTVALUE_H
#define KORVEL_PLATFORM_COMRT_VARIANTVALUE_H

#include <korvel/automation.h>

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

namespace korvel {

class VariantError : public std::runtime_error {
public:
    explicit VariantError(HRESULT hr) : std::runtime_error("VARIANT operation failed"), hr_(hr) {}
    [[nodiscard]] HRESULT hr() const noexcept { return hr_; }

private:
    HRESULT hr_;
};

class Variant {
public:
    Variant() noexcept { VariantInit(&value_); }
    // Deep copy of a value the caller keeps.
    explicit Variant(const VARIANT& value);
    explicit Variant(int32_t value) noexcept;
    explicit Variant(int64_t value) noexcept;
    explicit Variant(double value) noexcept;
    // VT_BOOL, stored as VARIANT_TRUE or VARIANT_FALSE.
    explicit Variant(bool value) noexcept;
    explicit Variant(std::u16string_view text);
    explicit Variant(const char16_t* text) : Variant(std::u16string_view(text ? text : u"")) {}
    Variant(const Variant& other) : Variant(other.value_) {}
    Variant(Variant&& other) noexcept;
    Variant& operator=(const Variant& other);
    Variant& operator=(Variant&& other) noexcept;
    ~Variant() { VariantClear(&value_); }

    // Takes over a value the caller owned; the caller's VARIANT becomes empty.
    [[nodiscard]] static Variant Attach(VARIANT& owned) noexcept;
    // A copy with references followed (VariantCopyInd): never VT_BYREF.
    [[nodiscard]] static Variant CopyIndirect(const VARIANT& value);

    [[nodiscard]] VARTYPE vt() const noexcept { return value_.vt; }
    [[nodiscard]] const VARIANT& get() const noexcept { return value_; }
    [[nodiscard]] VARIANT* ptr() noexcept { return &value_; }
    [[nodiscard]] bool IsEmpty() const noexcept { return value_.vt == VT_EMPTY; }
    [[nodiscard]] bool IsNull() const noexcept { return value_.vt == VT_NULL; }

    // Clears the value and returns it for a function that fills it in.
    VARIANT* Out();
    void Clear();
    // Gives up ownership: the returned VARIANT is the caller's to clear.
    [[nodiscard]] VARIANT Detach() noexcept;
    // Writes a deep copy into a caller's VARIANT, clearing what it held.
    HRESULT CopyTo(VARIANT* target) const noexcept { return VariantCopy(target, &value_); }

    // Converts in place; on failure the value is unchanged and the HRESULT
    // comes back (no throw: a failed conversion is an ordinary outcome).
    HRESULT ChangeType(VARTYPE type, USHORT flags = 0) noexcept;

    // The value as text, number or flag through VariantChangeType; throw
    // VariantError when it does not convert.
    [[nodiscard]] std::u16string ToText() const;
    [[nodiscard]] int32_t ToInt32() const;
    [[nodiscard]] double ToDouble() const;
    [[nodiscard]] bool ToBool() const;

private:
    VARIANT value_;
};

}  // namespace korvel

#endif
