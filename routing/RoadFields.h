// Field lookup on road layers.
#ifndef KORVEL_ROUTING_ROADFIELDS_H
#define KORVEL_ROUTING_ROADFIELDS_H

#include "datasources/IGeoDS.h"
#include "datasources/IRecset.h"

#include <string>

#include <string_view>

namespace korvel {

// The index of the field named `name` without regard to case; -1 for an
// empty name or one that names no field.
int FindRoadField(IFieldDesc* fields, std::u16string_view name);

// The field's value as text. Sources answer GetString with 0 for an empty
// value, so the typed value decides between an empty text and a failure.
bool ReadFieldText(IShapeAttr* attributes, int field, std::u16string* text);

}  // namespace korvel

#endif
