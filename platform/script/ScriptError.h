// Errors of the script engine. Every failure, at compile time or while a
// procedure runs, is a ScriptError carrying the error number the scripts'
// users know (13 "Type mismatch", 1002 "Syntax error", ...) and, once known,
// the position in the source text where it happened.
#ifndef KORVEL_PLATFORM_SCRIPT_SCRIPTERROR_H
#define KORVEL_PLATFORM_SCRIPT_SCRIPTERROR_H

#include <korvel/automation.h>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace korvel::script {

// Error numbers. Run-time errors keep the numbers of the language's error
// object; compile errors are the 1000s.
enum ErrorNumber : int32_t {
    kInvalidProcedureCall = 5,
    kOverflow = 6,
    kOutOfMemory = 7,
    kSubscriptOutOfRange = 9,
    kDivisionByZero = 11,
    kTypeMismatch = 13,
    kOutOfStringSpace = 14,
    kOutOfStackSpace = 28,
    kPermissionDenied = 70,
    kObjectVariableNotSet = 91,
    kInvalidUseOfNull = 94,
    kObjectRequired = 424,
    kObjectDoesNotSupport = 438,
    kWrongArgumentCount = 450,
    kUnsupportedAutomationType = 458,
    kVariableUndefined = 500,
    kIllegalAssignment = 501,
    kSyntaxError = 1002,
    kExpectedOpenParen = 1005,
    kExpectedCloseParen = 1006,
    kExpectedIdentifier = 1010,
    kExpectedEquals = 1011,
    kExpectedIf = 1012,
    kExpectedTo = 1013,
    kExpectedEnd = 1014,
    kExpectedFunction = 1015,
    kExpectedSub = 1016,
    kExpectedThen = 1017,
    kExpectedStatement = 1024,
    kExpectedEndOfStatement = 1025,
    kInvalidNumber = 1031,
    kInvalidCharacter = 1032,
    kUnterminatedString = 1033,
    kInvalidExit = 1039,
    kNameRedefined = 1041,
};

// The facility every script error's HRESULT carries: 0x800A0000 + number.
constexpr HRESULT ScriptErrorHResult(int32_t number) {
    return static_cast<HRESULT>(0x800A0000u | (static_cast<uint32_t>(number) & 0xFFFFu));
}

// The standard description of an error number ("Type mismatch"); an empty
// view for numbers without one.
std::u16string_view ErrorDescription(int32_t number);

// A block of script text as it was compiled, for quoting the line of an
// error.
struct ScriptSource {
    std::u16string text;
    int32_t firstLine = 0;

    // The text of line `line` (numbered from firstLine), without its break.
    std::u16string LineText(int32_t line) const;
};

class ScriptError {
public:
    // `detail` names what the error is about (a variable, a member) and is
    // appended to the standard description as ": 'detail'".
    explicit ScriptError(int32_t number, std::u16string_view detail = {});
    // An error raised by an object the script called, with its own texts.
    ScriptError(HRESULT scode, std::u16string description, std::u16string source);

    int32_t Number() const { return number_; }
    HRESULT Scode() const { return scode_; }
    bool IsCompileError() const { return number_ >= 1000 && number_ < 1100; }
    const std::u16string& Description() const { return description_; }
    // Empty unless an object supplied its own source.
    const std::u16string& Source() const { return source_; }

    bool HasPosition() const { return line_ >= 0; }
    int32_t Line() const { return line_; }
    int32_t Column() const { return column_; }
    void SetPosition(int32_t line, int32_t column) {
        line_ = line;
        column_ = column;
    }
    // The text the position refers to (shared with the compiled program).
    const std::shared_ptr<const ScriptSource>& SourceText() const { return sourceText_; }
    void SetSourceText(std::shared_ptr<const ScriptSource> text) { sourceText_ = std::move(text); }

private:
    int32_t number_;
    HRESULT scode_;
    std::u16string description_;
    std::u16string source_;
    int32_t line_ = -1;
    int32_t column_ = 0;
    std::shared_ptr<const ScriptSource> sourceText_;
};

// An error number for an HRESULT that a conversion or an object returned:
// DISP_E_TYPEMISMATCH is 13, DISP_E_OVERFLOW 6, and so on.
int32_t ErrorNumberOfHResult(HRESULT hr);

[[noreturn]] void Raise(int32_t number, std::u16string_view detail = {});

}  // namespace korvel::script

#endif
