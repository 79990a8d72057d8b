#include "platform/script/ScriptCoerce.h"

#include <charconv>
#include <cmath>
#include <string>

#include "platform/comrt/ExactDecimal.h"
#include "platform/comrt/NumberText.h"
#include "platform/comrt/OleDate.h"
#include "platform/comrt/WideString.h"
#include "platform/script/ScriptDispatch.h"
#include "platform/script/ScriptError.h"

namespace korvel::script {

namespace {

constexpr double kFirstDate = -657434.0;          // 1 January 100
constexpr double kDateLimit = 2958466.0;          // the day after 31 December 9999
constexpr double kCurrencyLimit = 922337203685477.5807;

bool IsBlank(char16_t c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n'; }

std::u16string_view TrimView(std::u16string_view s) {
    while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
    while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
    return s;
}

// "&H"/"&O" digits: Integer bits up to 16, Long bits up to 32.
std::optional<int64_t> ParseRadix(std::u16string_view digits, int radix) {
    if (digits.empty()) return std::nullopt;
    uint64_t value = 0;
    for (char16_t c : digits) {
        int d = -1;
        if (c >= u'0' && c <= u'9') d = c - u'0';
        else if (c >= u'a' && c <= u'f') d = c - u'a' + 10;
        else if (c >= u'A' && c <= u'F') d = c - u'A' + 10;
        if (d < 0 || d >= radix) return std::nullopt;
        value = value * static_cast<unsigned>(radix) + static_cast<unsigned>(d);
        if (value > 0xFFFFFFFFull) return std::nullopt;
    }
    if (value <= 0xFFFF) return static_cast<int16_t>(static_cast<uint16_t>(value));
    return static_cast<int32_t>(static_cast<uint32_t>(value));
}

// The decimal digits of a number text with its decorations taken off.
bool ParseDecorated(std::u16string_view text, ParsedNumber& parsed, std::optional<int64_t>& radixValue) {
    std::u16string_view s = TrimView(text);
    radixValue.reset();
    if (s.size() >= 2 && s[0] == u'&') {
        const char16_t kind = s[1];
        if (kind == u'H' || kind == u'h') radixValue = ParseRadix(s.substr(2), 16);
        else if (kind == u'O' || kind == u'o') radixValue = ParseRadix(s.substr(2), 8);
        else radixValue = ParseRadix(s.substr(1), 8);
        return radixValue.has_value();
    }
    bool negative = false;
    if (s.size() >= 2 && s.front() == u'(' && s.back() == u')') {
        negative = true;
        s = TrimView(s.substr(1, s.size() - 2));
    }
    std::u16string core;
    bool sawSign = false, sawDollar = false;
    // A sign and a "$" may come in either order in front.
    for (int k = 0; k < 2 && !s.empty(); ++k) {
        if (!sawSign && (s.front() == u'-' || s.front() == u'+')) {
            if (s.front() == u'-') negative = !negative;
            sawSign = true;
            s = TrimView(s.substr(1));
        } else if (!sawDollar && s.front() == u'$') {
            sawDollar = true;
            s = TrimView(s.substr(1));
        }
    }
    if (!s.empty() && !sawDollar && s.back() == u'$') s = TrimView(s.substr(0, s.size() - 1));
    if (!sawSign && !s.empty() && (s.back() == u'-' || s.back() == u'+')) {
        if (s.back() == u'-') negative = !negative;
        s = TrimView(s.substr(0, s.size() - 1));
    }
    if (s.empty() || s.front() == u'-' || s.front() == u'+') return false;
    if (ParseNumberText(s, parsed) != NumberTextStatus::Number || parsed.hex) return false;
    if (negative) {
        parsed.exact.negative = !parsed.exact.negative;
        parsed.plain.insert(parsed.plain.begin(), '-');
    }
    return true;
}

std::optional<double> DoubleOfParsed(const ParsedNumber& parsed) {
    double out = 0;
    const auto r = std::from_chars(parsed.plain.data(), parsed.plain.data() + parsed.plain.size(), out);
    if (r.ec == std::errc::result_out_of_range) {
        if (parsed.exact.exponent > 0) return std::nullopt;
        return parsed.exact.negative ? -0.0 : 0.0;
    }
    if (r.ec != std::errc()) return std::nullopt;
    return out;
}

int64_t RoundCurrency(double value) {
    const double scaled = std::nearbyint(value * 10000.0);
    if (!(std::fabs(scaled) < 9.2233720368547758e18)) throw ScriptError(kOverflow);
    return static_cast<int64_t>(scaled);
}

[[noreturn]] void RaiseMismatch() { throw ScriptError(kTypeMismatch); }

}  // namespace

std::optional<double> ParseNumber(std::u16string_view text) {
    ParsedNumber parsed;
    std::optional<int64_t> radix;
    if (!ParseDecorated(text, parsed, radix)) return std::nullopt;
    if (radix) return static_cast<double>(*radix);
    return DoubleOfParsed(parsed);
}

double RoundHalfEven(double value) { return std::nearbyint(value); }

Value DefaultValue(const Value& value) {
    if (!value.IsObject()) return value;
    return InvokeMember(value.AsObject(), DISPID_VALUE, DISPATCH_PROPERTYGET | DISPATCH_METHOD, nullptr, 0, {});
}

double ToDouble(const Value& value) {
    switch (value.Type()) {
        case VT_EMPTY: return 0;
        case VT_NULL: throw ScriptError(kInvalidUseOfNull);
        case VT_BOOL: return value.AsBoolean() ? -1 : 0;
        case VT_UI1: return value.AsByte();
        case VT_I2: return value.AsInteger();
        case VT_I4: return value.AsLong();
        case VT_R4: return value.AsSingle();
        case VT_R8: return value.AsDouble();
        case VT_CY: return static_cast<double>(value.AsCurrency()) / 10000.0;
        case VT_DATE: return value.AsDate();
        case VT_BSTR: {
            const auto number = ParseNumber(value.AsString().View());
            if (!number) RaiseMismatch();
            return *number;
        }
        case VT_DISPATCH: return ToDouble(DefaultValue(value));
        default: RaiseMismatch();
    }
}

int32_t ToLong(const Value& value) {
    switch (value.Type()) {
        case VT_EMPTY: return 0;
        case VT_BOOL: return value.AsBoolean() ? -1 : 0;
        case VT_UI1: return value.AsByte();
        case VT_I2: return value.AsInteger();
        case VT_I4: return value.AsLong();
        case VT_CY: {
            // Half to even on the exact ten-thousandths.
            const int64_t cy = value.AsCurrency();
            int64_t q = cy / 10000, r = cy % 10000;
            if (r > 5000 || (r == 5000 && (q & 1))) ++q;
            else if (r < -5000 || (r == -5000 && (q & 1))) --q;
            if (q < INT32_MIN || q > INT32_MAX) throw ScriptError(kOverflow);
            return static_cast<int32_t>(q);
        }
        default: {
            const double r = RoundHalfEven(ToDouble(value));
            if (!(r >= -2147483648.0 && r <= 2147483647.0)) throw ScriptError(kOverflow);
            return static_cast<int32_t>(r);
        }
    }
}

int16_t ToInteger(const Value& value) {
    const double r = value.Type() == VT_CY ? ToLong(value) : RoundHalfEven(ToDouble(value));
    if (!(r >= -32768.0 && r <= 32767.0)) throw ScriptError(kOverflow);
    return static_cast<int16_t>(r);
}

uint8_t ToByte(const Value& value) {
    const double r = value.Type() == VT_CY ? ToLong(value) : RoundHalfEven(ToDouble(value));
    if (!(r >= 0.0 && r <= 255.0)) throw ScriptError(kOverflow);
    return static_cast<uint8_t>(r);
}

int64_t ToCurrency(const Value& value) {
    switch (value.Type()) {
        case VT_CY: return value.AsCurrency();
        case VT_BSTR: {
            ParsedNumber parsed;
            std::optional<int64_t> radix;
            if (!ParseDecorated(value.AsString().View(), parsed, radix)) RaiseMismatch();
            if (radix) return *radix * 10000;
            const auto magnitude = RoundToScale(parsed.exact, 4);
            const UInt128 limit = UInt128{1} << 63;
            if (!magnitude || (parsed.exact.negative ? *magnitude > limit : *magnitude >= limit))
                throw ScriptError(kOverflow);
            return parsed.exact.negative ? static_cast<int64_t>(UInt128{0} - *magnitude)
                                         : static_cast<int64_t>(*magnitude);
        }
        default: {
            const double v = ToDouble(value);
            if (!(std::fabs(v) <= kCurrencyLimit)) throw ScriptError(kOverflow);
            return RoundCurrency(v);
        }
    }
}

double ToDate(const Value& value) {
    double serial = 0;
    switch (value.Type()) {
        case VT_DATE: return value.AsDate();
        case VT_BSTR: {
            DATE date = 0;
            if (ParseOleDate(TrimView(value.AsString().View()), date)) return date;
            const auto number = ParseNumber(value.AsString().View());
            if (!number) RaiseMismatch();
            serial = *number;
            break;
        }
        default: serial = ToDouble(value); break;
    }
    if (!(serial > kFirstDate - 1 && serial < kDateLimit)) throw ScriptError(kOverflow);
    return serial;
}

bool ToBoolean(const Value& value) {
    switch (value.Type()) {
        case VT_BOOL: return value.AsBoolean();
        case VT_BSTR: {
            const std::u16string_view text = TrimView(value.AsString().View());
            if (EqualsNoCase(text, u"True")) return true;
            if (EqualsNoCase(text, u"False")) return false;
            const auto number = ParseNumber(text);
            if (!number) RaiseMismatch();
            return *number != 0;
        }
        case VT_DISPATCH: return ToBoolean(DefaultValue(value));
        default: return ToDouble(value) != 0;
    }
}

bool IsTrue(const Value& value) {
    if (value.IsNull() || value.IsEmpty()) return false;
    return ToBoolean(value);
}

std::u16string FormatDouble(double value) { return WidenAscii(FormatFloating(value, 15)); }
std::u16string FormatSingle(float value) { return WidenAscii(FormatFloating(value, 7)); }
std::u16string FormatCurrency(int64_t scaled) { return WidenAscii(ExactToText(ExactFromCurrency(CY{scaled}))); }
std::u16string FormatDate(double date) {
    std::u16string text = FormatOleDate(date);
    if (text.empty()) throw ScriptError(kOverflow);
    return text;
}

std::u16string ToTextString(const Value& value) {
    char buffer[32];
    auto integer = [&](long long v) {
        const auto r = std::to_chars(buffer, buffer + sizeof buffer, v);
        return WidenAscii(std::string_view(buffer, static_cast<size_t>(r.ptr - buffer)));
    };
    switch (value.Type()) {
        case VT_EMPTY: return {};
        case VT_NULL: throw ScriptError(kInvalidUseOfNull);
        case VT_BOOL: return value.AsBoolean() ? u"True" : u"False";
        case VT_UI1: return integer(value.AsByte());
        case VT_I2: return integer(value.AsInteger());
        case VT_I4: return integer(value.AsLong());
        case VT_R4: return FormatSingle(value.AsSingle());
        case VT_R8: return FormatDouble(value.AsDouble());
        case VT_CY: return FormatCurrency(value.AsCurrency());
        case VT_DATE: return FormatDate(value.AsDate());
        case VT_BSTR: return std::u16string(value.AsString().View());
        case VT_ERROR: return u"Error " + integer(ErrorNumberOfHResult(value.AsError()));
        case VT_DISPATCH: return ToTextString(DefaultValue(value));
        default: RaiseMismatch();
    }
}

ScriptString ToText(const Value& value) {
    if (value.IsString()) return value.AsString();
    return ScriptString(ToTextString(value));
}

Value ToNumeric(const Value& value) {
    switch (value.Type()) {
        case VT_EMPTY: return Value::Integer(0);
        case VT_BOOL: return Value::Integer(value.AsBoolean() ? -1 : 0);
        case VT_NULL: case VT_UI1: case VT_I2: case VT_I4: case VT_R4: case VT_R8: case VT_CY: case VT_DATE:
            return value;
        case VT_BSTR: {
            const auto number = ParseNumber(value.AsString().View());
            if (!number) RaiseMismatch();
            return Value::Double(*number);
        }
        case VT_DISPATCH: return ToNumeric(DefaultValue(value));
        default: RaiseMismatch();
    }
}

Value MakeDate(double serial) {
    if (!(serial > kFirstDate - 1 && serial < kDateLimit)) throw ScriptError(kOverflow);
    return Value::Date(serial);
}

}  // namespace korvel::script
