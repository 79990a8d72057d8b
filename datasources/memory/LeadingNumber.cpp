#include "datasources/memory/LeadingNumber.h"

#include "datasources/dbf/CxBaseRecord.h"

#include <string>

namespace korvel {

namespace {

// Only ASCII can belong to a number: anything else ends it.
std::string NumberPrefix(std::u16string_view text) {
    std::string narrow;
    narrow.reserve(std::min<size_t>(text.size(), 64));
    for (char16_t c : text) {
        if (c >= 0x80 || c == 0) break;
        narrow.push_back(static_cast<char>(c));
        if (narrow.size() >= 512) break;
    }
    return narrow;
}

}  // namespace

int32_t LeadingInteger(std::u16string_view text) { return DbfTextToInt32(NumberPrefix(text)); }

double LeadingDouble(std::u16string_view text) { return DbfTextToDouble(NumberPrefix(text)); }

}  // namespace korvel
