// A compiled expression over a record's fields (IExpression): the text is
// translated (field names to f(k)), checked to be exactly one expression,
// wrapped into a small program and compiled once by its own script engine;
// each evaluation runs that program on one record.
//
// The check keeps host text from adding statements: a line break, a ":" or
// anything but one expression fails to compile, and the engine offers no
// object creation, no evaluation of text and no file or process access.
//
// Created with a count of 0 (the first AddRef makes it 1); construction
// raises std::runtime_error when the engine cannot be started.
#ifndef KORVEL_DATASOURCES_EXPRESSION_CEXPRPROCESSOR_H
#define KORVEL_DATASOURCES_EXPRESSION_CEXPRPROCESSOR_H

#include <korvel/automation.h>

#include <memory>
#include <string>

#include "datasources/IExpression.h"
#include "platform/comrt/InternalObject.h"

namespace korvel {

class CExprResImpl;
class CScriptEngine;

class CExprProcessor final : public CInternalObject<IExpression> {
public:
    CExprProcessor();
    ~CExprProcessor() override;
    CExprProcessor(const CExprProcessor&) = delete;
    CExprProcessor& operator=(const CExprProcessor&) = delete;

    // E_INVALIDARG for an empty text; S_OK, or the failing HRESULT with the
    // reason kept for GetErrorText (E_FAIL when translating raised).
    HRESULT Compile(IFieldDesc* fields, const char16_t* text) override;
    // 1 with `result` set when the program ran and gave a Boolean; 0
    // otherwise (a number is not a condition).
    int EvaluateBool(IShapeAttr* record, int* result) override;
    int GetErrorText(IString* text) override;
    // 1 with the text when the program ran and gave something that converts
    // to text (a Boolean gives "-1" or "0"); 0 for Empty, Null or a failure.
    int EvaluateString(IShapeAttr* record, IString* text) override;

    // The description of the last failure, without the source and
    // position GetErrorText adds ("Syntax error"); empty when none.
    std::u16string ErrorDescription() const;

    // The program wrapped around a translated expression.
    static std::u16string ProgramText(const std::u16string& expression);

private:
    bool Run(IShapeAttr* record, const VARIANT& preset);

    // The engine goes first: it still references the result object.
    std::unique_ptr<CScriptEngine> engine_;
    CExprResImpl* result_ = nullptr;  // owned; destroyed with Delete
    std::u16string errorText_;
};

}  // namespace korvel

#endif
