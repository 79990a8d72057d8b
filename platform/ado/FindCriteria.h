// The criteria of Recordset.Find: one comparison "name op literal".
//
// The name may stand in brackets; op is = <> < > <= >= or LIKE (without
// regard to case); the literal is a text in single quotes ('' stands for
// one quote), a date between # signs, or a number. Text compares without
// regard to case; LIKE takes * or % for any run of characters. A NULL value
// meets no criteria.
#ifndef KORVEL_PLATFORM_ADO_FINDCRITERIA_H
#define KORVEL_PLATFORM_ADO_FINDCRITERIA_H

#include <korvel/automation.h>

#include <optional>
#include <string>
#include <string_view>

namespace korvel {

struct FindCriteria {
    enum class Op { Equal, NotEqual, Less, Greater, LessEqual, GreaterEqual, Like };
    enum class Kind { Text, Number, Date };

    std::u16string field;
    Op op = Op::Equal;
    Kind kind = Kind::Text;
    std::u16string text;  // the literal as written (quotes and # removed)
    double number = 0;    // Number: the value; Date: the OLE date
};

// Throws AdoException (invalid argument) for text that is not one
// comparison.
FindCriteria ParseFindCriteria(std::u16string_view text);

// Whether a value meets the criteria.
bool CriteriaMatches(const FindCriteria& criteria, const VARIANT& value);

// The key under which equal values meet: values that compare equal under
// CriteriaMatches with "=" have the same key. Nothing for NULL, arrays and
// other values that never meet.
std::optional<std::u16string> ValueKey(const VARIANT& value);
// The key of the literal against values of type `valueType`.
std::optional<std::u16string> LiteralKey(const FindCriteria& criteria, VARTYPE valueType);

// `text` against a pattern with * and % for any run of characters, without
// regard to case.
bool MatchesLikePattern(std::u16string_view text, std::u16string_view pattern);

}  // namespace korvel

#endif
