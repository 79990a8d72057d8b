// Field lookup on road layers.
#ifndef KORVEL_ROUTING_ROADFIELDS_H
#define KORVEL_ROUTING_ROADFIELDS_H

#include "datasources/IGeoDS.h"

#include <string_view>

namespace korvel {

// The index of the field named `name` without regard to case; -1 for an
// empty name or one that names no field.
int FindRoadField(IFieldDesc* fields, std::u16string_view name);

}  // namespace korvel

#endif
