/*
 * Evaluates the language's binary operators, negation, Not, comparisons and object identity on
 * dynamically typed values. ApplyBinary routes an operator to a helper; the helpers resolve
 * operands through DefaultValue first, settle Null next, and only then coerce and compute, so that
 * order decides which result or error a mixed pair gives. Arithmetic picks a result type by rank,
 * Logic works on 32-bit patterns with a remembered width, and Compare reduces a pair to a sign
 * that Holds tests. Failures leave as ScriptError.
 */
#include "platform/script/ScriptOperators.h"

#include <cfloat>
#include <cmath>
#include <string>

#include "platform/comrt/ExactDecimal.h"
#include "platform/comrt/WideString.h"
#include "platform/script/ScriptCoerce.h"
#include "platform/script/ScriptError.h"

namespace korvel::script {

namespace {

// Joined at the byte level, so text with an odd byte (from ChrB or LeftB)
// keeps every byte.
ScriptString JoinText(const ScriptString& a, const ScriptString& b) {
    if (a.Empty()) return b;
    if (b.Empty()) return a;
    CheckStringLength((a.ByteLength() + b.ByteLength()) / 2);
    std::string bytes(reinterpret_cast<const char*>(a.Bytes()), a.ByteLength());
    bytes.append(reinterpret_cast<const char*>(b.Bytes()), b.ByteLength());
    return ScriptString::FromBytes(bytes.data(), bytes.size());
}

// Precision order of the numeric result types.
int Rank(VARTYPE vt) {
    switch (vt) {
        case VT_UI1: return 0;
        case VT_I2: return 1;
        case VT_I4: return 2;
        case VT_R4: return 3;
        case VT_R8: return 4;
        // Currency outranks Double, so a Currency added to a Double gives a Currency and goes
        // through the scaled-integer branch of Arithmetic.
        case VT_CY: return 5;
        default: return 4;
    }
}

// An integer result in the narrowest type at or above `vt` that holds it,
// Double beyond Long.
Value FitInteger(int64_t v, VARTYPE vt) {
    // Each test that fails falls to the next wider type. Byte 200 + Byte 100 is 300 and becomes an
    // Integer, Byte 1 - Byte 2 is -1 and also becomes an Integer, and Long 2147483647 + 1 becomes
    // the Double 2147483648.
    if (vt == VT_UI1 && v >= 0 && v <= 255) return Value::Byte(static_cast<uint8_t>(v));
    if ((vt == VT_UI1 || vt == VT_I2) && v >= INT16_MIN && v <= INT16_MAX) return Value::Integer(static_cast<int16_t>(v));
    if (v >= INT32_MIN && v <= INT32_MAX) return Value::Long(static_cast<int32_t>(v));
    return Value::Double(static_cast<double>(v));
}

int64_t IntegralOf(const Value& v) {
    switch (v.Type()) {
        case VT_UI1: return v.AsByte();
        case VT_I2: return v.AsInteger();
        case VT_I4: return v.AsLong();
        default: return 0;
    }
}

bool IsIntegral(VARTYPE vt) { return vt == VT_UI1 || vt == VT_I2 || vt == VT_I4; }

Value CheckedDouble(double v) {
    if (!std::isfinite(v)) throw ScriptError(kOverflow);
    return Value::Double(v);
}

int64_t CheckedCurrency(__int128 scaled) {
    if (scaled > INT64_MAX || scaled < INT64_MIN) throw ScriptError(kOverflow);
    return static_cast<int64_t>(scaled);
}

// Currency product: (a × b) / 10000 rounded half to even.
int64_t CurrencyProduct(int64_t a, int64_t b) {
    const __int128 p = static_cast<__int128>(a) * b;
    __int128 q = p / 10000, r = p % 10000;
    // Division truncates and the remainder has the product's sign, so negatives need the mirrored
    // branch. 1.5 × 0.0001 is 15000 × 1: q is 1, r is 5000, q is odd and goes up to 2, or 0.0002.
    // With 0.5 the product is 5000, q is 0 and even, and the result stays 0.
    if (r > 5000 || (r == 5000 && (q & 1))) ++q;
    else if (r < -5000 || (r == -5000 && (q & 1))) --q;
    return CheckedCurrency(q);
}

// +, - and * on two numeric values (no Null, no text, no Date).
Value Arithmetic(BinaryOp op, const Value& a, const Value& b) {
    const VARTYPE ta = a.Type(), tb = b.Type();
    int rank = std::max(Rank(ta), Rank(tb));
    // Single with Long needs Double to keep the Long's digits.
    if ((ta == VT_R4 && tb == VT_I4) || (ta == VT_I4 && tb == VT_R4)) rank = Rank(VT_R8);
    if (rank <= Rank(VT_I4)) {
        // Neither operand exceeds 32 bits, so 64 bits hold even the product of two Longs and
        // FitInteger sees the exact result.
        const int64_t x = IntegralOf(a), y = IntegralOf(b);
        const int64_t r = op == BinaryOp::Add ? x + y : op == BinaryOp::Subtract ? x - y : x * y;
        return FitInteger(r, rank == 0 ? VT_UI1 : rank == 1 ? VT_I2 : VT_I4);
    }
    if (rank == Rank(VT_CY)) {
        const int64_t x = ToCurrency(a), y = ToCurrency(b);
        switch (op) {
            case BinaryOp::Add: return Value::Currency(CheckedCurrency(static_cast<__int128>(x) + y));
            case BinaryOp::Subtract: return Value::Currency(CheckedCurrency(static_cast<__int128>(x) - y));
            default: return Value::Currency(CurrencyProduct(x, y));
        }
    }
    const double x = ToDouble(a), y = ToDouble(b);
    const double r = op == BinaryOp::Add ? x + y : op == BinaryOp::Subtract ? x - y : x * y;
    if (rank == Rank(VT_R4)) {
        // The result was formed in Double. 3E38 + 3E38 is 6E38, above the Single limit of about
        // 3.4E38, so it falls through and is returned as a Double.
        if (std::isfinite(r) && std::fabs(r) <= FLT_MAX) return Value::Single(static_cast<float>(r));
        return CheckedDouble(r);
    }
    return CheckedDouble(r);
}

Value AddOrSubtract(BinaryOp op, const Value& left, const Value& right) {
    const Value a = DefaultValue(left), b = DefaultValue(right);
    if (a.IsNull() || b.IsNull()) return Value::Null();
    if (op == BinaryOp::Add) {
        // Only Add joins: "1" + "2" gives "12". Text beside a number, and any Subtract, goes on to
        // numeric conversion below.
        if (a.IsString() && b.IsString()) return Value::String(JoinText(a.AsString(), b.AsString()));
        if (a.IsString() && b.IsEmpty()) return a;
        if (b.IsString() && a.IsEmpty()) return b;
    }
    const bool dateA = a.Type() == VT_DATE, dateB = b.Type() == VT_DATE;
    if (dateA || dateB) {
        const double x = ToDouble(a), y = ToDouble(b);
        // The distance between two dates is a plain Double in days: 10.5 - 8 gives 2.5. Any other
        // mix with a Date, two dates added included, goes through MakeDate.
        if (op == BinaryOp::Subtract && dateA && dateB) return CheckedDouble(x - y);
        return MakeDate(op == BinaryOp::Add ? x + y : x - y);
    }
    return Arithmetic(op, ToNumeric(a), ToNumeric(b));
}

Value Multiply(const Value& left, const Value& right) {
    const Value a = DefaultValue(left), b = DefaultValue(right);
    if (a.IsNull() || b.IsNull()) return Value::Null();
    Value x = ToNumeric(a), y = ToNumeric(b);
    // Arithmetic takes no Date, so the stored Double is used instead, and a Date times a number
    // loses its date type.
    if (x.Type() == VT_DATE) x = Value::Double(x.AsDate());
    if (y.Type() == VT_DATE) y = Value::Double(y.AsDate());
    return Arithmetic(BinaryOp::Multiply, x, y);
}

Value Divide(const Value& left, const Value& right) {
    const Value a = DefaultValue(left), b = DefaultValue(right);
    if (a.IsNull() || b.IsNull()) return Value::Null();
    const double x = ToDouble(ToNumeric(a)), y = ToDouble(ToNumeric(b));
    // Tested before dividing, so the error tells the cases apart: 0 / 0 raises kOverflow, 5 / 0
    // raises kDivisionByZero. The quotient is a Double even for 4 / 2.
    if (y == 0) throw ScriptError(x == 0 || std::isnan(x) ? kOverflow : kDivisionByZero);
    return CheckedDouble(x / y);
}

// Operand of \ and Mod: Byte, Integer and Long stay, the rest rounds to Long.
Value IntegerOperand(const Value& v) {
    const Value n = ToNumeric(v);
    if (IsIntegral(n.Type())) return n;
    return Value::Long(ToLong(n));
}

Value IntegerDivide(BinaryOp op, const Value& left, const Value& right) {
    const Value a = DefaultValue(left), b = DefaultValue(right);
    if (a.IsNull() || b.IsNull()) return Value::Null();
    const Value x = IntegerOperand(a), y = IntegerOperand(b);
    const int64_t dividend = IntegralOf(x), divisor = IntegralOf(y);
    if (divisor == 0) throw ScriptError(kDivisionByZero);
    const int64_t r = op == BinaryOp::IntDivide ? dividend / divisor : dividend % divisor;
    const int rank = std::max(Rank(x.Type()), Rank(y.Type()));
    const Value fitted = FitInteger(r, rank == 0 ? VT_UI1 : rank == 1 ? VT_I2 : VT_I4);
    // The lowest Long divided by -1 gives 2147483648, which FitInteger can only return as a
    // Double; these operators yield integers, so it is an overflow.
    if (fitted.Type() == VT_R8) throw ScriptError(kOverflow);
    return fitted;
}

Value Power(const Value& left, const Value& right) {
    const Value a = DefaultValue(left), b = DefaultValue(right);
    if (a.IsNull() || b.IsNull()) return Value::Null();
    const double x = ToDouble(ToNumeric(a)), y = ToDouble(ToNumeric(b));
    // A negative base has no real result for a fractional exponent, and zero has none for a
    // negative one. Catching both here raises kInvalidProcedureCall; std::pow would return NaN or
    // infinity and CheckedDouble would report kOverflow.
    if (x < 0 && y != std::floor(y)) throw ScriptError(kInvalidProcedureCall);
    if (x == 0 && y < 0) throw ScriptError(kInvalidProcedureCall);
    return CheckedDouble(std::pow(x, y));
}

Value Concat(const Value& left, const Value& right) {
    const Value a = DefaultValue(left), b = DefaultValue(right);
    // Unlike the arithmetic operators, a single Null counts as empty text here; only two Nulls
    // give Null.
    if (a.IsNull() && b.IsNull()) return Value::Null();
    if (a.IsNull()) return Value::String(ToText(b));
    if (b.IsNull()) return Value::String(ToText(a));
    return Value::String(JoinText(ToText(a), ToText(b)));
}

// --- Logic -----------------------------------------------------------------

struct LogicOperand {
    bool null = false;
    bool boolean = false;
    VARTYPE width = VT_I2;  // VT_UI1, VT_I2 or VT_I4 for numbers
    // Byte values are zero-extended and Integers sign-extended, so True is -1, and a value with
    // all bits set is 255 for a Byte but -1 otherwise.
    int32_t bits = 0;
};

LogicOperand LogicOf(const Value& value) {
    const Value v = DefaultValue(value);
    LogicOperand o;
    switch (v.Type()) {
        case VT_NULL: o.null = true; return o;
        case VT_EMPTY: return o;
        case VT_BOOL: o.boolean = true; o.bits = v.AsBoolean() ? -1 : 0; return o;
        case VT_UI1: o.width = VT_UI1; o.bits = v.AsByte(); return o;
        case VT_I2: o.bits = v.AsInteger(); return o;
        case VT_I4: o.width = VT_I4; o.bits = v.AsLong(); return o;
        case VT_BSTR: {
            const std::u16string text = Trim(v.AsString().View());
            if (EqualsNoCase(text, u"True") || EqualsNoCase(text, u"False")) {
                o.boolean = true;
                o.bits = EqualsNoCase(text, u"True") ? -1 : 0;
                return o;
            }
            o.width = VT_I4;
            o.bits = ToLong(v);
            return o;
        }
        default: o.width = VT_I4; o.bits = ToLong(v); return o;
    }
}

Value LogicResult(int32_t bits, bool boolean, VARTYPE width) {
    if (boolean) return Value::Boolean(bits != 0);
    if (width == VT_UI1) return Value::Byte(static_cast<uint8_t>(bits));
    if (width == VT_I2) return Value::Integer(static_cast<int16_t>(bits));
    return Value::Long(bits);
}

// Byte survives only between two Bytes. Byte with Boolean gives Integer, and a Long on either side
// gives Long.
VARTYPE CommonWidth(const LogicOperand& a, const LogicOperand& b) {
    if (a.width == VT_I4 || b.width == VT_I4) return VT_I4;
    if (a.width == VT_UI1 && b.width == VT_UI1 && !a.boolean && !b.boolean) return VT_UI1;
    return VT_I2;
}

int32_t AllBits(VARTYPE width) { return width == VT_UI1 ? 0xFF : -1; }

Value Logic(BinaryOp op, const Value& left, const Value& right) {
    const LogicOperand a = LogicOf(left), b = LogicOf(right);
    if (a.null || b.null) {
        if (a.null && b.null) return Value::Null();
        // With one Null the answer is known only if the other operand settles it alone: 0 And Null
        // is 0, while 5 And Null is Null.
        const LogicOperand& known = a.null ? b : a;
        const int32_t all = AllBits(known.width);
        switch (op) {
            case BinaryOp::And:
                if (known.bits == 0) return LogicResult(0, known.boolean, known.width);
                return Value::Null();
            case BinaryOp::Or:
                if (known.bits == all || (known.boolean && known.bits != 0))
                    return LogicResult(known.bits, known.boolean, known.width);
                return Value::Null();
            case BinaryOp::Imp:
                // Null Imp x is true when x is; x Imp Null is true when x is false.
                if (a.null && (b.bits == all || (b.boolean && b.bits != 0)))
                    return LogicResult(b.bits, b.boolean, b.width);
                if (b.null && a.bits == 0) return LogicResult(AllBits(a.width), a.boolean, a.width);
                return Value::Null();
            default:
                return Value::Null();
        }
    }
    const bool boolean = a.boolean && b.boolean;
    const VARTYPE width = CommonWidth(a, b);
    int32_t r = 0;
    switch (op) {
        case BinaryOp::And: r = a.bits & b.bits; break;
        case BinaryOp::Or: r = a.bits | b.bits; break;
        case BinaryOp::Xor: r = a.bits ^ b.bits; break;
        case BinaryOp::Eqv: r = ~(a.bits ^ b.bits); break;
        case BinaryOp::Imp: r = ~a.bits | b.bits; break;
        default: break;
    }
    // Complementing sets the bits above the low eight. Byte 5 Eqv Byte 5 is -1 at this point and
    // must come out as 255.
    if (width == VT_UI1) r &= 0xFF;
    return LogicResult(r, boolean, width);
}

// --- Comparison ------------------------------------------------------------

enum class Kind { Empty, Text, Number };

Kind KindOf(const Value& v) {
    switch (v.Type()) {
        case VT_EMPTY: return Kind::Empty;
        case VT_BSTR: return Kind::Text;
        case VT_BOOL: case VT_UI1: case VT_I2: case VT_I4: case VT_R4: case VT_R8: case VT_CY: case VT_DATE:
            return Kind::Number;
        default: throw ScriptError(kTypeMismatch);
    }
}

int CompareNumbers(const Value& a, const Value& b) {
    const auto integral = [](const Value& v, int64_t& out) {
        switch (v.Type()) {
            case VT_BOOL: out = v.AsBoolean() ? -1 : 0; return true;
            case VT_UI1: case VT_I2: case VT_I4: out = IntegralOf(v); return true;
            default: return false;
        }
    };
    int64_t x = 0, y = 0;
    if (integral(a, x) && integral(b, y)) return x < y ? -1 : x > y ? 1 : 0;
    const bool cyA = a.Type() == VT_CY, cyB = b.Type() == VT_CY;
    // x or y holds a value only when that side is not a Currency. Scaling keeps Long 2 and
    // Currency 2.0001 apart exactly: 20000 against 20001.
    if ((cyA || integral(a, x)) && (cyB || integral(b, y))) {
        const __int128 p = cyA ? a.AsCurrency() : static_cast<__int128>(x) * 10000;
        const __int128 q = cyB ? b.AsCurrency() : static_cast<__int128>(y) * 10000;
        return p < q ? -1 : p > q ? 1 : 0;
    }
    const double p = ToDouble(a), q = ToDouble(b);
    return p < q ? -1 : p > q ? 1 : 0;
}

// Text against a number, decided by which side is a literal.
int CompareMixed(const Value& text, bool textHard, const Value& number, bool numberHard) {
    // A literal text turns the computed number into text: "10" against a soft 9 compares "10" with
    // "9" and gives -1, because the character 1 sorts before 9.
    if (textHard && !numberHard) return CompareText(text.AsString().View(), ToTextString(number), false);
    if (!textHard && !numberHard) return 1;  // text is greater than any number
    // From here the number is a literal, so the text is converted to suit it: to Boolean beside
    // True or False, otherwise parsed as a number, with a type mismatch if that fails.
    if (number.Type() == VT_BOOL) return CompareNumbers(Value::Boolean(ToBoolean(text)), number);
    const auto parsed = ParseNumber(text.AsString().View());
    if (!parsed) throw ScriptError(kTypeMismatch);
    return CompareNumbers(Value::Double(*parsed), number);
}

bool Holds(CompareOp op, int c) {
    switch (op) {
        case CompareOp::Equal: return c == 0;
        case CompareOp::NotEqual: return c != 0;
        case CompareOp::Less: return c < 0;
        case CompareOp::Greater: return c > 0;
        case CompareOp::LessEqual: return c <= 0;
        case CompareOp::GreaterEqual: return c >= 0;
    }
    return false;
}

}  // namespace

int CompareText(std::u16string_view a, std::u16string_view b, bool ignoreCase) {
    const int c = ignoreCase ? CompareNoCase(a, b) : a.compare(b);
    return c < 0 ? -1 : c > 0 ? 1 : 0;
}

bool ConcatInPlace(Value& target, const Value& right) {
    // Refused before DefaultValue runs, so a caller that falls back to ApplyBinary resolves
    // `right` only once.
    if (!target.IsString()) return false;
    const Value b = DefaultValue(right);
    if (!b.IsNull()) target.AppendText(ToText(b));
    return true;
}

Value ApplyBinary(BinaryOp op, const Value& left, const Value& right) {
    switch (op) {
        case BinaryOp::Add: case BinaryOp::Subtract: return AddOrSubtract(op, left, right);
        case BinaryOp::Multiply: return Multiply(left, right);
        case BinaryOp::Divide: return Divide(left, right);
        case BinaryOp::IntDivide: case BinaryOp::Modulo: return IntegerDivide(op, left, right);
        case BinaryOp::Power: return Power(left, right);
        case BinaryOp::Concat: return Concat(left, right);
        // Takes And, Or, Xor, Eqv and Imp. An operator added to BinaryOp without its own case
        // would land in Logic too and, for operands that are not Null, compute zero bits.
        default: return Logic(op, left, right);
    }
}

Value Negate(const Value& operand) {
    const Value v = DefaultValue(operand);
    switch (v.Type()) {
        case VT_NULL: return v;
        case VT_EMPTY: return Value::Integer(0);
        case VT_BOOL: return Value::Integer(v.AsBoolean() ? 1 : 0);
        case VT_UI1: return Value::Integer(static_cast<int16_t>(-v.AsByte()));
        // Widened first because -(-32768) does not fit an Integer; FitInteger returns it as Long
        // 32768, and the next case turns the lowest Long into a Double the same way.
        case VT_I2: return FitInteger(-static_cast<int64_t>(v.AsInteger()), VT_I2);
        case VT_I4: return FitInteger(-static_cast<int64_t>(v.AsLong()), VT_I4);
        case VT_R4: return Value::Single(-v.AsSingle());
        case VT_R8: return Value::Double(-v.AsDouble());
        case VT_CY:
            if (v.AsCurrency() == INT64_MIN) throw ScriptError(kOverflow);
            return Value::Currency(-v.AsCurrency());
        case VT_DATE: return MakeDate(-v.AsDate());
        case VT_BSTR: return Value::Double(-ToDouble(v));
        default: throw ScriptError(kTypeMismatch);
    }
}

Value LogicalNot(const Value& operand) {
    const LogicOperand o = LogicOf(operand);
    if (o.null) return Value::Null();
    int32_t r = ~o.bits;
    if (o.width == VT_UI1 && !o.boolean) r &= 0xFF;
    return LogicResult(r, o.boolean, o.width);
}

Value Compare(CompareOp op, const Value& left, bool leftHard, const Value& right, bool rightHard) {
    const Value a = DefaultValue(left), b = DefaultValue(right);
    if (a.IsNull() || b.IsNull()) return Value::Null();
    const Kind ka = KindOf(a), kb = KindOf(b);
    int c = 0;
    if (ka == Kind::Text && kb == Kind::Text) {
        c = CompareText(a.AsString().View(), b.AsString().View(), false);
        // View leaves out an odd last byte, so texts of 4 and 5 bytes can tie on whole units; the
        // one with more bytes then ranks higher.
        if (c == 0 && a.AsString().ByteLength() != b.AsString().ByteLength())
            c = a.AsString().ByteLength() < b.AsString().ByteLength() ? -1 : 1;
    } else if (ka == Kind::Empty && kb == Kind::Empty) {
        c = 0;
    } else if (ka == Kind::Empty || kb == Kind::Empty) {
        // Empty acts as "" beside text and as 0 beside a number. The comparison is made with Empty
        // on the left and flipped if it stood on the right: 5 > Empty compares 0 with 5, gets -1,
        // and flips to 1.
        const Value& other = ka == Kind::Empty ? b : a;
        const int sign = ka == Kind::Empty ? 1 : -1;  // orients "empty op other"
        if (other.IsString()) c = sign * CompareText(u"", other.AsString().View(), false);
        else c = sign * CompareNumbers(Value::Integer(0), other);
    } else if (ka == Kind::Number && kb == Kind::Number) {
        c = CompareNumbers(a, b);
    } else if (ka == Kind::Text) {
        c = CompareMixed(a, leftHard, b, rightHard);
    } else {
        // CompareMixed wants the text first, so the sides are swapped along with their hardness
        // and the sign is reversed.
        c = -CompareMixed(b, rightHard, a, leftHard);
    }
    return Value::Boolean(Holds(op, c));
}

Value SameObject(const Value& left, const Value& right) {
    if (!left.IsObject() || !right.IsObject()) throw ScriptError(kObjectRequired);
    IUnknown* a = nullptr;
    IUnknown* b = nullptr;
    // COM promises one IUnknown pointer per object, while other interface pointers may differ, so
    // identity is tested on IUnknown. Nothing leaves the pointer null, so two Nothings are the
    // same.
    if (left.AsObject()) left.AsObject()->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&a));
    if (right.AsObject()) right.AsObject()->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&b));
    const bool same = a == b;
    if (a) a->Release();
    if (b) b->Release();
    return Value::Boolean(same);
}

}  // namespace korvel::script
