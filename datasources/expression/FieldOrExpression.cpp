/*
 * Holds a field name or an expression and compiles the expression when a record first needs it.
 * The setters only record the text and reset the state; the evaluators go through EnsureCompiled,
 * which calls Compile at most until it has succeeded or failed once for that text.
 */
#include "datasources/expression/FieldOrExpression.h"

#include <new>

#include "datasources/IGeoDS.h"
#include "datasources/IRecset.h"
#include "datasources/expression/CExprProcessor.h"

namespace korvel {

void FieldOrExpression::SetExpression(const std::u16string& text) {
    expressionText_ = text;
    hasExpression_ = true;
    compiled_ = false;
    failed_ = false;
    fieldName_.clear();
}

void FieldOrExpression::SetFieldName(const std::u16string& name) {
    fieldName_ = name;
    hasExpression_ = false;
    compiled_ = false;
    failed_ = false;
    expressionText_.clear();
}

void FieldOrExpression::Clear() {
    expression_ = nullptr;
    hasExpression_ = false;
    compiled_ = false;
    failed_ = false;
}

// Returns 1 for a plain field name too, so 1 does not promise an expression to evaluate;
// EnsureCompiled tests for that separately.
int FieldOrExpression::Compile(IFieldDesc* fields) {
    if (!hasExpression_ || compiled_) return 1;
    if (failed_) return 0;
    if (!expression_) {
        try {
            expression_ = ComPtr<IExpression>(new CExprProcessor);
        } catch (...) {
            // Failing to create the processor says nothing about the text, so failed_ stays false
            // and the next call tries again.
            return 0;
        }
    }
    compiled_ = SUCCEEDED(expression_->Compile(fields, expressionText_.c_str()));
    failed_ = !compiled_;
    return compiled_ ? 1 : 0;
}

// The record serves as the field description. Later records reuse that compilation without a new
// check of their fields.
bool FieldOrExpression::EnsureCompiled(IShapeAttr* record) {
    if (!hasExpression_) return false;
    if (compiled_) return true;
    return Compile(record) == 1;
}

int FieldOrExpression::EvaluateBool(IShapeAttr* record, int* result) {
    if (!EnsureCompiled(record)) return 0;
    return expression_->EvaluateBool(record, result);
}

int FieldOrExpression::EvaluateString(IShapeAttr* record, IString* text) {
    if (!EnsureCompiled(record)) return 0;
    return expression_->EvaluateString(record, text);
}

}  // namespace korvel
