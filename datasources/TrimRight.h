// Trailing white space off a field's text.
#ifndef KORVEL_DATASOURCES_TRIMRIGHT_H
#define KORVEL_DATASOURCES_TRIMRIGHT_H

#include <string>

namespace korvel {

// The text without its trailing blanks, tabs and line ends: fixed-width
// and padded columns come back with them.
inline std::u16string TrimRight(std::u16string text) {
    while (!text.empty() && (text.back() == u' ' || text.back() == u'\t' || text.back() == u'\r' ||
                             text.back() == u'\n'))
        text.pop_back();
    return text;
}

}  // namespace korvel

#endif
