// Exact decimal numbers for VARIANT conversions: currency, DECIMAL and
// numeric text go through this form so that rounding to an integer or to
// four decimals happens on the decimal digits, not on a binary double.
#ifndef KORVEL_PLATFORM_COMRT_EXACTDECIMAL_H
#define KORVEL_PLATFORM_COMRT_EXACTDECIMAL_H

#include <korvel/automation.h>

#include <cstdint>
#include <optional>
#include <string>

namespace korvel {

using UInt128 = unsigned __int128;

// The value (-1)^negative × mantissa × 10^exponent. The mantissa keeps up to
// 38 digits; `sticky` records nonzero digits dropped beyond them, which only
// matter when rounding a tie.
struct ExactDecimal {
    bool negative = false;
    UInt128 mantissa = 0;
    int exponent = 0;
    bool sticky = false;

    [[nodiscard]] bool IsZero() const { return mantissa == 0 && !sticky; }
};

[[nodiscard]] ExactDecimal ExactFromSigned(int64_t value);
[[nodiscard]] ExactDecimal ExactFromUnsigned(uint64_t value);
[[nodiscard]] ExactDecimal ExactFromCurrency(CY value);
// Empty when the DECIMAL is malformed (scale above 28).
[[nodiscard]] std::optional<ExactDecimal> ExactFromDecimal(const DECIMAL& value);

// The magnitude of value × 10^scale rounded half to even to an integer;
// empty when it does not fit 128 bits.
[[nodiscard]] std::optional<UInt128> RoundToScale(const ExactDecimal& value, int scale);

// The nearest double; empty when the magnitude is beyond the double range
// (values too small for it give zero).
[[nodiscard]] std::optional<double> ExactToDouble(const ExactDecimal& value);

// A DECIMAL with as many fraction digits as fit 96 bits and a scale of at
// most 28, rounded half to even; empty when the integer part does not fit.
[[nodiscard]] std::optional<DECIMAL> ExactToDecimal(const ExactDecimal& value);

// Plain decimal text ("-1234.5", "0.0001"), no exponent, no trailing zeros
// after the point; C locale.
[[nodiscard]] std::string ExactToText(const ExactDecimal& value);

// Decimal digits of a 128-bit magnitude.
[[nodiscard]] std::string DigitsOf(UInt128 value);

}  // namespace korvel

#endif
