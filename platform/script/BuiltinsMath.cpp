// Mathematical functions. Round rounds half to even, as the language does;
// Rnd is the language's own 24-bit linear congruential generator, so a
// seeded sequence repeats exactly.
#include <cfloat>
#include <cmath>
#include <cstring>

#include "platform/script/BuiltinSupport.h"

namespace korvel::script {

namespace {

using namespace builtin;

// Keeps the argument's numeric type where the result fits. The smallest value of a signed type has
// no positive partner, so it is handled before negating.
Value AbsFn(BuiltinState&, const Value* a, int) {
    if (a[0].IsNull()) return Value::Null();
    const Value n = ToNumeric(a[0]);
    switch (n.Type()) {
        case VT_UI1: return n;
        case VT_I2:
            // 32768 does not fit an Integer, so the result widens to Long.
            if (n.AsInteger() == INT16_MIN) return Value::Long(32768);
            return Value::Integer(static_cast<int16_t>(std::abs(n.AsInteger())));
        case VT_I4:
            // Taking std::abs of this value is undefined in C++, so the answer is given directly
            // as a Double.
            if (n.AsLong() == INT32_MIN) return Value::Double(2147483648.0);
            return Value::Long(std::abs(n.AsLong()));
        case VT_R4: return Value::Single(std::fabs(n.AsSingle()));
        case VT_CY:
            // There is no wider type to move to for Currency, so this one value is an error.
            if (n.AsCurrency() == INT64_MIN) throw ScriptError(kOverflow);
            return Value::Currency(n.AsCurrency() < 0 ? -n.AsCurrency() : n.AsCurrency());
        default: return Value::Double(std::fabs(ToDouble(n)));
    }
}

// Turns an infinite or NaN result into a script error instead of letting it travel on: Exp(710) is
// beyond the range of a Double and ends here.
double Checked(double v) {
    if (!std::isfinite(v)) throw ScriptError(kOverflow);
    return v;
}

Value AtnFn(BuiltinState&, const Value* a, int) { return Value::Double(std::atan(ToDouble(a[0]))); }
Value CosFn(BuiltinState&, const Value* a, int) { return Value::Double(std::cos(ToDouble(a[0]))); }
Value SinFn(BuiltinState&, const Value* a, int) { return Value::Double(std::sin(ToDouble(a[0]))); }
Value TanFn(BuiltinState&, const Value* a, int) { return Value::Double(Checked(std::tan(ToDouble(a[0])))); }
Value ExpFn(BuiltinState&, const Value* a, int) { return Value::Double(Checked(std::exp(ToDouble(a[0])))); }
Value LogFn(BuiltinState&, const Value* a, int) {
    const double v = ToDouble(a[0]);
    // Written as a negated test so that NaN is refused together with zero and negative values.
    if (!(v > 0)) throw ScriptError(kInvalidProcedureCall);
    return Value::Double(std::log(v));
}
Value SqrFn(BuiltinState&, const Value* a, int) {
    const double v = ToDouble(a[0]);
    if (v < 0) throw ScriptError(kInvalidProcedureCall);
    return Value::Double(std::sqrt(v));
}
Value SgnFn(BuiltinState&, const Value* a, int) {
    const double v = ToDouble(a[0]);
    return Value::Integer(static_cast<int16_t>(v > 0 ? 1 : v < 0 ? -1 : 0));
}

// Scales up, rounds half to even and scales back: 0.125 to two places becomes 12.5, then 12, then
// 0.12.
double RoundTo(double v, int32_t places) {
    if (places == 0) return RoundHalfEven(v);
    const double scale = std::pow(10.0, places);
    // A huge number of places makes the scale infinite and this product infinite or, for zero,
    // NaN. The test below then returns the value unchanged.
    const double scaled = v * scale;
    // Values this large have no fraction digits left to round.
    if (!std::isfinite(scaled) || std::fabs(scaled) >= 4503599627370496.0) return v;
    return RoundHalfEven(scaled) / scale;
}

Value RoundFn(BuiltinState&, const Value* a, int count) {
    const int32_t places = LongArg(a, count, 1, 0);
    // Checked before the Null test, so a negative number of places fails even when the value is
    // Null.
    if (places < 0) throw ScriptError(kInvalidProcedureCall);
    if (a[0].IsNull()) return Value::Null();
    const Value n = ToNumeric(a[0]);
    switch (n.Type()) {
        case VT_UI1: case VT_I2: case VT_I4: return n;
        case VT_R4: return Value::Single(static_cast<float>(RoundTo(n.AsSingle(), places)));
        // Currency is rounded in whole ten-thousandths, without passing through a Double. With
        // four or more places there is nothing to round.
        case VT_CY: {
            if (places >= 4) return n;
            int64_t unit = 1;
            for (int i = places; i < 4; ++i) unit *= 10;
            int64_t q = n.AsCurrency() / unit, r = n.AsCurrency() % unit;
            // A tie moves only an odd quotient. 2.5 is 25000, giving 2 with rest 5000, and stays
            // 2; 3.5 gives 3 and moves to 4. The rest has the sign of the amount, so the next
            // branch mirrors this and -3.5 becomes -4.
            if (2 * r > unit || (2 * r == unit && (q & 1))) ++q;
            else if (2 * r < -unit || (2 * r == -unit && (q & 1))) --q;
            return Value::Currency(q * unit);
        }
        case VT_DATE: return MakeDate(RoundTo(n.AsDate(), places));
        default: return Value::Double(RoundTo(ToDouble(n), places));
    }
}

// Rnd: x < 0 reseeds from the bits of x as a Single, x = 0 repeats the last
// number, anything else (or nothing) draws the next.
Value RndFn(BuiltinState& state, const Value* a, int count) {
    // A left-out argument acts as a positive one and draws the next number.
    const double x = Present(a, count, 0) ? ToDouble(a[0]) : 1.0;
    if (x < 0) {
        const float single = static_cast<float>(x);
        uint32_t bits;
        std::memcpy(&bits, &single, sizeof bits);
        // Folds the top byte into the low bits first, because the mask would otherwise discard it.
        state.rndSeed = (bits + (bits >> 24)) & 0xFFFFFFu;
    }
    // A negative argument comes through here too, so the new seed is advanced once and the same
    // argument gives the same number each time. Unsigned wrapping does no harm, as only the low 24
    // bits are kept.
    if (x != 0) state.rndSeed = (state.rndSeed * 0x43FD43FDu + 0xC39EC3u) & 0xFFFFFFu;
    // The seed is below 2^24 and fits a Single exactly, so the result is at least 0 and stays
    // below 1.
    return Value::Single(static_cast<float>(state.rndSeed) / 16777216.0f);
}

// Rnd is the entry that may be called without arguments, which is why RndFn tests for presence
// before reading a[0].
constexpr BuiltinDesc kTable[] = {
    {u"Abs", 1, 1, AbsFn}, {u"Atn", 1, 1, AtnFn}, {u"Cos", 1, 1, CosFn}, {u"Exp", 1, 1, ExpFn},
    {u"Log", 1, 1, LogFn}, {u"Rnd", 0, 1, RndFn}, {u"Round", 1, 2, RoundFn}, {u"Sgn", 1, 1, SgnFn},
    {u"Sin", 1, 1, SinFn}, {u"Sqr", 1, 1, SqrFn}, {u"Tan", 1, 1, TanFn},
};

}  // namespace

BuiltinTable MathBuiltins() { return {kTable, sizeof kTable / sizeof kTable[0]}; }

}  // namespace korvel::script
