// The system's lookup of a field by name.
#ifndef KORVEL_DATASOURCES_FINDFIELDINDEX_H
#define KORVEL_DATASOURCES_FINDFIELDINDEX_H

#include "datasources/IGeoDS.h"

#include <string_view>

namespace korvel {

// The first index whose name equals `name` without regard to case; -1 for
// an empty name, when none matches, or when reading a name fails (the
// search stops there).
[[nodiscard]] int FindFieldIndex(IFieldDesc* fields, std::u16string_view name);

}  // namespace korvel

#endif
