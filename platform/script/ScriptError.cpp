/*
 * Builds the errors that script code throws and translates between error numbers, HRESULTs and
 * message texts. An error starts either from a number, directly or through Raise, or from the
 * HRESULT and texts of a called object; both constructors fill in number, HRESULT and description,
 * so a handler can read the two kinds alike. Position and source text are left unset for the code
 * that throws or catches the error to add. With both known, LineText can cut the line in question
 * out of the source.
 */
#include "platform/script/ScriptError.h"

namespace korvel::script {

std::u16string_view ErrorDescription(int32_t number) {
    switch (number) {
        case kInvalidProcedureCall: return u"Invalid procedure call or argument";
        case kOverflow: return u"Overflow";
        case kOutOfMemory: return u"Out of memory";
        case kSubscriptOutOfRange: return u"Subscript out of range";
        case kDivisionByZero: return u"Division by zero";
        case kTypeMismatch: return u"Type mismatch";
        case kOutOfStringSpace: return u"Out of string space";
        case kOutOfStackSpace: return u"Out of stack space";
        case kPermissionDenied: return u"Permission denied";
        case kObjectVariableNotSet: return u"Object variable not set";
        case kInvalidUseOfNull: return u"Invalid use of Null";
        case kObjectRequired: return u"Object required";
        case kObjectDoesNotSupport: return u"Object doesn't support this property or method";
        case kWrongArgumentCount: return u"Wrong number of arguments or invalid property assignment";
        case kUnsupportedAutomationType: return u"Variable uses an Automation type not supported in VBScript";
        case kVariableUndefined: return u"Variable is undefined";
        case kIllegalAssignment: return u"Illegal assignment";
        case kSyntaxError: return u"Syntax error";
        case kExpectedOpenParen: return u"Expected '('";
        case kExpectedCloseParen: return u"Expected ')'";
        case kExpectedIdentifier: return u"Expected identifier";
        case kExpectedEquals: return u"Expected '='";
        case kExpectedIf: return u"Expected 'If'";
        case kExpectedTo: return u"Expected 'To'";
        case kExpectedEnd: return u"Expected 'End'";
        case kExpectedFunction: return u"Expected 'Function'";
        case kExpectedSub: return u"Expected 'Sub'";
        case kExpectedThen: return u"Expected 'Then'";
        case kExpectedStatement: return u"Expected statement";
        case kExpectedEndOfStatement: return u"Expected end of statement";
        case kInvalidNumber: return u"Invalid number";
        case kInvalidCharacter: return u"Invalid character";
        case kUnterminatedString: return u"Unterminated string constant";
        case kInvalidExit: return u"Invalid 'exit' statement";
        case kNameRedefined: return u"Name redefined";
        default: return {};
    }
}

// Number 500 with detail x gives HRESULT 0x800A01F4 and the text "Variable is undefined: 'x'". A
// number the table does not list still makes a complete error, with the generic text.
ScriptError::ScriptError(int32_t number, std::u16string_view detail)
    : number_(number), scode_(ScriptErrorHResult(number)) {
    const std::u16string_view standard = ErrorDescription(number);
    description_ = standard.empty() ? u"Unknown runtime error" : std::u16string(standard);
    if (!detail.empty()) {
        description_ += u": '";
        description_ += detail;
        description_ += u"'";
    }
}

// The object's own description wins; the standard text for the derived number is used only when
// that description is empty.
ScriptError::ScriptError(HRESULT scode, std::u16string description, std::u16string source)
    : number_(ErrorNumberOfHResult(scode)),
      scode_(scode),
      description_(std::move(description)),
      source_(std::move(source)) {
    if (description_.empty()) {
        const std::u16string_view standard = ErrorDescription(number_);
        description_ = standard.empty() ? u"Unknown runtime error" : std::u16string(standard);
    }
}

int32_t ErrorNumberOfHResult(HRESULT hr) {
    const auto bits = static_cast<uint32_t>(hr);
    // Codes in the script facility hold the number in their low 16 bits, the reverse of
    // ScriptErrorHResult: 0x800A000D gives 13.
    if ((bits & 0xFFFF0000u) == 0x800A0000u) return static_cast<int32_t>(bits & 0xFFFFu);
    switch (hr) {
        case DISP_E_TYPEMISMATCH: return kTypeMismatch;
        case DISP_E_OVERFLOW: return kOverflow;
        case DISP_E_BADINDEX: return kSubscriptOutOfRange;
        case DISP_E_BADPARAMCOUNT:
        case DISP_E_PARAMNOTOPTIONAL: return kWrongArgumentCount;
        case DISP_E_MEMBERNOTFOUND:
        case DISP_E_UNKNOWNNAME: return kObjectDoesNotSupport;
        case DISP_E_BADVARTYPE: return kUnsupportedAutomationType;
        case E_OUTOFMEMORY: return kOutOfMemory;
        case E_INVALIDARG: return kInvalidProcedureCall;
        // An unlisted HRESULT becomes the number unchanged. Failure codes are negative as int32_t,
        // so they cannot collide with the script's own numbers or pass for a compile error.
        default: return static_cast<int32_t>(hr);
    }
}

std::u16string ScriptSource::LineText(int32_t line) const {
    int32_t current = firstLine;
    size_t start = 0;
    // Runs one step past the last character, so a final line that has no break after it is still
    // found.
    for (size_t i = 0; i <= text.size(); ++i) {
        const bool end = i == text.size();
        if (end || text[i] == u'\r' || text[i] == u'\n') {
            if (current == line) return text.substr(start, i - start);
            if (end) break;
            if (text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') ++i;
            ++current;
            start = i + 1;
        }
    }
    // Reached when the line lies before firstLine or after the last one.
    return {};
}

void Raise(int32_t number, std::u16string_view detail) { throw ScriptError(number, detail); }

}  // namespace korvel::script
