// The language's built-in functions and named constants, and the names this
// engine refuses (object creation, evaluation of text, dialogs, locale
// changes): scripts here compute values from the data they are handed and
// reach nothing else.
#ifndef KORVEL_PLATFORM_SCRIPT_SCRIPTBUILTINS_H
#define KORVEL_PLATFORM_SCRIPT_SCRIPTBUILTINS_H

#include <cstdint>
#include <string_view>

#include "platform/script/ScriptValue.h"

namespace korvel::script {

// Per-engine state that built-ins keep between calls.
struct BuiltinState {
    uint32_t rndSeed = 0x50000;  // the generator's documented start
};

// Arguments arrive evaluated, left out ones as Value::Missing().
using BuiltinFn = Value (*)(BuiltinState& state, const Value* args, int count);

struct BuiltinDesc {
    std::u16string_view name;
    int8_t minArgs;
    int8_t maxArgs;  // -1: any number
    BuiltinFn fn;
};

// Without regard to case; null when there is no such function.
const BuiltinDesc* FindBuiltin(std::u16string_view name);
// A named constant (vbCrLf, vbTextCompare, ...); false when there is none.
bool FindConstant(std::u16string_view name, Value& out);
// Names refused at compile time with error 70.
bool IsRejectedName(std::u16string_view name);

// The groups of built-ins, each defined in its own source file.
struct BuiltinTable {
    const BuiltinDesc* entries;
    size_t count;
};
BuiltinTable ConversionBuiltins();
BuiltinTable StringBuiltins();
BuiltinTable MathBuiltins();
BuiltinTable DateBuiltins();
BuiltinTable FormatBuiltins();
BuiltinTable InfoBuiltins();

}  // namespace korvel::script

#endif
