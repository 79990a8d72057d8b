// Shared argument handling of the built-in functions (internal to the
// script engine).
#ifndef KORVEL_PLATFORM_SCRIPT_BUILTINSUPPORT_H
#define KORVEL_PLATFORM_SCRIPT_BUILTINSUPPORT_H

#include <string>

#include "platform/script/ScriptBuiltins.h"
#include "platform/script/ScriptCoerce.h"
#include "platform/script/ScriptError.h"
#include "platform/script/ScriptValue.h"

namespace korvel::script::builtin {

inline bool Present(const Value* args, int count, int i) { return i < count && !args[i].IsMissing(); }

// A left-out argument counts as Empty.
inline const Value& Arg(const Value* args, int count, int i) {
    static const Value kEmpty;
    return Present(args, count, i) ? args[i] : kEmpty;
}

// An integer argument that may not be Null.
inline int32_t LongArg(const Value* args, int count, int i, int32_t fallback) {
    if (!Present(args, count, i)) return fallback;
    if (args[i].IsNull()) throw ScriptError(kInvalidUseOfNull);
    return ToLong(args[i]);
}

// Text of an argument that may not be Null.
inline std::u16string StrictTextOf(const Value& v) {
    if (v.IsNull()) throw ScriptError(kInvalidUseOfNull);
    return ToTextString(v);
}

// The compare argument: 0 binary, 1 text; anything else raises 5.
inline bool TextCompareArg(const Value* args, int count, int i) {
    const int32_t mode = LongArg(args, count, i, 0);
    if (mode != 0 && mode != 1) throw ScriptError(kInvalidProcedureCall);
    return mode == 1;
}

// Windows-1252 for Chr and Asc: the code of a unit, or '?' when the unit
// has none; and the unit of a code 0-255.
int AnsiCodeOf(char16_t unit);
char16_t UnitOfAnsi(int code);

}  // namespace korvel::script::builtin

#endif
