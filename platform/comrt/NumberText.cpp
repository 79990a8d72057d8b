/*
 * Turns text into an exact decimal or raw hex bits, and doubles back into text. ParseNumberText
 * trims its input, hands text that starts with "&H" to ParseHex, and otherwise walks it once with
 * a single index through sign, whole digits, fraction and exponent. On that walk a digit goes two
 * ways: through PushDigit into the exact value, and as a character into the pieces of `plain`.
 * Anything left after the walk makes the whole text not a number. FormatFloating shares no state
 * with the parser.
 */
#include "platform/comrt/NumberText.h"

#include <charconv>
#include <cmath>

#include "platform/comrt/WideString.h"

namespace korvel {

namespace {

constexpr int kMantissaDigits = 38;
// Exponents beyond this are out of every range already; capping keeps the
// arithmetic defined for absurd inputs like "1e99999999999".
constexpr int kExponentCap = 100000;

bool IsDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

int HexDigit(char16_t c) {
    if (IsDigit(c)) return c - u'0';
    if (c >= u'a' && c <= u'f') return c - u'a' + 10;
    if (c >= u'A' && c <= u'F') return c - u'A' + 10;
    return -1;
}

NumberTextStatus ParseHex(std::u16string_view digits, ParsedNumber& out) {
    if (digits.empty()) return NumberTextStatus::NotANumber;
    uint64_t value = 0;
    for (char16_t c : digits) {
        const int d = HexDigit(c);
        if (d < 0) return NumberTextStatus::NotANumber;
        // A set bit in the top four would be shifted out by the next digit. Testing the value and
        // not the digit count lets leading zeros through: sixteen zeros and a 1 still read as 1.
        if (value >> 60) {
            // Keep scanning: junk after too many digits is still not a number.
            for (char16_t rest : digits)
                if (HexDigit(rest) < 0) return NumberTextStatus::NotANumber;
            return NumberTextStatus::Overflow;
        }
        value = (value << 4) | static_cast<uint64_t>(d);
    }
    out.hex = true;
    out.hexValue = value;
    return NumberTextStatus::Number;
}

// Adds one significant digit to the mantissa, or notes it as dropped.
void PushDigit(ExactDecimal& exact, int& kept, int digit, bool fraction) {
    // Leading zeros use up none of the kept digits, but in a fraction they still move the point:
    // "0.05" ends as mantissa 5, exponent -2.
    if (exact.mantissa == 0 && digit == 0) {
        if (fraction) --exact.exponent;
        return;
    }
    if (kept < kMantissaDigits) {
        exact.mantissa = exact.mantissa * 10 + static_cast<unsigned>(digit);
        ++kept;
        if (fraction) --exact.exponent;
    } else {
        // A dropped whole digit still scales the number by ten, so a 39-digit integer keeps its
        // first 38 digits with exponent 1. A dropped fraction digit changes no scale. `sticky`
        // remembers that something nonzero was lost.
        if (!fraction) ++exact.exponent;
        if (digit != 0) exact.sticky = true;
    }
}

}  // namespace

NumberTextStatus ParseNumberText(std::u16string_view text, ParsedNumber& out) {
    out = ParsedNumber{};
    const std::u16string trimmed = Trim(text);
    std::u16string_view s = trimmed;
    if (s.size() >= 2 && s[0] == u'&' && (s[1] == u'H' || s[1] == u'h')) return ParseHex(s.substr(2), out);

    size_t i = 0;
    bool negative = false;
    if (i < s.size() && (s[i] == u'+' || s[i] == u'-')) negative = s[i++] == u'-';

    ExactDecimal exact;
    exact.negative = negative;
    std::string whole, fraction;
    int kept = 0;
    // Group sizes are not checked, so "1,2" reads as 12, but a second comma in a row ends the loop
    // and the text is then refused.
    for (; i < s.size(); ++i) {
        if (IsDigit(s[i])) {
            whole += static_cast<char>(s[i]);
            PushDigit(exact, kept, s[i] - u'0', false);
        } else if (s[i] == u',' && i > 0 && IsDigit(s[i - 1])) {
            continue;  // a thousands separator must follow a digit
        } else {
            break;
        }
    }
    if (i < s.size() && s[i] == u'.') {
        for (++i; i < s.size() && IsDigit(s[i]); ++i) {
            fraction += static_cast<char>(s[i]);
            PushDigit(exact, kept, s[i] - u'0', true);
        }
    }
    // Refuses a lone sign or a lone "."; "5." and ".5" both pass.
    if (whole.empty() && fraction.empty()) return NumberTextStatus::NotANumber;

    long exponent = 0;
    std::string exponentText;
    if (i < s.size() && (s[i] == u'e' || s[i] == u'E')) {
        ++i;
        bool exponentNegative = false;
        if (i < s.size() && (s[i] == u'+' || s[i] == u'-')) exponentNegative = s[i++] == u'-';
        const size_t start = i;
        // All digits are consumed even once the value stops growing, so a long exponent is not
        // mistaken for trailing junk. The last step taken starts below the cap, so the result is
        // at most 999999.
        for (; i < s.size() && IsDigit(s[i]); ++i)
            if (exponent < kExponentCap) exponent = exponent * 10 + (s[i] - u'0');
        if (i == start) return NumberTextStatus::NotANumber;
        if (exponentNegative) exponent = -exponent;
        exponentText = std::to_string(exponent);
    }
    if (i != s.size()) return NumberTextStatus::NotANumber;

    // "1,234.50e+03" gives mantissa 123450 with exponent -2 + 3 = 1, and `plain` "1234.50e3".
    exact.exponent = static_cast<int>(exact.exponent + exponent);
    out.exact = exact;
    out.plain.clear();
    if (negative) out.plain += '-';
    out.plain += whole.empty() ? std::string("0") : whole;
    if (!fraction.empty()) out.plain += '.' + fraction;
    if (!exponentText.empty()) out.plain += 'e' + exponentText;
    return NumberTextStatus::Number;
}

std::string FormatFloating(double value, int significant) {
    if (std::isnan(value)) return "NaN";
    if (std::isinf(value)) return value < 0 ? "-Infinity" : "Infinity";
    // Negative zero compares equal to zero, so it loses its sign here.
    if (value == 0) return "0";
    char buffer[64];
    // The general format picks plain or exponent notation and drops trailing zeros. No terminator
    // is written, so the string must end at result.ptr.
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, significant);
    std::string out(buffer, result.ptr);
    for (auto& c : out)
        if (c == 'e') c = 'E';
    return out;
}

}  // namespace korvel
