#include "datasources/expression/FeatureExpression.h"

#include "datasources/IGeoDS.h"
#include "datasources/IRecset.h"
#include "datasources/expression/CExprProcessor.h"

namespace korvel {

void FeatureExpression::SetText(const std::u16string& text) {
    text_ = text;
    expression_ = nullptr;
    failed_ = false;
}

bool FeatureExpression::Matches(IShapeAttr* record) {
    // Without a record there are no field names to compile against: no
    // match, and no verdict on the text either.
    if (failed_ || !record) return false;
    if (!expression_) {
        try {
            ComPtr<IExpression> compiled(new CExprProcessor);
            if (FAILED(compiled->Compile(record, text_.c_str()))) {
                failed_ = true;
                return false;
            }
            expression_ = std::move(compiled);
        } catch (...) {
            failed_ = true;
            return false;
        }
    }
    int result = 0;
    return expression_->EvaluateBool(record, &result) == 1 && result == 1;
}

}  // namespace korvel
