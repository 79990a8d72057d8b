// The condition of a renderer feature that selects records by an
// expression: compiled at its first test against the fields of the record
// being drawn, then evaluated per record.
//
// An expression that does not compile selects no record, and is not
// compiled again until the text changes: failing once per text, not once
// per record drawn.
#ifndef KORVEL_DATASOURCES_EXPRESSION_FEATUREEXPRESSION_H
#define KORVEL_DATASOURCES_EXPRESSION_FEATUREEXPRESSION_H

#include <string>

#include "datasources/IExpression.h"
#include "platform/comrt/ComPtr.h"

namespace korvel {

struct IShapeAttr;

class FeatureExpression {
public:
    FeatureExpression() = default;
    // A copy takes the text only and compiles at its own first test, so a
    // cloned feature never shares a processor (and its engine) with the
    // original.
    FeatureExpression(const FeatureExpression& other) : text_(other.text_) {}
    FeatureExpression& operator=(const FeatureExpression& other) {
        if (this != &other) SetText(other.text_);
        return *this;
    }

    // A new text: any compiled expression is dropped and the next test
    // compiles again.
    void SetText(const std::u16string& text);
    const std::u16string& Text() const { return text_; }

    // True when the record satisfies the expression. False when the text
    // did not compile (now or at an earlier test), when the evaluation fails
    // or gives anything but True, and for a null record (which compiles
    // nothing).
    bool Matches(IShapeAttr* record);

    bool IsCompiled() const { return expression_ && !failed_; }
    bool CompileFailed() const { return failed_; }

private:
    std::u16string text_;
    ComPtr<IExpression> expression_;
    bool failed_ = false;
};

}  // namespace korvel

#endif
