/*
 * Serves the column descriptions and cell values of an open recordset as a tree of COM objects:
 * collection, field, property list, property. Each object carries a copy of the same snapshot
 * reference and, below the collection, a column number. Nothing is cached in them: each read goes
 * through the reference, which first checks that the recordset still shows the snapshot it started
 * with. Values come from the row the recordset stands on at the time of the call, so moving the
 * recordset changes what an existing field answers.
 */
#include "platform/ado/CAdoFields.h"

#include "platform/ado/AdoErrors.h"
#include "platform/ado/CAdoRecordset.h"
#include "platform/comrt/VariantValue.h"
#include "platform/comrt/WideString.h"

#include <vector>

namespace korvel {

namespace {

constexpr const char16_t* kOptimize = u"Optimize";

// The recordset and the snapshot a collection was made for: a recordset
// closed or opened again since answers "object closed".
class SnapshotRef {
public:
    // OpenRows throws on a closed recordset, so a reference can only be made while rows are
    // loaded.
    explicit SnapshotRef(CAdoRecordset* recordset) : recordset_(recordset), rows_(recordset->OpenRows()) {}

    // The result stays valid after the local shared pointer goes, because the recordset holds the
    // same snapshot. It must not be kept across a call that could close the recordset.
    [[nodiscard]] RowSet& Rows() const {
        const auto rows = rows_.lock();
        // A successful lock is not enough: a clone may keep the old snapshot alive after this
        // recordset has closed and opened another. Comparing with the recordset's present rows
        // catches that case, and OpenRows itself throws when the recordset is closed.
        if (!rows || rows != recordset_->OpenRows())
            throw AdoException(kAdoErrObjectClosed, u"Operation is not allowed when the object is closed.");
        return *rows;
    }
    [[nodiscard]] CAdoRecordset* Recordset() const { return recordset_.get(); }

private:
    // The recordset is held strongly and its rows weakly, so a field left in a caller's hands does
    // not keep a closed result in memory.
    ComPtr<CAdoRecordset> recordset_;
    std::weak_ptr<RowSet> rows_;
};

// The column an Item index names: a number from 0 or a name.
size_t ResolveColumn(const RowSet& rows, const VARIANT& index) {
    const Variant value = Variant::CopyIndirect(index);
    // A string is looked up as a name only: "0" finds a column called 0 and is not tried as a
    // number.
    if (value.vt() == VT_BSTR) {
        const int column = rows.FindColumn(std::u16string_view(value.get().bstrVal, SysStringLen(value.get().bstrVal)));
        if (column >= 0) return static_cast<size_t>(column);
    } else {
        Variant number = value;
        // The sign is tested before the cast, since a negative number would turn into a huge
        // size_t. With three columns 0 to 2 are accepted, and -1 or 3 ends in the exception below.
        if (SUCCEEDED(number.ChangeType(VT_I4)) && number.get().lVal >= 0 &&
            static_cast<size_t>(number.get().lVal) < rows.ColumnCount())
            return static_cast<size_t>(number.get().lVal);
    }
    throw AdoException(kAdoErrItemNotFound,
                       u"Item cannot be found in the collection corresponding to the requested name or ordinal.");
}

// The dynamic properties of a field: "Optimize" (client cursors only),
// and where the column's values come from ("BASESCHEMANAME",
// "BASETABLENAME", "BASECOLUMNNAME", read-only; only for a column that
// comes from a table).
enum class FieldProperty { Optimize, BaseSchema, BaseTable, BaseColumn };

// The one place that pairs each property with its public name; both get_Name and the lookup by
// name read it.
constexpr struct {
    FieldProperty property;
    const char16_t* name;
} kFieldProperties[] = {
    {FieldProperty::Optimize, kOptimize},
    {FieldProperty::BaseSchema, u"BASESCHEMANAME"},
    {FieldProperty::BaseTable, u"BASETABLENAME"},
    {FieldProperty::BaseColumn, u"BASECOLUMNNAME"},
};

const char16_t* FieldPropertyName(FieldProperty property) {
    for (const auto& entry : kFieldProperties)
        if (entry.property == property) return entry.name;
    return u"";
}

// One property of one column. It has no value of its own: reads and writes go to the snapshot, so
// two objects for the same property agree.
class CAdoProperty final : public CDispatchObject<CAdoProperty, Property> {
public:
    CAdoProperty(const SnapshotRef& snapshot, size_t column, FieldProperty property)
        : snapshot_(snapshot), column_(column), property_(property) {}
    static constexpr bool kSupportsErrorInfo = true;

    HRESULT get_Name(BSTR* pVal) override {
        return AdoGetter(kFieldSource, pVal,
                         [&] { return BStr(std::u16string_view(FieldPropertyName(property_))).Detach(); });
    }
    HRESULT get_Value(VARIANT* pVal) override {
        if (!pVal) return E_POINTER;
        return AdoGuarded(kFieldSource, [&]() -> HRESULT {
            const RowSet& rows = snapshot_.Rows();
            VariantInit(pVal);
            // The flag is the existence of the column's index, so it reads true as soon as an
            // index is there and false once it is dropped.
            if (property_ == FieldProperty::Optimize) {
                pVal->vt = VT_BOOL;
                pVal->boolVal = rows.HasIndex(column_) ? VARIANT_TRUE : VARIANT_FALSE;
                return S_OK;
            }
            const AdoColumn& column = rows.Column(column_);
            const std::u16string& text = property_ == FieldProperty::BaseSchema  ? column.baseSchema
                                         : property_ == FieldProperty::BaseTable ? column.baseTable
                                                                                 : column.baseColumn;
            // The type is set only after the string exists. If the allocation throws, the caller
            // is left with an empty VARIANT and not with a string type over an unset pointer.
            pVal->bstrVal = BStr(std::u16string_view(text)).Detach();
            pVal->vt = VT_BSTR;
            return S_OK;
        });
    }
    HRESULT put_Value(VARIANT newVal) override {
        return AdoGuarded(kFieldSource, [&]() -> HRESULT {
            RowSet& rows = snapshot_.Rows();
            // The other properties describe where the column came from and cannot be assigned.
            if (property_ != FieldProperty::Optimize)
                throw AdoException(kAdoErrIllegalOperation, u"The property is read-only.");
            Variant flag = Variant::CopyIndirect(newVal);
            if (FAILED(flag.ChangeType(VT_BOOL)))
                throw AdoException(kAdoErrInvalidArgument, u"Optimize takes True or False.");
            // The index belongs to the snapshot. Clones of the recordset share that snapshot, so
            // switching it here switches it for them too.
            if (flag.get().boolVal)
                rows.BuildIndex(column_);
            else
                rows.DropIndex(column_);
            return S_OK;
        });
    }

private:
    SnapshotRef snapshot_;
    size_t column_;
    FieldProperty property_;
};

// The property list of one column, worked out again at each call from the cursor location and the
// column's base table.
class CAdoProperties final : public CDispatchObject<CAdoProperties, Properties> {
public:
    CAdoProperties(const SnapshotRef& snapshot, size_t column) : snapshot_(snapshot), column_(column) {}
    static constexpr bool kSupportsErrorInfo = true;

    HRESULT get_Count(int32_t* pVal) override {
        if (!pVal) return E_POINTER;
        return AdoGuarded(kFieldSource, [&]() -> HRESULT {
            *pVal = static_cast<int32_t>(Offered().size());
            return S_OK;
        });
    }
    // Finds a property by name, ignoring case, or by its position among those offered. Positions
    // depend on the cursor: for a column from a table, 0 is "Optimize" and 1 is "BASESCHEMANAME"
    // on a client cursor, while on a server cursor 0 is "BASESCHEMANAME".
    HRESULT get_Item(VARIANT Index, Property** pVal) override {
        if (!pVal) return E_POINTER;
        *pVal = nullptr;
        return AdoGuarded(kFieldSource, [&]() -> HRESULT {
            const std::vector<FieldProperty> offered = Offered();
            const Variant index = Variant::CopyIndirect(Index);
            // Points into the local list above, which therefore has to live until the new property
            // is made.
            const FieldProperty* found = nullptr;
            if (index.vt() == VT_BSTR) {
                const std::u16string_view name(index.get().bstrVal, SysStringLen(index.get().bstrVal));
                for (const FieldProperty& property : offered)
                    if (EqualsNoCase(name, FieldPropertyName(property))) found = &property;
            } else {
                Variant number = index;
                if (SUCCEEDED(number.ChangeType(VT_I4)) && number.get().lVal >= 0 &&
                    static_cast<size_t>(number.get().lVal) < offered.size())
                    found = &offered[static_cast<size_t>(number.get().lVal)];
            }
            if (!found)
                throw AdoException(kAdoErrItemNotFound,
                                   u"Item cannot be found in the collection corresponding to the requested name or ordinal.");
            *pVal = NewObject<CAdoProperty>(snapshot_, column_, *found);
            return *pVal ? S_OK : E_OUTOFMEMORY;
        });
    }

private:
    // The properties the field has, in collection order.
    [[nodiscard]] std::vector<FieldProperty> Offered() const {
        const RowSet& rows = snapshot_.Rows();
        std::vector<FieldProperty> offered;
        if (snapshot_.Recordset()->Location() == adUseClient) offered.push_back(FieldProperty::Optimize);
        // A column without a base table, such as a computed one, gets none of the three origin
        // properties.
        if (!rows.Column(column_).baseTable.empty())
            offered.insert(offered.end(),
                           {FieldProperty::BaseSchema, FieldProperty::BaseTable, FieldProperty::BaseColumn});
        return offered;
    }

    SnapshotRef snapshot_;
    size_t column_;
};

// One column of the snapshot. The descriptive getters need only an open recordset; the value and
// the actual size also need a current row and fail at BOF or EOF.
class CAdoField final : public CDispatchObject<CAdoField, Field> {
public:
    CAdoField(const SnapshotRef& snapshot, size_t column) : snapshot_(snapshot), column_(column) {}
    static constexpr bool kSupportsErrorInfo = true;

    HRESULT get_Name(BSTR* pVal) override {
        return AdoGetter(kFieldSource, pVal, [&] { return BStr(std::u16string_view(Column().name)).Detach(); });
    }
    HRESULT get_Type(DataTypeEnum* pVal) override {
        return AdoGetter(kFieldSource, pVal, [&] { return static_cast<DataTypeEnum>(Column().type); });
    }
    HRESULT get_DefinedSize(int32_t* pVal) override {
        return AdoGetter(kFieldSource, pVal, [&] { return Column().definedSize; });
    }
    HRESULT get_ActualSize(int32_t* pVal) override {
        if (!pVal) return E_POINTER;
        return AdoGuarded(kFieldSource, [&]() -> HRESULT {
            const RowSet& rows = snapshot_.Rows();
            *pVal = rows.ActualSize(snapshot_.Recordset()->CurrentRow(), column_);
            return S_OK;
        });
    }
    HRESULT get_Precision(uint8_t* pVal) override {
        return AdoGetter(kFieldSource, pVal, [&] { return Column().precision; });
    }
    HRESULT get_NumericScale(uint8_t* pVal) override {
        return AdoGetter(kFieldSource, pVal, [&] { return Column().scale; });
    }
    HRESULT get_Value(VARIANT* pVal) override {
        if (!pVal) return E_POINTER;
        return AdoGuarded(kFieldSource, [&]() -> HRESULT {
            const RowSet& rows = snapshot_.Rows();
            const size_t row = snapshot_.Recordset()->CurrentRow();
            // VariantCopy clears its destination first. The caller's VARIANT may be uninitialized,
            // so it must be made empty before the copy or stray bytes could be freed as a string.
            // The row is fetched earlier, so without a current row the VARIANT is left untouched.
            VariantInit(pVal);
            const HRESULT hr = VariantCopy(pVal, &rows.Cell(row, column_));
            if (hr == E_OUTOFMEMORY) throw std::bad_alloc();
            return hr;
        });
    }
    HRESULT get_Properties(Properties** pVal) override {
        if (!pVal) return E_POINTER;
        *pVal = nullptr;
        // Asking for the rows, though the result is dropped, makes a closed recordset fail here
        // and not at the first use of the collection.
        return AdoGuarded(kFieldSource, [&]() -> HRESULT {
            (void)snapshot_.Rows();
            *pVal = NewObject<CAdoProperties>(snapshot_, column_);
            return *pVal ? S_OK : E_OUTOFMEMORY;
        });
    }

private:
    // Goes through the snapshot check at each call, which is how the simple getters come to report
    // a closed recordset.
    [[nodiscard]] const AdoColumn& Column() const { return snapshot_.Rows().Column(column_); }

    SnapshotRef snapshot_;
    size_t column_;
};

// The root of the tree. It passes its own snapshot reference on to each field, so fields outlive
// the collection and still notice when the recordset closes.
class CAdoFieldsObject final : public CDispatchObject<CAdoFieldsObject, Fields> {
public:
    explicit CAdoFieldsObject(CAdoRecordset* recordset) : snapshot_(recordset) {}
    static constexpr bool kSupportsErrorInfo = true;

    HRESULT get_Count(int32_t* pVal) override {
        return AdoGetter(kFieldSource, pVal, [&] { return static_cast<int32_t>(snapshot_.Rows().ColumnCount()); });
    }
    HRESULT get_Item(VARIANT Index, Field** pVal) override {
        if (!pVal) return E_POINTER;
        *pVal = nullptr;
        return AdoGuarded(kFieldSource, [&]() -> HRESULT {
            const size_t column = ResolveColumn(snapshot_.Rows(), Index);
            *pVal = NewObject<CAdoField>(snapshot_, column);
            return *pVal ? S_OK : E_OUTOFMEMORY;
        });
    }

private:
    SnapshotRef snapshot_;
};

}  // namespace

// The recordset must be open, since the collection takes its snapshot while it is being
// constructed.
Fields* NewAdoFields(CAdoRecordset* recordset) { return NewObject<CAdoFieldsObject>(recordset); }

}  // namespace korvel
