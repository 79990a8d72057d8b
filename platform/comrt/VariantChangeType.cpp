// VARIANT type conversion with the rules automation hosts rely on:
// floating values round half to even when they become integers, values out
// of the target's range give DISP_E_OVERFLOW, conversions that make no sense
// give DISP_E_TYPEMISMATCH, and text is read and written in the en-US forms
// in the C locale whatever the process locale or the LCID passed.
#include <korvel/automation.h>

#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstring>
#include <string>

#include "platform/comrt/ExactDecimal.h"
#include "platform/comrt/NumberText.h"
#include "platform/comrt/OleDate.h"
#include "platform/comrt/VarType.h"
#include "platform/comrt/WideString.h"

namespace {

using namespace korvel;

// Dates are day counts from 30 December 1899, so these bounds are whole days; IsDateInRange allows
// for the time of day.
constexpr double kFirstDate = -657434.0;  // 1 January 100
constexpr double kLastDate = 2958465.0;   // 31 December 9999, the day

// A number on its way between types. Decimal sources stay exact; floating
// sources stay binary so that rounding works on the value the host holds.
struct Numeric {
    // Exact uses `exact` and perhaps `plain`, Floating uses `floating`, and Hex uses `hex`. Hex
    // stays apart because its sign depends on the width of the target, which is not known while
    // the text is parsed.
    enum class Kind { Exact, Floating, Hex } kind = Kind::Exact;
    ExactDecimal exact;
    double floating = 0;
    uint64_t hex = 0;
    std::string plain;  // the digits of a text source, for binary targets
    // Set beside the exact value -1 so that ToUnsigned can tell True from an ordinary negative
    // number, which it rejects.
    bool boolTrue = false;
};

// A null BSTR reads as empty text. The length comes from the string's own prefix, so embedded zero
// characters are kept.
std::u16string_view TextOf(BSTR text) { return {text ? text : u"", SysStringLen(text)}; }

// Reads a value into the common form from which the To functions below make their targets. Null,
// interfaces and other types without a number give a type mismatch.
HRESULT NumericOf(const VARIANT& in, Numeric& out) {
    out = Numeric{};
    switch (in.vt) {
        case VT_EMPTY: out.exact = ExactFromSigned(0); return S_OK;
        case VT_BOOL:
            out.boolTrue = in.boolVal != VARIANT_FALSE;
            out.exact = ExactFromSigned(out.boolTrue ? -1 : 0);
            return S_OK;
        // The cast makes 0xFF read as -1 even where plain char is unsigned.
        case VT_I1: out.exact = ExactFromSigned(static_cast<signed char>(in.cVal)); return S_OK;
        case VT_I2: out.exact = ExactFromSigned(in.iVal); return S_OK;
        case VT_I4: case VT_INT: out.exact = ExactFromSigned(in.lVal); return S_OK;
        case VT_I8: out.exact = ExactFromSigned(in.llVal); return S_OK;
        case VT_UI1: out.exact = ExactFromUnsigned(in.bVal); return S_OK;
        case VT_UI2: out.exact = ExactFromUnsigned(in.uiVal); return S_OK;
        case VT_UI4: case VT_UINT: out.exact = ExactFromUnsigned(in.ulVal); return S_OK;
        case VT_UI8: out.exact = ExactFromUnsigned(in.ullVal); return S_OK;
        case VT_CY: out.exact = ExactFromCurrency(in.cyVal); return S_OK;
        case VT_DECIMAL: {
            const auto exact = ExactFromDecimal(in.decVal);
            if (!exact) return E_INVALIDARG;
            out.exact = *exact;
            return S_OK;
        }
        case VT_R4: out.kind = Numeric::Kind::Floating; out.floating = in.fltVal; return S_OK;
        case VT_R8: out.kind = Numeric::Kind::Floating; out.floating = in.dblVal; return S_OK;
        // A date is treated as its day count, so converting noon to an integer rounds the half day
        // like other fractions.
        case VT_DATE: out.kind = Numeric::Kind::Floating; out.floating = in.date; return S_OK;
        case VT_BSTR: {
            ParsedNumber parsed;
            switch (ParseNumberText(TextOf(in.bstrVal), parsed)) {
                case NumberTextStatus::NotANumber: return DISP_E_TYPEMISMATCH;
                case NumberTextStatus::Overflow: return DISP_E_OVERFLOW;
                case NumberTextStatus::Number: break;
            }
            if (parsed.hex) {
                out.kind = Numeric::Kind::Hex;
                out.hex = parsed.hexValue;
            } else {
                out.exact = parsed.exact;
                // The digits are kept beside the exact value so that float and double targets can
                // be parsed from the original text.
                out.plain = std::move(parsed.plain);
            }
            return S_OK;
        }
        default:
            return DISP_E_TYPEMISMATCH;
    }
}

// --- Numeric targets -------------------------------------------------------

HRESULT ToSigned(const Numeric& n, int bits, int64_t& out) {
    // For 8 bits this is 127. The 128-bit type leaves room for the `+ 1` below even at 64 bits.
    const UInt128 positiveLimit = (UInt128{1} << (bits - 1)) - 1;
    switch (n.kind) {
        case Numeric::Kind::Exact: {
            const auto magnitude = RoundToScale(n.exact, 0);
            if (!magnitude) return DISP_E_OVERFLOW;
            if (n.exact.negative) {
                // The negative side reaches one further: in 8 bits -128 passes and -129 overflows.
                if (*magnitude > positiveLimit + 1) return DISP_E_OVERFLOW;
                // Negating in unsigned arithmetic avoids signed overflow for the lowest value,
                // whose magnitude has no positive int64_t.
                out = static_cast<int64_t>(UInt128{0} - *magnitude);
            } else {
                if (*magnitude > positiveLimit) return DISP_E_OVERFLOW;
                out = static_cast<int64_t>(*magnitude);
            }
            return S_OK;
        }
        case Numeric::Kind::Floating: {
            // nearbyint rounds ties to even in the default rounding mode.
            const double r = std::nearbyint(n.floating);
            // The bound is a power of two and so exact as a double, which 2^63 - 1 would not be.
            // The test is written as a negation so that NaN fails it. In 8 bits, 127.5 rounds to
            // 128 and overflows, while 2.5 gives 2.
            const double limit = std::ldexp(1.0, bits - 1);
            if (!(r >= -limit && r < limit)) return DISP_E_OVERFLOW;
            out = static_cast<int64_t>(r);
            return S_OK;
        }
        case Numeric::Kind::Hex:
            // Hex text gives the bits of the target: "&HFFFF" is -1 as a 16-bit integer.
            if (bits < 64 && (n.hex >> bits) != 0) return DISP_E_OVERFLOW;
            // When the top bit of the target is set, 2^bits is subtracted in two halves: "&H80" in
            // 8 bits is 128 - 64 * 2 - 64 * 2 = -128. A 64-bit target takes the bits as they are.
            if (bits < 64 && ((n.hex >> (bits - 1)) & 1))
                out = static_cast<int64_t>(n.hex) - (int64_t{1} << (bits - 1)) - (int64_t{1} << (bits - 1));
            else
                out = static_cast<int64_t>(n.hex);
            return S_OK;
    }
    return DISP_E_TYPEMISMATCH;
}

HRESULT ToUnsigned(const Numeric& n, int bits, uint64_t& out) {
    // Shifting by 64 is undefined, so the full width is a case of its own.
    const uint64_t limit = bits == 64 ? ~uint64_t{0} : (uint64_t{1} << bits) - 1;
    // True is all bits set in every unsigned width, as hosts expect.
    if (n.boolTrue) {
        // Without this case True would arrive as -1 and overflow. As a VT_UI1 it becomes 255.
        out = limit;
        return S_OK;
    }
    switch (n.kind) {
        case Numeric::Kind::Exact: {
            const auto magnitude = RoundToScale(n.exact, 0);
            if (!magnitude || *magnitude > limit) return DISP_E_OVERFLOW;
            // The sign is judged after rounding, so -0.4 becomes 0 while -3 overflows.
            if (n.exact.negative && *magnitude != 0) return DISP_E_OVERFLOW;
            out = static_cast<uint64_t>(*magnitude);
            return S_OK;
        }
        case Numeric::Kind::Floating: {
            const double r = std::nearbyint(n.floating);
            // A small negative such as -0.4 rounds to -0.0, which compares equal to zero and
            // passes. NaN fails the negated test.
            if (!(r >= 0.0 && r < std::ldexp(1.0, bits))) return DISP_E_OVERFLOW;
            out = static_cast<uint64_t>(r);
            return S_OK;
        }
        case Numeric::Kind::Hex:
            // Here hex digits are a plain magnitude: "&HFF" fits 8 bits as 255 and "&H100" does
            // not.
            if (n.hex > limit) return DISP_E_OVERFLOW;
            out = n.hex;
            return S_OK;
    }
    return DISP_E_TYPEMISMATCH;
}

// Hex counts as unsigned here because a double has no bit width to take a sign from, so "&HFFFF"
// is 65535.
HRESULT ToDouble(const Numeric& n, double& out) {
    switch (n.kind) {
        case Numeric::Kind::Floating: out = n.floating; return S_OK;
        case Numeric::Kind::Hex: out = static_cast<double>(n.hex); return S_OK;
        case Numeric::Kind::Exact:
            if (!n.plain.empty()) {
                const auto r = std::from_chars(n.plain.data(), n.plain.data() + n.plain.size(), out);
                // from_chars reports the same error for values too large and too small, so the
                // exponent of the exact form is used to tell them apart.
                if (r.ec == std::errc::result_out_of_range) {
                    // Too small a value reads as zero; too large a one overflows.
                    if (n.exact.mantissa != 0 && n.exact.exponent > 0) return DISP_E_OVERFLOW;
                    out = n.exact.negative ? -0.0 : 0.0;
                } else if (r.ec != std::errc()) {
                    return DISP_E_TYPEMISMATCH;
                }
                return S_OK;
            }
            // Reached for integer, currency and decimal sources, which have no text digits.
            const auto value = ExactToDouble(n.exact);
            if (!value) return DISP_E_OVERFLOW;
            out = *value;
            return S_OK;
    }
    return DISP_E_TYPEMISMATCH;
}

HRESULT ToFloat(const Numeric& n, float& out) {
    // Going through double would round twice, and the second rounding can land on a neighbouring
    // float.
    if (n.kind == Numeric::Kind::Exact && !n.plain.empty()) {
        // Straight from the digits, so the text is rounded once.
        const auto r = std::from_chars(n.plain.data(), n.plain.data() + n.plain.size(), out);
        if (r.ec == std::errc::result_out_of_range) {
            if (n.exact.mantissa != 0 && n.exact.exponent > 0) return DISP_E_OVERFLOW;
            out = n.exact.negative ? -0.0f : 0.0f;
        }
        if (std::isfinite(out)) return S_OK;
        return DISP_E_OVERFLOW;
    }
    double value = 0;
    const HRESULT hr = ToDouble(n, value);
    if (FAILED(hr)) return hr;
    // A finite double such as 1e39 must not turn into infinity in the cast. Infinity and NaN in
    // the source are let through unchanged.
    if (std::isfinite(value) && std::fabs(value) > FLT_MAX) return DISP_E_OVERFLOW;
    out = static_cast<float>(value);
    return S_OK;
}

HRESULT ToCurrency(const Numeric& n, CY& out) {
    if (n.kind == Numeric::Kind::Floating) {
        // Currency is an integer count of ten-thousandths, so 1.5 is stored as 15000 and further
        // decimals are rounded off here.
        const double r = std::nearbyint(n.floating * 10000.0);
        if (!(r >= -0x1p63 && r < 0x1p63)) return DISP_E_OVERFLOW;
        out.int64 = static_cast<int64_t>(r);
        return S_OK;
    }
    // Hex text is an unsigned number here as well, so "&HFFFF" is 65535 and is stored as
    // 655350000.
    const ExactDecimal exact = n.kind == Numeric::Kind::Hex ? ExactFromUnsigned(n.hex) : n.exact;
    const auto magnitude = RoundToScale(exact, 4);
    if (!magnitude) return DISP_E_OVERFLOW;
    const UInt128 limit = UInt128{1} << 63;
    // The negative side may reach 2^63 itself, while the positive side must stay below it.
    if (exact.negative ? *magnitude > limit : *magnitude >= limit) return DISP_E_OVERFLOW;
    out.int64 = exact.negative ? static_cast<int64_t>(UInt128{0} - *magnitude) : static_cast<int64_t>(*magnitude);
    return S_OK;
}

HRESULT ToDecimal(const Numeric& n, DECIMAL& out) {
    ExactDecimal exact = n.exact;
    if (n.kind == Numeric::Kind::Hex) exact = ExactFromUnsigned(n.hex);
    if (n.kind == Numeric::Kind::Floating) {
        // Infinity and NaN have no decimal digits to parse.
        if (!std::isfinite(n.floating)) return DISP_E_OVERFLOW;
        // The 15 digits a double shows as text, so 0.1 becomes 0.1 and not
        // the binary fraction's 55 digits.
        ParsedNumber parsed;
        if (ParseNumberText(WidenAscii(FormatFloating(n.floating, 15)), parsed) != NumberTextStatus::Number)
            return DISP_E_OVERFLOW;
        exact = parsed.exact;
    }
    const auto value = ExactToDecimal(exact);
    if (!value) return DISP_E_OVERFLOW;
    out = *value;
    return S_OK;
}

// Nothing is rounded first, so 0.1 is true although it would become 0 as an integer. NaN differs
// from zero and is true as well.
bool ToBool(const Numeric& n) {
    switch (n.kind) {
        case Numeric::Kind::Exact: return !n.exact.IsZero();
        case Numeric::Kind::Floating: return n.floating != 0;
        case Numeric::Kind::Hex: return n.hex != 0;
    }
    return false;
}

// The limits are widened by less than a day to admit a time of day. 2958465.75 is 18:00 on the
// last day, and -657434.75 is 18:00 on the first, because the fraction of a negative date counts
// forward. NaN fails both comparisons.
bool IsDateInRange(double value) { return value > kFirstDate - 1 && value < kLastDate + 1; }

// Writes the value first and the tag last. Expects `out` to be initialised, so that after a
// failure it is still tagged VT_EMPTY and can be cleared.
HRESULT ToNumericTarget(const VARIANT& in, VARTYPE vt, USHORT flags, VARIANT& out) {
    if (vt == VT_BOOL && in.vt == VT_BSTR) {
        // The words first; otherwise any number, true when not zero.
        const std::u16string word = Trim(TextOf(in.bstrVal));
        // Case and surrounding blanks do not matter. Other text goes on to the number parser, so
        // "2" is true and "yes" is a type mismatch.
        if (EqualsNoCase(word, u"True") || EqualsNoCase(word, u"False")) {
            out.vt = VT_BOOL;
            out.boolVal = EqualsNoCase(word, u"True") ? VARIANT_TRUE : VARIANT_FALSE;
            return S_OK;
        }
    }
    Numeric n;
    HRESULT hr = NumericOf(in, n);
    if (FAILED(hr)) return hr;
    // Zero is what gets stored when a conversion fails, since the assignments below run before
    // `hr` is checked.
    int64_t s = 0;
    uint64_t u = 0;
    switch (vt) {
        case VT_I1: hr = ToSigned(n, 8, s); out.cVal = static_cast<char>(s); break;
        case VT_I2: hr = ToSigned(n, 16, s); out.iVal = static_cast<int16_t>(s); break;
        case VT_I4: case VT_INT: hr = ToSigned(n, 32, s); out.lVal = static_cast<int32_t>(s); break;
        case VT_I8: hr = ToSigned(n, 64, s); out.llVal = s; break;
        case VT_UI1: hr = ToUnsigned(n, 8, u); out.bVal = static_cast<BYTE>(u); break;
        case VT_UI2: hr = ToUnsigned(n, 16, u); out.uiVal = static_cast<USHORT>(u); break;
        case VT_UI4: case VT_UINT: hr = ToUnsigned(n, 32, u); out.ulVal = static_cast<ULONG>(u); break;
        case VT_UI8: hr = ToUnsigned(n, 64, u); out.ullVal = u; break;
        case VT_R4: hr = ToFloat(n, out.fltVal); break;
        case VT_R8: hr = ToDouble(n, out.dblVal); break;
        case VT_CY: hr = ToCurrency(n, out.cyVal); break;
        case VT_BOOL: out.boolVal = ToBool(n) ? VARIANT_TRUE : VARIANT_FALSE; break;
        case VT_DATE:
            hr = ToDouble(n, out.date);
            // A number that fits a double may still lie outside the calendar: 3000000 is past the
            // last day and overflows.
            if (SUCCEEDED(hr) && !IsDateInRange(out.date)) hr = DISP_E_OVERFLOW;
            break;
        case VT_DECIMAL: {
            // Zeroed because it is copied over the tag even when ToDecimal fails; the zero then
            // leaves `out` as VT_EMPTY.
            DECIMAL d{};
            hr = ToDecimal(n, d);
            out.decVal = d;  // overlays the type tag, set below
            break;
        }
        default:
            return DISP_E_TYPEMISMATCH;
    }
    if (FAILED(hr)) return hr;
    out.vt = vt;
    return S_OK;
}

// --- Text target -----------------------------------------------------------

HRESULT TextOfValue(const VARIANT& in, USHORT flags, std::u16string& out) {
    // Ample for a 64-bit integer, which takes at most 20 characters with its sign, so the result
    // of to_chars needs no check.
    char buffer[32];
    auto integer = [&](auto value) {
        const auto r = std::to_chars(buffer, buffer + sizeof buffer, value);
        out = WidenAscii(std::string_view(buffer, r.ptr - buffer));
        return S_OK;
    };
    switch (in.vt) {
        case VT_EMPTY: out.clear(); return S_OK;
        case VT_BOOL:
            // Without one of these flags True is written as a number, in line with its value of
            // -1.
            if (flags & (VARIANT_ALPHABOOL | VARIANT_LOCALBOOL))
                out = in.boolVal ? u"True" : u"False";
            else
                out = in.boolVal ? u"-1" : u"0";
            return S_OK;
        // Going through signed char makes the byte 0xFF print as -1 on platforms where plain char
        // is unsigned.
        case VT_I1: return integer(static_cast<int>(static_cast<signed char>(in.cVal)));
        case VT_I2: return integer(in.iVal);
        case VT_I4: case VT_INT: return integer(in.lVal);
        case VT_I8: return integer(in.llVal);
        case VT_UI1: return integer(static_cast<unsigned>(in.bVal));
        case VT_UI2: return integer(in.uiVal);
        case VT_UI4: case VT_UINT: return integer(in.ulVal);
        case VT_UI8: return integer(in.ullVal);
        // A float is given 7 digits and a double 15, which keeps the noise beyond their precision
        // out of the text.
        case VT_R4: out = WidenAscii(FormatFloating(in.fltVal, 7)); return S_OK;
        case VT_R8: out = WidenAscii(FormatFloating(in.dblVal, 15)); return S_OK;
        // Currency and decimal are written from their exact form, with no detour through a binary
        // fraction.
        case VT_CY: out = WidenAscii(ExactToText(ExactFromCurrency(in.cyVal))); return S_OK;
        case VT_DECIMAL: {
            const auto exact = ExactFromDecimal(in.decVal);
            if (!exact) return E_INVALIDARG;
            out = WidenAscii(ExactToText(*exact));
            return S_OK;
        }
        case VT_DATE:
            out = FormatOleDate(in.date);
            // An empty result is how FormatOleDate reports a date it cannot write.
            return out.empty() ? DISP_E_OVERFLOW : S_OK;
        default:
            return DISP_E_TYPEMISMATCH;
    }
}

// --- Everything else -------------------------------------------------------

HRESULT ToInterface(const VARIANT& in, VARTYPE vt, VARIANT& out) {
    // Empty becomes a null pointer of the requested type, not an error.
    if (in.vt == VT_EMPTY) {
        out.vt = vt;
        out.punkVal = nullptr;
        return S_OK;
    }
    if (in.vt != VT_UNKNOWN && in.vt != VT_DISPATCH) return DISP_E_TYPEMISMATCH;
    void* pointer = nullptr;
    // QueryInterface returns a reference of its own, which `out` then owns; the source keeps its
    // own and is cleared by the caller. A null source pointer skips the query and stays null.
    if (in.punkVal && FAILED(in.punkVal->QueryInterface(vt == VT_DISPATCH ? IID_IDispatch : IID_IUnknown, &pointer)))
        return DISP_E_TYPEMISMATCH;
    out.vt = vt;
    out.punkVal = static_cast<IUnknown*>(pointer);
    return S_OK;
}

// Converts an owned, dereferenced value into a VARIANT of type `vt`.
HRESULT Coerce(const VARIANT& in, USHORT flags, VARTYPE vt, VARIANT& out) {
    // Done before the checks so that the caller can clear `out` whichever way this returns.
    VariantInit(&out);
    if (in.vt == vt) return VariantCopy(&out, &in);
    // Arrays and reader types do not convert to another type. The case where both types are equal
    // has already been handled above.
    if ((in.vt & VT_ARRAY) || IsReaderType(in.vt) || (vt & (VT_ARRAY | VT_BYREF)) || IsReaderType(vt))
        return DISP_E_TYPEMISMATCH;
    switch (vt) {
        case VT_EMPTY:
            // Converting to Empty drops the value, and `out` is Empty already.
            return S_OK;
        case VT_NULL:
            // Only Empty turns into Null. In the other direction, Null converts to Empty but is a
            // type mismatch for text and numbers.
            if (in.vt != VT_EMPTY) return DISP_E_TYPEMISMATCH;
            out.vt = VT_NULL;
            return S_OK;
        case VT_BSTR: {
            std::u16string text;
            const HRESULT hr = TextOfValue(in, flags, text);
            if (FAILED(hr)) return hr;
            // The length is passed explicitly, so empty text gives an allocated empty string and
            // not a null BSTR.
            BSTR value = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
            if (!value) return E_OUTOFMEMORY;
            out.vt = VT_BSTR;
            out.bstrVal = value;
            return S_OK;
        }
        case VT_DATE:
            // Text goes to the date parser alone. If that rejects it, there is no second try as a
            // day count.
            if (in.vt == VT_BSTR) {
                DATE date = 0;
                if (!ParseOleDate(TextOf(in.bstrVal), date)) return DISP_E_TYPEMISMATCH;
                out.vt = VT_DATE;
                out.date = date;
                return S_OK;
            }
            return ToNumericTarget(in, vt, flags, out);
        case VT_DISPATCH:
        case VT_UNKNOWN:
            return ToInterface(in, vt, out);
        case VT_I1: case VT_I2: case VT_I4: case VT_I8: case VT_INT:
        case VT_UI1: case VT_UI2: case VT_UI4: case VT_UI8: case VT_UINT:
        case VT_R4: case VT_R8: case VT_CY: case VT_BOOL: case VT_DECIMAL:
            return ToNumericTarget(in, vt, flags, out);
        default:
            return DISP_E_TYPEMISMATCH;
    }
}

}  // namespace

// Runs in three steps: take an owned copy of the source, convert it, then swap it into the target.
// The target must hold a valid VARIANT beforehand, because its old value is cleared by tag.
KORVEL_API HRESULT VariantChangeTypeEx(VARIANT* target, const VARIANT* source, LCID lcid, USHORT flags, VARTYPE type) {
    (void)lcid;  // always the en-US forms in the C locale
    if (!target || !source) return E_INVALIDARG;
    HRESULT hr = ValidateVariantType(source->vt);
    if (FAILED(hr)) return hr;
    if (FAILED(ValidateVariantType(type))) return DISP_E_BADVARTYPE;

    // Work on an owned copy so the target may be the source, and a failed
    // conversion leaves the target as it was.
    VARIANT value;
    VariantInit(&value);
    // A source already of the requested type is copied as it is, so a reference stays a reference.
    // Otherwise the reference is followed first: VT_BYREF | VT_I4 pointing at 7 becomes a VT_I4 of
    // 7.
    hr = source->vt == type ? VariantCopy(&value, source) : VariantCopyInd(&value, source);
    if (FAILED(hr)) return hr;
    VARIANT converted;
    if (value.vt == type) {
        // Ownership moves with the bytes, so `value` must not be cleared on this path; both would
        // free the same string or interface.
        std::memcpy(&converted, &value, sizeof value);
    } else {
        hr = Coerce(value, flags, type, converted);
        // The converted value shares nothing with `value`, so it can be released before the result
        // is checked.
        VariantClear(&value);
        if (FAILED(hr)) {
            VariantClear(&converted);
            return hr;
        }
    }
    // This can fail, for example when the target holds a locked array. The target then keeps its
    // value and the new one is discarded.
    hr = VariantClear(target);
    if (FAILED(hr)) {
        VariantClear(&converted);
        return hr;
    }
    std::memcpy(target, &converted, sizeof converted);
    return S_OK;
}

KORVEL_API HRESULT VariantChangeType(VARIANT* target, const VARIANT* source, USHORT flags, VARTYPE type) {
    // The locale passed has no effect on the result, since the function above ignores it.
    return VariantChangeTypeEx(target, source, LOCALE_USER_DEFAULT, flags, type);
}
