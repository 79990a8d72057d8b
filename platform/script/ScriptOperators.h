// The language's operators on values. Arithmetic widens to the more precise
// operand type and promotes on overflow (Byte to Integer to Long to Double,
// Single to Double); Null propagates; comparisons of text against numbers
// follow the operands' "hardness": a literal is hard, every computed or
// fetched value is soft.
#ifndef KORVEL_PLATFORM_SCRIPT_SCRIPTOPERATORS_H
#define KORVEL_PLATFORM_SCRIPT_SCRIPTOPERATORS_H

#include <cstdint>
#include <string_view>

#include "platform/script/ScriptValue.h"

namespace korvel::script {

enum class BinaryOp : uint8_t {
    Add, Subtract, Multiply, Divide, IntDivide, Modulo, Power, Concat,
    And, Or, Xor, Eqv, Imp,
};

enum class CompareOp : uint8_t { Equal, NotEqual, Less, Greater, LessEqual, GreaterEqual };

Value ApplyBinary(BinaryOp op, const Value& left, const Value& right);
// `target = target & right` done in place when `target` is a String (the
// same result as Concat); false, with nothing changed, otherwise.
bool ConcatInPlace(Value& target, const Value& right);
Value Negate(const Value& operand);
Value LogicalNot(const Value& operand);

// Null when either side is Null, else a Boolean.
Value Compare(CompareOp op, const Value& left, bool leftHard, const Value& right, bool rightHard);
// Object identity; 424 unless both sides are objects (Nothing included).
Value SameObject(const Value& left, const Value& right);

// -1, 0 or 1; binary compares units, text compare folds case first.
int CompareText(std::u16string_view a, std::u16string_view b, bool ignoreCase);

}  // namespace korvel::script

#endif
