// A compiled expression over the fields of a record.
//
// Counted with interlocked operations, deleted at 0; QueryInterface answers
// E_ABORT.
#ifndef KORVEL_DATASOURCES_IEXPRESSION_H
#define KORVEL_DATASOURCES_IEXPRESSION_H

#include <korvel/automation.h>

namespace korvel {

struct IFieldDesc;
struct IShapeAttr;
struct IString;

struct IExpression : IUnknown {
    // Compiles `text` against the field names of `fields`; a failure leaves
    // its reason for GetErrorText.
    virtual HRESULT Compile(IFieldDesc* fields, const char16_t* text) = 0;
    // Evaluates on one record; answers 0 when evaluation fails or the value
    // is not a Boolean.
    virtual int EvaluateBool(IShapeAttr* record, int* result) = 0;
    virtual int GetErrorText(IString* text) = 0;
    virtual ~IExpression() = default;
    virtual int EvaluateString(IShapeAttr* record, IString* text) = 0;
};

}  // namespace korvel

#endif
