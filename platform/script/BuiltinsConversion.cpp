// Conversion functions: CBool ... CStr, Asc/Chr and their B and W forms,
// Hex, Oct, Fix and Int.
#include <cfloat>
#include <cmath>
#include <string>

#include "platform/comrt/WideString.h"
#include "platform/script/BuiltinSupport.h"

namespace korvel::script {

namespace {

using namespace builtin;

Value CBoolFn(BuiltinState&, const Value* a, int) { return Value::Boolean(ToBoolean(a[0])); }
Value CByteFn(BuiltinState&, const Value* a, int) { return Value::Byte(ToByte(a[0])); }
Value CCurFn(BuiltinState&, const Value* a, int) { return Value::Currency(ToCurrency(a[0])); }
Value CDateFn(BuiltinState&, const Value* a, int) { return MakeDate(ToDate(a[0])); }
Value CDblFn(BuiltinState&, const Value* a, int) { return Value::Double(ToDouble(a[0])); }
Value CIntFn(BuiltinState&, const Value* a, int) { return Value::Integer(ToInteger(a[0])); }
Value CLngFn(BuiltinState&, const Value* a, int) { return Value::Long(ToLong(a[0])); }
Value CSngFn(BuiltinState&, const Value* a, int) {
    const double v = ToDouble(a[0]);
    // Tested before the cast, because converting a double beyond the range of float is undefined.
    if (std::fabs(v) > FLT_MAX) throw ScriptError(kOverflow);
    return Value::Single(static_cast<float>(v));
}
Value CStrFn(BuiltinState&, const Value* a, int) { return Value::String(ToText(a[0])); }

// Null and empty text raise different errors here, so the Asc functions need no checks of their
// own. The result is a temporary in its callers, which therefore read from it within the same
// statement.
ScriptString FirstText(const Value& v) {
    if (v.IsNull()) throw ScriptError(kInvalidUseOfNull);
    ScriptString text = ToText(v);
    if (text.Empty()) throw ScriptError(kInvalidProcedureCall);
    return text;
}

Value AscFn(BuiltinState&, const Value* a, int) {
    return Value::Integer(static_cast<int16_t>(AnsiCodeOf(FirstText(a[0]).View()[0])));
}
Value AscWFn(BuiltinState&, const Value* a, int) {
    // Units from 0x8000 up come back negative, as Integer is signed: 0xFFFF gives -1. ChrW takes
    // such negative codes back.
    return Value::Integer(static_cast<int16_t>(FirstText(a[0]).View()[0]));
}
Value AscBFn(BuiltinState&, const Value* a, int) { return Value::Integer(FirstText(a[0]).Bytes()[0]); }

Value ChrFn(BuiltinState&, const Value* a, int) {
    // The count is fixed at 1, so a left-out argument gives code 0 while Null raises an error.
    const int32_t code = LongArg(a, 1, 0, 0);
    if (code < 0 || code > 255) throw ScriptError(kInvalidProcedureCall);
    const char16_t unit = UnitOfAnsi(code);
    return Value::String(std::u16string_view(&unit, 1));
}
Value ChrWFn(BuiltinState&, const Value* a, int) {
    const int32_t code = LongArg(a, 1, 0, 0);
    if (code < -32768 || code > 65535) throw ScriptError(kInvalidProcedureCall);
    // The mask folds negative codes onto the upper half of the range: -1 and 65535 both give the
    // unit 0xFFFF.
    const char16_t unit = static_cast<char16_t>(code & 0xFFFF);
    return Value::String(std::u16string_view(&unit, 1));
}
Value ChrBFn(BuiltinState&, const Value* a, int) {
    const int32_t code = LongArg(a, 1, 0, 0);
    if (code < 0 || code > 255) throw ScriptError(kInvalidProcedureCall);
    const uint8_t byte = static_cast<uint8_t>(code);
    // Makes a string of a single byte, half a UTF-16 unit, which AscB can read back.
    return Value::String(ScriptString::FromBytes(&byte, 1));
}

// Hex and Oct: Integer-sized values show 16 bits, the rest 32.
Value RadixText(const Value& v, int bitsPerDigit) {
    if (v.IsNull()) return Value::Null();
    const Value n = ToNumeric(v);
    uint32_t bits;
    // Going through uint16_t stops the sign from spreading: an Integer -1 shows as FFFF, a Long -1
    // as FFFFFFFF.
    if (n.Type() == VT_I2) bits = static_cast<uint16_t>(n.AsInteger());
    else if (n.Type() == VT_UI1) bits = n.AsByte();
    else bits = static_cast<uint32_t>(ToLong(n));
    std::u16string out;
    const uint32_t mask = (1u << bitsPerDigit) - 1;
    // Digits come out lowest first and are put in front. The body runs once even for zero, which
    // gives "0". With three bits per digit, 8 yields 0, then 1: "10".
    do {
        out.insert(out.begin(), u"0123456789ABCDEF"[bits & mask]);
        bits >>= bitsPerDigit;
    } while (bits);
    return Value::String(out);
}
Value HexFn(BuiltinState&, const Value* a, int) { return RadixText(a[0], 4); }
Value OctFn(BuiltinState&, const Value* a, int) { return RadixText(a[0], 3); }

// Fix truncates, Int floors; both keep the value's subtype.
Value WholePart(const Value& v, bool floor) {
    if (v.IsNull()) return Value::Null();
    const Value n = ToNumeric(v);
    const auto cut = [floor](double d) { return floor ? std::floor(d) : std::trunc(d); };
    switch (n.Type()) {
        case VT_UI1: case VT_I2: case VT_I4: return n;
        case VT_R4: return Value::Single(static_cast<float>(cut(n.AsSingle())));
        case VT_CY: {
            // Currency counts ten-thousandths, and integer division cuts toward zero, so Int has
            // to step down for a negative remainder. -1.5 is held as -15000: q is -1 and the
            // remainder -5000, so Int gives -2 and Fix -1. A whole -2 has no remainder and stays.
            int64_t q = n.AsCurrency() / 10000;
            if (floor && n.AsCurrency() % 10000 < 0) --q;
            return Value::Currency(q * 10000);
        }
        // The serial is cut as a plain number, so below zero Int moves to an earlier day: -1.25
        // becomes -2, while Fix gives -1.
        case VT_DATE: return MakeDate(cut(n.AsDate()));
        default: return Value::Double(cut(ToDouble(n)));
    }
}
Value FixFn(BuiltinState&, const Value* a, int) { return WholePart(a[0], false); }
Value IntFn(BuiltinState&, const Value* a, int) { return WholePart(a[0], true); }

// The functions read a[0] without looking at their count, so they rely on being called with
// exactly one argument.
constexpr BuiltinDesc kTable[] = {
    {u"CBool", 1, 1, CBoolFn}, {u"CByte", 1, 1, CByteFn}, {u"CCur", 1, 1, CCurFn},
    {u"CDate", 1, 1, CDateFn}, {u"CDbl", 1, 1, CDblFn}, {u"CInt", 1, 1, CIntFn},
    {u"CLng", 1, 1, CLngFn}, {u"CSng", 1, 1, CSngFn}, {u"CStr", 1, 1, CStrFn},
    {u"Asc", 1, 1, AscFn}, {u"AscB", 1, 1, AscBFn}, {u"AscW", 1, 1, AscWFn},
    {u"Chr", 1, 1, ChrFn}, {u"ChrB", 1, 1, ChrBFn}, {u"ChrW", 1, 1, ChrWFn},
    {u"Hex", 1, 1, HexFn}, {u"Oct", 1, 1, OctFn}, {u"Fix", 1, 1, FixFn}, {u"Int", 1, 1, IntFn},
};

}  // namespace

BuiltinTable ConversionBuiltins() { return {kTable, sizeof kTable / sizeof kTable[0]}; }

}  // namespace korvel::script
