// Text functions: searching, cutting, case, trimming, replacing, splitting
// and joining, and the byte forms that work on the text's UTF-16 bytes.
#include <algorithm>
#include <string>
#include <vector>

#include "platform/comrt/WideString.h"
#include "platform/script/BuiltinSupport.h"
#include "platform/script/ScriptOperators.h"

namespace korvel::script {

namespace {

using namespace builtin;

// Text of an argument that propagates Null (the caller checked for it).
std::u16string Text(const Value& v) { return ToTextString(v); }

// Text of an argument that may not be Null.
std::u16string StrictText(const Value& v) {
    // Tested before the conversion, so that Null gives this error in the functions that do not
    // pass Null through.
    if (v.IsNull()) throw ScriptError(kInvalidUseOfNull);
    return ToTextString(v);
}

// Needles at least this long are searched for with Knuth-Morris-Pratt,
// linear in the text and the needle: a plain search compares the needle at
// every position, and a long needle that almost matches everywhere (a
// million "a" then "b") takes hours. (The standard library's Boyer-Moore
// searcher builds its table in time quadratic in the needle.)
constexpr size_t kLongNeedle = 32;

// Knuth-Morris-Pratt search. The needle must not be empty, because its first unit is read without
// a check; the callers come here with 32 units or more.
template <class Char>
size_t LinearSearch(std::basic_string_view<Char> hay, std::basic_string_view<Char> needle, size_t from) {
    const size_t m = needle.size();
    // fail[i]: the length of the longest proper prefix of needle[0..i] that
    // is also its suffix.
    std::vector<size_t> fail(m, 0);
    // Starts at 1 because a single unit has no proper prefix. The table for "aabaa" is 0, 1, 0, 1,
    // 2.
    for (size_t i = 1, k = 0; i < m; ++i) {
        while (k > 0 && needle[i] != needle[k]) k = fail[k - 1];
        if (needle[i] == needle[k]) ++k;
        fail[i] = k;
    }
    // k is the length of the needle matched so far. i does not step back, which keeps the search
    // linear, and starting with k = 0 rules out matches that begin before `from`.
    for (size_t i = from, k = 0; i < hay.size(); ++i) {
        while (k > 0 && hay[i] != needle[k]) k = fail[k - 1];
        if (hay[i] == needle[k]) ++k;
        // The match ends at i, so one of 32 units ending at index 40 starts at 9. Returning at
        // once also keeps k within the needle for the next comparison.
        if (k == m) return i + 1 - m;
    }
    return std::basic_string_view<Char>::npos;
}

// Position (from 0) of `needle` in `hay` at or after `from`, or npos.
template <class Char>
size_t Search(std::basic_string_view<Char> hay, std::basic_string_view<Char> needle, size_t from) {
    if (needle.size() < kLongNeedle) return hay.find(needle, from);
    // The first test protects the unsigned subtraction in the second from wrapping. Leaving here
    // also saves building the table when the needle cannot fit.
    if (from > hay.size() || hay.size() - from < needle.size()) return std::basic_string_view<Char>::npos;
    return LinearSearch(hay, needle, from);
}

// Position of the last `needle` in `hay` that starts at or before `last`.
template <class Char>
size_t SearchLast(std::basic_string_view<Char> hay, std::basic_string_view<Char> needle, size_t last) {
    if (needle.size() < kLongNeedle) return hay.rfind(needle, last);
    // `last` must be a real position, not npos, because the sum would wrap. FindLast passes one
    // that is at most the end of the allowed range.
    const size_t end = std::min(hay.size(), last + needle.size());  // the match lies before `end`
    // Without this test, a text shorter than the needle would be copied and searched for nothing.
    if (end < needle.size()) return std::basic_string_view<Char>::npos;
    // The first match in the reversed text is the last one.
    const std::basic_string<Char> reversedHay(hay.rend() - static_cast<ptrdiff_t>(end), hay.rend());
    const std::basic_string<Char> reversedNeedle(needle.rbegin(), needle.rend());
    const size_t found = LinearSearch<Char>(reversedHay, reversedNeedle, 0);
    if (found == std::basic_string_view<Char>::npos) return found;
    // Maps back from the reversed text, where the end of a match comes first. With end 100, a hit
    // at 10 and 32 units, the match covers 58 to 89 in the original, and 100 - 10 - 32 is 58.
    return end - found - needle.size();
}

// With `text` set, both sides are lower-cased and searched. The position found is then used for
// the original text, which relies on lower-casing keeping the number of units.
size_t Find(std::u16string_view hay, std::u16string_view needle, size_t from, bool text) {
    if (!text) return Search(hay, needle, from);
    const std::u16string h = ToLower(hay), n = ToLower(needle);
    // The character type is spelled out because a string argument does not let the compiler deduce
    // it for a view parameter.
    return Search<char16_t>(h, n, from);
}

// Successive searches in one text (Replace, Split): the text and needle
// are lower-cased once for a text comparison, not once per hit.
class Finder {
public:
    // For a text comparison the views point at the lower-cased members, otherwise at the caller's
    // strings. Those strings must outlive the Finder and stay unchanged, and a copied Finder would
    // still point into the first one.
    Finder(std::u16string_view hay, std::u16string_view needle, bool text) {
        if (text) {
            lowerHay_ = ToLower(hay);
            lowerNeedle_ = ToLower(needle);
            hay = lowerHay_;
            needle = lowerNeedle_;
        }
        hay_ = hay;
        needle_ = needle;
    }
    // Returns a position from 0, or npos. The caller keeps its own place and passes it in, so the
    // Finder holds no progress.
    size_t Next(size_t from) const { return Search(hay_, needle_, from); }

private:
    std::u16string lowerHay_, lowerNeedle_;
    std::u16string_view hay_, needle_;
};

// Finds the last match that ends within the first `endBefore` units, so the limit applies to the
// whole match and not just to its start.
size_t FindLast(std::u16string_view hay, std::u16string_view needle, size_t endBefore, bool text) {
    // Keeps the subtraction below from wrapping when the needle is longer than the allowed range.
    if (needle.size() > endBefore) return std::u16string_view::npos;
    // Turns the limit on the end into one on the start: with endBefore 5 and two units, the last
    // start is 3, covering 3 and 4.
    const size_t last = endBefore - needle.size();
    if (!text) return SearchLast(hay, needle, last);
    const std::u16string h = ToLower(hay), n = ToLower(needle);
    return SearchLast<char16_t>(h, n, last);
}

Value InStrFn(BuiltinState&, const Value* a, int count) {
    // InStr(s1, s2) or InStr(start, s1, s2[, compare])
    int32_t start = 1;
    // Index of the text to search, 0 or 1 depending on whether a start comes first. The needle and
    // the compare mode follow it.
    int first = 0;
    // A compare mode can be given only together with a start, so three arguments mean start, text
    // and needle.
    if (count >= 3) {
        // A Null start is an error, whereas a Null text or needle makes the result Null.
        if (a[0].IsNull()) throw ScriptError(kInvalidUseOfNull);
        start = LongArg(a, count, 0, 1);
        if (start < 1) throw ScriptError(kInvalidProcedureCall);
        first = 1;
    }
    const bool text = TextCompareArg(a, count, first + 2);
    const Value& hayValue = Arg(a, count, first);
    const Value& needleValue = Arg(a, count, first + 1);
    if (hayValue.IsNull() || needleValue.IsNull()) return Value::Null();
    const std::u16string hay = Text(hayValue), needle = Text(needleValue);
    // The order of these tests decides the edge cases: an empty text gives 0 even for an empty
    // needle, and an empty needle gives the start even past the end, so InStr(9, "abc", "") is 9.
    if (hay.empty()) return Value::Long(0);
    if (needle.empty()) return Value::Long(start);
    if (static_cast<size_t>(start) > hay.size()) return Value::Long(0);
    // Scripts count from 1 and the search from 0. InStr(3, "banana", "an") searches from 2, finds
    // 3 and returns 4.
    const size_t at = Find(hay, needle, static_cast<size_t>(start - 1), text);
    return Value::Long(at == std::u16string::npos ? 0 : static_cast<int32_t>(at + 1));
}

// The same steps as InStr, but start and result count bytes.
Value InStrBFn(BuiltinState&, const Value* a, int count) {
    int32_t start = 1;
    int first = 0;
    if (count >= 3) {
        start = LongArg(a, count, 0, 1);
        if (start < 1) throw ScriptError(kInvalidProcedureCall);
        first = 1;
    }
    const Value& hayValue = Arg(a, count, first);
    const Value& needleValue = Arg(a, count, first + 1);
    if (hayValue.IsNull() || needleValue.IsNull()) return Value::Null();
    // The strings are kept in locals because the byte views below point into them.
    const ScriptString hay = ToText(hayValue), needle = ToText(needleValue);
    const std::string_view h(reinterpret_cast<const char*>(hay.Bytes()), hay.ByteLength());
    const std::string_view n(reinterpret_cast<const char*>(needle.Bytes()), needle.ByteLength());
    if (h.empty()) return Value::Long(0);
    if (n.empty()) return Value::Long(start);
    if (static_cast<size_t>(start) > h.size()) return Value::Long(0);
    // Bytes are compared without regard to unit boundaries, so a hit may begin in the middle of a
    // unit. Looking for "b" in "ab" finds byte offset 2 and returns 3.
    const size_t at = Search(h, n, static_cast<size_t>(start - 1));
    return Value::Long(at == std::string_view::npos ? 0 : static_cast<int32_t>(at + 1));
}

Value InStrRevFn(BuiltinState&, const Value* a, int count) {
    // -1, also the value when left out, means searching back from the end of the text.
    const int32_t start = LongArg(a, count, 2, -1);
    if (start == 0 || start < -1) throw ScriptError(kInvalidProcedureCall);
    const bool text = TextCompareArg(a, count, 3);
    if (a[0].IsNull() || a[1].IsNull()) return Value::Null();
    const std::u16string hay = Text(a[0]), needle = Text(a[1]);
    if (hay.empty()) return Value::Long(0);
    // An empty needle is found where the search begins: at the given start, or at the length of
    // the text.
    if (needle.empty()) return Value::Long(start == -1 ? static_cast<int32_t>(hay.size()) : start);
    if (start != -1 && static_cast<size_t>(start) > hay.size()) return Value::Long(0);
    // The start is the last unit a match may cover. For "banana" and "an", start 4 allows only
    // "bana" and gives 2; without a start the result is 4.
    const size_t end = start == -1 ? hay.size() : static_cast<size_t>(start);
    const size_t at = FindLast(hay, needle, end, text);
    return Value::Long(at == std::u16string::npos ? 0 : static_cast<int32_t>(at + 1));
}

// Shared by LCase and UCase; Null passes through instead of failing.
Value CaseFn(const Value& v, bool upper) {
    if (v.IsNull()) return Value::Null();
    const std::u16string text = Text(v);
    return Value::String(upper ? ToUpper(text) : ToLower(text));
}
Value LCaseFn(BuiltinState&, const Value* a, int) { return CaseFn(a[0], false); }
Value UCaseFn(BuiltinState&, const Value* a, int) { return CaseFn(a[0], true); }

// Reads a count that must be neither Null nor negative. A left-out one gives 0, so callers for
// which that means "the rest" test for presence first.
int32_t LengthArg(const Value* a, int count, int i) {
    if (Present(a, count, i) && a[i].IsNull()) throw ScriptError(kInvalidUseOfNull);
    const int32_t n = LongArg(a, count, i, 0);
    if (n < 0) throw ScriptError(kInvalidProcedureCall);
    return n;
}

Value LeftFn(BuiltinState&, const Value* a, int count) {
    // Read before the Null test on the text, so a bad length is an error even when the text is
    // Null.
    const int32_t n = LengthArg(a, count, 1);
    if (a[0].IsNull()) return Value::Null();
    // The named string keeps the text alive for the view taken from it; a view of a temporary
    // would dangle.
    const ScriptString shared = ToText(a[0]);
    return Value::String(shared.View().substr(0, static_cast<size_t>(n)));
}
Value RightFn(BuiltinState&, const Value* a, int count) {
    const int32_t n = LengthArg(a, count, 1);
    if (a[0].IsNull()) return Value::Null();
    const ScriptString shared = ToText(a[0]);
    const std::u16string_view text = shared.View();
    // Capped at the text's length so that the subtraction below cannot wrap; a larger count
    // returns the whole text.
    const size_t keep = std::min(text.size(), static_cast<size_t>(n));
    return Value::String(text.substr(text.size() - keep));
}
Value MidFn(BuiltinState&, const Value* a, int count) {
    if (a[1].IsNull()) throw ScriptError(kInvalidUseOfNull);
    const int32_t start = ToLong(a[1]);
    if (start < 1) throw ScriptError(kInvalidProcedureCall);
    // Needed because LengthArg gives 0 for a left-out length, which would mean no text instead of
    // the rest.
    const bool all = !Present(a, count, 2);
    const int32_t n = all ? 0 : LengthArg(a, count, 2);
    if (a[0].IsNull()) return Value::Null();
    // The text is shared, not copied: Mid is called once per character by
    // loops that walk a text.
    const ScriptString shared = ToText(a[0]);
    const std::u16string_view text = shared.View();
    // Leaves before substr, which throws for an offset beyond the end.
    if (static_cast<size_t>(start) > text.size()) return Value::String(u"");
    // Mid("script", 3, 2) starts at index 2 and gives "ri". A length past the end is cut by
    // substr.
    return Value::String(text.substr(static_cast<size_t>(start - 1),
                                                          all ? std::u16string::npos : static_cast<size_t>(n)));
}

// Cuts a byte range for LeftB, RightB and MidB, limiting it to the string so that callers may ask
// for too much.
Value Bytes(const ScriptString& s, size_t from, size_t n) {
    // The offset is limited first, because the room left for n is computed from it.
    from = std::min(from, s.ByteLength());
    n = std::min(n, s.ByteLength() - from);
    return Value::String(ScriptString::FromBytes(s.Bytes() + from, n));
}
Value LeftBFn(BuiltinState&, const Value* a, int count) {
    const int32_t n = LengthArg(a, count, 1);
    if (a[0].IsNull()) return Value::Null();
    return Bytes(ToText(a[0]), 0, static_cast<size_t>(n));
}
Value RightBFn(BuiltinState&, const Value* a, int count) {
    const int32_t n = LengthArg(a, count, 1);
    if (a[0].IsNull()) return Value::Null();
    const ScriptString s = ToText(a[0]);
    // Limited here as well, since the starting offset is found by subtracting it from the byte
    // length.
    const size_t keep = std::min(s.ByteLength(), static_cast<size_t>(n));
    return Bytes(s, s.ByteLength() - keep, keep);
}
Value MidBFn(BuiltinState&, const Value* a, int count) {
    if (a[1].IsNull()) throw ScriptError(kInvalidUseOfNull);
    const int32_t start = ToLong(a[1]);
    if (start < 1) throw ScriptError(kInvalidProcedureCall);
    const bool all = !Present(a, count, 2);
    const int32_t n = all ? 0 : LengthArg(a, count, 2);
    if (a[0].IsNull()) return Value::Null();
    const ScriptString s = ToText(a[0]);
    // Asking for the full length means the rest, because Bytes cuts it. MidB("ab", 3) starts at
    // byte 2 of 4 and returns the two bytes of "b".
    return Bytes(s, static_cast<size_t>(start - 1), all ? s.ByteLength() : static_cast<size_t>(n));
}

Value LenFn(BuiltinState&, const Value* a, int) {
    if (a[0].IsNull()) return Value::Null();
    // A string answers from its stored length, without a copy of its text. Other values are
    // measured as the text they convert to, so Len(123) is 3.
    if (a[0].IsString()) return Value::Long(static_cast<int32_t>(a[0].AsString().Length()));
    return Value::Long(static_cast<int32_t>(Text(a[0]).size()));
}
Value LenBFn(BuiltinState&, const Value* a, int) {
    if (a[0].IsNull()) return Value::Null();
    // Counts bytes, two for a UTF-16 unit, so "ab" gives 4.
    return Value::Long(static_cast<int32_t>(ToText(a[0]).ByteLength()));
}

// Removes spaces only; tabs and line breaks stay.
Value TrimFn(const Value& v, bool left, bool right) {
    if (v.IsNull()) return Value::Null();
    const std::u16string text = Text(v);
    // The kept text runs from b up to, not including, e. In a text of spaces b meets e, and the
    // second loop stops there with an empty result.
    size_t b = 0, e = text.size();
    if (left)
        while (b < e && text[b] == u' ') ++b;
    if (right)
        while (e > b && text[e - 1] == u' ') --e;
    return Value::String(std::u16string_view(text).substr(b, e - b));
}
Value LTrimFn(BuiltinState&, const Value* a, int) { return TrimFn(a[0], true, false); }
Value RTrimFn(BuiltinState&, const Value* a, int) { return TrimFn(a[0], false, true); }
Value TrimBothFn(BuiltinState&, const Value* a, int) { return TrimFn(a[0], true, true); }

Value ReplaceFn(BuiltinState&, const Value* a, int count) {
    const std::u16string expression = StrictText(a[0]);
    const std::u16string find = StrictText(a[1]);
    const std::u16string with = StrictText(a[2]);
    const int32_t start = LongArg(a, count, 3, 1);
    const int32_t limit = LongArg(a, count, 4, -1);
    const bool text = TextCompareArg(a, count, 5);
    if (start < 1 || limit < -1) throw ScriptError(kInvalidProcedureCall);
    // This also covers an empty expression, as the smallest start, 1, is already beyond its
    // length.
    if (static_cast<size_t>(start) > expression.size()) return Value::String(u"");
    // The result begins at `start`, as documented.
    const std::u16string subject = expression.substr(static_cast<size_t>(start - 1));
    // An empty search text would match at the same place again and again without moving on, so it
    // must not reach the loop.
    if (find.empty() || limit == 0) return Value::String(subject);
    std::u16string out;
    // Start of the part of the subject that has not been copied yet.
    size_t at = 0;
    int32_t done = 0;
    // The Finder may hold views of `subject` and `find`, so neither may change while the loop
    // runs.
    const Finder finder(subject, find, text);
    while (limit < 0 || done < limit) {
        const size_t hit = finder.Next(at);
        if (hit == std::u16string::npos) break;
        // The size is checked before appending, so an oversized result fails before it is built.
        CheckStringLength(out.size() + (hit - at) + with.size());
        // Copied from the subject and not from the lower-cased text, so the parts between hits
        // keep their case.
        out.append(subject, at, hit - at);
        out += with;
        // Continues behind the hit, so inserted text is not searched again and matches do not
        // overlap: replacing "aa" by "b" in "aaa" gives "ba".
        at = hit + find.size();
        ++done;
    }
    CheckStringLength(out.size() + (subject.size() - at));
    out.append(subject, at, std::u16string::npos);
    return Value::String(out);
}

Value SpaceFn(BuiltinState&, const Value* a, int count) {
    const int32_t n = LengthArg(a, count, 0);
    // Comes before the allocation, so a huge count ends as a script error and not as a failed
    // allocation.
    CheckStringLength(static_cast<size_t>(n));
    return Value::String(std::u16string(static_cast<size_t>(n), u' '));
}

// Wraps the parts as a script array for Split and Filter; an empty list gives an array without
// items.
Value StringArray(std::vector<std::u16string> parts) {
    ArrayData data;
    data.items.reserve(parts.size());
    for (auto& p : parts) data.items.push_back(Value::String(p));
    return Value::Array(std::move(data));
}

Value SplitFn(BuiltinState&, const Value* a, int count) {
    const std::u16string expression = StrictText(a[0]);
    const std::u16string delimiter = Present(a, count, 1) ? StrictText(a[1]) : std::u16string(u" ");
    const int32_t limit = LongArg(a, count, 2, -1);
    const bool text = TextCompareArg(a, count, 3);
    if (limit < -1) throw ScriptError(kInvalidProcedureCall);
    std::vector<std::u16string> parts;
    // An empty expression gives an array without items, not one holding an empty string.
    if (expression.empty() || limit == 0) return StringArray(std::move(parts));
    // An empty delimiter cannot divide the text, and in the loop below it would not advance, so
    // the whole text is the one item.
    if (delimiter.empty()) return StringArray({expression});
    size_t at = 0;
    const Finder finder(expression, delimiter, text);
    // Stops one short of the limit to leave room for the remainder: "a,b,c" split at "," with
    // limit 2 gives "a" and "b,c".
    while (limit < 0 || static_cast<int32_t>(parts.size()) < limit - 1) {
        const size_t hit = finder.Next(at);
        if (hit == std::u16string::npos) break;
        parts.push_back(expression.substr(at, hit - at));
        at = hit + delimiter.size();
    }
    // The remainder is added even when empty, so "a," gives "a" and an empty item.
    parts.push_back(expression.substr(at));
    return StringArray(std::move(parts));
}

Value StrCompFn(BuiltinState&, const Value* a, int count) {
    // Read before the Null test, so the compare argument is evaluated even when the result will be
    // Null.
    const bool text = TextCompareArg(a, count, 2);
    if (a[0].IsNull() || a[1].IsNull()) return Value::Null();
    return Value::Integer(static_cast<int16_t>(CompareText(Text(a[0]), Text(a[1]), text)));
}

Value StringFn(BuiltinState&, const Value* a, int) {
    if (a[0].IsNull() || a[1].IsNull()) return Value::Null();
    const int32_t n = ToLong(a[0]);
    if (n < 0) throw ScriptError(kInvalidProcedureCall);
    char16_t unit;
    if (a[1].IsString()) {
        // An empty string has no first unit to repeat, and the line below would read past its end.
        if (a[1].AsString().Empty()) throw ScriptError(kInvalidProcedureCall);
        unit = a[1].AsString().View()[0];
    } else {
        const int32_t code = ToLong(a[1]);
        // A remainder in C++ keeps the sign, so 256 is added and the remainder taken again: 321
        // becomes 65 and -1 becomes 255.
        unit = UnitOfAnsi(((code % 256) + 256) % 256);
    }
    CheckStringLength(static_cast<size_t>(n));
    return Value::String(std::u16string(static_cast<size_t>(n), unit));
}

Value StrReverseFn(BuiltinState&, const Value* a, int) {
    std::u16string text = StrictText(a[0]);
    // Works on UTF-16 units, so the length stays the same.
    std::reverse(text.begin(), text.end());
    return Value::String(text);
}

// Turns a value that is not an array into a type mismatch before its data is touched.
const ArrayData& ArrayArg(const Value& v) {
    if (!v.IsArray()) throw ScriptError(kTypeMismatch);
    return v.AsArray();
}

Value JoinFn(BuiltinState&, const Value* a, int count) {
    const ArrayData& list = ArrayArg(a[0]);
    const std::u16string delimiter = Present(a, count, 1) ? StrictText(a[1]) : std::u16string(u" ");
    std::u16string out;
    for (size_t i = 0; i < list.items.size(); ++i) {
        if (i) out += delimiter;
        // A Null item adds nothing but keeps its delimiters: "a", Null and "b" joined with ","
        // give "a,,b".
        if (!list.items[i].IsNull()) out += Text(list.items[i]);
        // Checked for each item, so a long list stops soon after the limit is passed and not at
        // its end.
        CheckStringLength(out.size());
    }
    return Value::String(out);
}

Value FilterFn(BuiltinState&, const Value* a, int count) {
    const ArrayData& list = ArrayArg(a[0]);
    const std::u16string match = StrictText(a[1]);
    const bool include = Present(a, count, 2) ? ToBoolean(a[2]) : true;
    const bool text = TextCompareArg(a, count, 3);
    std::vector<std::u16string> kept;
    for (const Value& item : list.items) {
        // Unlike in Join, a Null item is an error here.
        std::u16string s = StrictText(item);
        const bool found = Find(s, match, 0, text) != std::u16string::npos;
        // With include false, the items that do not match are kept. An empty match text is found
        // in each item, so then all are kept or none.
        if (found == include) kept.push_back(std::move(s));
    }
    return StringArray(std::move(kept));
}

// The ranges are written out so that only ASCII letters and digits pass; accented letters are
// escaped.
bool KeptByEscape(char16_t c) {
    return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9') || c == u'@' ||
           c == u'*' || c == u'_' || c == u'+' || c == u'-' || c == u'.' || c == u'/';
}

// Writes the other units as %XX below 256 and as %uXXXX from there on: a space becomes %20 and
// U+20AC becomes %u20AC.
Value EscapeFn(BuiltinState&, const Value* a, int) {
    if (a[0].IsNull()) return Value::Null();
    static constexpr char16_t kHex[] = u"0123456789ABCDEF";
    std::u16string out;
    for (char16_t c : Text(a[0])) {
        if (KeptByEscape(c)) {
            out += c;
        } else if (c < 256) {
            out += u'%';
            // The upper four bits come first; the branch condition keeps this index below 16.
            out += kHex[c >> 4];
            out += kHex[c & 15];
        } else {
            out += u"%u";
            // Takes four bits at a time from the top, so leading zeros are written and the form
            // has its fixed four digits.
            for (int shift = 12; shift >= 0; shift -= 4) out += kHex[(c >> shift) & 15];
        }
    }
    return Value::String(out);
}

// Gives -1 for anything but a hex digit, so callers must test the result before using it.
int HexValue(char16_t c) {
    if (c >= u'0' && c <= u'9') return c - u'0';
    if (c >= u'a' && c <= u'f') return c - u'a' + 10;
    if (c >= u'A' && c <= u'F') return c - u'A' + 10;
    return -1;
}

// Reads both forms Escape writes and copies whatever does not fit them, so a malformed sequence is
// not an error: "100%" stays as it is.
Value UnescapeFn(BuiltinState&, const Value* a, int) {
    if (a[0].IsNull()) return Value::Null();
    const std::u16string in = Text(a[0]);
    std::u16string out;
    for (size_t i = 0; i < in.size(); ++i) {
        if (in[i] == u'%') {
            // The long form takes six units, and the length test keeps the last of them inside the
            // text.
            if (i + 5 < in.size() && (in[i + 1] == u'u' || in[i + 1] == u'U')) {
                int v = 0;
                bool ok = true;
                for (size_t k = i + 2; k < i + 6; ++k) {
                    const int d = HexValue(in[k]);
                    ok = ok && d >= 0;
                    // May go wrong after a bad digit, which does not matter because v is used only
                    // while ok is true.
                    v = v * 16 + d;
                }
                if (ok) {
                    out += static_cast<char16_t>(v);
                    // Skips five of the six units; the loop's own step takes the sixth.
                    i += 5;
                    continue;
                }
            }
            // A malformed %u comes here too, but u is not a hex digit, so its percent sign is
            // copied as it stands.
            if (i + 2 < in.size() && HexValue(in[i + 1]) >= 0 && HexValue(in[i + 2]) >= 0) {
                // For "%41" this is 4 * 16 + 1 = 65, the letter A.
                out += static_cast<char16_t>(HexValue(in[i + 1]) * 16 + HexValue(in[i + 2]));
                i += 2;
                continue;
            }
        }
        out += in[i];
    }
    return Value::String(out);
}

// The minimums carry weight: the handlers read their required arguments straight from a[] and test
// only the optional ones for presence.
constexpr BuiltinDesc kTable[] = {
    {u"InStr", 2, 4, InStrFn}, {u"InStrB", 2, 4, InStrBFn}, {u"InStrRev", 2, 4, InStrRevFn},
    {u"LCase", 1, 1, LCaseFn}, {u"UCase", 1, 1, UCaseFn},
    {u"Left", 2, 2, LeftFn}, {u"LeftB", 2, 2, LeftBFn}, {u"Right", 2, 2, RightFn}, {u"RightB", 2, 2, RightBFn},
    {u"Mid", 2, 3, MidFn}, {u"MidB", 2, 3, MidBFn}, {u"Len", 1, 1, LenFn}, {u"LenB", 1, 1, LenBFn},
    {u"LTrim", 1, 1, LTrimFn}, {u"RTrim", 1, 1, RTrimFn}, {u"Trim", 1, 1, TrimBothFn},
    {u"Replace", 3, 6, ReplaceFn}, {u"Space", 1, 1, SpaceFn}, {u"Split", 1, 4, SplitFn},
    {u"StrComp", 2, 3, StrCompFn}, {u"String", 2, 2, StringFn}, {u"StrReverse", 1, 1, StrReverseFn},
    {u"Join", 1, 2, JoinFn}, {u"Filter", 2, 4, FilterFn}, {u"Escape", 1, 1, EscapeFn},
    {u"Unescape", 1, 1, UnescapeFn},
};

}  // namespace

BuiltinTable StringBuiltins() { return {kTable, sizeof kTable / sizeof kTable[0]}; }

}  // namespace korvel::script
