// What a vector layer keeps for its label text and for its filter: either a
// field name or an expression, the expression compiled on first need
// against the fields of the record at hand.
#ifndef KORVEL_DATASOURCES_EXPRESSION_FIELDOREXPRESSION_H
#define KORVEL_DATASOURCES_EXPRESSION_FIELDOREXPRESSION_H

#include <string>

#include "datasources/IExpression.h"
#include "platform/comrt/ComPtr.h"

namespace korvel {

struct IFieldDesc;
struct IShapeAttr;
struct IString;

class FieldOrExpression {
public:
    FieldOrExpression() = default;
    FieldOrExpression(const FieldOrExpression&) = delete;
    FieldOrExpression& operator=(const FieldOrExpression&) = delete;

    // Takes an expression (the field name is emptied). The compiled
    // processor is kept: the next compile adds the new program to it.
    void SetExpression(const std::u16string& text);
    // Takes a field name (the expression text is emptied).
    void SetFieldName(const std::u16string& name);
    // Drops the compiled expression; both texts stay.
    void Clear();

    // 1 when there is nothing to compile or the expression compiled. A text
    // that fails is not compiled again until it changes (SetExpression,
    // SetFieldName, Clear): a layer tests it for every record of every
    // render, and compiling a long bad text each time stalls the host.
    int Compile(IFieldDesc* fields);
    // 0 when there is no expression, it does not compile against the
    // record's own field description, or the evaluation fails.
    int EvaluateBool(IShapeAttr* record, int* result);
    int EvaluateString(IShapeAttr* record, IString* text);

    bool HasExpression() const { return hasExpression_; }
    bool IsCompiled() const { return compiled_; }
    const std::u16string& FieldName() const { return fieldName_; }
    const std::u16string& ExpressionText() const { return expressionText_; }
    // The compiled expression, null before the first successful compile.
    IExpression* Expression() const { return expression_.get(); }

private:
    bool EnsureCompiled(IShapeAttr* record);

    std::u16string fieldName_;
    std::u16string expressionText_;
    bool hasExpression_ = false;
    bool compiled_ = false;
    bool failed_ = false;
    ComPtr<IExpression> expression_;
};

}  // namespace korvel

#endif
