// Relates: a layer's source (the base source) joined with attribute
// tables by key. For each base record the table row whose key field equals
// the record's key supplies further fields; the joined field list is the
// base source's fields followed by each table's fields (the table's key and
// names already present left out, so the first field of a name wins).
//
// A related layer is read-only. Joined attributes read live: the attribute
// object of a relate answers for the row found most recently in that
// table, so a record's joined attributes are read before the next record's
// are built.
#ifndef KORVEL_DATASOURCES_RELATE_CRELDS_H
#define KORVEL_DATASOURCES_RELATE_CRELDS_H

#include "datasources/CBaseGeoDS.h"
#include "datasources/IExpression.h"
#include "datasources/IRecset.h"
#include "datasources/readers/HostReaders.h"
#include "platform/comrt/ComPtr.h"

#include <string>
#include <vector>

namespace korvel {

class CADODS;
class DataTableDS;

struct CRelate {
    int keyField = -1;    // in the joined field list
    int tableField = -1;  // in the table
    ComPtr<CADODS> ado;
    ComPtr<DataTableDS> table;
    int seek = 0;
    int isAdo = 0;
};

struct CRelField {
    std::u16string name;
    int type = 0;
    int width = 0;
    int decimals = 0;
    int relate = -1;  // -1 for a field of the base source
    int index = 0;    // in its own source
};

class CRelDS final : public CBaseGeoDS {
public:
    // The base and nine tables: what one joined attribute object holds.
    static constexpr size_t kMaxRelates = 9;

    explicit CRelDS(IGeoDS* base);
    ~CRelDS() override;

    // 1 when joined. Refused (0): an unknown key field, an unknown table
    // field (unless the ADO table has an index of its own), a table
    // already related, a tenth table.
    int AddRelate(const char16_t* fromField, const char16_t* toField, CADODS* table);
    // Takes the reader in every case: it is released when the call fails.
    int AddRelateDT(const char16_t* fromField, const char16_t* toField, TableReaderPtr reader);
    void RemoveRelates();
    // The base source with one reference; with a null out-pointer only
    // whether there is one.
    int GetBaseSource(IGeoDS** base);
    [[nodiscard]] size_t RelateCount() const { return relates_.size(); }

    // The joined attributes of a base record's attribute object: the
    // object itself without relates. One reference for the caller.
    int GetJoinedAttributes(IShapeAttr* base, IShapeAttr** result);

    int GetSourceKind() override { return SourceKind::Shapefile; }
    int GetShapeKind() override { return base_ ? base_->GetShapeKind() : ShapeKind::Null; }
    int GetExtent(DRect* extent) override { return base_ ? base_->GetExtent(extent) : 0; }
    int SearchRect(const DRect& query, IRecset** result) override;
    int SearchRegion(const SearchArgs& args, IRecset** result) override;
    int GetAllRecords(IRecset** result) override;
    void Close() override;
    int SetCoordSys(ICoordSys* system) override { return base_ ? base_->SetCoordSys(system) : 0; }
    ICoordSys* GetCoordSys() override { return base_ ? base_->GetCoordSys() : nullptr; }
    int GetCodePage() override { return base_ ? base_->GetCodePage() : 0; }
    void SetCodePage(int codePage) override {
        if (base_) base_->SetCodePage(codePage);
    }

    int GetFieldCount() override { return static_cast<int>(fields_.size()); }
    int GetFieldName(int index, IString* name) override;
    int GetFieldWidth(int index) override;
    int GetFieldDecimals(int index) override;
    int GetFieldType(int index) override;

    [[nodiscard]] const CRelField* Field(int index) const {
        return index >= 0 && static_cast<size_t>(index) < fields_.size() ? &fields_[static_cast<size_t>(index)] : nullptr;
    }

private:
    // Appends the table's fields for relate `relate`, skipping `skipped`;
    // false (and nothing appended) on a failure.
    bool RebuildFields(IFieldDesc* table, int relate, int skipped);
    int Wrap(int ok, IRecset* base, IRecset** result);

    ComPtr<IGeoDS> base_;
    std::vector<CRelate> relates_;
    std::vector<CRelField> fields_;
    size_t baseFieldCount_ = 0;
};

// A new relate source over `base` with one reference; 0 when it cannot be
// made.
int CreateRelateSource(IGeoDS* base, CRelDS** result);

}  // namespace korvel

#endif
