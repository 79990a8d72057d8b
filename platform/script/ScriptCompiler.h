// Compiles script text: a program of Sub and Function procedures, or one
// expression. Every name is bound at compile time; a name that is neither
// a local, a procedure, a named item, a built-in nor a constant is a
// compile error (500), so a misspelt function never reaches run time.
#ifndef KORVEL_PLATFORM_SCRIPT_SCRIPTCOMPILER_H
#define KORVEL_PLATFORM_SCRIPT_SCRIPTCOMPILER_H

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/script/ScriptAst.h"

namespace korvel::script {

// What the engine already knows when a block is compiled.
class CompileEnvironment {
public:
    virtual int32_t FindItem(std::u16string_view name) const = 0;
    // The slot of an existing procedure, -1 when there is none.
    virtual int32_t FindProcedure(std::u16string_view name) const = 0;
    virtual int32_t ProcedureCount() const = 0;
    virtual const Procedure* ProcedureAt(int32_t slot) const = 0;

protected:
    ~CompileEnvironment() = default;
};

struct CompiledProcedure {
    int32_t slot;  // existing slot of the same name, or a new one
    std::shared_ptr<const Procedure> procedure;
};

struct CompiledBlock {
    std::vector<CompiledProcedure> procedures;
};

// A program block. Raises ScriptError with the position set. `firstLine`
// numbers the text's first line.
CompiledBlock CompileProgram(std::u16string_view text, int32_t firstLine, const CompileEnvironment& env);

// One expression outside any procedure (no locals).
std::unique_ptr<Node> CompileExpression(std::u16string_view text, const CompileEnvironment& env);

// Raises ScriptError unless `text` is exactly one expression, optionally
// followed by a comment, on one line: no statement separator, no line
// break, no continuation. Names are not checked.
void CheckSingleExpression(std::u16string_view text);

// Deepest expression tree and deepest nesting the compiler accepts; deeper
// text fails with error 28 instead of exhausting the stack.
constexpr int32_t kMaxTreeHeight = 1000;
constexpr int32_t kMaxNesting = 200;

}  // namespace korvel::script

#endif
