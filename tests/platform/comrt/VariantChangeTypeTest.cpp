// Conversion cases. Rounding answers agree with Python's round() and
// decimal.ROUND_HALF_EVEN; text forms of doubles with Python's "%.15G".
#include <gtest/gtest.h>
#include <korvel/automation.h>

#include <clocale>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "platform/comrt/VariantValue.h"
#include "tests/platform/comrt/CountingObject.h"

namespace {

using korvel::Variant;

// Builds a Variant of a type that has no constructor used here. Fill sets only the value, and the
// result takes over whatever that value owns, so a filler storing an interface must have added a
// reference first.
template <typename Fill>
Variant Make(VARTYPE vt, Fill fill) {
    VARIANT v;
    VariantInit(&v);
    fill(v);
    v.vt = vt;  // after the fill: a DECIMAL overlays the tag
    return Variant::Attach(v);
}
Variant Empty() { return Variant(); }
Variant Null() { return Make(VT_NULL, [](VARIANT&) {}); }
Variant I1(int v) { return Make(VT_I1, [&](VARIANT& x) { x.cVal = static_cast<char>(v); }); }
Variant I2(int16_t v) { return Make(VT_I2, [&](VARIANT& x) { x.iVal = v; }); }
// Here, and for the other helpers that pass their argument straight on, the argument's C++ type
// selects the variant type, so widening a parameter would change what is tested.
Variant I4(int32_t v) { return Variant(v); }
Variant I8(int64_t v) { return Variant(v); }
Variant UI1(BYTE v) { return Make(VT_UI1, [&](VARIANT& x) { x.bVal = v; }); }
Variant UI8(uint64_t v) { return Make(VT_UI8, [&](VARIANT& x) { x.ullVal = v; }); }
Variant R4(float v) { return Make(VT_R4, [&](VARIANT& x) { x.fltVal = v; }); }
Variant R8(double v) { return Variant(v); }
Variant Date(double v) { return Make(VT_DATE, [&](VARIANT& x) { x.date = v; }); }
Variant Bool(bool v) { return Variant(v); }
Variant Str(std::u16string_view v) { return Variant(v); }
// Takes the stored integer, which is the amount times 10000: 2.5 is written as Cy(25000).
Variant Cy(int64_t scaled) { return Make(VT_CY, [&](VARIANT& x) { x.cyVal.int64 = scaled; }); }
// The value is the mantissa divided by ten to the scale, with the sign kept apart: Dec(25, 1,
// true) is -2.5.
Variant Dec(uint64_t mantissa, BYTE scale, bool negative = false) {
    return Make(VT_DECIMAL, [&](VARIANT& x) {
        x.decVal.Lo64 = mantissa;
        x.decVal.scale = scale;
        x.decVal.sign = negative ? DECIMAL_NEG : 0;
    });
}

// Used for failure messages only. Strings are walked by their length, so an embedded zero does not
// cut them short, and each character is narrowed to one byte, which suits the ASCII texts used
// here.
std::string Describe(const VARIANT& v) {
    std::string out = "vt " + std::to_string(v.vt) + " ";
    switch (v.vt) {
        case VT_BSTR: {
            std::string ascii;
            for (UINT i = 0; i < SysStringLen(v.bstrVal); ++i) ascii += static_cast<char>(v.bstrVal[i]);
            return out + "\"" + ascii + "\"";
        }
        case VT_R8: case VT_DATE: return out + std::to_string(v.dblVal);
        case VT_R4: return out + std::to_string(v.fltVal);
        case VT_DECIMAL:
            return out + std::to_string(v.decVal.Lo64) + "e-" + std::to_string(v.decVal.scale) +
                   (v.decVal.sign ? " negative" : "");
        default: return out + std::to_string(v.llVal);
    }
}

// Same type and same value, compared by the bytes the type uses.
bool Same(const VARIANT& a, const VARIANT& b) {
    // The tag decides which union member is valid, so it has to match before any value is read.
    if (a.vt != b.vt) return false;
    switch (a.vt) {
        case VT_EMPTY: case VT_NULL: return true;
        case VT_BSTR:
            // Equal lengths are required first, which keeps the byte comparison inside both
            // strings. A null string and an empty one count as equal, since both have length 0.
            return SysStringLen(a.bstrVal) == SysStringLen(b.bstrVal) &&
                   std::memcmp(a.bstrVal, b.bstrVal, SysStringByteLen(a.bstrVal)) == 0;
        // Compares numbers, not bits: -0.0 equals 0.0, and a NaN would not equal itself.
        case VT_R8: case VT_DATE: return a.dblVal == b.dblVal;
        case VT_R4: return a.fltVal == b.fltVal;
        // Scale is compared too, so 1.5 and 1.50 differ here although their values are equal.
        case VT_DECIMAL:
            return a.decVal.Lo64 == b.decVal.Lo64 && a.decVal.Hi32 == b.decVal.Hi32 &&
                   a.decVal.scale == b.decVal.scale && a.decVal.sign == b.decVal.sign;
        case VT_I1: case VT_UI1: return a.bVal == b.bVal;
        case VT_I2: case VT_UI2: case VT_BOOL: return a.iVal == b.iVal;
        case VT_I4: case VT_UI4: case VT_INT: case VT_UINT: return a.lVal == b.lVal;
        // The remaining types in these tables, such as I8, UI8 and currency, fill all eight bytes.
        default: return a.llVal == b.llVal;
    }
}

// One table row. A row that expects a failure can stop after hr, because the last two members
// default to an empty variant and no flags.
struct Case {
    const char* why;
    Variant from;
    VARTYPE to;
    HRESULT hr;
    Variant expected = Variant();
    USHORT flags = 0;
};

// Converts into a fresh target, so the result cannot depend on what an earlier row left there. The
// value is compared only if both the actual and the expected result are successes; otherwise the
// mismatch in hr is the one report.
void Check(const Case& c) {
    VARIANT out;
    VariantInit(&out);
    const HRESULT hr = VariantChangeType(&out, &c.from.get(), c.flags, c.to);
    EXPECT_EQ(hr, c.hr) << c.why << ": got " << Describe(out);
    if (SUCCEEDED(hr) && SUCCEEDED(c.hr)) {
        EXPECT_TRUE(Same(out, c.expected.get()))
            << c.why << ": got " << Describe(out) << ", expected " << Describe(c.expected.get());
    }
    if (FAILED(hr)) {
        // The target started as VT_EMPTY, so any other tag means a failed conversion wrote to it.
        EXPECT_EQ(out.vt, VT_EMPTY) << c.why << ": a failure leaves the target alone";
    }
    // The result may own a string or a reference, which would leak if it were not cleared.
    VariantClear(&out);
}

TEST(VariantChangeType, FloatingToIntegerRoundsHalfToEven) {
    // The range applies to the rounded value. 32767.5 becomes 32768 and no longer fits 16 bits,
    // while -32768.5 goes to the even neighbour -32768 and does. Likewise -2147483648.4 is below
    // the 32-bit minimum until it is rounded.
    const Case cases[] = {
        {"2.5 to even below", R8(2.5), VT_I4, S_OK, I4(2)},
        {"3.5 to even above", R8(3.5), VT_I4, S_OK, I4(4)},
        {"-2.5 to even", R8(-2.5), VT_I4, S_OK, I4(-2)},
        {"0.5 to zero", R8(0.5), VT_I2, S_OK, I2(0)},
        {"2.4999 down", R8(2.4999), VT_I4, S_OK, I4(2)},
        {"-0.4 fits unsigned", R8(-0.4), VT_UI1, S_OK, UI1(0)},
        {"single 2.5", R4(2.5f), VT_I2, S_OK, I2(2)},
        {"date half day", Date(36526.5), VT_I4, S_OK, I4(36526)},
        {"currency 2.5", Cy(25000), VT_I4, S_OK, I4(2)},
        {"currency 3.5", Cy(35000), VT_I4, S_OK, I4(4)},
        {"decimal -2.5", Dec(25, 1, true), VT_I4, S_OK, I4(-2)},
        {"decimal 0.0001 to currency", Dec(1, 4), VT_CY, S_OK, Cy(1)},
        {"double to currency", R8(1.23456), VT_CY, S_OK, Cy(12346)},
        {"32767.5 rounds out of 16 bits", R8(32767.5), VT_I2, DISP_E_OVERFLOW},
        {"-32768.5 rounds to the minimum", R8(-32768.5), VT_I2, S_OK, I2(-32768)},
        {"-2147483648.4 fits", R8(-2147483648.4), VT_I4, S_OK, I4(INT32_MIN)},
        {"2147483647.5 does not", R8(2147483647.5), VT_I4, DISP_E_OVERFLOW},
        {"1e10 to I4", R8(1e10), VT_I4, DISP_E_OVERFLOW},
        {"NaN to I4", R8(std::nan("")), VT_I4, DISP_E_OVERFLOW},
        {"2^63 to I8", R8(9223372036854775808.0), VT_I8, DISP_E_OVERFLOW},
        {"1e300 to R4", R8(1e300), VT_R4, DISP_E_OVERFLOW},
        {"1e20 to currency", R8(1e20), VT_CY, DISP_E_OVERFLOW},
    };
    // The 2^63 row catches a subtle limit: the largest 64-bit integer has no exact double and
    // turns into 2^63 when converted, so testing for "not greater than the maximum" would accept
    // it. Currency works on the scaled value, so 1.23456 becomes 12345.6 and then 12346.
    for (const Case& c : cases) Check(c);
}

TEST(VariantChangeType, IntegerRanges) {
    // True is -1, all bits set, so as an unsigned byte it is 255, whereas the integer -1 is
    // refused for the same target. A double becomes a decimal by its 15 significant digits, which
    // makes 0.1 exactly 1 with scale 1. Currency keeps scale 4 and moves its sign out of the
    // mantissa: -15000 becomes 15000 and negative.
    const Case cases[] = {
        {"40000 to I2", I4(40000), VT_I2, DISP_E_OVERFLOW},
        {"256 to UI1", I4(256), VT_UI1, DISP_E_OVERFLOW},
        {"-1 to UI1", I4(-1), VT_UI1, DISP_E_OVERFLOW},
        {"200 to I1", I4(200), VT_I1, DISP_E_OVERFLOW},
        {"-128 to I1", I4(-128), VT_I1, S_OK, I1(-128)},
        {"I8 beyond I4", I8(int64_t{1} << 31), VT_I4, DISP_E_OVERFLOW},
        {"UI8 maximum to I8", UI8(UINT64_MAX), VT_I8, DISP_E_OVERFLOW},
        {"I8 minimum to R8", I8(INT64_MIN), VT_R8, S_OK, R8(-9223372036854775808.0)},
        {"-1 to UI8", I8(-1), VT_UI8, DISP_E_OVERFLOW},
        {"true is -1", Bool(true), VT_I2, S_OK, I2(-1)},
        {"true is all bits unsigned", Bool(true), VT_UI1, S_OK, UI1(255)},
        {"true as double", Bool(true), VT_R8, S_OK, R8(-1)},
        {"nonzero is true", R8(0.25), VT_BOOL, S_OK, Bool(true)},
        {"zero is false", I4(0), VT_BOOL, S_OK, Bool(false)},
        {"decimal to double", Dec(25, 1), VT_R8, S_OK, R8(2.5)},
        {"double to decimal keeps 15 digits", R8(0.1), VT_DECIMAL, S_OK, Dec(1, 1)},
        {"currency to decimal", Cy(-15000), VT_DECIMAL, S_OK, Dec(15000, 4, true)},
    };
    for (const Case& c : cases) Check(c);
}

TEST(VariantChangeType, TextToNumber) {
    // Text is rounded from its digits, not by way of a double: 2.5 followed by a very distant 1
    // would collapse to a tie and give 2, but the answer is 3. For currency, 12345.55555 scales to
    // 123455555.5, a true tie that goes to the even 123455556. Hex digits are a bit pattern as
    // wide as the target: &HFFFF fills 16 bits and is -1, but in 32 bits it is 65535.
    const Case cases[] = {
        {"decimal point", Str(u"1.5"), VT_R8, S_OK, R8(1.5)},
        {"blanks around", Str(u" 12 "), VT_I4, S_OK, I4(12)},
        {"thousands separator", Str(u"1,234.5"), VT_R8, S_OK, R8(1234.5)},
        {"separator then half to even", Str(u"1,234.5"), VT_I4, S_OK, I4(1234)},
        {"text half rounds on digits", Str(u"-2.5"), VT_I2, S_OK, I2(-2)},
        {"a tie broken by a far digit", Str(u"2.50000000000000000000000000000000000000001"), VT_I4, S_OK, I4(3)},
        {"exponent", Str(u"1e3"), VT_I4, S_OK, I4(1000)},
        {"plus sign", Str(u"+7"), VT_I4, S_OK, I4(7)},
        {"leading point", Str(u".5"), VT_R8, S_OK, R8(0.5)},
        {"trailing point", Str(u"5."), VT_R8, S_OK, R8(5)},
        {"single from text", Str(u"0.1"), VT_R4, S_OK, R4(0.1f)},
        {"currency from text", Str(u"12345.55555"), VT_CY, S_OK, Cy(123455556)},
        {"decimal from text", Str(u"-1.50"), VT_DECIMAL, S_OK, Dec(150, 2, true)},
        {"2^96 overflows a decimal", Str(u"79228162514264337593543950336"), VT_DECIMAL, DISP_E_OVERFLOW},
        {"hex", Str(u"&HFF"), VT_I4, S_OK, I4(255)},
        {"hex fills 16 bits", Str(u"&HFFFF"), VT_I2, S_OK, I2(-1)},
        {"hex fits 32 bits unsigned", Str(u"&HFFFF"), VT_I4, S_OK, I4(65535)},
        {"hex fills 32 bits", Str(u"&hffffffff"), VT_I4, S_OK, I4(-1)},
        {"hex beyond 16 bits", Str(u"&H10000"), VT_I2, DISP_E_OVERFLOW},
        {"hex beyond 64 bits", Str(u"&H10000000000000000"), VT_I8, DISP_E_OVERFLOW},
        {"text beyond I2", Str(u"40000"), VT_I2, DISP_E_OVERFLOW},
        {"text beyond R8", Str(u"1e400"), VT_R8, DISP_E_OVERFLOW},
        {"text below R8", Str(u"1e-400"), VT_R8, S_OK, R8(0)},
        {"letters", Str(u"abc"), VT_R8, DISP_E_TYPEMISMATCH},
        {"empty text", Str(u""), VT_I4, DISP_E_TYPEMISMATCH},
        {"blank text", Str(u"   "), VT_R8, DISP_E_TYPEMISMATCH},
        {"two points", Str(u"1.5.2"), VT_R8, DISP_E_TYPEMISMATCH},
        {"bare exponent", Str(u"1e"), VT_R8, DISP_E_TYPEMISMATCH},
        {"separator first", Str(u",5"), VT_I4, DISP_E_TYPEMISMATCH},
        {"hex without digits", Str(u"&H"), VT_I4, DISP_E_TYPEMISMATCH},
        {"words are not numbers", Str(u"True"), VT_I4, DISP_E_TYPEMISMATCH},
        {"True any case", Str(u" tRUE "), VT_BOOL, S_OK, Bool(true)},
        {"False", Str(u"False"), VT_BOOL, S_OK, Bool(false)},
        {"number to bool", Str(u"2"), VT_BOOL, S_OK, Bool(true)},
        {"zero to bool", Str(u"0.0"), VT_BOOL, S_OK, Bool(false)},
        {"other words", Str(u"yes"), VT_BOOL, DISP_E_TYPEMISMATCH},
    };
    // The error codes separate two kinds of failure. Text that is not a number gives a type
    // mismatch, and a well-formed number too large for the target gives an overflow. Too small is
    // no error: 1e-400 becomes 0. The words True and False are understood only when the target is
    // a boolean.
    for (const Case& c : cases) Check(c);
}

TEST(VariantChangeType, NumberToText) {
    // Doubles get 15 significant digits and singles 7. The exponent form starts below 0.0001, or
    // when the whole part needs more digits than that. 1234567890123456 has 16 digits, so it is
    // rounded to 15 and written with E+15; the single 16777216 has 8 and becomes 1.677722E+07.
    const Case cases[] = {
        {"true", Bool(true), VT_BSTR, S_OK, Str(u"-1")},
        {"false", Bool(false), VT_BSTR, S_OK, Str(u"0")},
        {"alpha true", Bool(true), VT_BSTR, S_OK, Str(u"True"), VARIANT_ALPHABOOL},
        {"alpha false", Bool(false), VT_BSTR, S_OK, Str(u"False"), VARIANT_ALPHABOOL},
        {"1.5", R8(1.5), VT_BSTR, S_OK, Str(u"1.5")},
        {"1e20", R8(1e20), VT_BSTR, S_OK, Str(u"1E+20")},
        {"0.0001 plainly", R8(0.0001), VT_BSTR, S_OK, Str(u"0.0001")},
        {"1e-5 with exponent", R8(1e-5), VT_BSTR, S_OK, Str(u"1E-05")},
        {"15 digits plainly", R8(123456789012345.0), VT_BSTR, S_OK, Str(u"123456789012345")},
        {"16 digits rounded", R8(1234567890123456.0), VT_BSTR, S_OK, Str(u"1.23456789012346E+15")},
        {"0.1 + 0.2", R8(0.1 + 0.2), VT_BSTR, S_OK, Str(u"0.3")},
        {"a third", R8(1.0 / 3), VT_BSTR, S_OK, Str(u"0.333333333333333")},
        {"negative zero", R8(-0.0), VT_BSTR, S_OK, Str(u"0")},
        {"negative small", R8(-2.5e-7), VT_BSTR, S_OK, Str(u"-2.5E-07")},
        {"single 0.1", R4(0.1f), VT_BSTR, S_OK, Str(u"0.1")},
        {"single 7 digits", R4(16777216.0f), VT_BSTR, S_OK, Str(u"1.677722E+07")},
        {"integer", I4(-42), VT_BSTR, S_OK, Str(u"-42")},
        {"I1", I1(-5), VT_BSTR, S_OK, Str(u"-5")},
        {"UI8 maximum", UI8(UINT64_MAX), VT_BSTR, S_OK, Str(u"18446744073709551615")},
        {"currency", Cy(25000), VT_BSTR, S_OK, Str(u"2.5")},
        {"smallest currency", Cy(-1), VT_BSTR, S_OK, Str(u"-0.0001")},
        {"decimal trailing zero", Dec(150, 2), VT_BSTR, S_OK, Str(u"1.5")},
        {"decimal below one", Dec(1, 3), VT_BSTR, S_OK, Str(u"0.001")},
    };
    // Rounding to 15 digits also hides binary noise, so 0.1 + 0.2 prints as 0.3. Negative zero
    // loses its sign. A decimal loses its trailing zeros as text, although text converted to a
    // decimal keeps them: 1.50 is stored as 150 with scale 2.
    for (const Case& c : cases) Check(c);
}

// The fraction is the time: 0.5625 × 24 is 13.5 hours, or 1:30 PM. Formatting leaves out a
// midnight time, and leaves out the date on day zero; when both are zero the time is still
// printed, so the text is never empty.
TEST(VariantChangeType, Dates) {
    // 36526 is 1 January 2000, as Python's date(2000,1,1) - date(1899,12,30) says.
    const Case cases[] = {
        {"date only", Date(36525), VT_BSTR, S_OK, Str(u"12/31/1999")},
        {"date and time", Date(36525.5625), VT_BSTR, S_OK, Str(u"12/31/1999 1:30:00 PM")},
        {"time only", Date(0.5625), VT_BSTR, S_OK, Str(u"1:30:00 PM")},
        {"midnight of day zero", Date(0), VT_BSTR, S_OK, Str(u"12:00:00 AM")},
        {"noon", Date(36526.5), VT_BSTR, S_OK, Str(u"1/1/2000 12:00:00 PM")},
        {"before the epoch the time runs forwards", Date(-1.25), VT_BSTR, S_OK, Str(u"12/29/1899 6:00:00 AM")},
        {"out of range", Date(3e6), VT_BSTR, DISP_E_OVERFLOW},
        {"en-US text", Str(u"12/31/1999"), VT_DATE, S_OK, Date(36525)},
        {"en-US with time", Str(u"12/31/1999 1:30:00 PM"), VT_DATE, S_OK, Date(36525.5625)},
        {"ISO", Str(u"1999-12-31 13:30:00"), VT_DATE, S_OK, Date(36525.5625)},
        {"ISO with T", Str(u"2000-01-01T12:00"), VT_DATE, S_OK, Date(36526.5)},
        {"time text", Str(u"1:30:00 PM"), VT_DATE, S_OK, Date(0.5625)},
        {"24-hour time text", Str(u"13:30"), VT_DATE, S_OK, Date(0.5625)},
        {"12 AM is midnight", Str(u"1/1/2000 12:00:00 am"), VT_DATE, S_OK, Date(36526)},
        {"two-digit year 99", Str(u"12/31/99"), VT_DATE, S_OK, Date(36525)},
        {"two-digit year 29", Str(u"1/1/29"), VT_DATE, S_OK, Date(47119)},
        {"two-digit year 30", Str(u"1/1/30"), VT_DATE, S_OK, Date(10959)},
        {"no 30 February", Str(u"2/30/2000"), VT_DATE, DISP_E_TYPEMISMATCH},
        {"no hour 13 PM", Str(u"13:00 PM"), VT_DATE, DISP_E_TYPEMISMATCH},
        {"not a date", Str(u"hello"), VT_DATE, DISP_E_TYPEMISMATCH},
        {"date to double", Date(36525.5), VT_R8, S_OK, R8(36525.5)},
        {"last valid day", R8(2958465.5), VT_DATE, S_OK, Date(2958465.5)},
        {"past year 9999", R8(2958466), VT_DATE, DISP_E_OVERFLOW},
        {"first valid day", I4(-657434), VT_DATE, S_OK, Date(-657434)},
        {"before year 100", R8(-657435), VT_DATE, DISP_E_OVERFLOW},
    };
    // Two-digit years turn over between 29 and 30: 1/1/29 is day 47119, in 2029, and 1/1/30 is day
    // 10959, in 1930. Numbers are held to the same range as dates. 2958465.5 is noon on the last
    // day and is accepted, while 2958466 is the first day of year 10000 and is refused.
    for (const Case& c : cases) Check(c);
}

TEST(VariantChangeType, EmptyNullAndObjects) {
    // Both objects live on the stack and must outlast each variant that points to them, which is
    // why the table has an inner block of its own.
    korvel::test::CountingObject object;
    korvel::test::BareUnknown bare;
    // Adds the reference before the variant takes it over, because the variant's destructor
    // releases one. Without it the counts checked at the end would come out too low.
    auto dispatch = [&] {
        object.AddRef();
        return Make(VT_DISPATCH, [&](VARIANT& v) { v.pdispVal = &object; });
    };
    auto unknown = [&] {
        bare.AddRef();
        return Make(VT_UNKNOWN, [&](VARIANT& v) { v.punkVal = &bare; });
    };
    {  // the table holds references until it goes
        // Empty and null behave differently: empty turns into the zero or blank value of the
        // target, while null converts only to null or empty. CountingObject fails Invoke and
        // BareUnknown refuses IDispatch, and both failures have to surface as a type mismatch
        // instead of the object's own error code. An unknown type number has a separate error,
        // DISP_E_BADVARTYPE.
        const Case cases[] = {
            {"empty is 0", Empty(), VT_I4, S_OK, I4(0)},
            {"empty is the empty text", Empty(), VT_BSTR, S_OK, Str(u"")},
            {"empty is false", Empty(), VT_BOOL, S_OK, Bool(false)},
            {"empty is date zero", Empty(), VT_DATE, S_OK, Date(0)},
            {"empty to null", Empty(), VT_NULL, S_OK, Null()},
            {"null to null", Null(), VT_NULL, S_OK, Null()},
            {"null to empty", Null(), VT_EMPTY, S_OK, Empty()},
            {"null is no number", Null(), VT_I4, DISP_E_TYPEMISMATCH},
            {"null is no text", Null(), VT_BSTR, DISP_E_TYPEMISMATCH},
            {"null is no flag", Null(), VT_BOOL, DISP_E_TYPEMISMATCH},
            {"a number is not null", I4(1), VT_NULL, DISP_E_TYPEMISMATCH},
            {"no default member", dispatch(), VT_I4, DISP_E_TYPEMISMATCH},
            {"no default member text", dispatch(), VT_BSTR, DISP_E_TYPEMISMATCH},
            {"numbers are no objects", I4(1), VT_DISPATCH, DISP_E_TYPEMISMATCH},
            {"unknown without dispatch", unknown(), VT_DISPATCH, DISP_E_TYPEMISMATCH},
            {"error codes", Make(VT_ERROR, [](VARIANT& v) { v.scode = E_FAIL; }), VT_I4, DISP_E_TYPEMISMATCH},
            {"arrays", Make(VT_ARRAY | VT_I4, [](VARIANT& v) { v.parray = SafeArrayCreateVector(VT_I4, 0, 1); }),
             VT_I4, DISP_E_TYPEMISMATCH},
            {"to an array", I4(1), VT_ARRAY | VT_I4, DISP_E_TYPEMISMATCH},
            {"no such type", I4(1), 15, DISP_E_BADVARTYPE},
            {"reader types stay", Make(VT_TABLEREADER, [](VARIANT& v) { v.byref = nullptr; }), VT_I4,
             DISP_E_TYPEMISMATCH},
        };
        for (const Case& c : cases) Check(c);
    }

    // Dispatch to unknown keeps the object and takes a reference of its own.
    {
        Variant from = dispatch();
        Variant out;
        ASSERT_EQ(VariantChangeType(out.ptr(), &from.get(), 0, VT_UNKNOWN), S_OK);
        // The addresses can be compared directly because CountingObject has a single chain of
        // bases, so its IDispatch and IUnknown pointers are the same.
        EXPECT_EQ(out.get().punkVal, static_cast<IUnknown*>(&object));
        // One reference is the object's initial one, one belongs to from and one to out.
        EXPECT_EQ(object.references, 3u);
    }
    // Back at their initial counts, so the table, the failed conversions and the block above
    // released as many references as they took.
    EXPECT_EQ(object.references, 1u);
    EXPECT_EQ(bare.references, 1u);
}

TEST(VariantChangeType, ReferencesAndInPlace) {
    int32_t number = 42;
    VARIANT ref;
    VariantInit(&ref);
    ref.vt = VT_I4 | VT_BYREF;
    ref.plVal = &number;
    // CopyIndirect has already followed the reference, so this call converts a plain integer. The
    // call after it passes ref itself and makes VariantChangeType do the following.
    Check({"through a reference", Variant::CopyIndirect(ref), VT_BSTR, S_OK, Str(u"42")});
    Variant out;
    ASSERT_EQ(VariantChangeType(out.ptr(), &ref, 0, VT_R8), S_OK);
    EXPECT_EQ(out.get().dblVal, 42.0);

    Variant inner = Str(u"2.5");
    VARIANT byVariant;
    VariantInit(&byVariant);
    byVariant.vt = VT_VARIANT | VT_BYREF;
    // Only the address of inner is stored, so inner has to stay alive and keeps ownership of its
    // string.
    byVariant.pvarVal = inner.ptr();
    // Two steps are needed: from the reference to the inner variant, then from its text to a
    // number, where 2.5 rounds to the even 2. The double left in out by the earlier call is
    // replaced.
    ASSERT_EQ(VariantChangeType(out.ptr(), &byVariant, 0, VT_I4), S_OK);
    EXPECT_EQ(out.get().lVal, 2);

    // Target and source the same VARIANT: the string is replaced, not leaked.
    Variant self = Str(u"3.5");
    // The text must be read before the target is cleared, since both are the same variant; 3.5
    // then rounds to the even 4.
    ASSERT_EQ(VariantChangeType(self.ptr(), self.ptr(), 0, VT_I2), S_OK);
    EXPECT_EQ(self.vt(), VT_I2);
    EXPECT_EQ(self.get().iVal, 4);
    // A failed conversion in place keeps the value.
    Variant keep = Str(u"abc");
    // The result has to be complete before the target is touched, or a failure would already have
    // destroyed the only copy of the text.
    EXPECT_EQ(VariantChangeType(keep.ptr(), keep.ptr(), 0, VT_I4), DISP_E_TYPEMISMATCH);
    EXPECT_EQ(keep.ToText(), u"abc");

    EXPECT_EQ(VariantChangeType(nullptr, &ref, 0, VT_I4), E_INVALIDARG);
}

// Switches the process to a locale with a decimal comma for one test,
// building it from the system's locale sources when it is not installed.
class CommaLocale : public ::testing::Test {
protected:
    void SetUp() override {
        // With a null name setlocale only reports the current setting. The answer is copied into a
        // string because a later setlocale call may overwrite the buffer. Doing this first gives
        // TearDown a valid name on every way out, skips included.
        old_ = std::setlocale(LC_ALL, nullptr);
        if (std::setlocale(LC_ALL, "de_DE.UTF-8")) return;
        // glibc remembers a failed lookup under a LOCPATH, so the locale is
        // built before LOCPATH points at it.
        const std::filesystem::path dir = KORVEL_BINARY_DIR "/test-locales";
        // The locale is kept in the build directory, so later runs reuse it and do not build it
        // again.
        if (!std::filesystem::exists(dir / "de_DE.UTF-8")) {
            std::filesystem::create_directories(dir);
            const std::string command =
                "localedef -i de_DE -f UTF-8 " + (dir / "de_DE.UTF-8").string() + " >/dev/null 2>&1";
            // Skips instead of failing, as a system without localedef or its sources says nothing
            // about the conversions.
            if (std::system(command.c_str()) != 0) GTEST_SKIP() << "localedef could not build de_DE.UTF-8";
        }
        setenv("LOCPATH", dir.c_str(), 1);
        // A second attempt, now with LOCPATH pointing at the directory that holds the built
        // locale.
        if (std::setlocale(LC_ALL, "de_DE.UTF-8")) return;
        GTEST_SKIP() << "no locale with a decimal comma available";
    }
    // The locale belongs to the whole process, so leaving it changed would affect tests that run
    // afterwards.
    void TearDown() override { std::setlocale(LC_ALL, old_.c_str()); }

private:
    std::string old_;
};

TEST_F(CommaLocale, ConversionsIgnoreTheProcessLocale) {
    // Confirms the premise: with a decimal point in force, the checks below would pass without
    // proving anything.
    ASSERT_STREQ(std::localeconv()->decimal_point, ",");
    // A parser that followed the locale would take the comma as the decimal mark and read about
    // 1.234.
    Check({"parse", Str(u"1,234.5"), VT_R8, S_OK, R8(1234.5)});
    // Locale-aware formatting would give 1234,5 here; singles are checked as well because they are
    // formatted with a different number of digits.
    Check({"format", R8(1234.5), VT_BSTR, S_OK, Str(u"1234.5")});
    Check({"format single", R4(0.25f), VT_BSTR, S_OK, Str(u"0.25")});
    Check({"dates", Date(36525.5625), VT_BSTR, S_OK, Str(u"12/31/1999 1:30:00 PM")});
}

}  // namespace
