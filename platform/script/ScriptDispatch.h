// Calls from scripts into automation objects: member lookup by name, and
// Invoke with the arguments converted to VARIANTs and failures turned into
// script errors (an object's own exception keeps its description).
#ifndef KORVEL_PLATFORM_SCRIPT_SCRIPTDISPATCH_H
#define KORVEL_PLATFORM_SCRIPT_SCRIPTDISPATCH_H

#include <korvel/automation.h>

#include <cstddef>
#include <string_view>

#include "platform/script/ScriptValue.h"

namespace korvel::script {

// The DISPID of `name` on `object`; raises 438 when the object has no such
// member and 91 for Nothing.
DISPID LookupMember(IDispatch* object, std::u16string_view name);

// Calls the member `id` with `args` in source order (missing arguments
// are Value::Missing()). `flags` are DISPATCH_METHOD and/or
// DISPATCH_PROPERTYGET. `name` only labels errors.
Value InvokeMember(IDispatch* object, DISPID id, WORD flags, const Value* args, size_t count,
                   std::u16string_view name);

// Assigns `value` to the property `id`, with `args` as its indexes.
void PutMember(IDispatch* object, DISPID id, const Value* args, size_t count, const Value& value,
               std::u16string_view name);

}  // namespace korvel::script

#endif
