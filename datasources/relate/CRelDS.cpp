/*
 * Joins rows of attribute tables to the records of a base source. Searches run on the base source,
 * and its cursor comes back wrapped so that attributes are joined when they are asked for. Joining
 * looks up one row per relate, in the order the relates were added, and keeps the records in
 * slots; the field list tells for a joined field which slot answers and under which number. Relate
 * numbers, slots and field entries must therefore stay in step. Filters are evaluated on joined
 * records by the same route.
 */
#include "datasources/relate/CRelDS.h"

#include "datasources/FindFieldIndex.h"
#include "datasources/SearchArgs.h"
#include "datasources/ZeroOnThrow.h"
#include "datasources/ado/CADODS.h"
#include "datasources/virtual/DataTableDS.h"
#include "platform/comrt/WideString.h"

#include <array>

namespace korvel {

namespace {

// The attributes of a relate without a matching row: empty text, zeros
// and Null. It lives inside its CRelAttrImpl, so it counts nothing.
class CNullAttrImpl final : public IShapeAttr {
public:
    explicit CNullAttrImpl(IFieldDesc* fields) : fields_(fields) {}

    // A counted pointer to an object that ends with its owner could not be honoured, so every
    // request fails.
    HRESULT QueryInterface(REFIID, void** object) override {
        if (object) *object = nullptr;
        return E_ABORT;
    }
    ULONG AddRef() override { return 0; }
    ULONG Release() override { return 0; }
    int GetFieldCount() override { return fields_->GetFieldCount(); }
    int GetFieldName(int index, IString* name) override { return fields_->GetFieldName(index, name); }
    int GetFieldWidth(int index) override { return fields_->GetFieldWidth(index); }
    int GetFieldDecimals(int index) override { return fields_->GetFieldDecimals(index); }
    int GetFieldType(int index) override { return fields_->GetFieldType(index); }
    int GetString(int, IString* text) override { return text ? text->SetText(u"") : 0; }
    int GetInteger(int, int32_t* value) override {
        if (!value) return 0;
        *value = 0;
        return 1;
    }
    int GetDouble(int, double* value) override {
        if (!value) return 0;
        *value = 0.0;
        return 1;
    }
    int GetValue(int, VARIANT* value) override { return SetNull(value); }
    int GetFeatureID(VARIANT* value) override { return SetNull(value); }

private:
    static int SetNull(VARIANT* value) {
        if (!value) return 0;
        // Frees a string or object the VARIANT still holds, so callers must pass an initialised
        // one.
        VariantClear(value);
        value->vt = VT_NULL;
        return 1;
    }
    IFieldDesc* fields_;
};

// A joined record: slot 0 the base record, slot k relate k - 1.
class CRelAttrImpl final : public CInternalObject<IShapeAttr> {
public:
    // The joined record holds a reference on the relate source. That keeps the field list, and the
    // plain pointer inside `null_`, valid for as long as the record lives.
    explicit CRelAttrImpl(CRelDS* owner) : owner_(owner), null_(owner) {}

    // False when all slots are taken.
    bool Push(IShapeAttr* attributes) {
        if (used_ >= slots_.size()) return false;
        // A missing row still takes its slot. Without that, the records of later relates would
        // move down by one and Resolve would read the wrong table.
        slots_[used_++] = ComPtr<IShapeAttr>(attributes ? attributes : &null_);
        return true;
    }

    int GetFieldCount() override { return owner_->GetFieldCount(); }
    int GetFieldName(int index, IString* name) override { return owner_->GetFieldName(index, name); }
    int GetFieldWidth(int index) override { return owner_->GetFieldWidth(index); }
    int GetFieldDecimals(int index) override { return owner_->GetFieldDecimals(index); }
    int GetFieldType(int index) override { return owner_->GetFieldType(index); }

    int GetString(int field, IString* text) override {
        int f = 0;
        IShapeAttr* a = Resolve(field, &f);
        return a ? a->GetString(f, text) : 0;
    }
    int GetInteger(int field, int32_t* value) override {
        int f = 0;
        IShapeAttr* a = Resolve(field, &f);
        return a ? a->GetInteger(f, value) : 0;
    }
    int GetDouble(int field, double* value) override {
        int f = 0;
        IShapeAttr* a = Resolve(field, &f);
        return a ? a->GetDouble(f, value) : 0;
    }
    int GetValue(int field, VARIANT* value) override {
        int f = 0;
        IShapeAttr* a = Resolve(field, &f);
        return a ? a->GetValue(f, value) : 0;
    }
    int GetFeatureID(VARIANT* value) override { return used_ ? slots_[0]->GetFeatureID(value) : 0; }

private:
    // Turns a joined field number into a slot and the field's number in that slot's own source. A
    // field of relate 1 is read from slot 2; a base field has relate -1 and so slot 0. The feature
    // id is tested before the field list and goes to the base record under its own number.
    IShapeAttr* Resolve(int field, int* own) {
        if (field == kFeatureIdField && used_) {
            *own = field;
            return slots_[0].get();
        }
        const CRelField* f = owner_->Field(field);
        if (!f) return nullptr;
        const size_t slot = static_cast<size_t>(f->relate + 1);
        // While GetJoinedAttributes is still filling the slots, a field of a relate not yet looked
        // up has no record, and the getters answer 0.
        if (slot >= used_) return nullptr;
        *own = f->index;
        return slots_[slot].get();
    }

    ComPtr<CRelDS> owner_;
    // Before the slots: they may point at it and release it when they go.
    CNullAttrImpl null_;
    std::array<ComPtr<IShapeAttr>, CRelDS::kMaxRelates + 1> slots_;
    size_t used_ = 0;
};

// The base source's cursor with joined attributes; read-only.
class CRelRecset final : public CInternalObject<IRecset> {
public:
    // The cursor holds both references, because it needs the relate source to join attributes long
    // after the search has returned.
    CRelRecset(CRelDS* owner, IRecset* base) : owner_(owner), base_(base) {}

    int MoveFirst() override { return base_->MoveFirst(); }
    int MoveNext() override { return base_->MoveNext(); }
    int SetShape(IShape*) override { return 0; }
    int GetShape(IShape** shape, int newObject) override { return base_->GetShape(shape, newObject); }
    int GetAttributes(IShapeAttr** attributes) override {
        if (!attributes) return 0;
        *attributes = nullptr;
        ComPtr<IShapeAttr> own;
        // Nothing is kept between calls: each one fetches the base record again and repeats the
        // lookup in every related table.
        if (!base_->GetAttributes(own.put()) || !own) return 0;
        return owner_->GetJoinedAttributes(own.get(), attributes);
    }
    int GetBounds(DRect* bounds) override { return base_->GetBounds(bounds); }
    int GetRecordCount() override { return base_->GetRecordCount(); }
    int MoveToFeature(const VARIANT* featureId) override { return base_->MoveToFeature(featureId); }
    int MoveToIndex(int index) override { return base_->MoveToIndex(index); }
    int GetFeatureID(VARIANT* featureId) override { return base_->GetFeatureID(featureId); }
    int SupportsFeatureID() override { return base_->SupportsFeatureID(); }
    int SortByDistance(double x, double y) override { return base_->SortByDistance(x, y); }
    int GetExtent(DRect* extent) override { return base_->GetExtent(extent); }
    int SetFieldValue(int, const VARIANT*) override { return 0; }
    int Update() override { return 0; }
    int Delete() override { return 0; }

private:
    ComPtr<CRelDS> owner_;
    ComPtr<IRecset> base_;
};

// The layer's compiled filter, evaluated on joined attributes. It lives on
// the stack of one search, so it counts nothing.
class CRelExpression final : public IExpression {
public:
    CRelExpression(CRelDS* owner, IExpression* wrapped) : owner_(owner), wrapped_(wrapped) {}

    HRESULT QueryInterface(REFIID, void** object) override {
        if (object) *object = nullptr;
        return E_ABORT;
    }
    ULONG AddRef() override { return 0; }
    ULONG Release() override { return 0; }
    HRESULT Compile(IFieldDesc* fields, const char16_t* text) override { return wrapped_->Compile(fields, text); }
    // The base source calls this with its own record, which has no table fields, so the record is
    // joined before the wrapped filter sees it. When joining fails the answer is 0 and `result` is
    // left as it was.
    int EvaluateBool(IShapeAttr* record, int* result) override {
        ComPtr<IShapeAttr> joined;
        if (!owner_->GetJoinedAttributes(record, joined.put()) || !joined) return 0;
        return wrapped_->EvaluateBool(joined.get(), result);
    }
    int GetErrorText(IString* text) override { return wrapped_->GetErrorText(text); }
    int EvaluateString(IShapeAttr* record, IString* text) override {
        ComPtr<IShapeAttr> joined;
        if (!owner_->GetJoinedAttributes(record, joined.put()) || !joined) return 0;
        return wrapped_->EvaluateString(joined.get(), text);
    }

private:
    CRelDS* owner_;
    IExpression* wrapped_;
};

}  // namespace

// A null base is accepted and gives an empty field list. The count taken at the end marks where
// the base's fields stop; RemoveRelates cuts the list back to it.
CRelDS::CRelDS(IGeoDS* base) : base_(base) {
    if (base_ && !RebuildFields(base_.get(), -1, -1)) throw std::runtime_error("base fields");
    baseFieldCount_ = fields_.size();
}

CRelDS::~CRelDS() { RemoveRelates(); }

// Each entry keeps its position in its own source, not in the joined list. With base fields ID and
// NAME and a table of KEY, NAME and POP joined on KEY, KEY is skipped and NAME is known already,
// so POP becomes joined field 2 with `index` 2 and `relate` 0. A `skipped` of -1 matches no field.
bool CRelDS::RebuildFields(IFieldDesc* table, int relate, int skipped) {
    const size_t before = fields_.size();
    try {
        const int count = table->GetFieldCount();
        for (int i = 0; i < count; ++i) {
            if (i == skipped) continue;
            CIStr name;
            if (!table->GetFieldName(i, &name)) throw std::runtime_error("field name");
            bool known = false;
            // The search covers entries added in this same call, so a name repeated within one
            // table is also kept only once.
            for (const CRelField& f : fields_) known = known || EqualsNoCase(f.name, name.Text());
            if (known) continue;
            CRelField field;
            field.name = name.Text();
            field.type = table->GetFieldType(i);
            field.width = table->GetFieldWidth(i);
            field.decimals = table->GetFieldDecimals(i);
            field.relate = relate;
            field.index = i;
            fields_.push_back(std::move(field));
        }
        return true;
    } catch (...) {
        // Entries added before the failure go, so that none refers to a relate which the caller
        // then takes out again.
        fields_.resize(before);
        return false;
    }
}

int CRelDS::AddRelate(const char16_t* fromField, const char16_t* toField, CADODS* table) {
    return Guard([&] {
        if (!table) return 0;
        // A tenth table would leave no slot for its attributes.
        if (relates_.size() >= kMaxRelates) return 0;
        // The key is looked up in the joined list, not just in the base source, so a table can be
        // joined on a field of a table related earlier.
        const int key = FindFieldIndex(this, fromField ? fromField : u"");
        if (key < 0) return 0;
        const int tableKey = FindFieldIndex(table, toField ? toField : u"");
        const int ownIndex = table->HasOwnIndex();
        if (tableKey < 0 && !ownIndex) return 0;
        // A table's attribute object follows the row found last, so one table under two relates
        // would answer for a single row in both slots.
        for (const CRelate& r : relates_)
            if (r.ado.get() == table) return 0;
        CRelate relate;
        relate.keyField = key;
        relate.tableField = tableKey;
        relate.ado = ComPtr<CADODS>(table);
        relate.seek = ownIndex;
        relate.isAdo = 1;
        // The relate goes in before its fields because their `relate` number is its position in
        // this vector. If the fields cannot be added it comes out again.
        relates_.push_back(relate);
        if (!RebuildFields(table, static_cast<int>(relates_.size()) - 1, tableKey)) {
            relates_.pop_back();
            return 0;
        }
        // Only a table searched through its key field comes here; one with an index of its own is
        // left alone.
        if (!relate.seek && tableKey >= 0) SetAdoOptimize(table, tableKey);
        return 1;
    });
}

int CRelDS::AddRelateDT(const char16_t* fromField, const char16_t* toField, TableReaderPtr reader) {
    return Guard([&] {
        if (!reader) return 0;
        // The reader is wrapped before the checks because the key lookup needs the wrapper's field
        // list. On a refusal the wrapper goes with this pointer. Since each call makes a new
        // wrapper, there is no test for a table related twice.
        ComPtr<DataTableDS> table(new DataTableDS(std::move(reader)));
        if (relates_.size() >= kMaxRelates) return 0;
        const int key = FindFieldIndex(this, fromField ? fromField : u"");
        const int tableKey = FindFieldIndex(static_cast<IGeoDS*>(table.get()), toField ? toField : u"");
        // Unlike an ADO table, this kind has no index of its own to fall back on, so the table
        // field must exist.
        if (key < 0 || tableKey < 0) return 0;
        CRelate relate;
        relate.keyField = key;
        relate.tableField = tableKey;
        relate.table = table;
        relates_.push_back(relate);
        if (!RebuildFields(static_cast<IGeoDS*>(table.get()), static_cast<int>(relates_.size()) - 1, tableKey)) {
            relates_.pop_back();
            return 0;
        }
        return 1;
    });
}

// Closes the tables, not merely releases them, so other holders find them closed too. The
// destructor calls this, so no exception may leave it: a Close that throws ends the loop, but
// relates and fields are still cleared together.
void CRelDS::RemoveRelates() {
    try {
        for (CRelate& r : relates_) {
            if (r.ado) r.ado->Close();
            if (r.table) r.table->Close();
        }
    } catch (...) {
    }
    relates_.clear();
    fields_.resize(baseFieldCount_);
}

int CRelDS::GetBaseSource(IGeoDS** base) {
    if (!base_) return 0;
    if (base) *base = ComPtr<IGeoDS>(base_).detach();
    return 1;
}

int CRelDS::GetJoinedAttributes(IShapeAttr* base, IShapeAttr** result) {
    if (!result) return 0;
    *result = nullptr;
    return Guard([&] {
        if (!base) return 0;
        if (relates_.empty()) {
            base->AddRef();
            *result = base;
            return 1;
        }
        ComPtr<CRelAttrImpl> joined(new CRelAttrImpl(this));
        joined->Push(base);
        // Each lookup reads its key from the partly filled record. If relate 1 is keyed on a field
        // of relate 0's table, it reads slot 1, filled one step before; when that table had no
        // row, it reads the empty values of `null_`.
        for (const CRelate& r : relates_) {
            ComPtr<IShapeAttr> found;
            const int ok = r.isAdo ? r.ado->FindRelatedRow(joined.get(), r.keyField, r.tableField, r.seek, found.put())
                                   : r.table->FindRelatedRow(joined.get(), r.keyField, r.tableField, found.put());
            // Ten slots hold the base and the nine relates that AddRelate and AddRelateDT admit.
            if (!joined->Push(ok ? found.get() : nullptr)) return 0;
        }
        *result = joined.detach();
        return 1;
    });
}

// Needs both a success answer and a cursor. The searches have already set `result` to null, so a
// refusal leaves it null.
int CRelDS::Wrap(int ok, IRecset* base, IRecset** result) {
    if (!ok || !base) return 0;
    *result = ComPtr<IRecset>(new CRelRecset(this, base)).detach();
    return 1;
}

int CRelDS::SearchRect(const DRect& query, IRecset** result) {
    if (!result) return 0;
    *result = nullptr;
    return Guard([&] {
        ComPtr<IRecset> base;
        const int ok = base_ ? base_->SearchRect(query, base.put()) : 0;
        return Wrap(ok, base.get(), result);
    });
}

int CRelDS::GetAllRecords(IRecset** result) {
    if (!result) return 0;
    *result = nullptr;
    return Guard([&] {
        ComPtr<IRecset> base;
        const int ok = base_ ? base_->GetAllRecords(base.put()) : 0;
        return Wrap(ok, base.get(), result);
    });
}

int CRelDS::SearchRegion(const SearchArgs& args, IRecset** result) {
    if (!result) return 0;
    *result = nullptr;
    return Guard([&] {
        if (!base_) return 0;
        // The caller's arguments stay as they are; only the copy gets the filter that joins
        // records first.
        SearchArgs copy = args;
        CRelExpression expression(this, args.filter.get());
        if (args.filter) copy.filter = ComPtr<IExpression>(&expression);
        ComPtr<IRecset> base;
        const int ok = base_->SearchRegion(copy, base.put());
        // Locals are destroyed in reverse order, so `copy` outlasts `expression`. Its pointer is
        // dropped here while the expression still exists.
        copy.filter = nullptr;
        return Wrap(ok, base.get(), result);
    });
}

// The base's field entries are copies and stay in the list, so field queries still answer after
// closing.
void CRelDS::Close() {
    RemoveRelates();
    try {
        if (base_) base_->Close();
    } catch (...) {
    }
}

int CRelDS::GetFieldName(int index, IString* name) {
    const CRelField* f = Field(index);
    return f && name ? name->SetText(f->name.c_str()) : 0;
}

int CRelDS::GetFieldWidth(int index) {
    const CRelField* f = Field(index);
    return f ? f->width : 0;
}

int CRelDS::GetFieldDecimals(int index) {
    const CRelField* f = Field(index);
    return f ? f->decimals : 0;
}

int CRelDS::GetFieldType(int index) {
    const CRelField* f = Field(index);
    return f ? f->type : 0;
}

// A null base still makes a source: it has no fields, and its searches answer 0.
int CreateRelateSource(IGeoDS* base, CRelDS** result) {
    if (!result) return 0;
    *result = nullptr;
    return Guard([&] {
        *result = ComPtr<CRelDS>(new CRelDS(base)).detach();
        return 1;
    });
}

}  // namespace korvel
