/*
 * Executes compiled script trees by walking them recursively. Call sets up a frame of local slots
 * and runs the body through Run and Exec, which go to Eval for each expression; a procedure node
 * in an expression leads back into Call. Statements report how they ended as a Flow value, which
 * travels up until a loop or the procedure absorbs it. Failures travel as ScriptError exceptions,
 * gaining a position in Eval or Exec and the source text in Call. The runtime supplies host
 * objects, procedures and builtin state.
 */
#include "platform/script/ScriptInterpreter.h"

#include <memory>
#include <new>

#include "platform/script/ScriptCoerce.h"
#include "platform/script/ScriptDispatch.h"
#include "platform/script/ScriptError.h"
#include "platform/script/ScriptOperators.h"

namespace korvel::script {

namespace {

// Argument values of one call, on the stack for the usual few.
class Arguments {
public:
    // Up to 6 values use the inline array; a seventh moves the whole list to the heap. data()
    // hides the difference, so the two are never mixed.
    explicit Arguments(size_t count) : count_(count) {
        if (count > kInline) heap_ = std::make_unique<Value[]>(count);
    }
    Value* data() { return heap_ ? heap_.get() : inline_; }
    size_t size() const { return count_; }

private:
    static constexpr size_t kInline = 6;
    size_t count_;
    Value inline_[kInline];
    std::unique_ptr<Value[]> heap_;
};

// Compare is told whether an operand was written as a hard constant in the source, which the value
// alone does not show.
bool IsHardOperand(const Node& n) { return n.kind == NodeKind::Constant && n.hard; }

// True when evaluating the tree can change no variable of the frame: no
// procedure or object is called (indexing may call an object's default
// member), so no argument passed by reference can be written.
bool LeavesLocalsAlone(const Node& n) {
    switch (n.kind) {
        case NodeKind::Constant:
        case NodeKind::Local:
        case NodeKind::Builtin:
        case NodeKind::Negate:
        case NodeKind::Not:
        case NodeKind::Binary:
        case NodeKind::Compare:
        case NodeKind::Is:
            // One unsuitable node anywhere below makes the whole tree unsuitable, so a builtin
            // with a procedure call among its arguments is refused.
            for (const auto& child : n.children)
                if (!LeavesLocalsAlone(*child)) return false;
            return true;
        default: return false;
    }
}

// `s = s & x`, the way a text is built piece by piece: appended in place,
// so a loop over a long text is linear rather than quadratic.
bool IsSelfAppend(const Stmt& s) {
    // The left operand must be the very slot being assigned, and the right one must not be able to
    // change that slot before the append happens.
    const Node& v = *s.value;
    return v.kind == NodeKind::Binary && v.binaryOp == BinaryOp::Concat && v.children.size() == 2 &&
           v.children[0]->kind == NodeKind::Local && v.children[0]->index == s.slot &&
           LeavesLocalsAlone(*v.children[1]);
}

// The member DISPID, looked up once per tree node and kept.
DISPID MemberId(std::atomic<DISPID>& cache, IDispatch* object, const std::u16string& name) {
    DISPID id = cache.load(std::memory_order_relaxed);
    if (id == DISPID_UNKNOWN) {
        id = LookupMember(object, name);
        cache.store(id, std::memory_order_relaxed);
    }
    return id;
}

// Counts one level of procedure nesting for as long as it lives, including when an exception
// unwinds the call.
class DepthGuard {
public:
    explicit DepthGuard(int32_t& depth) : depth_(depth) {
        if (++depth_ > kMaxCallDepth) {
            // A destructor does not run for an object whose constructor threw, so the count is
            // taken back by hand. Call 200 in a chain still runs; call 201 raises error 28.
            --depth_;
            throw ScriptError(kOutOfStackSpace);
        }
    }
    ~DepthGuard() { --depth_; }

private:
    int32_t& depth_;
};

}  // namespace

Value Interpreter::Call(const Procedure& procedure, const Value* args, size_t count) {
    DepthGuard guard(depth_);
    Arguments locals(static_cast<size_t>(procedure.localCount));
    Value* frame = locals.data();
    // Parameters take the first slots of the frame. Arguments beyond the frame's size are dropped,
    // and slots without an argument keep a default Value.
    for (size_t i = 0; i < count && i < locals.size(); ++i) frame[i] = args[i];
    try {
        Run(procedure.body, frame);
    } catch (ScriptError& e) {
        // Only the innermost procedure sets the text, since the error's line refers to that
        // procedure's source and not to its callers'.
        if (!e.SourceText()) e.SetSourceText(procedure.source);
        throw;
    }
    // The frame is about to be destroyed, so the result can be moved out. A negative slot means
    // the procedure returns nothing.
    if (procedure.resultSlot >= 0) return std::move(frame[procedure.resultSlot]);
    return Value();
}

// There is no frame here, so the expression must not contain Local nodes, which would index a null
// pointer.
Value Interpreter::Evaluate(const Node& expression) { return Eval(expression, nullptr); }

// Each subexpression passes through here, so the deepest failing node sets the position first and
// the outer levels leave it alone. Running out of memory becomes script error 7, so callers handle
// a single exception type.
Value Interpreter::Eval(const Node& n, Value* locals) {
    try {
        return EvalNode(n, locals);
    } catch (ScriptError& e) {
        if (!e.HasPosition()) e.SetPosition(n.line, n.column);
        throw;
    } catch (const std::bad_alloc&) {
        ScriptError e(kOutOfMemory);
        e.SetPosition(n.line, n.column);
        throw e;
    }
}

Value Interpreter::EvalNode(const Node& n, Value* locals) {
    switch (n.kind) {
        case NodeKind::Constant: return n.value;
        case NodeKind::Local: return locals[n.index];
        case NodeKind::Item: return Value::Object(runtime_.ItemObject(n.index));
        case NodeKind::Negate: return Negate(Eval(*n.children[0], locals));
        case NodeKind::Not: return LogicalNot(Eval(*n.children[0], locals));
        case NodeKind::Binary: {
            // Both operands are evaluated, left before right, whatever the operator is; nothing
            // short-circuits. Separate statements fix that order, which function arguments would
            // not.
            const Value left = Eval(*n.children[0], locals);
            const Value right = Eval(*n.children[1], locals);
            return ApplyBinary(n.binaryOp, left, right);
        }
        case NodeKind::Compare: {
            const Node& l = *n.children[0];
            const Node& r = *n.children[1];
            const Value left = Eval(l, locals);
            const Value right = Eval(r, locals);
            return Compare(n.compareOp, left, IsHardOperand(l), right, IsHardOperand(r));
        }
        case NodeKind::Is: {
            const Value left = Eval(*n.children[0], locals);
            const Value right = Eval(*n.children[1], locals);
            return SameObject(left, right);
        }
        case NodeKind::ItemCall: {
            IDispatch* object = runtime_.ItemObject(n.index);
            Arguments args(n.children.size());
            for (size_t i = 0; i < n.children.size(); ++i) args.data()[i] = Eval(*n.children[i], locals);
            return InvokeMember(object, DISPID_VALUE, DISPATCH_METHOD | DISPATCH_PROPERTYGET, args.data(), args.size(),
                                n.name);
        }
        case NodeKind::Procedure: {
            Arguments args(n.children.size());
            // Arguments are evaluated before the procedure is looked up and before Call counts a
            // level. A failing argument is therefore reported ahead of a missing procedure, and in
            // f(f(1)) the inner call has ended when the outer one starts.
            for (size_t i = 0; i < n.children.size(); ++i) args.data()[i] = Eval(*n.children[i], locals);
            const Procedure* procedure = runtime_.ProcedureAt(n.index);
            if (!procedure) throw ScriptError(kVariableUndefined, n.name);
            return Call(*procedure, args.data(), args.size());
        }
        case NodeKind::Builtin: {
            Arguments args(n.children.size());
            for (size_t i = 0; i < n.children.size(); ++i) args.data()[i] = Eval(*n.children[i], locals);
            return n.builtin->fn(runtime_.Builtins(), args.data(), static_cast<int>(args.size()));
        }
        case NodeKind::Index: {
            const Value target = Eval(*n.children[0], locals);
            // Child 0 is the target and the rest are the arguments, so the node needs at least one
            // child.
            const size_t count = n.children.size() - 1;
            Arguments args(count);
            for (size_t i = 0; i < count; ++i) args.data()[i] = Eval(*n.children[i + 1], locals);
            return Index(target, args.data(), count, n);
        }
        case NodeKind::Member: {
            const Value object = Eval(*n.children[0], locals);
            // Checked before the arguments are evaluated, so they have no side effects when the
            // target is not an object.
            if (!object.IsObject()) throw ScriptError(kObjectRequired);
            const size_t count = n.children.size() - 1;
            Arguments args(count);
            for (size_t i = 0; i < count; ++i) args.data()[i] = Eval(*n.children[i + 1], locals);
            const DISPID id = MemberId(n.memberId, object.AsObject(), n.name);
            return InvokeMember(object.AsObject(), id, DISPATCH_METHOD | DISPATCH_PROPERTYGET, args.data(), count,
                                n.name);
        }
        // A Name node cannot be evaluated and ends in the syntax error below.
        case NodeKind::Name: break;
    }
    throw ScriptError(kSyntaxError);
}

Value Interpreter::Index(const Value& target, const Value* args, size_t count, const Node& n) {
    if (target.IsArray()) {
        const ArrayData& array = target.AsArray();
        if (count != 1) throw ScriptError(kSubscriptOutOfRange);
        // Subtracts in 64 bits so that an extreme index cannot overflow. With lowerBound 0 and 3
        // items, 2 is the last valid index and 3 raises error 9.
        const int64_t index = static_cast<int64_t>(ToLong(args[0])) - array.lowerBound;
        if (index < 0 || index >= static_cast<int64_t>(array.items.size())) throw ScriptError(kSubscriptOutOfRange);
        return array.items[static_cast<size_t>(index)];
    }
    if (target.IsObject())
        return InvokeMember(target.AsObject(), DISPID_VALUE, DISPATCH_METHOD | DISPATCH_PROPERTYGET, args, count,
                            n.children[0]->name);
    // Empty parentheses after a plain value give the value itself.
    if (count == 0) return target;
    throw ScriptError(kTypeMismatch, n.children[0]->name);
}

Interpreter::Flow Interpreter::Run(const StmtList& list, Value* locals) {
    for (const auto& s : list) {
        const Flow flow = Exec(*s, locals);
        if (flow != Flow::Next) return flow;
    }
    return Flow::Next;
}

Interpreter::Flow Interpreter::Exec(const Stmt& s, Value* locals) {
    try {
        switch (s.kind) {
            case StmtKind::Assign:
                if (locals[s.slot].IsString() && IsSelfAppend(s)) {
                    const Value right = Eval(*s.value->children[1], locals);
                    // When the append is refused, control falls through and the whole expression
                    // is evaluated the ordinary way.
                    if (ConcatInPlace(locals[s.slot], right)) return Flow::Next;
                }
                locals[s.slot] = Eval(*s.value, locals);
                return Flow::Next;
            case StmtKind::MemberAssign: {
                const Value object = Eval(*s.object, locals);
                if (!object.IsObject()) throw ScriptError(kObjectRequired);
                Arguments args(s.memberArgs.size());
                for (size_t i = 0; i < s.memberArgs.size(); ++i) args.data()[i] = Eval(*s.memberArgs[i], locals);
                const Value value = Eval(*s.value, locals);
                const DISPID id = MemberId(s.memberId, object.AsObject(), s.member);
                PutMember(object.AsObject(), id, args.data(), args.size(), value, s.member);
                return Flow::Next;
            }
            case StmtKind::If:
                // A branch without a condition is the Else. The body's Flow is passed on, so an
                // Exit For inside an If reaches the enclosing loop.
                for (const Branch& b : s.branches)
                    if (!b.condition || IsTrue(Eval(*b.condition, locals))) return Run(b.body, locals);
                return Flow::Next;
            case StmtKind::For: return ExecFor(s, locals);
            case StmtKind::ExitFor: return Flow::ExitFor;
            case StmtKind::ExitProcedure: return Flow::ExitProcedure;
        }
    } catch (ScriptError& e) {
        // Covers failures outside any expression, such as a refused member assignment; errors from
        // Eval already carry a closer position.
        if (!e.HasPosition()) e.SetPosition(s.line, s.column);
        throw;
    }
    return Flow::Next;
}

Interpreter::Flow Interpreter::ExecFor(const Stmt& s, Value* locals) {
    const auto numeric = [](const Value& v) {
        if (v.IsNull()) throw ScriptError(kInvalidUseOfNull);
        return ToNumeric(v);
    };
    // Start, limit and step are evaluated once, in this order, so changes the body makes to their
    // variables do not move the bounds.
    Value counter = numeric(Eval(*s.value, locals));
    const Value limit = numeric(Eval(*s.limit, locals));
    const Value step = s.step ? numeric(Eval(*s.step, locals)) : Value::Integer(1);
    // The sign of the step picks the comparison for the whole loop: 10 To 1 Step -4 runs with 10,
    // 6 and 2, then stops at -2. A step of 0 counts as upward.
    const bool down = ToDouble(step) < 0;
    while (true) {
        const Value more = Compare(down ? CompareOp::GreaterEqual : CompareOp::LessEqual, counter, false, limit, false);
        if (!more.AsBoolean()) return Flow::Next;
        locals[s.slot] = counter;
        const Flow flow = Run(s.body, locals);
        if (flow == Flow::ExitProcedure) return flow;
        if (flow == Flow::ExitFor) return Flow::Next;
        // Reads the variable back from its slot, so an assignment to it in the body affects the
        // next pass.
        counter = ApplyBinary(BinaryOp::Add, numeric(locals[s.slot]), step);
    }
}

}  // namespace korvel::script
