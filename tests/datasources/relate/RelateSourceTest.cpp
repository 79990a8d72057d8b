// The relate source: how the joined field list is built, what a record
// without a related row reads, relates chained on joined fields, the limit
// of nine tables, and what RemoveRelates restores.
#include "datasources/relate/CRelDS.h"
#include "datasources/virtual/DataTableDS.h"
#include "support/SqliteReaders.h"

#include <gtest/gtest.h>

namespace korvel {
namespace {

using testsupport::ReaderLog;
using testsupport::SqliteRows;
using testsupport::SqliteTable;

// Names and types run in parallel, and each inner vector holds one record's values in the same
// order.
std::shared_ptr<SqliteRows> Rows(std::vector<std::u16string> names, std::vector<int32_t> types,
                                 std::vector<std::vector<Variant>> values) {
    auto rows = std::make_shared<SqliteRows>();
    rows->names = std::move(names);
    rows->types = std::move(types);
    rows->rows = std::move(values);
    // Each record gets a default bounds entry. The count comes from rows->rows because values has
    // already been moved from.
    rows->bounds.resize(rows->rows.size());
    return rows;
}

// The rows are shared with the reader, but the log is a plain pointer, so it has to outlive every
// reader made here.
TableReaderPtr Reader(std::shared_ptr<SqliteRows> rows, ReaderLog* log) {
    return TableReaderPtr(new SqliteTable(std::move(rows), ReaderStorageNone, -1, -1, -1, log));
}

std::vector<std::u16string> FieldNames(IFieldDesc* fields) {
    std::vector<std::u16string> names;
    for (int i = 0; i < fields->GetFieldCount(); ++i) {
        CIStr name;
        fields->GetFieldName(i, &name);
        names.push_back(name.Text());
    }
    return names;
}

// Each test starts with three base records and a relate source over them that has no tables yet,
// so its fields are just ID and name.
class RelateSourceTest : public ::testing::Test {
protected:
    void SetUp() override {
        base_ = ComPtr<DataTableDS>(new DataTableDS(Reader(
            Rows({u"ID", u"name"}, {2, 100},
                 {{Variant(int32_t{1}), Variant(u"one")}, {Variant(int32_t{2}), Variant(u"two")},
                  {Variant(int32_t{3}), Variant(u"three")}}),
            &log_)));
        ASSERT_EQ(CreateRelateSource(base_.get(), relates_.put()), 1);
    }

    // The rows are deliberately not in the base order, and none has ID 3. Joining by position
    // would give base record 1 the value 2.5; joining by key gives 1.5.
    std::shared_ptr<SqliteRows> Table() {
        return Rows({u"ID", u"NAME", u"VALUE", u"ID2"}, {2, 100, 3, 2},
                    {{Variant(int32_t{2}), Variant(u"deux"), Variant(2.5), Variant(int32_t{20})},
                     {Variant(int32_t{1}), Variant(u"un"), Variant(1.5), Variant(int32_t{10})}});
    }

    // The joined attributes of base record `record`.
    ComPtr<IShapeAttr> Joined(int record) {
        // The record number counts from 0. The recordset is released on return, so the attributes
        // handed back must stay readable without it.
        ComPtr<IRecset> all;
        EXPECT_EQ(relates_->GetAllRecords(all.put()), 1);
        all->MoveFirst();
        for (int i = 0; i < record; ++i) all->MoveNext();
        ComPtr<IShapeAttr> a;
        EXPECT_EQ(all->GetAttributes(a.put()), 1);
        return a;
    }

    // Members are destroyed in reverse order, so declaring the log first keeps it alive until the
    // sources and their readers are gone.
    ReaderLog log_;
    ComPtr<DataTableDS> base_;
    ComPtr<CRelDS> relates_;
};

TEST_F(RelateSourceTest, JoinsFieldsByKey) {
    // The base field is found whatever its letter case: "id" matches ID.
    ASSERT_EQ(relates_->AddRelateDT(u"id", u"ID", Reader(Table(), &log_)), 1);
    // The table's key and its NAME (the layer has name) are not joined.
    EXPECT_EQ(FieldNames(relates_.get()), (std::vector<std::u16string>{u"ID", u"name", u"VALUE", u"ID2"}));
    ComPtr<IShapeAttr> first = Joined(0);
    double value = 0;
    EXPECT_EQ(first->GetDouble(2, &value), 1);
    EXPECT_EQ(value, 1.5);
    // Record 3 has no related row: empty text, zeros, Null.
    ComPtr<IShapeAttr> third = Joined(2);
    CIStr text;
    // Starting at -1 shows that GetInteger really wrote the 0. The typed reads succeed with zero,
    // and only GetValue tells a missing row from a stored zero.
    int32_t number = -1;
    Variant raw;
    EXPECT_EQ(third->GetDouble(2, &value), 1);
    EXPECT_EQ(value, 0.0);
    EXPECT_EQ(third->GetInteger(3, &number), 1);
    EXPECT_EQ(number, 0);
    EXPECT_EQ(third->GetValue(3, raw.ptr()), 1);
    EXPECT_TRUE(raw.IsNull());
    EXPECT_EQ(third->GetString(1, &text), 1);
    EXPECT_EQ(text.Text(), u"three");

    // A second relate keyed on a joined field.
    ASSERT_EQ(relates_->AddRelateDT(u"ID2", u"K", Reader(Rows({u"K", u"LABEL"}, {2, 100},
                                                             {{Variant(int32_t{20}), Variant(u"twenty")}}),
                                                        &log_)),
              1);
    // The lookup goes through two tables: base ID 2 finds the row whose ID2 is 20, and 20 finds K
    // in the second table. LABEL is field 4, after the four earlier fields, since the key K is not
    // joined.
    ComPtr<IShapeAttr> second = Joined(1);
    EXPECT_EQ(second->GetString(4, &text), 1);
    EXPECT_EQ(text.Text(), u"twenty");

    // A related layer is read-only.
    ComPtr<IRecset> all;
    relates_->GetAllRecords(all.put());
    all->MoveFirst();
    // Both edits report 0, on joined and base data alike: field 0 is the base table's own ID.
    EXPECT_EQ(all->SetFieldValue(0, &raw.get()), 0);
    EXPECT_EQ(all->Delete(), 0);

    relates_->RemoveRelates();
    EXPECT_EQ(FieldNames(relates_.get()), (std::vector<std::u16string>{u"ID", u"name"}));
    EXPECT_EQ(log_.released, 2);  // both tables, once each
}

// The same table is joined nine times. Field 2 remains the first table's VALUE, so base record 1
// reads 1.5 and record 2 reads 2.5 however many tables follow.
TEST_F(RelateSourceTest, NineTablesJoinAndTheTenthIsRefused) {
    for (int i = 0; i < 9; ++i) ASSERT_EQ(relates_->AddRelateDT(u"ID", u"ID", Reader(Table(), &log_)), 1) << i;
    ComPtr<IShapeAttr> joined = Joined(0);
    double value = 0;
    EXPECT_EQ(joined->GetDouble(2, &value), 1);
    EXPECT_EQ(value, 1.5);
    // The count is taken just before the tenth call, so the difference of one belongs to the
    // refused reader alone.
    const int released = log_.released;
    EXPECT_EQ(relates_->AddRelateDT(u"ID", u"ID", Reader(Table(), &log_)), 0);
    EXPECT_EQ(log_.released, released + 1);  // the refused reader is released
    EXPECT_EQ(relates_->RelateCount(), 9u);
    // Joined reads still work with nine relates.
    EXPECT_EQ(Joined(1)->GetDouble(2, &value), 1);
    EXPECT_EQ(value, 2.5);
}

// AddRelateDT takes over the reader even when it fails, so each refused call releases its own one,
// three in all. The field list stays at the base table's two.
TEST_F(RelateSourceTest, UnknownFieldsAreRefused) {
    EXPECT_EQ(relates_->AddRelateDT(u"missing", u"ID", Reader(Table(), &log_)), 0);
    EXPECT_EQ(relates_->AddRelateDT(u"ID", u"missing", Reader(Table(), &log_)), 0);
    EXPECT_EQ(relates_->AddRelateDT(u"", u"ID", Reader(Table(), &log_)), 0);
    EXPECT_EQ(log_.released, 3);
    EXPECT_EQ(relates_->GetFieldCount(), 2);
}

}  // namespace
}  // namespace korvel
