// Runs compiled procedures and expressions. The interpreter keeps no state
// of its own between calls: locals live on the C++ stack, so one compiled
// program can run on several engines at once.
#ifndef KORVEL_PLATFORM_SCRIPT_SCRIPTINTERPRETER_H
#define KORVEL_PLATFORM_SCRIPT_SCRIPTINTERPRETER_H

#include <korvel/automation.h>

#include <cstdint>

#include "platform/script/ScriptAst.h"
#include "platform/script/ScriptBuiltins.h"

namespace korvel::script {

// What a running engine offers the code it runs.
class ScriptRuntime {
public:
    // The object of named item `index` (fetched from the host on first
    // use); raises 424 when the host cannot supply it.
    virtual IDispatch* ItemObject(int32_t index) = 0;
    virtual const Procedure* ProcedureAt(int32_t slot) const = 0;
    virtual BuiltinState& Builtins() = 0;

protected:
    ~ScriptRuntime() = default;
};

// Deepest chain of procedure calls; deeper recursion raises 28.
constexpr int32_t kMaxCallDepth = 200;

class Interpreter {
public:
    explicit Interpreter(ScriptRuntime& runtime) : runtime_(runtime) {}

    // Runs a procedure with `count` arguments (missing ones as
    // Value::Missing()); a Sub gives Empty. Raises ScriptError.
    Value Call(const Procedure& procedure, const Value* args, size_t count);
    // Evaluates an expression compiled outside any procedure.
    Value Evaluate(const Node& expression);

private:
    enum class Flow { Next, ExitFor, ExitProcedure };

    Value Eval(const Node& n, Value* locals);
    Value EvalNode(const Node& n, Value* locals);
    Flow Run(const StmtList& list, Value* locals);
    Flow Exec(const Stmt& s, Value* locals);
    Flow ExecFor(const Stmt& s, Value* locals);
    Value Index(const Value& target, const Value* args, size_t count, const Node& n);

    ScriptRuntime& runtime_;
    int32_t depth_ = 0;
};

}  // namespace korvel::script

#endif
