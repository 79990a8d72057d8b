/*
 * Parses a search criteria string into a field, an operator and a literal, then tests single
 * values against it. Equality turns both the value and the literal into string keys and compares
 * those, so a lookup by key and a test of each value give the same answer. Ordering compares text
 * with text, or numbers, dates and booleans as doubles, while LIKE runs a wildcard matcher over
 * the value's text. Malformed criteria throw during parsing; a value that can't be converted later
 * simply doesn't match.
 */
#include "platform/ado/FindCriteria.h"

#include "platform/ado/AdoErrors.h"
#include "platform/comrt/OleDate.h"
#include "platform/comrt/VariantValue.h"
#include "platform/comrt/WideString.h"

#include <charconv>
#include <cmath>
#include <cstdio>

namespace korvel {

namespace {

// Callers rely on this never returning: the code after a failed check uses the bracket position or
// parsed number as valid.
[[noreturn]] void BadCriteria(std::u16string_view text) {
    throw AdoException(kAdoErrInvalidArgument,
                       u"The criteria \"" + std::u16string(text) + u"\" are not one comparison of a field with a value.");
}

bool IsBlank(char16_t c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n'; }

// Accepts the text only if the whole of it is a number, so "12abc" gives nothing.
std::optional<double> ParseNumber(std::u16string_view text) {
    const std::u16string trimmed = Trim(text);
    if (trimmed.empty() || trimmed.size() > 64) return std::nullopt;
    std::string narrow;
    for (char16_t c : trimmed) {
        if (c > 0x7F) return std::nullopt;
        narrow += static_cast<char>(c);
    }
    const char* first = narrow.c_str();
    // from_chars takes a leading minus but not a plus, so the plus is skipped here.
    if (*first == '+') ++first;
    double value = 0;
    const auto [end, ec] = std::from_chars(first, narrow.c_str() + narrow.size(), value);
    if (ec != std::errc() || end != narrow.c_str() + narrow.size()) return std::nullopt;
    return value;
}

// A key: its kind's letter, then its text.
std::u16string Key(char16_t kind, std::u16string_view text) {
    std::u16string key(1, kind);
    key.append(text);
    return key;
}

// Whole numbers print as plain integers, so 3.0 becomes "n3", the same key an exact 64-bit 3 gets.
// The 9.2e18 bound stays below the long long limit, which keeps the cast defined. Other values use
// 17 significant digits, enough to tell any two doubles apart.
std::u16string NumberKey(double value) {
    char buffer[40];
    if (std::isfinite(value) && value == std::trunc(value) && std::fabs(value) < 9.2e18)
        std::snprintf(buffer, sizeof buffer, "n%lld", static_cast<long long>(value));
    else
        std::snprintf(buffer, sizeof buffer, "n%.17g", value);
    return WidenAscii(buffer);
}

// Dates and booleans count as numbers here; text does not, so a VT_BSTR value is compared as text
// even when it holds digits.
bool IsNumericType(VARTYPE vt) {
    switch (vt) {
        case VT_I2: case VT_I4: case VT_R4: case VT_R8: case VT_CY: case VT_DATE: case VT_BOOL:
        case VT_DECIMAL: case VT_I1: case VT_UI1: case VT_UI2: case VT_UI4: case VT_I8: case VT_UI8:
        case VT_INT: case VT_UINT:
            return true;
        default:
            return false;
    }
}

// The literal as a number to compare with values of a numeric type.
std::optional<double> LiteralNumber(const FindCriteria& criteria, VARTYPE valueType) {
    if (criteria.kind != FindCriteria::Kind::Text) return criteria.number;
    if (valueType == VT_DATE) {
        DATE date = 0;
        if (ParseOleDate(Trim(criteria.text), date)) return date;
        return std::nullopt;
    }
    // True is -1 in a VARIANT, so 'true' must map to -1 to equal the converted value. A numeric
    // literal is not adjusted: 1 does not equal a true value.
    if (valueType == VT_BOOL) {
        if (EqualsNoCase(Trim(criteria.text), u"true")) return -1.0;
        if (EqualsNoCase(Trim(criteria.text), u"false")) return 0.0;
    }
    return ParseNumber(criteria.text);
}

std::optional<double> ValueNumber(const VARIANT& value) {
    if (value.vt == VT_R8) return value.dblVal;
    if (value.vt == VT_I4) return value.lVal;
    if (value.vt == VT_DATE) return value.date;
    Variant converted;
    if (FAILED(VariantChangeType(converted.Out(), &value, 0, VT_R8))) return std::nullopt;
    return converted.get().dblVal;
}

int Compare(double a, double b) { return a < b ? -1 : (a > b ? 1 : 0); }

// Turns a three-way order into the operator's answer. LIKE has no order, and CriteriaMatches
// handles it before getting here.
bool Holds(FindCriteria::Op op, int order) {
    switch (op) {
        case FindCriteria::Op::Equal: return order == 0;
        case FindCriteria::Op::NotEqual: return order != 0;
        case FindCriteria::Op::Less: return order < 0;
        case FindCriteria::Op::Greater: return order > 0;
        case FindCriteria::Op::LessEqual: return order <= 0;
        case FindCriteria::Op::GreaterEqual: return order >= 0;
        case FindCriteria::Op::Like: return false;
    }
    return false;
}

}  // namespace

// Moves i across the name, the operator and the literal in turn, throwing as soon as one is
// missing. For example, [Last Name] >= 'O''Brien' gives the field Last Name, GreaterEqual and the
// text O'Brien.
FindCriteria ParseFindCriteria(std::u16string_view text) {
    FindCriteria criteria;
    size_t i = 0;
    auto skipBlanks = [&] {
        while (i < text.size() && IsBlank(text[i])) ++i;
    };
    skipBlanks();
    if (i < text.size() && text[i] == u'[') {
        const size_t close = text.find(u']', i + 1);
        if (close == std::u16string_view::npos) BadCriteria(text);
        criteria.field = std::u16string(text.substr(i + 1, close - i - 1));
        i = close + 1;
    } else {
        // An unbracketed name also stops at an operator character, so Age>=30 needs no blanks.
        const size_t start = i;
        while (i < text.size() && !IsBlank(text[i]) && text[i] != u'=' && text[i] != u'<' && text[i] != u'>') ++i;
        criteria.field = std::u16string(text.substr(start, i - start));
    }
    if (criteria.field.empty()) BadCriteria(text);
    skipBlanks();

    const std::u16string_view rest = text.substr(i);
    auto starts = [&](std::u16string_view op) { return rest.substr(0, op.size()) == op; };
    // The two-character operators must be tried first; otherwise "<=" would be taken as "<" and
    // its "=" left to the literal. LIKE must be followed by a blank or a quote.
    if (starts(u"<=")) criteria.op = FindCriteria::Op::LessEqual, i += 2;
    else if (starts(u">=")) criteria.op = FindCriteria::Op::GreaterEqual, i += 2;
    else if (starts(u"<>")) criteria.op = FindCriteria::Op::NotEqual, i += 2;
    else if (starts(u"=")) criteria.op = FindCriteria::Op::Equal, i += 1;
    else if (starts(u"<")) criteria.op = FindCriteria::Op::Less, i += 1;
    else if (starts(u">")) criteria.op = FindCriteria::Op::Greater, i += 1;
    else if (rest.size() > 4 && EqualsNoCase(rest.substr(0, 4), u"like") && (IsBlank(rest[4]) || rest[4] == u'\''))
        criteria.op = FindCriteria::Op::Like, i += 4;
    else
        BadCriteria(text);
    skipBlanks();
    if (i >= text.size()) BadCriteria(text);

    if (text[i] == u'\'') {
        ++i;
        bool closed = false;
        for (; i < text.size(); ++i) {
            if (text[i] == u'\'') {
                if (i + 1 < text.size() && text[i + 1] == u'\'') {
                    criteria.text += u'\'';
                    ++i;
                    continue;
                }
                closed = true;
                ++i;
                break;
            }
            criteria.text += text[i];
        }
        if (!closed) BadCriteria(text);
        criteria.kind = FindCriteria::Kind::Text;
    } else if (text[i] == u'#') {
        const size_t close = text.find(u'#', i + 1);
        if (close == std::u16string_view::npos) BadCriteria(text);
        criteria.text = std::u16string(text.substr(i + 1, close - i - 1));
        // Parsing the date now makes a bad one throw here, before any value is tested.
        DATE date = 0;
        if (!ParseOleDate(Trim(criteria.text), date)) BadCriteria(text);
        criteria.kind = FindCriteria::Kind::Date;
        criteria.number = date;
        i = close + 1;
    } else {
        size_t end = i;
        while (end < text.size() && !IsBlank(text[end])) ++end;
        criteria.text = std::u16string(text.substr(i, end - i));
        const auto number = ParseNumber(criteria.text);
        if (!number) BadCriteria(text);
        criteria.kind = FindCriteria::Kind::Number;
        criteria.number = *number;
        i = end;
    }
    skipBlanks();
    // Anything after the literal is refused, so a = 1 AND b = 2 throws.
    if (i != text.size()) BadCriteria(text);
    if (criteria.op == FindCriteria::Op::Like && criteria.kind != FindCriteria::Kind::Text) BadCriteria(text);
    return criteria;
}

// NULL and empty values fail every operator, including <>. The same holds for a literal that has
// no key for the value's type, such as 'abc' against a number.
bool CriteriaMatches(const FindCriteria& criteria, const VARIANT& value) {
    if (value.vt == VT_NULL || value.vt == VT_EMPTY || (value.vt & VT_ARRAY)) return false;
    if (criteria.op == FindCriteria::Op::Like) {
        // SysStringLen gives 0 for a null BSTR, which is therefore matched as an empty string.
        if (value.vt == VT_BSTR)
            return MatchesLikePattern(std::u16string_view(value.bstrVal ? value.bstrVal : u"", SysStringLen(value.bstrVal)),
                                      criteria.text);
        Variant text;
        if (FAILED(VariantChangeType(text.Out(), &value, 0, VT_BSTR))) return false;
        return MatchesLikePattern(std::u16string_view(text.get().bstrVal, SysStringLen(text.get().bstrVal)), criteria.text);
    }
    if (criteria.op == FindCriteria::Op::Equal || criteria.op == FindCriteria::Op::NotEqual) {
        const auto a = ValueKey(value);
        const auto b = LiteralKey(criteria, value.vt);
        if (!a || !b) return false;
        // For <> with keys "n5" and "n6", both sides are false, so the result is true.
        return (*a == *b) == (criteria.op == FindCriteria::Op::Equal);
    }
    if (value.vt == VT_BSTR) {
        const std::u16string_view text(value.bstrVal ? value.bstrVal : u"", SysStringLen(value.bstrVal));
        return Holds(criteria.op, CompareNoCase(text, criteria.text));
    }
    if (!IsNumericType(value.vt)) return false;
    const auto a = ValueNumber(value);
    const auto b = LiteralNumber(criteria, value.vt);
    if (!a || !b) return false;
    return Holds(criteria.op, Compare(*a, *b));
}

// The leading letter keeps the text "5" ("s5") apart from the number 5 ("n5").
std::optional<std::u16string> ValueKey(const VARIANT& value) {
    if (value.vt == VT_BSTR)
        return Key(u's', ToLower(std::u16string_view(value.bstrVal ? value.bstrVal : u"", SysStringLen(value.bstrVal))));
    if (!IsNumericType(value.vt)) return std::nullopt;
    if (value.vt == VT_DECIMAL || value.vt == VT_I8 || value.vt == VT_UI8) {
        // Exact digits: a double would merge neighbouring 64-bit keys.
        Variant text;
        if (FAILED(VariantChangeType(text.Out(), &value, 0, VT_BSTR))) return std::nullopt;
        const std::u16string_view digits(text.get().bstrVal, SysStringLen(text.get().bstrVal));
        // A decimal with a fraction, such as 1.5, fails this test and is keyed through a double
        // instead.
        if (digits.find_first_not_of(u"-0123456789") == std::u16string_view::npos) return Key(u'n', digits);
    }
    const auto number = ValueNumber(value);
    if (!number) return std::nullopt;
    return NumberKey(*number);
}

// Must spell keys exactly as ValueKey does, or equal values stop meeting.
std::optional<std::u16string> LiteralKey(const FindCriteria& criteria, VARTYPE valueType) {
    if (valueType == VT_BSTR) return Key(u's', ToLower(criteria.text));
    if (!IsNumericType(valueType)) return std::nullopt;
    // Up to 15 digits fit a double exactly. Longer ones may not: 9007199254740993 would round to
    // 9007199254740992, so the written digits become the key.
    if (criteria.kind == FindCriteria::Kind::Number && criteria.text.find_first_not_of(u"-0123456789") == std::u16string::npos &&
        criteria.text.size() > 15) {
        std::u16string digits = criteria.text;
        while (digits.size() > 1 && digits[0] == u'0') digits.erase(0, 1);
        return Key(u'n', digits);
    }
    const auto number = LiteralNumber(criteria, valueType);
    if (!number) return std::nullopt;
    return NumberKey(*number);
}

// The pattern must cover the whole text. On a mismatch the last star takes one more character and
// matching resumes after it: with a*c against abcbc, the star first takes "b", then grows to "bcb"
// so that the final c matches.
bool MatchesLikePattern(std::u16string_view text, std::u16string_view pattern) {
    // Greedy match with one backtrack point: the last star seen.
    size_t t = 0, p = 0;
    size_t starP = std::u16string_view::npos, starT = 0;
    while (t < text.size()) {
        // Stars are tested before literal characters, so a pattern can't ask for a literal * or %.
        if (p < pattern.size() && (pattern[p] == u'*' || pattern[p] == u'%')) {
            starP = p++;
            starT = t;
        } else if (p < pattern.size() && ToLowerUnit(pattern[p]) == ToLowerUnit(text[t])) {
            ++p;
            ++t;
        } else if (starP != std::u16string_view::npos) {
            p = starP + 1;
            t = ++starT;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && (pattern[p] == u'*' || pattern[p] == u'%')) ++p;
    // Once the text is used up, only stars may remain in the pattern.
    return p == pattern.size();
}

}  // namespace korvel
