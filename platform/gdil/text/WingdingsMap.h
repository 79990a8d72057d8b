// The Unicode characters that match the glyphs of the Wingdings symbol
// font, for drawing its codes with a Unicode font when Wingdings itself is
// not installed.
#ifndef KORVEL_PLATFORM_GDIL_TEXT_WINGDINGSMAP_H
#define KORVEL_PLATFORM_GDIL_TEXT_WINGDINGSMAP_H

namespace korvel::gdil {

// The character for code 0x20-0xFF (also given as 0xF020-0xF0FF), or 0
// when the code has no Unicode counterpart.
char32_t WingdingsToUnicode(char32_t code);

}  // namespace korvel::gdil

#endif
