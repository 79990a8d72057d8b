// A record of named fields for the expression tests: each field holds a
// VARIANT, the feature id is a VT_I4, and the record counts how often its
// field names are read (only compiling reads them).
#ifndef KORVEL_TESTS_DATASOURCES_EXPRESSION_RECORDFIXTURE_H
#define KORVEL_TESTS_DATASOURCES_EXPRESSION_RECORDFIXTURE_H

#include "datasources/IGeoDS.h"
#include "datasources/IRecset.h"
#include "geometry/common/IString.h"
#include "platform/comrt/WideString.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <utility>
#include <vector>

namespace korvel::testsupport {

// Builds VARIANT values and serves them through IShapeAttr, so expression code can run on fields
// held in memory. The value makers return a VARIANT the caller owns; Add and Set hand it to the
// record, which clears it on replacement or destruction. Reads go the other way by copy or
// conversion, so a result stays valid when the record changes. A field's index is its order of
// adding, counted from 0.
inline VARIANT TextValue(std::u16string_view s) {
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_BSTR;
    // The length is passed along, so the view needs no terminator and embedded nulls are kept.
    v.bstrVal = SysAllocStringLen(s.data(), static_cast<UINT>(s.size()));
    return v;
}

inline VARIANT LongValue(int32_t n) {
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_I4;
    v.lVal = n;
    return v;
}

inline VARIANT RealValue(double d) {
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_R8;
    v.dblVal = d;
    return v;
}

// Sets the tag alone and leaves the payload unset: fit for types such as VT_EMPTY that carry no
// value.
inline VARIANT TypedValue(VARTYPE vt) {
    VARIANT v;
    VariantInit(&v);
    v.vt = vt;
    return v;
}

// Lives on the test's stack: counting only counts.
class FakeRecord final : public IShapeAttr {
public:
    FakeRecord() = default;
    ~FakeRecord() {
        for (auto& field : fields_) VariantClear(&field.second);
    }
    // A copy would hold the same BSTRs, and both destructors would clear them.
    FakeRecord(const FakeRecord&) = delete;
    FakeRecord& operator=(const FakeRecord&) = delete;

    // Takes ownership of `value`.
    FakeRecord& Add(std::u16string name, VARIANT value) {
        fields_.emplace_back(std::move(name), value);
        return *this;
    }
    // Takes ownership of `value` and clears the old one first. The index is not checked here,
    // unlike in the getters, so the field must already have been added.
    void Set(int field, VARIANT value) {
        VariantClear(&fields_[static_cast<size_t>(field)].second);
        fields_[static_cast<size_t>(field)].second = value;
    }
    int32_t featureId = 0;
    std::atomic<int> nameReads{0};

    HRESULT QueryInterface(REFIID, void** object) override {
        if (object) *object = nullptr;
        return E_ABORT;
    }
    ULONG AddRef() override { return 2; }
    ULONG Release() override { return 1; }
    int GetString(int field, IString* text) override {
        if (!Valid(field)) return 0;
        VARIANT s;
        VariantInit(&s);
        // Converts into a separate VARIANT, leaving the stored field with its own type; a value
        // with no text form answers 0.
        if (FAILED(VariantChangeType(&s, &fields_[static_cast<size_t>(field)].second, 0, VT_BSTR))) return 0;
        const int ok = text->SetText(s.bstrVal ? s.bstrVal : u"");
        VariantClear(&s);
        return ok;
    }
    int GetInteger(int, int32_t*) override { return 0; }
    int GetDouble(int, double*) override { return 0; }
    int GetValue(int field, VARIANT* value) override {
        if (!Valid(field)) return 0;
        // Initialising drops whatever `value` held without freeing it, so the caller must pass one
        // that owns nothing.
        VariantInit(value);
        return SUCCEEDED(VariantCopy(value, &fields_[static_cast<size_t>(field)].second)) ? 1 : 0;
    }
    int GetFeatureID(VARIANT* value) override {
        VariantInit(value);
        value->vt = VT_I4;
        value->lVal = featureId;
        return 1;
    }
    int GetFieldCount() override { return static_cast<int>(fields_.size()); }
    int GetFieldName(int field, IString* name) override {
        // Counted before the index is checked, so a read of an invalid field counts too.
        ++nameReads;
        return Valid(field) ? name->SetText(fields_[static_cast<size_t>(field)].first.c_str()) : 0;
    }
    int GetFieldWidth(int) override { return 10; }
    int GetFieldDecimals(int) override { return 0; }
    int GetFieldType(int) override { return FieldType::Unknown; }

private:
    bool Valid(int field) const { return field >= 0 && field < static_cast<int>(fields_.size()); }
    std::vector<std::pair<std::u16string, VARIANT>> fields_;
};

}  // namespace korvel::testsupport

#endif
