// Reading one section of an INI file the way Windows' private-profile
// section call delivers it.
#ifndef KORVEL_PLATFORM_KERNEL_PROFILESECTION_H
#define KORVEL_PLATFORM_KERNEL_PROFILESECTION_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace korvel::kernel {

// Settings in text: a larger file is no INI file.
inline constexpr int64_t kMostProfileFileBytes = int64_t{4} << 20;

// The entries of the first section named `section` (compared without
// regard to case), as a list of zero-terminated strings followed by one
// empty string: u"a=1\0b=2\0\0". Blanks around keys, values and lines are
// dropped ("a = 1" gives "a=1"); blank lines and lines starting with ";"
// are skipped; a line without "=" is kept as it stands. Empty when the
// file cannot be read, the section is missing or has no entries.
//
// At most `capacity` characters come back, final zeros included: a longer
// list is cut to capacity - 2 characters and closed with two zeros, so a
// reader walking it stops where it was cut.
//
// The file may be UTF-16 (with its byte-order mark) or UTF-8; bytes that
// are not UTF-8 are read in code page 1252.
//
// Only a regular file of at most kMostProfileFileBytes is read: anything
// else (a pipe, a device, a huge file) reads as no file.
std::u16string GetPrivateProfileSection(std::u16string_view section, std::u16string_view path, size_t capacity);

}  // namespace korvel::kernel

#endif
