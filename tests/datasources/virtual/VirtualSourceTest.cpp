// The virtual source's typed reads, as a computed source (the route list)
// relies on them: a field read as its own type comes straight from the
// subclass, other types convert by a fixed table, and pairs outside the
// table answer 0.
#include "datasources/virtual/CVirtualDS.h"
#include "platform/comrt/ComPtr.h"

#include <gtest/gtest.h>

#include <vector>

namespace korvel {
namespace {

// Two records of three fields: text, integer, double; and a logical field
// the reads do not convert.
class TwoRecords final : public CVirtualDS {
public:
    int GetSourceKind() override { return SourceKind::Items; }
    int DoGetShapeKind() override { return ShapeKind::Point; }
    int DoGetExtent(DRect* extent) override {
        *extent = DRect(0, 1, 1, 0);
        return 1;
    }
    void DoClose() override {}
    int DoGetFieldCount() override { return 4; }
    int DoGetFieldName(int index, IString* name) override {
        static const char16_t* names[] = {u"TEXT", u"COUNT", u"LENGTH", u"FLAG"};
        return name->SetText(names[index]);
    }
    int DoGetFieldType(int index) override {
        static const int types[] = {FieldType::Char, FieldType::Integer, FieldType::Double, FieldType::Boolean};
        return types[index];
    }
    int DoGetFieldWidth(int) override { return 10; }
    int DoGetFieldDecimals(int) override { return 0; }
    int DoGetRecordCount() override { return 2; }
    int DoGetShape(int, IShape**) override { return 0; }
    int DoGetBounds(int record, DRect* bounds) override {
        *bounds = DRect(record, record, record, record);
        return 1;
    }
    int DoGetFieldValue(int record, int field, CVirtualValue* value) override {
        ++reads;
        switch (field) {
            case 0: return value->text.SetText(record == 0 ? u"42abc" : u"  -7.5e1 rest");
            case 1: value->integer = record == 0 ? 12 : -3; return 1;
            case 2: value->real = record == 0 ? 2.75 : 0.1; return 1;
            default: value->value = Variant(true); return 1;
        }
    }
    int DoGetFeatureID(int record, VARIANT* id) override {
        VariantClear(id);
        id->vt = VT_I4;
        id->lVal = 100 + record;
        return 1;
    }
    int reads = 0;
};

TEST(VirtualSourceTest, TypedReadsConvertByTheTable) {
    ComPtr<TwoRecords> source(new TwoRecords);
    IDirectAccess* access = source->Access();
    ComPtr<IShapeAttr> first, second;
    ASSERT_EQ(access->GetAttributes(0, first.put()), 1);
    CIStr text;
    int32_t number = 0;
    double real = 0;
    Variant value;

    EXPECT_EQ(first->GetInteger(0, &number), 1);  // leading integer of "42abc"
    EXPECT_EQ(number, 42);
    EXPECT_EQ(first->GetDouble(0, &real), 1);
    EXPECT_EQ(real, 42.0);
    EXPECT_EQ(first->GetString(1, &text), 1);
    EXPECT_EQ(text.Text(), u"12");
    EXPECT_EQ(first->GetString(2, &text), 1);
    EXPECT_EQ(text.Text(), u"2.75");
    EXPECT_EQ(first->GetInteger(2, &number), 1);
    EXPECT_EQ(number, 2);  // truncated
    EXPECT_EQ(first->GetDouble(1, &real), 1);
    EXPECT_EQ(real, 12.0);
    EXPECT_EQ(first->GetValue(0, value.ptr()), 1);
    EXPECT_EQ(value.vt(), VT_BSTR);
    EXPECT_EQ(first->GetValue(1, value.ptr()), 1);
    EXPECT_EQ(value.vt(), VT_I4);
    EXPECT_EQ(first->GetValue(2, value.ptr()), 1);
    EXPECT_EQ(value.vt(), VT_R8);
    // A logical field converts to nothing; a field past the count fails.
    EXPECT_EQ(first->GetString(3, &text), 0);
    EXPECT_EQ(first->GetInteger(4, &number), 0);

    // One attribute object per source: asking for record 1 moves both.
    ASSERT_EQ(access->GetAttributes(1, second.put()), 1);
    EXPECT_EQ(first->GetDouble(0, &real), 1);
    EXPECT_EQ(real, -75.0);
    EXPECT_EQ(first->GetString(2, &text), 1);
    EXPECT_EQ(text.Text(), u"0.10000000000000001");
    EXPECT_EQ(first->GetFeatureID(value.ptr()), 1);
    EXPECT_EQ(value.get().lVal, 101);
    EXPECT_EQ(access->GetAttributes(2, second.put()), 0);

    // Searches walk the computed records.
    ComPtr<IRecset> all;
    ASSERT_EQ(source->GetAllRecords(all.put()), 1);
    int count = 0;
    for (int more = all->MoveFirst(); more; more = all->MoveNext()) ++count;
    EXPECT_EQ(count, 2);
    ComPtr<IRecset> near;
    ASSERT_EQ(source->SearchRect(DRect(0.5, 2, 2, 0.5), near.put()), 1);
    ASSERT_EQ(near->MoveFirst(), 1);
    Variant id;
    near->GetFeatureID(id.ptr());
    EXPECT_EQ(id.get().lVal, 1);
}

}  // namespace
}  // namespace korvel
