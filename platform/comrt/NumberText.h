// Numbers as text, the way automation hosts write them in the en-US locale.
// Always the C locale: a "." decimal point and "," thousands separator,
// whatever locale the process runs in.
#ifndef KORVEL_PLATFORM_COMRT_NUMBERTEXT_H
#define KORVEL_PLATFORM_COMRT_NUMBERTEXT_H

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/comrt/ExactDecimal.h"

namespace korvel {

enum class NumberTextStatus { Number, NotANumber, Overflow };

struct ParsedNumber {
    // "&H" text: the bits as written, to be fitted to the target's width.
    bool hex = false;
    uint64_t hexValue = 0;
    // Decimal text: the exact value, and the same digits as plain ASCII
    // ("-1234.5e3") for a correctly rounded binary conversion.
    ExactDecimal exact;
    std::string plain;
};

// Reads blanks, an optional sign, digits with "," between them in the whole
// part, an optional "." fraction and "e" exponent, blanks; or "&H" and up to
// 16 hex digits. Overflow only for hex text longer than 64 bits.
[[nodiscard]] NumberTextStatus ParseNumberText(std::u16string_view text, ParsedNumber& out);

// `value` with at most `significant` significant digits: plain notation for
// decimal exponents from -5 up to significant - 1, else "1.5E+20"/"1E-05";
// no trailing zeros; negative zero as "0".
[[nodiscard]] std::string FormatFloating(double value, int significant);

}  // namespace korvel

#endif
