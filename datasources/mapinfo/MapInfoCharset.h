// The character set a MapInfo table declares, and its code page.
#ifndef KORVEL_DATASOURCES_MAPINFO_MAPINFOCHARSET_H
#define KORVEL_DATASOURCES_MAPINFO_MAPINFOCHARSET_H

#include <string>
#include <string_view>

namespace korvel {

// The code page of a MapInfo character set name, compared without regard to
// case: "WindowsCyrillic" 1251, "UTF-8" 65001. "Neutral" answers -1, "ANSI"
// and unknown names 0; a source keeps its code page 0 for any answer below
// 1.
int MapInfoCharsetCodePage(std::string_view name);

// The character set named in the header of the table at `path`: the
// "!charset" line of a ".TAB" (table, view or seamless table) or the
// "Charset" clause of a MIF header. Empty when the header names none or the
// file cannot be read.
std::string ReadMapInfoCharset(std::u16string_view path);

}  // namespace korvel

#endif
