/*
 * Turns expression text into script in one pass from left to right, against a list of field names
 * read once at the start. With fields NAME (0) and POP (1), POP > 5 AND LIKE(NAME, "a*") becomes
 * f(1) > 5 AND f.Like(f(0), "a*"). LookUpField resolves names by the same search, so both give a
 * name the same index.
 */
#include "datasources/expression/TranslateExpression.h"

#include <vector>

#include "datasources/IGeoDS.h"
#include "platform/comrt/WideString.h"

namespace korvel {

namespace {

// Every unit from U+0080 up is a name character: testing only the low byte
// of each unit would cut Cyrillic, Greek or CJK field names apart.
bool IsNameUnit(char16_t c) {
    return c >= 0x80 || (c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') ||
           c == u'_';
}

bool IsQuote(char16_t c) { return c == u'"' || c == u'\''; }

std::vector<std::u16string> FieldNames(IFieldDesc* fields) {
    std::vector<std::u16string> names;
    if (!fields) return names;
    const int count = fields->GetFieldCount();
    for (int i = 0; i < count; ++i) {
        CIStr name;
        fields->GetFieldName(i, &name);
        // A field with an empty name still takes its place in the list, since the position is the
        // k of f(k).
        names.push_back(name.Text());
    }
    return names;
}

int FindIn(const std::vector<std::u16string>& names, std::u16string_view name) {
    if (name.empty()) return -1;
    for (size_t i = 0; i < names.size(); ++i)
        if (!names[i].empty() && EqualsNoCase(names[i], name)) return static_cast<int>(i);
    // Tested after the real fields, so a field named FEATUREID hides the feature id.
    if (EqualsNoCase(name, u"FEATUREID")) return kFeatureIdField;
    return -1;
}

std::u16string Decimal(int value) {
    std::u16string out;
    const std::string ascii = std::to_string(value);
    out.assign(ascii.begin(), ascii.end());
    return out;
}

}  // namespace

int LookUpField(IFieldDesc* fields, std::u16string_view name) { return FindIn(FieldNames(fields), name); }

std::u16string TranslateExpression(IFieldDesc* fields, std::u16string_view text) {
    const std::vector<std::u16string> names = FieldNames(fields);
    std::u16string out;
    out.reserve(text.size() + 16);
    size_t i = 0;
    while (i < text.size()) {
        const char16_t c = text[i];
        if (c == u'"') {
            // Quoted text is copied through the next quote, which the next
            // round appends as an ordinary character.
            out += c;
            ++i;
            while (i < text.size() && text[i] != u'"') out += text[i++];
            // The quoted text was never closed: everything is already copied, and there is no
            // quote left to append.
            if (i >= text.size()) break;
            out += text[i++];
            continue;
        }
        if (!IsNameUnit(c)) {
            out += c;
            ++i;
            continue;
        }
        // Numbers and keywords are collected as names too: 5 or AND matches no field as a rule and
        // is copied as it stands.
        const size_t start = i;
        while (i < text.size() && IsNameUnit(text[i])) ++i;
        const std::u16string_view name = text.substr(start, i - start);
        const bool nextIsQuote = i < text.size() && IsQuote(text[i]);
        const bool previousIsQuote = start > 0 && IsQuote(text[start - 1]);
        if (nextIsQuote || previousIsQuote) {
            out += name;
            if (i < text.size()) out += text[i++];
            continue;
        }
        const int field = FindIn(names, name);
        // Fields come before LIKE, so a field of that name wins over the function.
        if (field >= 0) {
            out += u"f(";
            out += Decimal(field);
            out += u")";
        } else if (EqualsNoCase(name, u"LIKE") && i < text.size() && text[i] == u'(') {
            // Only the name is replaced; the bracket is appended by the copy below. With a space
            // before the bracket, LIKE stays unchanged.
            out += u"f.Like";
        } else {
            out += name;
        }
        // The character after a name is copied without being examined.
        if (i < text.size()) out += text[i++];
    }
    return out;
}

}  // namespace korvel
