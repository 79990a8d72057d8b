// The base of sources whose records a subclass computes or fetches one by
// one (the host table-reader source, route results): IGeoDS, IFieldDesc,
// IDirectAccess and IShapeAttr on top of thirteen operations the subclass
// supplies.
//
// There is one attribute object per source, the source itself:
// IDirectAccess::GetAttributes(i) moves the current record to i and hands
// out the source's IShapeAttr, so every attribute object answers for the
// record most recently asked for.
#ifndef KORVEL_DATASOURCES_VIRTUAL_CVIRTUALDS_H
#define KORVEL_DATASOURCES_VIRTUAL_CVIRTUALDS_H

#include "datasources/CBaseGeoDS.h"
#include "datasources/IRecset.h"
#include "platform/comrt/VariantValue.h"

namespace korvel {

// What CVirtualDS::DoGetFieldValue fills: the member matching the field's
// type (text, integer, double) or, for other types, the VARIANT.
struct CVirtualValue {
    CIStr text;
    int32_t integer = 0;
    double real = 0;
    Variant value;
};

class CVirtualDS : public CBaseGeoDS, public CBaseDirectAccess, public IShapeAttr {
public:
    HRESULT QueryInterface(REFIID iid, void** object) override { return CBaseGeoDS::QueryInterface(iid, object); }
    ULONG AddRef() override { return CBaseGeoDS::AddRef(); }
    ULONG Release() override { return CBaseGeoDS::Release(); }

    [[nodiscard]] IDirectAccess* Access() { return this; }

    // IGeoDS
    int GetShapeKind() override { return DoGetShapeKind(); }
    int GetExtent(DRect* extent) override { return extent ? DoGetExtent(extent) : 0; }
    int SearchRect(const DRect& query, IRecset** result) override;
    int SearchRegion(const SearchArgs& args, IRecset** result) override;
    int GetAllRecords(IRecset** result) override;
    void Close() override { DoClose(); }

    // IFieldDesc of the source and of its attribute object.
    int GetFieldCount() override { return DoGetFieldCount(); }
    int GetFieldName(int index, IString* name) override;
    int GetFieldWidth(int index) override;
    int GetFieldDecimals(int index) override;
    int GetFieldType(int index) override;

    // IDirectAccess
    int GetRecordCount() override { return DoGetRecordCount(); }
    int GetShapeObject(int record, IShape** shape) override;
    int ReadShape(int, IShapeEx*) override { return 0; }
    int GetAttributes(int record, IShapeAttr** attributes) override;
    int GetBounds(int record, DRect* bounds) override;

    // IShapeAttr of the current record: typed reads (see the .cpp's table).
    int GetString(int field, IString* text) override;
    int GetInteger(int field, int32_t* value) override;
    int GetDouble(int field, double* value) override;
    int GetValue(int field, VARIANT* value) override;
    int GetFeatureID(VARIANT* featureId) override;

    // The subclass operations, in their fixed order.
    virtual int DoGetShapeKind() = 0;
    virtual int DoGetExtent(DRect* extent) = 0;
    virtual void DoClose() = 0;
    virtual int DoGetFieldCount() = 0;
    virtual int DoGetFieldName(int index, IString* name) = 0;
    virtual int DoGetFieldType(int index) = 0;
    virtual int DoGetFieldWidth(int index) = 0;
    virtual int DoGetFieldDecimals(int index) = 0;
    virtual int DoGetRecordCount() = 0;
    virtual int DoGetShape(int record, IShape** shape) = 0;
    virtual int DoGetBounds(int record, DRect* bounds) = 0;
    virtual int DoGetFieldValue(int record, int field, CVirtualValue* value) = 0;
    virtual int DoGetFeatureID(int record, VARIANT* featureId) = 0;

protected:
    CVirtualDS() : CBaseDirectAccess(static_cast<IGeoDS*>(this)) {}
    ~CVirtualDS() override = default;

    [[nodiscard]] int CurrentRecord() const { return current_; }
    [[nodiscard]] bool ValidCurrent() { return current_ >= 0 && current_ < DoGetRecordCount(); }

private:
    // Requested: 1 text, 2 integer, 3 double, 0 VARIANT.
    int ReadTyped(int field, int requested, CVirtualValue* out);

    int current_ = -1;
};

}  // namespace korvel

#endif
