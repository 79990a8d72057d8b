// Splits script text into tokens. Keywords are recognised without regard to
// case; literals carry their value (Integer to 32767, then Long, then
// Double; "&H"/"&O" literals wrap at 16 bits unless a "&" suffix or more
// digits make them Long).
#ifndef KORVEL_PLATFORM_SCRIPT_SCRIPTLEXER_H
#define KORVEL_PLATFORM_SCRIPT_SCRIPTLEXER_H

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/script/ScriptValue.h"

namespace korvel::script {

enum class Tok : uint8_t {
    End,
    LineBreak,
    Colon,
    Identifier,
    Number,
    String,
    Date,
    LParen,
    RParen,
    Comma,
    Dot,
    Plus,
    Minus,
    Star,
    Slash,
    Backslash,
    Caret,
    Ampersand,
    Equal,
    NotEqual,
    Less,
    Greater,
    LessEqual,
    GreaterEqual,
    // Keywords the grammar uses.
    And, Or, Not, Xor, Eqv, Imp, Mod, Is,
    True, False, Null, Empty, Nothing,
    Sub, Function, End_, If, Then, Else, ElseIf, For, To, Step, Next, Exit, Dim,
    // Words the language reserves that this engine does not run; they may
    // not be used as names.
    Reserved,
};

struct Token {
    Tok kind = Tok::End;
    int32_t line = 0;    // from 0
    int32_t column = 0;  // from 0, in UTF-16 units
    std::u16string text;  // identifiers (as written) and reserved words
    Value literal;        // numbers, strings, dates
};

struct LexResult {
    std::vector<Token> tokens;  // ends with Tok::End
    bool sawContinuation = false;
};

// Raises ScriptError (1032 invalid character, 1033 unterminated string,
// 1031 invalid number) with the position set. `firstLine` numbers the
// text's first line.
LexResult Tokenize(std::u16string_view text, int32_t firstLine = 0);

}  // namespace korvel::script

#endif
