// Conversions between narrow text in a Windows code page and UTF-16,
// lenient as Windows is: decoding never fails on bad bytes and encoding
// never fails on characters the page lacks.
#ifndef KORVEL_PLATFORM_KERNEL_CODEPAGE_H
#define KORVEL_PLATFORM_KERNEL_CODEPAGE_H

#include <string>
#include <string_view>

namespace korvel::kernel {

constexpr int CP_ACP = 0;         // the system's ANSI page: 1252 here
constexpr int CP_OEMCP = 1;       // 437
constexpr int CP_MACCP = 2;       // 10000
constexpr int CP_THREAD_ACP = 3;  // 1252
constexpr int CP_UTF8 = 65001;

// True when the page can be converted: 0-3, 65001, 20127 (ASCII),
// 28591-28606 (ISO-8859-x), 10000 (Mac Roman), 20866/21866 (KOI8),
// 51932/20932 (EUC-JP), 54936 (GB18030) and any other page the C library
// knows as "CPnnn" (125x, 437, 850, 866, 874, 932, 936, 949, 950, ...).
bool IsValidCodePage(int codePage);

// Bytes to UTF-16. A byte (or sequence) the page cannot decode becomes
// U+FFFD, except that in the 125x and 874 pages an unassigned byte 0x80-0x9F
// becomes the control character of the same value, as Windows does, so the
// text survives a round trip. Empty for a page that is not valid.
std::u16string MultiByteToWide(int codePage, std::string_view bytes);

// UTF-16 to bytes. A character the page lacks (and an unpaired surrogate)
// becomes "?"; no best-fit substitution. Empty for a page that is not valid.
std::string WideToMultiByte(int codePage, std::u16string_view text);

}  // namespace korvel::kernel

#endif
