// FormatNumber, FormatCurrency, FormatPercent and FormatDateTime in the en-US
// conventions: "," groups, "." decimals, "$" before the amount, negative
// amounts in parentheses, halves rounded away from zero on the decimal
// digits a Double shows (so 2.675 gives 2.68).
#include <cmath>
#include <string>

#include "platform/comrt/ExactDecimal.h"
#include "platform/comrt/NumberText.h"
#include "platform/comrt/OleDate.h"
#include "platform/comrt/WideString.h"
#include "platform/script/BuiltinSupport.h"

namespace korvel::script {

namespace {

using namespace builtin;

// Tristate arguments: -2 (or left out) takes the default.
bool TristateArg(const Value* a, int count, int i, bool fallback) {
    // Values other than -2 and 0 count as true, so a script may pass -1 or 1.
    const int32_t v = LongArg(a, count, i, -2);
    if (v == -2) return fallback;
    return v != 0;
}

// The sign is held apart from the digits so that callers can show it as a minus or as parentheses
// after the symbols are added.
struct DecimalText {
    std::string whole;     // at least one digit
    std::string fraction;  // exactly the requested digits
    bool negative = false;
};

// Rounds the decimal text of the magnitude, not the binary value: 2.675 is stored a little below
// 2.675, and rounding that directly would give 2.67. Read as 2675 × 10^-3 with two digits wanted,
// one digit is dropped, 267 is left with a rest of 5, and the half rounds up to 268, which splits
// into "2" and "68".
DecimalText RoundDecimal(double value, int digits) {
    DecimalText out;
    ParsedNumber parsed;
    const std::u16string text = WidenAscii(FormatFloating(std::fabs(value), 15));
    if (ParseNumberText(text, parsed) != NumberTextStatus::Number) throw ScriptError(kOverflow);
    UInt128 mantissa = parsed.exact.mantissa;
    int exponent = parsed.exact.exponent;
    // Bring the value to `digits` fraction digits: mantissa × 10^-digits.
    while (exponent > -digits) {
        // UInt128 would wrap silently, so the room is checked before each step. The value 1 with
        // 39 fraction digits ends here, since 10^39 does not fit; zero passes with up to 99.
        if (mantissa > (~UInt128{0}) / 10) throw ScriptError(kOverflow);
        mantissa *= 10;
        --exponent;
    }
    // The number of decimal places the mantissa has beyond the requested ones; zero when the loop
    // above had to scale up.
    const int drop = -digits - exponent;
    // 10^38 is the largest power of ten that fits in 128 bits. With more places to drop, the
    // largest possible mantissa is below half a unit, so the result is zero.
    if (drop > 38) {
        mantissa = 0;
    } else if (drop > 0) {
        UInt128 unit = 1;
        for (int i = 0; i < drop; ++i) unit *= 10;
        const UInt128 rest = mantissa % unit;
        mantissa /= unit;
        // The rest is below 10^38, so doubling it still fits. Because the sign was taken off
        // earlier, rounding up here means away from zero.
        if (rest * 2 >= unit) ++mantissa;
    }
    std::string all = DigitsOf(mantissa);
    // Pads so that one whole digit remains: mantissa 5 with two digits becomes "005", then "0" and
    // "05".
    if (all.size() <= static_cast<size_t>(digits)) all.insert(0, static_cast<size_t>(digits) + 1 - all.size(), '0');
    out.whole = all.substr(0, all.size() - static_cast<size_t>(digits));
    out.fraction = all.substr(all.size() - static_cast<size_t>(digits));
    // A negative value that rounds to zero loses its sign: -0.001 with two digits shows as 0.00.
    out.negative = value < 0 && mantissa != 0;
    return out;
}

// Joins the digits without the sign, which the callers add around the finished body.
std::u16string Compose(const DecimalText& d, bool leadingDigit, bool group) {
    std::string whole;
    for (size_t i = 0; i < d.whole.size(); ++i) {
        // A comma goes in where the digits still to come are a multiple of three: for 1234567 that
        // is before the 2 and before the 5.
        if (group && i > 0 && (d.whole.size() - i) % 3 == 0) whole += ',';
        whole += d.whole[i];
    }
    // Turns 0.50 into .50. Without fraction digits the zero stays, or nothing would be shown.
    if (whole == "0" && !leadingDigit && !d.fraction.empty()) whole.clear();
    std::string out = whole;
    if (!d.fraction.empty()) out += "." + d.fraction;
    return WidenAscii(out);
}

// Accepts 0 to 99; -1 or a left-out argument means two digits.
int DigitsArg(const Value* a, int count, int i) {
    const int32_t digits = LongArg(a, count, i, -1);
    if (digits < -1 || digits > 99) throw ScriptError(kInvalidProcedureCall);
    return digits == -1 ? 2 : digits;
}

Value FormatNumberFn(BuiltinState&, const Value* a, int count) {
    const int digits = DigitsArg(a, count, 1);
    const bool leading = TristateArg(a, count, 2, true);
    const bool parens = TristateArg(a, count, 3, false);
    const bool group = TristateArg(a, count, 4, true);
    const DecimalText d = RoundDecimal(ToDouble(a[0]), digits);
    const std::u16string body = Compose(d, leading, group);
    if (!d.negative) return Value::String(body);
    return Value::String(parens ? u"(" + body + u")" : u"-" + body);
}

Value FormatCurrencyFn(BuiltinState&, const Value* a, int count) {
    const int digits = DigitsArg(a, count, 1);
    const bool leading = TristateArg(a, count, 2, true);
    // Unlike the number and percent forms, parentheses are the default here.
    const bool parens = TristateArg(a, count, 3, true);
    const bool group = TristateArg(a, count, 4, true);
    const DecimalText d = RoundDecimal(ToDouble(a[0]), digits);
    // The symbol joins the body before the sign does, giving ($1.50) or -$1.50.
    std::u16string body(1, u'$');
    body += Compose(d, leading, group);
    if (!d.negative) return Value::String(body);
    return Value::String(parens ? u"(" + body + u")" : u"-" + body);
}

Value FormatPercentFn(BuiltinState&, const Value* a, int count) {
    const int digits = DigitsArg(a, count, 1);
    const bool leading = TristateArg(a, count, 2, true);
    const bool parens = TristateArg(a, count, 3, false);
    const bool group = TristateArg(a, count, 4, true);
    // Scaling comes before rounding, so the digits count within the percentage: 0.12345 becomes
    // 12.345 and then 12.35%.
    const DecimalText d = RoundDecimal(ToDouble(a[0]) * 100.0, digits);
    const std::u16string body = Compose(d, leading, group) + u"%";
    if (!d.negative) return Value::String(body);
    return Value::String(parens ? u"(" + body + u")" : u"-" + body);
}

// Takes 0 to 99 only, as each digit is built directly from its character code: 7 gives "07".
std::u16string Two(int v) {
    return std::u16string(1, static_cast<char16_t>(u'0' + v / 10)) + static_cast<char16_t>(u'0' + v % 10);
}

std::u16string Number(int v) { return WidenAscii(std::to_string(v)); }

std::u16string LongTime(const OleDateParts& p) {
    // Hours 0 and 12 both show as 12, told apart by AM and PM; 13 shows as 1 PM.
    const int hour12 = p.hour % 12 == 0 ? 12 : p.hour % 12;
    return Number(hour12) + u":" + Two(p.minute) + u":" + Two(p.second) + (p.hour < 12 ? u" AM" : u" PM");
}

Value FormatDateTimeFn(BuiltinState&, const Value* a, int count) {
    const int32_t format = LongArg(a, count, 1, 0);
    if (format < 0 || format > 4) throw ScriptError(kInvalidProcedureCall);
    const double date = ToDate(a[0]);
    OleDateParts p;
    if (!OleDateToParts(date, p)) throw ScriptError(kOverflow);
    switch (format) {
        case 1: {
            static constexpr std::u16string_view kDays[] = {u"Sunday",   u"Monday", u"Tuesday", u"Wednesday",
                                                            u"Thursday", u"Friday", u"Saturday"};
            static constexpr std::u16string_view kMonths[] = {
                u"January", u"February", u"March",     u"April",   u"May",      u"June",
                u"July",    u"August",   u"September", u"October", u"November", u"December"};
            // An OLE date keeps the day in its whole part and the time in the size of its
            // fraction, also before the epoch: -1.25 is day -1 at 06:00, where rounding down would
            // give day -2.
            const int64_t day = static_cast<int64_t>(std::trunc(date));
            // Day 0 is Saturday, 30 December 1899, hence the 6. The second +7 brings negative
            // remainders back into range: day -8 gives -2, then 5, a Friday.
            const int weekday = static_cast<int>(((day + 6) % 7 + 7) % 7);
            return Value::String(std::u16string(kDays[weekday]) + u", " + std::u16string(kMonths[p.month - 1]) + u" " +
                                 Number(p.day) + u", " + Number(p.year));
        }
        case 2: return Value::String(Number(p.month) + u"/" + Number(p.day) + u"/" + Number(p.year));
        case 3: return Value::String(LongTime(p));
        case 4: return Value::String(Two(p.hour) + u":" + Two(p.minute));
        // Only format 0 gets here, because the range check above rejects the rest.
        default: return Value::String(FormatDate(date));
    }
}

// The numbers are the fewest and most arguments. The handlers read a[0] without looking at count,
// so the minimum of 1 matters.
constexpr BuiltinDesc kTable[] = {
    {u"FormatNumber", 1, 5, FormatNumberFn}, {u"FormatCurrency", 1, 5, FormatCurrencyFn},
    {u"FormatPercent", 1, 5, FormatPercentFn}, {u"FormatDateTime", 1, 2, FormatDateTimeFn},
};

}  // namespace

BuiltinTable FormatBuiltins() { return {kTable, sizeof kTable / sizeof kTable[0]}; }

}  // namespace korvel::script
