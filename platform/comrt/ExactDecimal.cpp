/*
 * Turns 64-bit integers, currency and DECIMAL values into a sign, a 128-bit mantissa and a power
 * of ten, and turns that form into doubles, DECIMALs and text. RoundToScale does the rounding, and
 * ExactToDecimal calls it repeatedly to find a scale that fits. DigitsOf supplies the digits for
 * both text output and the double conversion. The functions share no state, and results that don't
 * fit come back as an empty optional.
 */
#include "platform/comrt/ExactDecimal.h"

#include <charconv>
#include <system_error>

namespace korvel {

namespace {

constexpr int kMaxPower = 38;  // 10^38 is the largest power of ten in 128 bits
constexpr int kMaxDecimalScale = 28;
constexpr UInt128 kDecimalLimit = (UInt128{1} << 96) - 1;

// `n` must stay within 0 to kMaxPower, or the product wraps.
UInt128 PowerOfTen(int n) {
    UInt128 p = 1;
    for (int i = 0; i < n; ++i) p *= 10;
    return p;
}

}  // namespace

ExactDecimal ExactFromSigned(int64_t value) {
    ExactDecimal out;
    out.negative = value < 0;
    // Negating through unsigned arithmetic keeps INT64_MIN defined.
    out.mantissa = value < 0 ? UInt128{0 - static_cast<uint64_t>(value)} : UInt128(static_cast<uint64_t>(value));
    return out;
}

ExactDecimal ExactFromUnsigned(uint64_t value) {
    ExactDecimal out;
    out.mantissa = value;
    return out;
}

ExactDecimal ExactFromCurrency(CY value) {
    ExactDecimal out = ExactFromSigned(value.int64);
    // Currency counts ten-thousandths, so a stored 12345 means 1.2345.
    out.exponent = -4;
    return out;
}

std::optional<ExactDecimal> ExactFromDecimal(const DECIMAL& value) {
    if (value.scale > kMaxDecimalScale) return std::nullopt;
    ExactDecimal out;
    out.negative = (value.sign & DECIMAL_NEG) != 0;
    out.mantissa = (UInt128{value.Hi32} << 64) | value.Lo64;
    out.exponent = -static_cast<int>(value.scale);
    return out;
}

std::optional<UInt128> RoundToScale(const ExactDecimal& value, int scale) {
    if (value.mantissa == 0) return UInt128{0};
    const long shift = static_cast<long>(value.exponent) + scale;
    if (shift >= 0) {
        // A nonzero mantissa times 10^39 or more exceeds 128 bits whatever its digits.
        if (shift > kMaxPower) return std::nullopt;
        UInt128 out = value.mantissa;
        for (long i = 0; i < shift; ++i) {
            if (out > ~UInt128{0} / 10) return std::nullopt;
            out *= 10;
        }
        return out;
    }
    // Every mantissa is below half of 10^39, so deeper cuts round to zero.
    if (-shift > kMaxPower) return UInt128{0};
    const UInt128 divisor = PowerOfTen(static_cast<int>(-shift));
    UInt128 quotient = value.mantissa / divisor;
    const UInt128 remainder = value.mantissa % divisor;
    const UInt128 rest = divisor - remainder;  // compared instead of doubling, which could overflow
    // A tie goes to the even quotient: 2.5 gives 2 and 3.5 gives 4. With `sticky` set the value
    // lies just above the tie, so 2.5 then gives 3.
    const bool up = remainder > rest || (remainder == rest && (value.sticky || (quotient & 1) != 0));
    if (up) ++quotient;
    return quotient;
}

std::string DigitsOf(UInt128 value) {
    if (value == 0) return "0";
    // A 128-bit value has at most 39 digits, which are produced last digit first and reversed
    // below.
    char buffer[48];
    int n = 0;
    while (value != 0) {
        buffer[n++] = static_cast<char>('0' + static_cast<int>(value % 10));
        value /= 10;
    }
    std::string out;
    out.reserve(n);
    while (n > 0) out += buffer[--n];
    return out;
}

std::optional<double> ExactToDouble(const ExactDecimal& value) {
    if (value.mantissa == 0) return value.negative ? -0.0 : 0.0;
    std::string text = value.negative ? "-" : "";
    text += DigitsOf(value.mantissa);
    text += 'e';
    text += std::to_string(value.exponent);
    double out = 0;
    const auto result = std::from_chars(text.data(), text.data() + text.size(), out);
    if (result.ec == std::errc::result_out_of_range) {
        // from_chars reports overflow and underflow with the same code. A mantissa of at most 39
        // digits can only overflow with a positive exponent and only underflow with a negative
        // one, so the sign tells them apart.
        if (value.exponent > 0) return std::nullopt;
        return value.negative ? -0.0 : 0.0;
    }
    return out;
}

std::optional<DECIMAL> ExactToDecimal(const ExactDecimal& value) {
    // Largest scale that keeps the rounded mantissa within 96 bits.
    int scale = value.exponent < 0 ? -value.exponent : 0;
    if (scale > kMaxDecimalScale) scale = kMaxDecimalScale;
    std::optional<UInt128> mantissa;
    // Each pass rounds the original value again, not the previous result, so no rounding is done
    // twice. For example, 2^96 with exponent -1 is one above the limit at scale 1, and fits at
    // scale 0 with a digit fewer.
    for (;; --scale) {
        mantissa = RoundToScale(value, scale);
        if (mantissa && *mantissa <= kDecimalLimit) break;
        if (scale == 0) return std::nullopt;
    }
    DECIMAL out{};
    out.scale = static_cast<BYTE>(scale);
    // A negative value that rounds to zero loses its sign.
    out.sign = value.negative && *mantissa != 0 ? DECIMAL_NEG : 0;
    out.Hi32 = static_cast<uint32_t>(*mantissa >> 64);
    out.Lo64 = static_cast<uint64_t>(*mantissa);
    return out;
}

std::string ExactToText(const ExactDecimal& value) {
    std::string digits = DigitsOf(value.mantissa);
    if (value.mantissa == 0) return "0";
    std::string out = value.negative ? "-" : "";
    if (value.exponent >= 0) {
        out += digits;
        out.append(static_cast<size_t>(value.exponent), '0');
        return out;
    }
    const size_t fraction = static_cast<size_t>(-static_cast<long>(value.exponent));
    // Pads so that at least one digit stands before the point: mantissa 5 with exponent -4 becomes
    // "00005", split into "0" and "0005", giving 0.0005.
    if (digits.size() <= fraction) digits.insert(0, fraction - digits.size() + 1, '0');
    std::string whole = digits.substr(0, digits.size() - fraction);
    std::string part = digits.substr(digits.size() - fraction);
    while (!part.empty() && part.back() == '0') part.pop_back();
    out += whole;
    if (!part.empty()) out += '.' + part;
    return out;
}

}  // namespace korvel
