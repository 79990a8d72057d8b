// The compiled form of script text: expression trees and statements with
// every name already bound to a local slot, a procedure slot, a named item,
// a built-in function or a constant. Compiled trees are immutable, so one
// compiled program can run on any number of engines and threads; the only
// mutable part is the cache of member DISPIDs, which is atomic and
// idempotent.
#ifndef KORVEL_PLATFORM_SCRIPT_SCRIPTAST_H
#define KORVEL_PLATFORM_SCRIPT_SCRIPTAST_H

#include <korvel/automation.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/script/ScriptError.h"
#include "platform/script/ScriptOperators.h"
#include "platform/script/ScriptValue.h"

namespace korvel::script {

struct BuiltinDesc;

enum class NodeKind : uint8_t {
    Constant,   // `value`; `hard` when it is a literal or a named constant
    Local,      // `index` is the slot in the procedure's frame
    Item,       // `index` is the named item
    ItemCall,   // the named item's default member called with `children`
    Procedure,  // call of the procedure in slot `index` with `children`
    Builtin,    // `builtin` with `children`
    Index,      // children[0] indexed or called with the rest
    Member,     // children[0].name, called with the rest
    Negate,     // children[0]
    Not,        // children[0]
    Binary,     // `binaryOp` on children[0] and children[1]
    Compare,    // `compareOp` on children[0] and children[1]
    Is,         // children[0] Is children[1]
    Name,       // a name the parser has not bound yet (never evaluated)
};

struct Node {
    NodeKind kind = NodeKind::Constant;
    BinaryOp binaryOp = BinaryOp::Add;
    CompareOp compareOp = CompareOp::Equal;
    bool hard = false;        // Constant: a literal
    bool parens = false;      // Name and Member: written with an argument list
    bool missing = false;     // Constant: an argument left out
    int32_t line = 0;
    int32_t column = 0;
    int32_t index = -1;
    int32_t height = 1;       // the depth of the tree below, this node included
    const BuiltinDesc* builtin = nullptr;
    Value value;
    std::u16string name;
    std::vector<std::unique_ptr<Node>> children;
    mutable std::atomic<DISPID> memberId{DISPID_UNKNOWN};
};

enum class StmtKind : uint8_t {
    Assign,        // local `slot` = value
    MemberAssign,  // object.member(args) = value
    If,            // branches in order; a branch without a condition is Else
    For,           // slot = value To limit [Step step]: body
    ExitProcedure,
    ExitFor,
};

struct Stmt;
using StmtList = std::vector<std::unique_ptr<Stmt>>;

struct Branch {
    std::unique_ptr<Node> condition;  // null for Else
    StmtList body;
};

struct Stmt {
    StmtKind kind = StmtKind::Assign;
    int32_t line = 0;
    int32_t column = 0;
    int32_t slot = -1;
    std::unique_ptr<Node> object;     // MemberAssign
    std::u16string member;            // MemberAssign
    std::vector<std::unique_ptr<Node>> memberArgs;
    mutable std::atomic<DISPID> memberId{DISPID_UNKNOWN};
    std::unique_ptr<Node> value;      // Assign, MemberAssign; For: the start
    std::unique_ptr<Node> limit;      // For
    std::unique_ptr<Node> step;       // For, may be null
    std::vector<Branch> branches;     // If
    StmtList body;                    // For
};

struct Procedure {
    std::u16string name;
    bool isFunction = false;
    int32_t parameterCount = 0;
    int32_t localCount = 0;   // parameters first, then the result, then Dim'ed names
    int32_t resultSlot = -1;  // functions only
    StmtList body;
    std::shared_ptr<const ScriptSource> source;  // the text it was compiled from
};

}  // namespace korvel::script

#endif
