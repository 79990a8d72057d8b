/*
 * Finds one key in a connection string by scanning its pairs from the left and returning at the
 * first name that matches, so the earlier of two duplicates wins.
 */
#include "platform/ado/ConnectionString.h"

#include "platform/comrt/WideString.h"

namespace korvel {

std::optional<std::u16string> ConnectionStringValue(std::u16string_view text, std::u16string_view key) {
    size_t pos = 0;
    while (pos < text.size()) {
        const size_t equals = text.find(u'=', pos);
        // A tail with no equals sign, such as blanks after the last semicolon, ends the scan.
        if (equals == std::u16string_view::npos) break;
        const std::u16string name = Trim(text.substr(pos, equals - pos));
        size_t i = equals + 1;
        while (i < text.size() && (text[i] == u' ' || text[i] == u'\t')) ++i;
        std::u16string value;
        // Only a quoted value may hold semicolons or keep its outer blanks.
        if (i < text.size() && (text[i] == u'"' || text[i] == u'\'')) {
            const char16_t quote = text[i++];
            for (; i < text.size(); ++i) {
                if (text[i] == quote) {
                    if (i + 1 < text.size() && text[i + 1] == quote) {
                        value += quote;
                        ++i;
                        continue;
                    }
                    ++i;
                    break;
                }
                value += text[i];
            }
            // Text between the closing quote and the next semicolon is dropped; after an unclosed
            // quote, i is already at the end.
            const size_t end = text.find(u';', i);
            pos = end == std::u16string_view::npos ? text.size() : end + 1;
        } else {
            const size_t end = text.find(u';', i);
            const size_t stop = end == std::u16string_view::npos ? text.size() : end;
            value = Trim(text.substr(i, stop - i));
            pos = stop + (end == std::u16string_view::npos ? 0 : 1);
        }
        if (EqualsNoCase(name, key)) return value;
    }
    return std::nullopt;
}

}  // namespace korvel
