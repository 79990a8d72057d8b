#include "platform/script/ScriptCompiler.h"

#include <algorithm>
#include <map>

#include "platform/comrt/WideString.h"
#include "platform/script/ScriptBuiltins.h"
#include "platform/script/ScriptCoerce.h"
#include "platform/script/ScriptError.h"
#include "platform/script/ScriptLexer.h"

namespace korvel::script {

namespace {

using NodePtr = std::unique_ptr<Node>;

// Names of one procedure's frame, without regard to case.
class LocalScope {
public:
    int32_t Find(std::u16string_view name) const {
        const auto it = slots_.find(ToLower(name));
        return it == slots_.end() ? -1 : it->second;
    }
    // -1 when the name is already declared.
    int32_t Declare(std::u16string_view name) {
        const std::u16string key = ToLower(name);
        if (slots_.count(key)) return -1;
        const int32_t slot = static_cast<int32_t>(slots_.size());
        slots_.emplace(key, slot);
        return slot;
    }
    int32_t Count() const { return static_cast<int32_t>(slots_.size()); }

private:
    std::map<std::u16string, int32_t> slots_;
};

struct ParsedProcedure {
    std::unique_ptr<Procedure> procedure;
    LocalScope scope;
    int32_t line = 0, column = 0;
};

class Parser {
public:
    Parser(std::vector<Token> tokens) : t_(std::move(tokens)) {}

    // --- Program -------------------------------------------------------

    std::vector<ParsedProcedure> Program() {
        std::vector<ParsedProcedure> out;
        while (true) {
            SkipSeparators();
            if (Peek().kind == Tok::End) return out;
            if (Peek().kind == Tok::Sub || Peek().kind == Tok::Function) {
                out.push_back(ProcedureDefinition());
                continue;
            }
            Fail(kExpectedStatement, Peek());
        }
    }

    // --- Expression ----------------------------------------------------

    NodePtr SingleExpression() {
        NodePtr e = Expression();
        if (Peek().kind != Tok::End) Fail(kExpectedEndOfStatement, Peek());
        return e;
    }

private:
    const Token& Peek(size_t ahead = 0) const { return t_[std::min(at_ + ahead, t_.size() - 1)]; }
    const Token& Take() {
        const Token& t = t_[at_];
        if (at_ + 1 < t_.size()) ++at_;
        return t;
    }
    bool Accept(Tok kind) {
        if (Peek().kind != kind) return false;
        Take();
        return true;
    }
    void Expect(Tok kind, int32_t error) {
        if (!Accept(kind)) Fail(error, Peek());
    }
    [[noreturn]] static void Fail(int32_t number, const Token& at, std::u16string_view detail = {}) {
        ScriptError e(number, detail);
        e.SetPosition(at.line, at.column);
        throw e;
    }
    void SkipSeparators() {
        while (Peek().kind == Tok::LineBreak || Peek().kind == Tok::Colon) Take();
    }
    static bool IsSeparator(Tok k) { return k == Tok::LineBreak || k == Tok::Colon || k == Tok::End; }

    // Guards recursion on nested text, so a hostile expression cannot
    // exhaust the stack.
    class Nesting {
    public:
        Nesting(Parser& p, const Token& at) : p_(p) {
            if (++p_.nesting_ > kMaxNesting) Fail(kOutOfStackSpace, at);
        }
        ~Nesting() { --p_.nesting_; }

    private:
        Parser& p_;
    };

    ParsedProcedure ProcedureDefinition() {
        ParsedProcedure parsed;
        const Token& keyword = Take();
        const bool isFunction = keyword.kind == Tok::Function;
        parsed.line = keyword.line;
        parsed.column = keyword.column;
        if (Peek().kind != Tok::Identifier) Fail(kExpectedIdentifier, Peek());
        auto procedure = std::make_unique<Procedure>();
        procedure->name = Take().text;
        procedure->isFunction = isFunction;
        if (Accept(Tok::LParen)) {
            if (!Accept(Tok::RParen)) {
                do {
                    if (Peek().kind == Tok::Reserved &&
                        (EqualsNoCase(Peek().text, u"ByVal") || EqualsNoCase(Peek().text, u"ByRef")))
                        Take();
                    if (Peek().kind != Tok::Identifier) Fail(kExpectedIdentifier, Peek());
                    const Token& name = Take();
                    if (parsed.scope.Declare(name.text) < 0) Fail(kNameRedefined, name);
                    ++procedure->parameterCount;
                } while (Accept(Tok::Comma));
                Expect(Tok::RParen, kExpectedCloseParen);
            }
        }
        if (isFunction) procedure->resultSlot = parsed.scope.Declare(procedure->name);
        scope_ = &parsed.scope;
        procedureName_ = procedure->name;
        isFunction_ = isFunction;
        procedure->body = Statements(0);
        Expect(Tok::End_, kExpectedEnd);
        Expect(isFunction ? Tok::Function : Tok::Sub, isFunction ? kExpectedFunction : kExpectedSub);
        if (!IsSeparator(Peek().kind)) Fail(kExpectedEndOfStatement, Peek());
        scope_ = nullptr;
        procedure->localCount = parsed.scope.Count();
        parsed.procedure = std::move(procedure);
        return parsed;
    }

    // Statements up to a closing keyword (End, Else, ElseIf, Next) or the
    // end of the text. Inside a one-line If (`inlineIf`) a line break ends
    // the list too.
    StmtList Statements(int forDepth, bool inlineIf = false) {
        StmtList out;
        while (true) {
            if (inlineIf) {
                while (Accept(Tok::Colon)) {
                }
                if (Peek().kind == Tok::LineBreak) return out;
            } else {
                SkipSeparators();
            }
            switch (Peek().kind) {
                case Tok::End: case Tok::End_: case Tok::Else: case Tok::ElseIf: case Tok::Next:
                    return out;
                default: break;
            }
            if (auto s = Statement(forDepth)) out.push_back(std::move(s));
        }
    }

    std::unique_ptr<Stmt> Statement(int forDepth) {
        const Token& first = Peek();
        switch (first.kind) {
            case Tok::Dim: {
                Take();
                do {
                    if (Peek().kind != Tok::Identifier) Fail(kExpectedIdentifier, Peek());
                    const Token& name = Take();
                    if (scope_->Declare(name.text) < 0) Fail(kNameRedefined, name);
                } while (Accept(Tok::Comma));
                return nullptr;
            }
            case Tok::Exit: {
                Take();
                auto s = NewStmt(first);
                if (Accept(Tok::For)) {
                    if (forDepth == 0) Fail(kInvalidExit, first);
                    s->kind = StmtKind::ExitFor;
                } else if (Peek().kind == (isFunction_ ? Tok::Function : Tok::Sub)) {
                    Take();
                    s->kind = StmtKind::ExitProcedure;
                } else {
                    Fail(kInvalidExit, first);
                }
                return s;
            }
            case Tok::If: return IfStatement(forDepth);
            case Tok::For: return ForStatement(forDepth);
            case Tok::Identifier: return Assignment();
            default: Fail(kExpectedStatement, first);
        }
    }

    std::unique_ptr<Stmt> NewStmt(const Token& at) {
        auto s = std::make_unique<Stmt>();
        s->line = at.line;
        s->column = at.column;
        return s;
    }

    std::unique_ptr<Stmt> Assignment() {
        const Token& first = Peek();
        auto s = NewStmt(first);
        NodePtr target = Postfix();
        Expect(Tok::Equal, kExpectedEquals);
        s->value = Expression();
        if (target->kind == NodeKind::Name && !target->parens) {
            s->kind = StmtKind::Assign;
            s->object = std::move(target);  // bound to a slot by the resolver
        } else if (target->kind == NodeKind::Member) {
            s->kind = StmtKind::MemberAssign;
            s->member = target->name;
            auto object = std::move(target->children.front());
            for (size_t i = 1; i < target->children.size(); ++i) s->memberArgs.push_back(std::move(target->children[i]));
            s->object = std::move(object);
        } else {
            Fail(kIllegalAssignment, first);
        }
        return s;
    }

    std::unique_ptr<Stmt> IfStatement(int forDepth) {
        auto s = NewStmt(Take());
        s->kind = StmtKind::If;
        Branch branch;
        branch.condition = Expression();
        Expect(Tok::Then, kExpectedThen);
        if (Peek().kind != Tok::LineBreak && Peek().kind != Tok::End) {
            // One line: If c Then a [Else b] [End If]
            branch.body = Statements(forDepth, true);
            s->branches.push_back(std::move(branch));
            if (Accept(Tok::Else)) {
                Branch otherwise;
                otherwise.body = Statements(forDepth, true);
                s->branches.push_back(std::move(otherwise));
            }
            if (Peek().kind == Tok::End_ && Peek(1).kind == Tok::If) {
                Take();
                Take();
            }
            return s;
        }
        branch.body = Statements(forDepth);
        s->branches.push_back(std::move(branch));
        while (true) {
            if (Accept(Tok::ElseIf)) {
                Branch next;
                next.condition = Expression();
                Expect(Tok::Then, kExpectedThen);
                next.body = Statements(forDepth);
                s->branches.push_back(std::move(next));
            } else if (Accept(Tok::Else)) {
                Branch otherwise;
                otherwise.body = Statements(forDepth);
                s->branches.push_back(std::move(otherwise));
                Expect(Tok::End_, kExpectedEnd);
                Expect(Tok::If, kExpectedIf);
                return s;
            } else {
                Expect(Tok::End_, kExpectedEnd);
                Expect(Tok::If, kExpectedIf);
                return s;
            }
        }
    }

    std::unique_ptr<Stmt> ForStatement(int forDepth) {
        auto s = NewStmt(Take());
        s->kind = StmtKind::For;
        if (Peek().kind != Tok::Identifier) Fail(kExpectedIdentifier, Peek());
        const Token& counter = Take();
        auto name = std::make_unique<Node>();
        name->kind = NodeKind::Name;
        name->name = counter.text;
        name->line = counter.line;
        name->column = counter.column;
        s->object = std::move(name);
        Expect(Tok::Equal, kExpectedEquals);
        s->value = Expression();
        Expect(Tok::To, kExpectedTo);
        s->limit = Expression();
        if (Accept(Tok::Step)) s->step = Expression();
        s->body = Statements(forDepth + 1);
        Expect(Tok::Next, kExpectedStatement);
        if (Peek().kind == Tok::Identifier) Take();
        return s;
    }

    // --- Expressions, loosest first --------------------------------------

    NodePtr MakeNode(NodeKind kind, const Token& at) {
        auto n = std::make_unique<Node>();
        n->kind = kind;
        n->line = at.line;
        n->column = at.column;
        return n;
    }

    NodePtr Combine(NodePtr node, const Token& at) {
        int32_t height = 0;
        for (const auto& c : node->children) height = std::max(height, c->height);
        node->height = height + 1;
        if (node->height > kMaxTreeHeight) Fail(kOutOfStackSpace, at);
        return node;
    }

    NodePtr BinaryNode(BinaryOp op, NodePtr l, NodePtr r, const Token& at) {
        auto n = MakeNode(NodeKind::Binary, at);
        n->binaryOp = op;
        n->children.push_back(std::move(l));
        n->children.push_back(std::move(r));
        return Combine(std::move(n), at);
    }

    NodePtr Expression() {
        Nesting guard(*this, Peek());
        NodePtr e = Eqv();
        while (Peek().kind == Tok::Imp) {
            const Token& op = Take();
            e = BinaryNode(BinaryOp::Imp, std::move(e), Eqv(), op);
        }
        return e;
    }
    NodePtr Eqv() {
        NodePtr e = Xor();
        while (Peek().kind == Tok::Eqv) {
            const Token& op = Take();
            e = BinaryNode(BinaryOp::Eqv, std::move(e), Xor(), op);
        }
        return e;
    }
    NodePtr Xor() {
        NodePtr e = Or();
        while (Peek().kind == Tok::Xor) {
            const Token& op = Take();
            e = BinaryNode(BinaryOp::Xor, std::move(e), Or(), op);
        }
        return e;
    }
    NodePtr Or() {
        NodePtr e = And();
        while (Peek().kind == Tok::Or) {
            const Token& op = Take();
            e = BinaryNode(BinaryOp::Or, std::move(e), And(), op);
        }
        return e;
    }
    NodePtr And() {
        NodePtr e = NotLevel();
        while (Peek().kind == Tok::And) {
            const Token& op = Take();
            e = BinaryNode(BinaryOp::And, std::move(e), NotLevel(), op);
        }
        return e;
    }
    NodePtr NotLevel() {
        if (Peek().kind == Tok::Not) {
            const Token& op = Take();
            Nesting guard(*this, op);
            auto n = MakeNode(NodeKind::Not, op);
            n->children.push_back(NotLevel());
            return Combine(std::move(n), op);
        }
        return Comparison();
    }
    NodePtr Comparison() {
        NodePtr e = Concatenation();
        while (true) {
            const Tok k = Peek().kind;
            CompareOp op;
            switch (k) {
                case Tok::Equal: op = CompareOp::Equal; break;
                case Tok::NotEqual: op = CompareOp::NotEqual; break;
                case Tok::Less: op = CompareOp::Less; break;
                case Tok::Greater: op = CompareOp::Greater; break;
                case Tok::LessEqual: op = CompareOp::LessEqual; break;
                case Tok::GreaterEqual: op = CompareOp::GreaterEqual; break;
                case Tok::Is: {
                    const Token& at = Take();
                    auto n = MakeNode(NodeKind::Is, at);
                    n->children.push_back(std::move(e));
                    n->children.push_back(Concatenation());
                    e = Combine(std::move(n), at);
                    continue;
                }
                default: return e;
            }
            const Token& at = Take();
            auto n = MakeNode(NodeKind::Compare, at);
            n->compareOp = op;
            n->children.push_back(std::move(e));
            n->children.push_back(Concatenation());
            e = Combine(std::move(n), at);
        }
    }
    NodePtr Concatenation() {
        NodePtr e = Additive();
        while (Peek().kind == Tok::Ampersand) {
            const Token& op = Take();
            e = BinaryNode(BinaryOp::Concat, std::move(e), Additive(), op);
        }
        return e;
    }
    NodePtr Additive() {
        NodePtr e = Modulo();
        while (Peek().kind == Tok::Plus || Peek().kind == Tok::Minus) {
            const Token& op = Take();
            e = BinaryNode(op.kind == Tok::Plus ? BinaryOp::Add : BinaryOp::Subtract, std::move(e), Modulo(), op);
        }
        return e;
    }
    NodePtr Modulo() {
        NodePtr e = IntegerDivision();
        while (Peek().kind == Tok::Mod) {
            const Token& op = Take();
            e = BinaryNode(BinaryOp::Modulo, std::move(e), IntegerDivision(), op);
        }
        return e;
    }
    NodePtr IntegerDivision() {
        NodePtr e = Multiplicative();
        while (Peek().kind == Tok::Backslash) {
            const Token& op = Take();
            e = BinaryNode(BinaryOp::IntDivide, std::move(e), Multiplicative(), op);
        }
        return e;
    }
    NodePtr Multiplicative() {
        NodePtr e = Unary();
        while (Peek().kind == Tok::Star || Peek().kind == Tok::Slash) {
            const Token& op = Take();
            e = BinaryNode(op.kind == Tok::Star ? BinaryOp::Multiply : BinaryOp::Divide, std::move(e), Unary(), op);
        }
        return e;
    }
    NodePtr Unary() {
        if (Peek().kind == Tok::Minus || Peek().kind == Tok::Plus) {
            const Token& op = Take();
            Nesting guard(*this, op);
            NodePtr operand = Unary();
            return op.kind == Tok::Minus ? Negation(std::move(operand), op) : std::move(operand);
        }
        return PowerLevel();
    }
    NodePtr Negation(NodePtr operand, const Token& at) {
        // A negated literal is still a literal (and keeps -32768 a Long, as
        // the language types it).
        if (operand->kind == NodeKind::Constant && operand->hard && !operand->value.IsString()) {
            try {
                operand->value = Negate(operand->value);
                operand->line = at.line;
                operand->column = at.column;
                return operand;
            } catch (const ScriptError&) {
                // left for run time, where it raises again with its position
            }
        }
        auto n = MakeNode(NodeKind::Negate, at);
        n->children.push_back(std::move(operand));
        return Combine(std::move(n), at);
    }
    NodePtr PowerLevel() {
        NodePtr e = Postfix();
        while (Peek().kind == Tok::Caret) {
            const Token& op = Take();
            e = BinaryNode(BinaryOp::Power, std::move(e), PowerOperand(), op);
        }
        return e;
    }
    NodePtr PowerOperand() {
        if (Peek().kind == Tok::Minus || Peek().kind == Tok::Plus) {
            const Token& op = Take();
            Nesting guard(*this, op);
            NodePtr operand = PowerOperand();
            return op.kind == Tok::Minus ? Negation(std::move(operand), op) : std::move(operand);
        }
        return Postfix();
    }

    NodePtr Postfix() {
        NodePtr e = Primary();
        while (true) {
            if (Peek().kind == Tok::Dot) {
                const Token& dot = Take();
                const Token& name = Take();
                if (name.kind != Tok::Identifier && name.text.empty()) Fail(kExpectedIdentifier, name);
                auto member = MakeNode(NodeKind::Member, dot);
                member->name = name.text;
                member->children.push_back(std::move(e));
                if (Peek().kind == Tok::LParen) {
                    member->parens = true;
                    Arguments(member->children);
                }
                e = Combine(std::move(member), dot);
            } else if (Peek().kind == Tok::LParen) {
                const Token& at = Peek();
                auto index = MakeNode(NodeKind::Index, at);
                index->children.push_back(std::move(e));
                Arguments(index->children);
                e = Combine(std::move(index), at);
            } else {
                return e;
            }
        }
    }

    void Arguments(std::vector<NodePtr>& into) {
        const Token& open = Take();
        Nesting guard(*this, open);
        if (Accept(Tok::RParen)) return;
        while (true) {
            if (Peek().kind == Tok::Comma || Peek().kind == Tok::RParen) {
                auto missing = MakeNode(NodeKind::Constant, Peek());
                missing->value = Value::Missing();
                missing->missing = true;
                into.push_back(std::move(missing));
            } else {
                into.push_back(Expression());
            }
            if (Accept(Tok::Comma)) continue;
            Expect(Tok::RParen, kExpectedCloseParen);
            return;
        }
    }

    NodePtr Constant(const Token& at, Value value) {
        auto n = MakeNode(NodeKind::Constant, at);
        n->value = std::move(value);
        n->hard = true;
        return n;
    }

    NodePtr Primary() {
        const Token& t = Peek();
        switch (t.kind) {
            case Tok::Number: case Tok::String: case Tok::Date: Take(); return Constant(t, t.literal);
            case Tok::True: Take(); return Constant(t, Value::Boolean(true));
            case Tok::False: Take(); return Constant(t, Value::Boolean(false));
            case Tok::Null: Take(); return Constant(t, Value::Null());
            case Tok::Empty: Take(); return Constant(t, Value());
            case Tok::Nothing: {
                Take();
                NodePtr n = Constant(t, Value::Nothing());
                n->hard = false;
                return n;
            }
            case Tok::LParen: {
                Take();
                NodePtr e = Expression();
                Expect(Tok::RParen, kExpectedCloseParen);
                return e;
            }
            case Tok::Not: return NotLevel();
            case Tok::Identifier: {
                Take();
                auto n = MakeNode(NodeKind::Name, t);
                n->name = t.text;
                if (Peek().kind == Tok::LParen) {
                    n->parens = true;
                    Arguments(n->children);
                }
                return Combine(std::move(n), t);
            }
            case Tok::Reserved:
                if (EqualsNoCase(t.text, u"New") || EqualsNoCase(t.text, u"Execute") ||
                    EqualsNoCase(t.text, u"ExecuteGlobal") || EqualsNoCase(t.text, u"Randomize"))
                    Fail(kPermissionDenied, t, t.text);
                Fail(kSyntaxError, t);
            default:
                Fail(kSyntaxError, t);
        }
    }

    std::vector<Token> t_;
    size_t at_ = 0;
    int32_t nesting_ = 0;
    LocalScope* scope_ = nullptr;
    std::u16string procedureName_;
    bool isFunction_ = false;
};

// --- Name binding ----------------------------------------------------------

class Resolver {
public:
    Resolver(const CompileEnvironment& env, const std::vector<ParsedProcedure>* block,
             const std::vector<int32_t>* blockSlots)
        : env_(env), block_(block), blockSlots_(blockSlots) {}

    void Bind(NodePtr& node, const LocalScope* scope) {
        for (auto& child : node->children) Bind(child, scope);
        if (node->kind == NodeKind::Name) BindName(node, scope);
    }

    // Binds one procedure's body.
    void BindProcedure(Procedure& procedure, const LocalScope& scope) {
        current_ = &procedure;
        BindStatements(procedure.body, scope);
        current_ = nullptr;
    }

    void BindStatements(StmtList& list, const LocalScope& scope) {
        for (auto& s : list) {
            if (s->value) Bind(s->value, &scope);
            if (s->limit) Bind(s->limit, &scope);
            if (s->step) Bind(s->step, &scope);
            for (auto& a : s->memberArgs) Bind(a, &scope);
            if (s->kind == StmtKind::Assign || s->kind == StmtKind::For) {
                const Node& target = *s->object;
                s->slot = scope.Find(target.name);
                if (s->slot < 0) {
                    ScriptError e(IsKnownName(target.name) ? kIllegalAssignment : kVariableUndefined, target.name);
                    e.SetPosition(target.line, target.column);
                    throw e;
                }
                s->object.reset();
            } else if (s->object) {
                Bind(s->object, &scope);
            }
            for (auto& b : s->branches) {
                if (b.condition) Bind(b.condition, &scope);
                BindStatements(b.body, scope);
            }
            BindStatements(s->body, scope);
        }
    }

private:
    bool IsKnownName(std::u16string_view name) const {
        Value ignored;
        return FindProcedure(name) >= 0 || env_.FindItem(name) >= 0 || FindBuiltin(name) || FindConstant(name, ignored);
    }

    // Slot of a procedure of this block or of the engine; -1 when none.
    int32_t FindProcedure(std::u16string_view name, int32_t* parameters = nullptr) const {
        if (block_) {
            for (size_t i = 0; i < block_->size(); ++i) {
                const Procedure& p = *(*block_)[i].procedure;
                if (EqualsNoCase(p.name, name)) {
                    if (parameters) *parameters = p.parameterCount;
                    return (*blockSlots_)[i];
                }
            }
        }
        const int32_t slot = env_.FindProcedure(name);
        if (slot >= 0 && parameters) *parameters = env_.ProcedureAt(slot)->parameterCount;
        return slot;
    }

    [[noreturn]] static void Fail(const Node& at, int32_t number, std::u16string_view detail = {}) {
        ScriptError e(number, detail);
        e.SetPosition(at.line, at.column);
        throw e;
    }

    void BindName(NodePtr& node, const LocalScope* scope) {
        Node& n = *node;
        const std::u16string& name = n.name;
        const int32_t argc = static_cast<int32_t>(n.children.size());
        if (IsRejectedName(name)) Fail(n, kPermissionDenied, name);

        // Inside a function its own name with an argument list is a call.
        const bool selfCall = current_ && n.parens && current_->resultSlot >= 0 && EqualsNoCase(current_->name, name);
        if (scope && !selfCall) {
            const int32_t slot = scope->Find(name);
            if (slot >= 0) {
                n.kind = NodeKind::Local;
                n.index = slot;
                if (n.parens) WrapInIndex(node);
                return;
            }
        }
        int32_t parameters = 0;
        const int32_t procedure = FindProcedure(name, &parameters);
        if (procedure >= 0) {
            if (argc != parameters) Fail(n, kWrongArgumentCount, name);
            n.kind = NodeKind::Procedure;
            n.index = procedure;
            return;
        }
        const int32_t item = env_.FindItem(name);
        if (item >= 0) {
            n.index = item;
            n.kind = n.parens ? NodeKind::ItemCall : NodeKind::Item;
            return;
        }
        if (const BuiltinDesc* builtin = FindBuiltin(name)) {
            if (argc < builtin->minArgs || (builtin->maxArgs >= 0 && argc > builtin->maxArgs))
                Fail(n, kWrongArgumentCount, name);
            n.kind = NodeKind::Builtin;
            n.builtin = builtin;
            return;
        }
        Value constant;
        if (FindConstant(name, constant)) {
            n.kind = NodeKind::Constant;
            n.value = std::move(constant);
            n.hard = true;
            if (n.parens) WrapInIndex(node);
            return;
        }
        Fail(n, kVariableUndefined, name);
    }

    // `x(…)` on a variable or constant indexes its value.
    static void WrapInIndex(NodePtr& node) {
        auto index = std::make_unique<Node>();
        index->kind = NodeKind::Index;
        index->line = node->line;
        index->column = node->column;
        index->height = node->height;
        auto args = std::move(node->children);
        node->children.clear();
        node->parens = false;
        node->height = 1;
        index->children.push_back(std::move(node));
        for (auto& a : args) index->children.push_back(std::move(a));
        node = std::move(index);
    }

    const CompileEnvironment& env_;
    const Procedure* current_ = nullptr;
    const std::vector<ParsedProcedure>* block_;
    const std::vector<int32_t>* blockSlots_;
};

}  // namespace

CompiledBlock CompileProgram(std::u16string_view text, int32_t firstLine, const CompileEnvironment& env) {
    Parser parser(Tokenize(text, firstLine).tokens);
    std::vector<ParsedProcedure> parsed = parser.Program();

    // Slots: a name the engine knows keeps its slot (the new definition
    // replaces the old one), new names follow the engine's table.
    std::vector<int32_t> slots;
    int32_t next = env.ProcedureCount();
    for (size_t i = 0; i < parsed.size(); ++i) {
        for (size_t j = 0; j < i; ++j)
            if (EqualsNoCase(parsed[j].procedure->name, parsed[i].procedure->name)) {
                ScriptError e(kNameRedefined, parsed[i].procedure->name);
                e.SetPosition(parsed[i].line, parsed[i].column);
                throw e;
            }
        const int32_t existing = env.FindProcedure(parsed[i].procedure->name);
        slots.push_back(existing >= 0 ? existing : next++);
    }

    Resolver resolver(env, &parsed, &slots);
    auto source = std::make_shared<ScriptSource>();
    source->text = std::u16string(text);
    source->firstLine = firstLine;
    for (auto& p : parsed) {
        resolver.BindProcedure(*p.procedure, p.scope);
        p.procedure->source = source;
    }
    // Only now: binding looks procedures of this block up by name.
    CompiledBlock block;
    for (size_t i = 0; i < parsed.size(); ++i)
        block.procedures.push_back({slots[i], std::shared_ptr<const Procedure>(std::move(parsed[i].procedure))});
    return block;
}

std::unique_ptr<Node> CompileExpression(std::u16string_view text, const CompileEnvironment& env) {
    Parser parser(Tokenize(text).tokens);
    NodePtr e = parser.SingleExpression();
    Resolver(env, nullptr, nullptr).Bind(e, nullptr);
    return e;
}

void CheckSingleExpression(std::u16string_view text) {
    LexResult lexed = Tokenize(text);
    for (const Token& t : lexed.tokens)
        if (t.kind == Tok::LineBreak || t.kind == Tok::Colon) {
            ScriptError e(kExpectedEndOfStatement);
            e.SetPosition(t.line, t.column);
            throw e;
        }
    if (lexed.sawContinuation) {
        ScriptError e(kExpectedEndOfStatement);
        e.SetPosition(0, 0);
        throw e;
    }
    Parser(std::move(lexed.tokens)).SingleExpression();
}

}  // namespace korvel::script
