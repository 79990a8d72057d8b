/*
 * Turns script text into a flat list of tokens for the parser, with literals already converted to
 * typed values. Run skips blanks, notes the position, and picks a reader by the next character;
 * the readers advance the shared offset past what they consume. Line breaks become tokens of their
 * own, while comments and continued line ends leave none. The first malformed token throws a
 * ScriptError with its position, so no partial list is returned.
 */
#include "platform/script/ScriptLexer.h"

#include <charconv>
#include <cmath>
#include <string>

#include "platform/comrt/OleDate.h"
#include "platform/comrt/WideString.h"
#include "platform/script/ScriptError.h"

namespace korvel::script {

namespace {

struct Keyword {
    std::u16string_view name;
    Tok kind;
};

constexpr Keyword kKeywords[] = {
    {u"and", Tok::And}, {u"or", Tok::Or}, {u"not", Tok::Not}, {u"xor", Tok::Xor}, {u"eqv", Tok::Eqv},
    {u"imp", Tok::Imp}, {u"mod", Tok::Mod}, {u"is", Tok::Is}, {u"true", Tok::True}, {u"false", Tok::False},
    {u"null", Tok::Null}, {u"empty", Tok::Empty}, {u"nothing", Tok::Nothing}, {u"sub", Tok::Sub},
    {u"function", Tok::Function}, {u"end", Tok::End_}, {u"if", Tok::If}, {u"then", Tok::Then},
    {u"else", Tok::Else}, {u"elseif", Tok::ElseIf}, {u"for", Tok::For}, {u"to", Tok::To}, {u"step", Tok::Step},
    {u"next", Tok::Next}, {u"exit", Tok::Exit}, {u"dim", Tok::Dim},
};

// Words of the language that have no token kind of their own. They come out as Tok::Reserved with
// their text, so they cannot be mistaken for identifiers.
constexpr std::u16string_view kReserved[] = {
    u"byref", u"byval", u"call", u"case", u"class", u"const", u"default", u"do", u"each", u"erase",
    u"execute", u"executeglobal", u"goto", u"in", u"let", u"loop", u"me", u"new", u"on", u"option",
    u"preserve", u"private", u"property", u"public", u"randomize", u"redim", u"resume", u"select", u"set",
    u"stop", u"until", u"wend", u"while", u"with",
};

bool IsAsciiLetter(char16_t c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); }
bool IsDigit(char16_t c) { return c >= u'0' && c <= u'9'; }
// Units beyond ASCII count as letters, so names in any script are names.
bool IsNameStart(char16_t c) { return IsAsciiLetter(c) || c >= 0x80; }
// An underscore may continue a name but not start one, which leaves a free-standing "_" to mean
// line continuation.
bool IsNamePart(char16_t c) { return IsNameStart(c) || IsDigit(c) || c == u'_'; }

class Lexer {
public:
    // Keeps only a view, so the text must outlive the lexer. Tokens hold their own copies of
    // names.
    Lexer(std::u16string_view text, int32_t firstLine) : s_(text), line_(firstLine) {}

    LexResult Run() {
        LexResult out;
        while (true) {
            SkipBlanks(out);
            Token t;
            // Taken after the blanks and before anything is consumed, so the position is the
            // token's first character. Columns count from 0 in UTF-16 units.
            t.line = line_;
            t.column = static_cast<int32_t>(at_ - lineStart_);
            if (at_ >= s_.size()) {
                // The list ends with this token even for empty text, so a reader of the list has a
                // fixed stopping point.
                t.kind = Tok::End;
                out.tokens.push_back(std::move(t));
                return out;
            }
            const char16_t c = s_[at_];
            if (c == u'\'') {
                // Stops in front of the line break, so the statement before the comment still gets
                // its LineBreak token.
                SkipComment();
                continue;
            }
            if (c == u'\r' || c == u'\n') {
                ConsumeLineBreak();
                t.kind = Tok::LineBreak;
                out.tokens.push_back(std::move(t));
                continue;
            }
            if (IsNameStart(c) || c == u'[') {
                if (!Name(t)) continue;  // a Rem comment
            } else if (IsDigit(c) || (c == u'.' && at_ + 1 < s_.size() && IsDigit(s_[at_ + 1]) && !AfterOperand(out))) {
                Number(t);
            } else if (c == u'&' && at_ + 1 < s_.size() &&
                       (s_[at_ + 1] == u'H' || s_[at_ + 1] == u'h' || s_[at_ + 1] == u'O' || s_[at_ + 1] == u'o' ||
                        IsDigit(s_[at_ + 1]))) {
                // "&" starts a number only when H, O or a digit follows directly; otherwise it
                // falls to Operator as an ampersand.
                RadixNumber(t);
            } else if (c == u'"') {
                StringLiteral(t);
            } else if (c == u'#') {
                DateLiteral(t);
            } else {
                Operator(t);
            }
            out.tokens.push_back(std::move(t));
        }
    }

private:
    // No token extends over a line break, so the offset passed in lies on the current line and the
    // column comes out right.
    [[noreturn]] void Fail(int32_t number, size_t at) {
        ScriptError e(number);
        e.SetPosition(line_, static_cast<int32_t>(at - lineStart_));
        throw e;
    }

    // A "." right after a name, a literal or ")" is member access, not a
    // number: "x.5" never occurs, "f.Like" does.
    static bool AfterOperand(const LexResult& out) {
        if (out.tokens.empty()) return false;
        // Only the previous token matters, not blanks in between: after "=" the text ".5" is a
        // number, after a name its "." is a Dot.
        const Tok k = out.tokens.back().kind;
        return k == Tok::Identifier || k == Tok::RParen || k == Tok::Number || k == Tok::String;
    }

    void SkipBlanks(LexResult& out) {
        while (at_ < s_.size()) {
            const char16_t c = s_[at_];
            if (c == u' ' || c == u'\t') {
                ++at_;
            } else if (c == u'_' && ContinuationAhead()) {
                // The break is consumed without a LineBreak token, which joins the two lines into
                // one statement, while line_ still advances so later positions stay correct.
                out.sawContinuation = true;
                // ContinuationAhead has already found a line break after the blanks, so the scan
                // below needs no end check.
                ++at_;
                while (s_[at_] == u' ' || s_[at_] == u'\t') ++at_;
                ConsumeLineBreak();
            } else {
                break;
            }
        }
    }

    bool ContinuationAhead() const {
        size_t i = at_ + 1;
        while (i < s_.size() && (s_[i] == u' ' || s_[i] == u'\t')) ++i;
        // An underscore at the very end of the text is not a continuation; it reaches Operator and
        // fails as an invalid character.
        return i < s_.size() && (s_[i] == u'\r' || s_[i] == u'\n');
    }

    // Must be called with at_ on a break. CR LF counts as one line, and line_ and lineStart_
    // change together because columns are measured from lineStart_.
    void ConsumeLineBreak() {
        if (s_[at_] == u'\r' && at_ + 1 < s_.size() && s_[at_ + 1] == u'\n') ++at_;
        ++at_;
        ++line_;
        lineStart_ = at_;
    }

    void SkipComment() {
        while (at_ < s_.size() && s_[at_] != u'\r' && s_[at_] != u'\n') ++at_;
    }

    // False when the name was "Rem" and the rest of the line was skipped.
    bool Name(Token& t) {
        std::u16string_view name;
        if (s_[at_] == u'[') {
            // Brackets skip the keyword search, so [end] is an ordinary identifier named end. The
            // brackets are not part of the text, but an error points at the opening one.
            const size_t start = ++at_;
            while (at_ < s_.size() && s_[at_] != u']' && s_[at_] != u'\r' && s_[at_] != u'\n') ++at_;
            if (at_ >= s_.size() || s_[at_] != u']') Fail(kExpectedIdentifier, start - 1);
            t.kind = Tok::Identifier;
            t.text = std::u16string(s_.substr(start, at_ - start));
            ++at_;
            return true;
        }
        const size_t start = at_;
        while (at_ < s_.size() && IsNamePart(s_[at_])) ++at_;
        name = s_.substr(start, at_ - start);
        // Compares the complete name, so "remark" stays an identifier.
        if (EqualsNoCase(name, u"rem")) {
            SkipComment();
            return false;
        }
        // The spelling of the source is kept, for keywords too; only the comparisons ignore case.
        t.text = std::u16string(name);
        t.kind = Tok::Identifier;
        for (const auto& k : kKeywords)
            if (EqualsNoCase(name, k.name)) {
                t.kind = k.kind;
                return true;
            }
        for (const auto& r : kReserved)
            if (EqualsNoCase(name, r)) {
                t.kind = Tok::Reserved;
                return true;
            }
        return true;
    }

    void Number(Token& t) {
        const size_t start = at_;
        bool floating = false;
        while (at_ < s_.size() && IsDigit(s_[at_])) ++at_;
        if (at_ < s_.size() && s_[at_] == u'.') {
            floating = true;
            ++at_;
            while (at_ < s_.size() && IsDigit(s_[at_])) ++at_;
        }
        if (at_ < s_.size() && (s_[at_] == u'e' || s_[at_] == u'E')) {
            // Looks ahead without moving at_, because an "e" belongs to the number only if a digit
            // follows, with or without a sign. "2e" therefore gives the number 2 and then the name
            // e.
            size_t i = at_ + 1;
            if (i < s_.size() && (s_[i] == u'+' || s_[i] == u'-')) ++i;
            if (i < s_.size() && IsDigit(s_[i])) {
                floating = true;
                at_ = i;
                while (at_ < s_.size() && IsDigit(s_[at_])) ++at_;
            }
        }
        std::string ascii;
        for (size_t i = start; i < at_; ++i) ascii += static_cast<char>(s_[i]);
        t.kind = Tok::Number;
        double value = 0;
        const auto r = std::from_chars(ascii.data(), ascii.data() + ascii.size(), value);
        // A value too large for a double, such as 1e999, is refused here.
        if (r.ec != std::errc() || !std::isfinite(value)) Fail(kInvalidNumber, start);
        // Picks the smallest type that fits: 32767 is an Integer, 32768 a Long and 2147483648 a
        // Double. A point or an exponent forces Double, so 1.0 is one as well.
        if (!floating && value <= 32767) t.literal = Value::Integer(static_cast<int16_t>(value));
        else if (!floating && value <= 2147483647.0) t.literal = Value::Long(static_cast<int32_t>(value));
        else t.literal = Value::Double(value);
    }

    void RadixNumber(Token& t) {
        const size_t start = at_;
        ++at_;  // "&"
        // A bare "&" before digits means octal: &17 is 15.
        int radix = 8;
        if (s_[at_] == u'H' || s_[at_] == u'h') {
            radix = 16;
            ++at_;
        } else if (s_[at_] == u'O' || s_[at_] == u'o') {
            ++at_;
        }
        uint64_t value = 0;
        size_t digits = 0;
        while (at_ < s_.size()) {
            const char16_t c = s_[at_];
            int d = -1;
            if (IsDigit(c)) d = c - u'0';
            else if (radix == 16 && c >= u'a' && c <= u'f') d = c - u'a' + 10;
            else if (radix == 16 && c >= u'A' && c <= u'F') d = c - u'A' + 10;
            // A character outside the radix ends the number without an error, so &18 reads as 1
            // and the 8 begins a new token.
            if (d < 0 || d >= radix) break;
            value = value * static_cast<unsigned>(radix) + static_cast<unsigned>(d);
            // Tested after each digit, so the 64-bit value cannot wrap. &HFFFFFFFF passes, and one
            // more digit raises overflow.
            if (value > 0xFFFFFFFFull) Fail(kOverflow, start);
            ++digits;
            ++at_;
        }
        // Catches "&H" with nothing valid after it, and also &9, whose digit is not octal.
        if (digits == 0) Fail(kSyntaxError, start);
        bool forceLong = false;
        if (at_ < s_.size() && s_[at_] == u'&') {
            forceLong = true;
            ++at_;
        }
        t.kind = Tok::Number;
        // The bits are reinterpreted as signed, so &HFFFF is the Integer -1. A trailing "&" forces
        // Long and makes &HFFFF& 65535; without it, &H10000 is already a Long.
        if (!forceLong && value <= 0xFFFF) t.literal = Value::Integer(static_cast<int16_t>(static_cast<uint16_t>(value)));
        else t.literal = Value::Long(static_cast<int32_t>(static_cast<uint32_t>(value)));
    }

    void StringLiteral(Token& t) {
        const size_t start = at_++;
        std::u16string text;
        while (true) {
            // Reports the opening quote, since the place where the line ran out says little about
            // the mistake.
            if (at_ >= s_.size() || s_[at_] == u'\r' || s_[at_] == u'\n') Fail(kUnterminatedString, start);
            if (s_[at_] == u'"') {
                // A doubled quote stands for one quote inside the text: "a""b" has the three
                // characters a"b.
                if (at_ + 1 < s_.size() && s_[at_ + 1] == u'"') {
                    text += u'"';
                    at_ += 2;
                    continue;
                }
                ++at_;
                break;
            }
            text += s_[at_++];
        }
        t.kind = Tok::String;
        t.literal = Value::String(text);
    }

    void DateLiteral(Token& t) {
        const size_t start = at_++;
        const size_t open = at_;
        while (at_ < s_.size() && s_[at_] != u'#' && s_[at_] != u'\r' && s_[at_] != u'\n') ++at_;
        // The closing "#" must be on the same line. A missing one and text that is not a date both
        // give a syntax error at the opening "#".
        if (at_ >= s_.size() || s_[at_] != u'#') Fail(kSyntaxError, start);
        DATE date = 0;
        if (!ParseOleDate(Trim(s_.substr(open, at_ - open)), date)) Fail(kSyntaxError, start);
        ++at_;
        t.kind = Tok::Date;
        t.literal = Value::Date(date);
    }

    void Operator(Token& t) {
        const char16_t c = s_[at_];
        // A zero character stands in at the end of the text, so the two-character tests below need
        // no bounds check.
        const char16_t next = at_ + 1 < s_.size() ? s_[at_ + 1] : u'\0';
        size_t width = 1;
        switch (c) {
            case u':': t.kind = Tok::Colon; break;
            case u'(': t.kind = Tok::LParen; break;
            case u')': t.kind = Tok::RParen; break;
            case u',': t.kind = Tok::Comma; break;
            case u'.': t.kind = Tok::Dot; break;
            case u'+': t.kind = Tok::Plus; break;
            case u'-': t.kind = Tok::Minus; break;
            case u'*': t.kind = Tok::Star; break;
            case u'/': t.kind = Tok::Slash; break;
            case u'\\': t.kind = Tok::Backslash; break;
            case u'^': t.kind = Tok::Caret; break;
            case u'&': t.kind = Tok::Ampersand; break;
            case u'=': t.kind = Tok::Equal; break;
            case u'<':
                // Two-character operators must be written without a gap; "< =" gives Less and then
                // Equal.
                if (next == u'>') t.kind = Tok::NotEqual, width = 2;
                else if (next == u'=') t.kind = Tok::LessEqual, width = 2;
                else t.kind = Tok::Less;
                break;
            case u'>':
                if (next == u'=') t.kind = Tok::GreaterEqual, width = 2;
                else t.kind = Tok::Greater;
                break;
            default: Fail(kInvalidCharacter, at_);
        }
        at_ += width;
    }

    std::u16string_view s_;
    size_t at_ = 0;
    size_t lineStart_ = 0;
    int32_t line_;
};

}  // namespace

LexResult Tokenize(std::u16string_view text, int32_t firstLine) { return Lexer(text, firstLine).Run(); }

}  // namespace korvel::script
