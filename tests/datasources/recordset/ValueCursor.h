// A cursor over a column of values with no shapes, for statistics and
// Recordset tests: field "VALUE" (type chosen by the test).
#ifndef KORVEL_TESTS_DATASOURCES_RECORDSET_VALUECURSOR_H
#define KORVEL_TESTS_DATASOURCES_RECORDSET_VALUECURSOR_H

#include "datasources/IRecset.h"
#include "platform/comrt/InternalObject.h"
#include "platform/comrt/VariantValue.h"

#include <vector>

namespace korvel::testsupport {

// Serves a vector of variants as a one-field recordset held in memory. ValueCursor keeps the
// position, and GetAttributes hands out a new ValueAttributes with its own copy of the current
// value, so a row already fetched is unaffected by later moves. Getters convert on request, and
// calls about shapes, feature ids or editing return 0.
class ValueAttributes final : public CInternalObject<IShapeAttr> {
public:
    ValueAttributes(Variant value, int type) : value_(std::move(value)), type_(type) {}
    int GetString(int, IString* text) override {
        // The conversion works on a copy, so the stored value keeps its original type for later
        // getters. The field index is ignored, as there is one field.
        Variant copy = value_;
        if (FAILED(copy.ChangeType(VT_BSTR))) return 0;
        // A null string pointer is passed on as empty text.
        return text->SetText(copy.get().bstrVal ? copy.get().bstrVal : u"");
    }
    int GetInteger(int, int32_t* value) override {
        Variant copy = value_;
        if (FAILED(copy.ChangeType(VT_I4))) return 0;
        *value = copy.get().lVal;
        return 1;
    }
    int GetDouble(int, double* value) override {
        Variant copy = value_;
        if (FAILED(copy.ChangeType(VT_R8))) return 0;
        *value = copy.get().dblVal;
        return 1;
    }
    // Hands the value over unconverted, so a caller can still tell null, empty and text apart.
    int GetValue(int, VARIANT* value) override { return SUCCEEDED(value_.CopyTo(value)) ? 1 : 0; }
    int GetFeatureID(VARIANT*) override { return 0; }
    int GetFieldCount() override { return 1; }
    int GetFieldName(int, IString* name) override { return name->SetText(u"VALUE"); }
    int GetFieldWidth(int) override { return 20; }
    int GetFieldDecimals(int) override { return 6; }
    // The type is the one given by the test and need not match the value: a Double column can hold
    // text.
    int GetFieldType(int) override { return type_; }

private:
    Variant value_;
    int type_;
};

class ValueCursor final : public CInternalObject<IRecset> {
public:
    ValueCursor(std::vector<Variant> values, int type) : values_(std::move(values)), type_(type) {}
    int MoveFirst() override {
        position_ = 0;
        return values_.empty() ? 0 : 1;
    }
    // On the last record this returns 0 and stays there, so that record remains readable.
    int MoveNext() override {
        if (position_ + 1 >= static_cast<int>(values_.size())) return 0;
        ++position_;
        return 1;
    }
    int SetShape(IShape*) override { return 0; }
    int GetShape(IShape**, int) override { return 0; }
    int GetAttributes(IShapeAttr** attributes) override {
        // Covers both a cursor not yet moved and an empty column, where MoveFirst still sets the
        // position to 0.
        if (position_ < 0 || position_ >= static_cast<int>(values_.size())) return 0;
        *attributes = new ValueAttributes(values_[static_cast<size_t>(position_)], type_);
        (*attributes)->AddRef();
        return 1;
    }
    int GetBounds(DRect*) override { return 0; }
    int GetRecordCount() override { return static_cast<int>(values_.size()); }
    int MoveToFeature(const VARIANT*) override { return 0; }
    int MoveToIndex(int) override { return 0; }
    int GetFeatureID(VARIANT*) override { return 0; }
    int SupportsFeatureID() override { return 0; }
    int SortByDistance(double, double) override { return 0; }
    int GetExtent(DRect*) override { return 1; }
    int SetFieldValue(int, const VARIANT*) override { return 0; }
    int Update() override { return 0; }
    int Delete() override { return 0; }

private:
    std::vector<Variant> values_;
    int type_;
    // Before the first record; MoveFirst, or a first MoveNext, brings it to 0.
    int position_ = -1;
};

}  // namespace korvel::testsupport

#endif
