// The Recordset automation object: a forward cursor over the records a
// search selected, with their values, shapes and ids, editing where the
// source allows it, shapefile export and field statistics.
//
// Failures report through error info with the Recordset's ProgID: no
// cursor 525 ("Recordset does not contain records."), a deleted current
// record 529, an unreadable current record 524 (or 525 when the cursor has
// no records), a refused edit 528. A bad index is E_INVALIDARG without a
// message.
#ifndef KORVEL_DATASOURCES_RECORDSET_CCRECORDSET_H
#define KORVEL_DATASOURCES_RECORDSET_CCRECORDSET_H

#include <korvel/korvel.h>

#include "KorvelDispatch.h"
#include "datasources/IRecset.h"
#include "platform/comrt/ComObject.h"
#include "platform/comrt/ComPtr.h"

#include <string>

namespace korvel {

class CCRecordset final : public CDispatchObject<CCRecordset, IRecordset> {
public:
    static constexpr const CLSID& kClassId = CLSID_Recordset;

    // Replaces the cursor and the layer (either may be null; both are
    // counted) and moves to the first record, so EOF then tells whether the
    // selection is empty.
    void Attach(IRecset* cursor, ICLayer* layer);
    // The cursor without an added reference; null for a factory-made object.
    [[nodiscard]] IRecset* Cursor() const { return cursor_.get(); }

    HRESULT get_FieldValue(VARIANT Index, VARIANT* pVal) override;
    HRESULT put_FieldValue(VARIANT Index, VARIANT value) override;
    HRESULT get_FieldCount(int32_t* pVal) override;
    HRESULT get_FieldName(int32_t nIndex, BSTR* pVal) override;
    HRESULT get_EOF(VARIANT_BOOL* pVal) override;
    HRESULT get_RecordExtent(IRectangle** pVal) override;
    HRESULT MoveFirst() override;
    HRESULT MoveNext() override;
    HRESULT get_RecordCount(int32_t* pVal) override;
    HRESULT Export(BSTR Filename, VARIANT_BOOL* pVal) override;
    // A new Shape with the current record's shape attached.
    HRESULT get_Shape(ICShape** pVal) override;
    HRESULT putref_Shape(IDispatch* shape) override;
    HRESULT get_Value(VARIANT Index, VARIANT* pVal) override;
    HRESULT get_FieldType(int32_t Index, eFieldType* pVal) override;
    HRESULT get_FeatureID(VARIANT* pVal) override;
    HRESULT Move(VARIANT FeatureID, VARIANT_BOOL* pVal) override;
    HRESULT CalculateStatistics(BSTR Field, IStatistics** pVal) override;
    HRESULT get_Layer(ICLayer** pVal) override;
    HRESULT get_FullExtent(IRectangle** pVal) override;
    HRESULT GetFieldIndex(VARIANT Field, int32_t* pVal) override;
    HRESULT MoveByIndex(int32_t Index, VARIANT_BOOL* pVal) override;
    HRESULT ExportEx(BSTR Filename, int32_t Charset, VARIANT_BOOL* pVal) override;
    HRESULT Delete() override;
    HRESULT Update() override;
    HRESULT SetShape(IDispatch* Shape) override;

private:
    // Error info with message `number`, answering `hr`.
    static HRESULT Fail(uint32_t number, HRESULT hr);
    // The current record's attributes, or 524/525 with E_INVALIDARG.
    HRESULT CurrentAttributes(ComPtr<IShapeAttr>* attributes);
    HRESULT WriteShape(IDispatch* shape);
    HRESULT ExportWithCodePage(BSTR filename, int codePage, VARIANT_BOOL* result);
    // The WKT of the layer's coordinate system; empty when it has none.
    [[nodiscard]] std::string LayerProjection() const;

    ComPtr<IRecset> cursor_;
    ComPtr<ICLayer> layer_;
    bool atEnd_ = true;
    bool deleted_ = false;
    // How many MoveNext calls the cursor stands past its first record, -1
    // when a move by id or index made that unknown. It tells whether a
    // deleted record was the last one.
    int ordinal_ = -1;
    bool deletedLast_ = false;
};

// For the class table: a new Recordset without a cursor, with one reference.
IDispatch* CreateRecordsetObject();
// A new Recordset over `cursor` (counted, may be null) from `layer` (may be
// null), moved to its first record; one reference for the caller, or null
// when memory ran out.
IRecordset* NewRecordsetObject(IRecset* cursor, ICLayer* layer);

}  // namespace korvel

#endif
