// Wide text helpers. Text inside the library is UTF-16 (std::u16string);
// UTF-8 appears only where the operating system or a library wants it.
#ifndef KORVEL_PLATFORM_COMRT_WIDESTRING_H
#define KORVEL_PLATFORM_COMRT_WIDESTRING_H

#include <string>
#include <string_view>

namespace korvel {

// UTF-16 to UTF-8. Unpaired surrogates become U+FFFD.
std::string ToUtf8(std::u16string_view text);
// UTF-8 to UTF-16. Malformed sequences become U+FFFD, one per bad byte.
std::u16string FromUtf8(std::string_view text);

// Simple case folding of one UTF-16 unit (Latin, Greek, Cyrillic and the
// rest of the basic plane that has a one-to-one lower case form).
char16_t ToLowerUnit(char16_t c);
char16_t ToUpperUnit(char16_t c);
std::u16string ToLower(std::u16string_view text);
std::u16string ToUpper(std::u16string_view text);

// Comparisons without regard to case, unit by unit after folding.
bool EqualsNoCase(std::u16string_view a, std::u16string_view b);
int CompareNoCase(std::u16string_view a, std::u16string_view b);

// Removes blanks, tabs, carriage returns and line feeds at both ends.
std::u16string Trim(std::u16string_view text);

// ASCII text widened unit by unit (for literals and numbers).
std::u16string WidenAscii(std::string_view text);

}  // namespace korvel

#endif
