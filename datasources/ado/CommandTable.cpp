#include "datasources/ado/CommandTable.h"

#include <vector>

namespace korvel {

namespace {

struct Token {
    // Word: an unquoted name or keyword; Name: a name in "", [] or ``;
    // Text: a '…' literal (SQLite takes one as a table name too); Mark: one
    // punctuation character; Other: numbers, parameters, operators.
    enum Kind { Word, Name, Text, Mark, Other } kind;
    std::u16string text;
};

char16_t AsciiUpper(char16_t c) { return c >= u'a' && c <= u'z' ? static_cast<char16_t>(c - u'a' + u'A') : c; }

bool IsBlank(char16_t c) { return c == u' ' || c == u'\t' || c == u'\n' || c == u'\f' || c == u'\r'; }

// SQLite's name characters: ASCII letters, digits, "_" and "$", and every
// character beyond ASCII.
bool IsNameChar(char16_t c) {
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'_' ||
           c == u'$' || c >= 0x80;
}

bool IsNameStart(char16_t c) { return IsNameChar(c) && c != u'$' && !(c >= u'0' && c <= u'9'); }

// The tokens of the text; nothing when a quote or comment is left open.
std::optional<std::vector<Token>> Tokenize(std::u16string_view text) {
    std::vector<Token> tokens;
    size_t at = 0;
    while (at < text.size()) {
        const char16_t c = text[at];
        if (IsBlank(c)) {
            ++at;
        } else if (c == u'-' && at + 1 < text.size() && text[at + 1] == u'-') {
            while (at < text.size() && text[at] != u'\n') ++at;
        } else if (c == u'/' && at + 1 < text.size() && text[at + 1] == u'*') {
            const size_t end = text.find(u"*/", at + 2);
            if (end == std::u16string_view::npos) return std::nullopt;
            at = end + 2;
        } else if (c == u'"' || c == u'\'' || c == u'`') {
            // A doubled quote stands for one.
            std::u16string inner;
            for (++at;; ++at) {
                if (at >= text.size()) return std::nullopt;
                if (text[at] == c) {
                    if (at + 1 < text.size() && text[at + 1] == c) {
                        inner += c;
                        ++at;
                        continue;
                    }
                    ++at;
                    break;
                }
                inner += text[at];
            }
            tokens.push_back({c == u'\'' ? Token::Text : Token::Name, std::move(inner)});
        } else if (c == u'[') {
            const size_t end = text.find(u']', at + 1);
            if (end == std::u16string_view::npos) return std::nullopt;
            tokens.push_back({Token::Name, std::u16string(text.substr(at + 1, end - at - 1))});
            at = end + 1;
        } else if (IsNameStart(c)) {
            const size_t start = at;
            while (at < text.size() && IsNameChar(text[at])) ++at;
            tokens.push_back({Token::Word, std::u16string(text.substr(start, at - start))});
        } else if (c == u'(' || c == u')' || c == u',' || c == u'.' || c == u';') {
            tokens.push_back({Token::Mark, std::u16string(1, c)});
            ++at;
        } else {
            // Numbers, parameters and operators: one token per run, which
            // is all the search below needs of them.
            const size_t start = at;
            while (at < text.size() && !IsBlank(text[at]) && !IsNameStart(text[at]) && text[at] != u'"' &&
                   text[at] != u'\'' && text[at] != u'`' && text[at] != u'[' && text[at] != u'(' && text[at] != u')' &&
                   text[at] != u',' && text[at] != u';')
                ++at;
            if (at == start) ++at;
            tokens.push_back({Token::Other, std::u16string(text.substr(start, at - start))});
        }
    }
    return tokens;
}

bool IsKeyword(const Token& token, std::u16string_view keyword) {
    return token.kind == Token::Word && EqualsSqlName(token.text, keyword);
}

bool IsKeywordOf(const Token& token, std::initializer_list<std::u16string_view> keywords) {
    for (std::u16string_view keyword : keywords)
        if (IsKeyword(token, keyword)) return true;
    return false;
}

bool IsMark(const Token& token, char16_t mark) { return token.kind == Token::Mark && token.text[0] == mark; }

bool IsNameToken(const Token& token) { return token.kind == Token::Word || token.kind == Token::Name || token.kind == Token::Text; }

// A table reference at `at`: name or schema.name. Moves `at` past it.
std::optional<CommandTable> ReadTableName(const std::vector<Token>& tokens, size_t& at) {
    if (at >= tokens.size() || !IsNameToken(tokens[at])) return std::nullopt;
    CommandTable table;
    table.name = tokens[at++].text;
    if (at < tokens.size() && IsMark(tokens[at], u'.')) {
        if (at + 1 >= tokens.size() || !IsNameToken(tokens[at + 1])) return std::nullopt;
        table.schema = std::move(table.name);
        table.name = tokens[at + 1].text;
        at += 2;
    }
    return table;
}

bool OnlySemicolonsFrom(const std::vector<Token>& tokens, size_t at) {
    for (; at < tokens.size(); ++at)
        if (!IsMark(tokens[at], u';')) return false;
    return true;
}

}  // namespace

bool EqualsSqlName(std::u16string_view a, std::u16string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (AsciiUpper(a[i]) != AsciiUpper(b[i])) return false;
    return true;
}

namespace {

std::u16string Quoted(std::u16string_view text, char16_t quote) {
    std::u16string quoted(1, quote);
    for (char16_t c : text) {
        if (c == quote) quoted += quote;
        quoted += c;
    }
    return quoted + quote;
}

}  // namespace

std::u16string SqlTextLiteral(std::u16string_view text) { return Quoted(text, u'\''); }

std::u16string SqlQuotedName(std::u16string_view name) { return Quoted(name, u'"'); }

std::optional<CommandTable> CommandTableOf(std::u16string_view commandText) {
    const std::optional<std::vector<Token>> read = Tokenize(commandText);
    if (!read || read->empty()) return std::nullopt;
    const std::vector<Token>& tokens = *read;
    size_t at = 0;
    if (!IsKeyword(tokens[0], u"SELECT")) {
        // A bare table name, as a table opened directly reports its source.
        std::optional<CommandTable> table = ReadTableName(tokens, at);
        if (!table || !OnlySemicolonsFrom(tokens, at)) return std::nullopt;
        return table;
    }
    // The FROM of the statement itself, not of a subquery in its columns.
    int depth = 0;
    for (++at; at < tokens.size(); ++at) {
        if (IsMark(tokens[at], u'(')) ++depth;
        else if (IsMark(tokens[at], u')')) --depth;
        else if (depth == 0 && IsKeyword(tokens[at], u"FROM")) break;
    }
    if (at >= tokens.size()) return std::nullopt;
    ++at;
    std::optional<CommandTable> table = ReadTableName(tokens, at);
    // A table-valued function reads no table of its own.
    if (!table || (at < tokens.size() && IsMark(tokens[at], u'('))) return std::nullopt;
    // The rest of the FROM clause (an alias, INDEXED BY) may name no other
    // table, and no other SELECT may join the result.
    bool inFrom = true;
    for (depth = 0; at < tokens.size(); ++at) {
        const Token& token = tokens[at];
        if (IsMark(token, u'(')) {
            ++depth;
        } else if (IsMark(token, u')')) {
            if (--depth < 0) return std::nullopt;
        } else if (depth == 0) {
            if (IsKeywordOf(token, {u"UNION", u"INTERSECT", u"EXCEPT"})) return std::nullopt;
            if (IsMark(token, u';')) return OnlySemicolonsFrom(tokens, at) ? table : std::nullopt;
            if (IsKeywordOf(token, {u"WHERE", u"GROUP", u"HAVING", u"ORDER", u"LIMIT", u"WINDOW"})) inFrom = false;
            if (inFrom && (IsMark(token, u',') || IsKeyword(token, u"JOIN"))) return std::nullopt;
        }
    }
    return table;
}

}  // namespace korvel
