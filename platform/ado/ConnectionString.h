// Connection strings: "key=value" pairs separated by ";", keys without
// regard to case, values optionally in single or double quotes (a doubled
// quote inside stands for one). Of the keys only "Data Source", the path of
// the database file, is used; "Provider" and the rest are accepted and
// ignored.
#ifndef KORVEL_PLATFORM_ADO_CONNECTIONSTRING_H
#define KORVEL_PLATFORM_ADO_CONNECTIONSTRING_H

#include <optional>
#include <string>
#include <string_view>

namespace korvel {

// The value of `key` (compared without regard to case and surrounding
// blanks); nothing when the string does not name it.
std::optional<std::u16string> ConnectionStringValue(std::u16string_view text, std::u16string_view key);

}  // namespace korvel

#endif
