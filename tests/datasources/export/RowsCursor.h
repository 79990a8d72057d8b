// A cursor over rows built in the test: a shape (or none) and one value per
// described field, for export cases real files do not have.
#ifndef KORVEL_TESTS_DATASOURCES_EXPORT_ROWSCURSOR_H
#define KORVEL_TESTS_DATASOURCES_EXPORT_ROWSCURSOR_H

#include "datasources/IRecset.h"
#include "platform/comrt/ComPtr.h"
#include "platform/comrt/InternalObject.h"
#include "platform/comrt/VariantValue.h"

#include <memory>
#include <string>
#include <vector>

namespace korvel::testsupport {

// Serves a table held in memory through the recordset and attribute interfaces. RowsCursor owns
// the field descriptions and the rows and keeps one position, which starts before the first row,
// so a move must succeed before GetShape or GetAttributes is called; they index with at() and
// throw otherwise. Each GetAttributes call gives a new RowAttributes that shares the field list
// but only refers to the current row, so it must not outlive the cursor.
struct RowField {
    std::u16string name;
    int type;
    int width;
    int decimals;
};

// Values are looked up by field number, so they stand in the order of the RowField list; a value
// left out makes at() throw. A null shape is a record without geometry.
struct Row {
    ComPtr<IShape> shape;
    std::vector<Variant> values;
};

class RowAttributes final : public CInternalObject<IShapeAttr> {
public:
    RowAttributes(std::shared_ptr<const std::vector<RowField>> fields, const Row& row)
        : fields_(std::move(fields)), row_(row) {}
    int GetString(int field, IString* text) override {
        // The conversion runs on a copy, so the row keeps its own type for later calls. A null
        // value answers 0 and leaves the text as it was.
        Variant copy = row_.values.at(static_cast<size_t>(field));
        if (copy.IsNull() || FAILED(copy.ChangeType(VT_BSTR))) return 0;
        return text->SetText(copy.get().bstrVal ? copy.get().bstrVal : u"");
    }
    int GetInteger(int field, int32_t* value) override {
        Variant copy = row_.values.at(static_cast<size_t>(field));
        if (FAILED(copy.ChangeType(VT_I4))) return 0;
        *value = copy.get().lVal;
        return 1;
    }
    int GetDouble(int field, double* value) override {
        Variant copy = row_.values.at(static_cast<size_t>(field));
        if (FAILED(copy.ChangeType(VT_R8))) return 0;
        *value = copy.get().dblVal;
        return 1;
    }
    int GetValue(int field, VARIANT* value) override {
        return SUCCEEDED(row_.values.at(static_cast<size_t>(field)).CopyTo(value)) ? 1 : 0;
    }
    int GetFeatureID(VARIANT*) override { return 0; }
    int GetFieldCount() override { return static_cast<int>(fields_->size()); }
    int GetFieldName(int i, IString* name) override { return name->SetText(fields_->at(size_t(i)).name.c_str()); }
    int GetFieldWidth(int i) override { return fields_->at(size_t(i)).width; }
    int GetFieldDecimals(int i) override { return fields_->at(size_t(i)).decimals; }
    int GetFieldType(int i) override { return fields_->at(size_t(i)).type; }

private:
    std::shared_ptr<const std::vector<RowField>> fields_;
    // A reference stays valid while the cursor moves on, because the rows do not change after
    // construction.
    const Row& row_;
};

class RowsCursor final : public CInternalObject<IRecset> {
public:
    RowsCursor(std::vector<RowField> fields, std::vector<Row> rows)
        : fields_(std::make_shared<const std::vector<RowField>>(std::move(fields))), rows_(std::move(rows)) {}
    int MoveFirst() override {
        position_ = 0;
        return rows_.empty() ? 0 : 1;
    }
    int MoveNext() override {
        // On the last row the position stays: with two rows and position 1, 2 >= 2 answers 0 and
        // row 1 is still current.
        if (position_ + 1 >= static_cast<int>(rows_.size())) return 0;
        ++position_;
        return 1;
    }
    int SetShape(IShape*) override { return 0; }
    int GetShape(IShape** shape, int) override {
        const Row& row = rows_.at(static_cast<size_t>(position_));
        // Without a shape the caller's pointer is left alone. Otherwise the temporary ComPtr takes
        // a reference of its own, and detach hands that one to the caller.
        if (!row.shape) return 0;
        *shape = ComPtr<IShape>(row.shape).detach();
        return 1;
    }
    int GetAttributes(IShapeAttr** attributes) override {
        ComPtr<IShapeAttr> a(new RowAttributes(fields_, rows_.at(static_cast<size_t>(position_))));
        *attributes = a.detach();
        return 1;
    }
    int GetBounds(DRect*) override { return 0; }
    int GetRecordCount() override { return static_cast<int>(rows_.size()); }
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
    std::shared_ptr<const std::vector<RowField>> fields_;
    std::vector<Row> rows_;
    int position_ = -1;
};

}  // namespace korvel::testsupport

#endif
