// Finding a record's field by name.
#ifndef KORVEL_DATASOURCES_RECORDSET_FIELDLOOKUP_H
#define KORVEL_DATASOURCES_RECORDSET_FIELDLOOKUP_H

#include "datasources/IGeoDS.h"

#include <string_view>

namespace korvel {

// The index of the first field named `name` without regard to case; -1 when
// none is.
[[nodiscard]] int FindFieldNoCase(IFieldDesc* fields, std::u16string_view name);

}  // namespace korvel

#endif
