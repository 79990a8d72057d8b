/*
 * Presents an internal cursor to automation hosts as a Recordset, turning the cursor's 0 or 1
 * answers into HRESULTs, reported messages and an end flag. Attach supplies the cursor and an
 * optional layer and moves to the first record; after that, reads and edits go to the cursor's
 * current record. A deletion leaves the object in a deleted state, in which many calls fail until
 * the host moves on. The ordinal counted along the walk tells whether the deleted record was the
 * last one. The layer supplies the code page and projection for exports.
 */
#include "datasources/recordset/CCRecordset.h"

#include "datasources/export/ExportShapefile.h"
#include "datasources/recordset/CCStatistics.h"
#include "datasources/recordset/FieldLookup.h"
#include "geometry/coordsys/CoordSysWkt.h"
#include "geometry/coordsys/ICoordSys.h"
#include "geometry/objects/CCShape.h"
#include "geometry/objects/CMyRectangleObj.h"
#include "platform/comrt/VariantValue.h"
#include "resources/StringTable.h"
#include "typelib/ErrorReport.h"

#include <string_view>

namespace korvel {

namespace {

// Compared with the layer's DataSourceType in Export: a match passes code page 0 instead of the
// layer's own.
constexpr int kDatabaseSource = 2;

// VARIANT_TRUE is -1, so a plain 1 from the cursor would not compare equal to it in a host.
VARIANT_BOOL ToVariantBool(int value) { return value ? VARIANT_TRUE : VARIANT_FALSE; }

// How a host addressed a field: by name or by number.
struct FieldIndexArgument {
    enum Kind { Name, Number, Invalid } kind = Invalid;
    // A view into the caller's BSTR, not a copy: valid only while the VARIANT it was read from
    // keeps its string.
    std::u16string_view name;
    int32_t number = 0;
};

// Accepts strings and 16 or 32 bit integers, directly or by reference. Anything else, and a null
// reference, stays Invalid, which callers turn into E_INVALIDARG.
FieldIndexArgument ReadFieldIndex(const VARIANT& index) {
    const VARIANT* v = &index;
    // Unwraps one level, the form in which script hosts pass a variable. A VARIANT reference
    // inside another one ends as Invalid.
    if (v->vt == (VT_BYREF | VT_VARIANT) && v->pvarVal) v = v->pvarVal;
    FieldIndexArgument out;
    switch (v->vt) {
        case VT_BSTR:
            out.kind = FieldIndexArgument::Name;
            // A null BSTR is a valid empty string in COM, so it becomes an empty name rather than
            // an error.
            out.name = std::u16string_view(v->bstrVal ? v->bstrVal : u"", v->bstrVal ? SysStringLen(v->bstrVal) : 0);
            break;
        case VT_BYREF | VT_BSTR:
            if (!v->pbstrVal) break;
            out.kind = FieldIndexArgument::Name;
            out.name = std::u16string_view(*v->pbstrVal ? *v->pbstrVal : u"", *v->pbstrVal ? SysStringLen(*v->pbstrVal) : 0);
            break;
        case VT_I4: out.kind = FieldIndexArgument::Number, out.number = v->lVal; break;
        case VT_I2: out.kind = FieldIndexArgument::Number, out.number = v->iVal; break;
        case VT_BYREF | VT_I4:
            if (v->plVal) out.kind = FieldIndexArgument::Number, out.number = *v->plVal;
            break;
        case VT_BYREF | VT_I2:
            if (v->piVal) out.kind = FieldIndexArgument::Number, out.number = *v->piVal;
            break;
        default: break;
    }
    return out;
}

// The field the argument names among the record's fields, -1 when none.
int ResolveField(const FieldIndexArgument& argument, IShapeAttr* attributes) {
    const int count = attributes->GetFieldCount();
    if (argument.kind == FieldIndexArgument::Name) return FindFieldNoCase(attributes, argument.name);
    // Numbers count from 0: with 5 fields, 4 is accepted, while 5 and -1 both give -1.
    return argument.number >= 0 && argument.number < count ? argument.number : -1;
}

// The internal shape behind an automation object, counted; null when the
// object has none.
ComPtr<IShape> InternalShape(IDispatch* object) {
    ComPtr<IShape> shape;
    // A failed query means the object is not one of the library's shapes. The object itself must
    // not be null; putref_Shape and SetShape check that first.
    if (FAILED(object->QueryInterface(IID_IShape, reinterpret_cast<void**>(shape.put())))) return {};
    return shape;
}

}  // namespace

// Reports the message and hands back `hr`, so that a caller can report and return in one
// statement.
HRESULT CCRecordset::Fail(uint32_t number, HRESULT hr) {
    ReportError(CLSID_Recordset, number);
    return hr;
}

void CCRecordset::Attach(IRecset* cursor, ICLayer* layer) {
    cursor_ = ComPtr<IRecset>(cursor);
    layer_ = ComPtr<ICLayer>(layer);
    // Without a cursor (a search that found nothing) the Recordset is at
    // its end, as one from the factory is.
    atEnd_ = true;
    deleted_ = false;
    deletedLast_ = false;
    // -1 means that the place in the walk is unknown. MoveFirst below sets it to 0 when there is a
    // record.
    ordinal_ = -1;
    // Makes the first record current at once, so a host can read before it moves. An empty cursor
    // leaves atEnd_ set.
    if (cursor_) MoveFirst();
}

// Fetches the fields of the current record. On failure the record count selects the message: an
// empty cursor has no records at all, otherwise the position is past the end. The caller must have
// checked cursor_.
HRESULT CCRecordset::CurrentAttributes(ComPtr<IShapeAttr>* attributes) {
    if (cursor_->GetAttributes(attributes->put()) && *attributes) return S_OK;
    return Fail(cursor_->GetRecordCount() == 0 ? kMsgNoRecords : kMsgAfterLastRecord, E_INVALIDARG);
}

HRESULT CCRecordset::get_FieldValue(VARIANT Index, VARIANT* pVal) { return get_Value(Index, pVal); }

HRESULT CCRecordset::put_FieldValue(VARIANT Index, VARIANT value) {
    return Guarded([&]() -> HRESULT {
        if (!cursor_) return Fail(kMsgNoRecords, E_INVALIDARG);
        if (deleted_) return Fail(kMsgRecordDeleted, E_FAIL);
        ComPtr<IShapeAttr> attributes;
        if (const HRESULT hr = CurrentAttributes(&attributes); FAILED(hr)) return hr;
        const FieldIndexArgument argument = ReadFieldIndex(Index);
        if (argument.kind == FieldIndexArgument::Invalid) return E_INVALIDARG;
        // A name is looked up in the current record's fields, so a write needs a current record
        // even before the cursor is asked to edit.
        const int field = ResolveField(argument, attributes.get());
        if (field < 0) return E_INVALIDARG;
        // Drops the reference to the record's attributes before the cursor is asked to change that
        // record.
        attributes = nullptr;
        // A read-only cursor, such as CRecordListRecset, answers 0 here, and the host gets the
        // editing message.
        if (!cursor_->SetFieldValue(field, &value)) return Fail(kMsgEditingNotSupported, E_FAIL);
        return S_OK;
    });
}

// Answers 0 with S_OK when there is no cursor or no current record, where get_FieldName reports an
// error.
HRESULT CCRecordset::get_FieldCount(int32_t* pVal) {
    if (!pVal) return E_POINTER;
    return Guarded([&]() -> HRESULT {
        *pVal = 0;
        if (!cursor_) return S_OK;
        ComPtr<IShapeAttr> attributes;
        if (cursor_->GetAttributes(attributes.put()) && attributes) *pVal = attributes->GetFieldCount();
        return S_OK;
    });
}

HRESULT CCRecordset::get_FieldName(int32_t nIndex, BSTR* pVal) {
    if (!pVal) return E_POINTER;
    return Guarded([&]() -> HRESULT {
        if (!cursor_) return Fail(kMsgNoRecords, E_INVALIDARG);
        ComPtr<IShapeAttr> attributes;
        if (const HRESULT hr = CurrentAttributes(&attributes); FAILED(hr)) return hr;
        // Checked here so that a bad index gives E_INVALIDARG; a failure of the call below is
        // reported as lack of memory.
        if (nIndex < 0 || nIndex >= attributes->GetFieldCount()) return E_INVALIDARG;
        CIStr name;
        if (!attributes->GetFieldName(nIndex, &name)) return E_OUTOFMEMORY;
        *pVal = SysAllocStringLen(name.Text().data(), static_cast<UINT>(name.Text().size()));
        return *pVal ? S_OK : E_OUTOFMEMORY;
    });
}

// Reports the flag that the walk keeps and does not ask the cursor, so it works without one.
HRESULT CCRecordset::get_EOF(VARIANT_BOOL* pVal) {
    if (!pVal) return E_POINTER;
    *pVal = atEnd_ ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
}

HRESULT CCRecordset::get_RecordExtent(IRectangle** pVal) {
    if (!pVal) return E_POINTER;
    *pVal = nullptr;
    return Guarded([&]() -> HRESULT {
        if (!cursor_) return Fail(kMsgNoRecords, E_INVALIDARG);
        if (deleted_) return Fail(kMsgRecordDeleted, E_FAIL);
        DRect bounds;
        // Bounds come from the cursor without building the shape, which makes this cheaper than
        // get_Shape for a caller that needs only the rectangle.
        if (!cursor_->GetBounds(&bounds)) return E_OUTOFMEMORY;
        *pVal = NewRectangleObject(bounds);
        return *pVal ? S_OK : E_OUTOFMEMORY;
    });
}

// Succeeds on an empty cursor too: the host learns from EOF that there is nothing to read. It also
// ends the deleted state.
HRESULT CCRecordset::MoveFirst() {
    return Guarded([&]() -> HRESULT {
        if (!cursor_) return Fail(kMsgNoRecords, E_INVALIDARG);
        deleted_ = false;
        atEnd_ = !cursor_->MoveFirst();
        ordinal_ = atEnd_ ? -1 : 0;
        return S_OK;
    });
}

HRESULT CCRecordset::MoveNext() {
    return Guarded([&]() -> HRESULT {
        if (!cursor_) return Fail(kMsgNoRecords, E_INVALIDARG);
        if (deleted_) {
            // Deleting already made the following record current, so the
            // cursor is not moved. When the deleted record was the last one
            // the cursor fell back onto the one before it: that is the end,
            // not a record to show a second time.
            deleted_ = false;
            if (deletedLast_ || cursor_->GetRecordCount() == 0) atEnd_ = true;
            deletedLast_ = false;
            return S_OK;
        }
        // The cursor answers 0 when it steps past the last record, and that answer becomes the end
        // flag.
        atEnd_ = !cursor_->MoveNext();
        // Counts only when the walk began at MoveFirst. From ordinal 1 a step gives 2, or -1 at
        // the end; an unknown ordinal stays unknown.
        if (ordinal_ >= 0) ordinal_ = atEnd_ ? -1 : ordinal_ + 1;
        return S_OK;
    });
}

// -1 tells a Recordset without a cursor from one whose cursor holds 0 records.
HRESULT CCRecordset::get_RecordCount(int32_t* pVal) {
    if (!pVal) return E_POINTER;
    return Guarded([&]() -> HRESULT {
        *pVal = cursor_ ? cursor_->GetRecordCount() : -1;
        return S_OK;
    });
}

// The layer's coordinate system as WKT for the export. Each missing link (no layer, no system, no
// handle) gives an empty string, so the export goes ahead without a projection.
std::string CCRecordset::LayerProjection() const {
    if (!layer_) return {};
    ComPtr<ICoordSystem> object;
    if (FAILED(layer_->get_CoordinateSystem(object.put())) || !object) return {};
    intptr_t handle = 0;
    if (FAILED(object->GetICoordSys(&handle)) || !handle) return {};
    // The handle is a pointer carried as an integer along with a reference. Adopt takes that
    // reference over without adding another, and it is released on return.
    const ComPtr<ICoordSys> system = ComPtr<ICoordSys>::Adopt(reinterpret_cast<ICoordSys*>(handle));
    return CoordSysWkt(system.get());
}

// Shared by Export and ExportEx. A failed export still returns S_OK and shows only in `result`,
// which may be null. ExportEx relies on the cursor check here.
HRESULT CCRecordset::ExportWithCodePage(BSTR filename, int codePage, VARIANT_BOOL* result) {
    if (!cursor_) return Fail(kMsgNoRecords, E_INVALIDARG);
    const std::u16string_view path(filename ? filename : u"", filename ? SysStringLen(filename) : 0);
    const int ok = ExportShapefile(cursor_.get(), path, codePage, LayerProjection());
    if (result) *result = ToVariantBool(ok);
    return S_OK;
}

HRESULT CCRecordset::Export(BSTR Filename, VARIANT_BOOL* pVal) {
    return Guarded([&]() -> HRESULT {
        if (!cursor_) return Fail(kMsgNoRecords, E_INVALIDARG);
        // Without a layer nothing says how the text was encoded; UTF-8 keeps
        // every character and is recorded beside the table.
        int codePage = kCodePageUtf8;
        if (layer_) {
            // -1 stands for an unknown code page and is passed on as such when the layer cannot
            // tell.
            int32_t page = -1;
            if (FAILED(layer_->get_Codepage(&page))) page = -1;
            int32_t sourceType = 0;
            codePage = SUCCEEDED(layer_->get_DataSourceType(&sourceType)) && sourceType == kDatabaseSource ? 0 : page;
        }
        return ExportWithCodePage(Filename, codePage, pVal);
    });
}

// Passes the host's number on as the code page, bypassing the choice Export makes from the layer.
HRESULT CCRecordset::ExportEx(BSTR Filename, int32_t Charset, VARIANT_BOOL* pVal) {
    return Guarded([&]() -> HRESULT { return ExportWithCodePage(Filename, Charset, pVal); });
}

HRESULT CCRecordset::get_Shape(ICShape** pVal) {
    if (!pVal) return E_POINTER;
    *pVal = nullptr;
    return Guarded([&]() -> HRESULT {
        if (!cursor_) return Fail(kMsgNoRecords, E_INVALIDARG);
        if (deleted_) return Fail(kMsgRecordDeleted, E_FAIL);
        ComPtr<IShape> shape;
        // Asks for a new shape, because the host may keep it. With 0, a cursor such as
        // CRecordListRecset refills its own shape on the next call, which would change geometry
        // already handed out.
        if (!cursor_->GetShape(shape.put(), 1) || !shape)
            return Fail(cursor_->GetRecordCount() == 0 ? kMsgNoRecords : kMsgAfterLastRecord, E_INVALIDARG);
        // The cursor's new shape is the Shape's geometry, not copied.
        ICShape* object = WrapShapeObject(shape.get());
        if (!object) return E_OUTOFMEMORY;
        *pVal = object;
        return S_OK;
    });
}

// The common end of putref_Shape and SetShape, which must have checked cursor_ and `shape`. An
// object without an internal shape is a bad argument; a refusal by the cursor means it cannot
// edit.
HRESULT CCRecordset::WriteShape(IDispatch* shape) {
    ComPtr<IShape> internal = InternalShape(shape);
    if (!internal) return E_INVALIDARG;
    if (!cursor_->SetShape(internal.get())) return Fail(kMsgEditingNotSupported, E_FAIL);
    return S_OK;
}

HRESULT CCRecordset::putref_Shape(IDispatch* shape) {
    return Guarded([&]() -> HRESULT {
        if (!cursor_) return Fail(kMsgNoRecords, E_INVALIDARG);
        if (!shape) return E_INVALIDARG;
        if (deleted_) return Fail(kMsgRecordDeleted, E_FAIL);
        return WriteShape(shape);
    });
}

HRESULT CCRecordset::SetShape(IDispatch* Shape) {
    return Guarded([&]() -> HRESULT {
        if (!cursor_) return Fail(kMsgNoRecords, E_INVALIDARG);
        if (!Shape) return E_INVALIDARG;
        // Tested before the write, so that an empty cursor reports missing records rather than
        // missing editing support.
        if (cursor_->GetRecordCount() == 0) return Fail(kMsgNoRecords, E_FAIL);
        return WriteShape(Shape);
    });
}

HRESULT CCRecordset::get_Value(VARIANT Index, VARIANT* pVal) {
    if (!pVal) return E_POINTER;
    // Runs before every other check, so failures leave VT_EMPTY here. The caller must pass an
    // initialised VARIANT, since clearing frees what it holds.
    VariantClear(pVal);
    return Guarded([&]() -> HRESULT {
        // Without a cursor the value is empty and the call succeeds, unlike put_FieldValue, which
        // reports an error.
        if (!cursor_) return S_OK;
        if (deleted_) return Fail(kMsgRecordDeleted, E_FAIL);
        const FieldIndexArgument argument = ReadFieldIndex(Index);
        if (argument.kind == FieldIndexArgument::Invalid) return E_INVALIDARG;
        ComPtr<IShapeAttr> attributes;
        if (const HRESULT hr = CurrentAttributes(&attributes); FAILED(hr)) return hr;
        const int field = ResolveField(argument, attributes.get());
        // An unknown name and a number out of range both end here as -1.
        if (field < 0) return E_INVALIDARG;
        return attributes->GetValue(field, pVal) ? S_OK : E_OUTOFMEMORY;
    });
}

HRESULT CCRecordset::get_FieldType(int32_t Index, eFieldType* pVal) {
    if (!pVal) return E_POINTER;
    return Guarded([&]() -> HRESULT {
        if (!cursor_) return Fail(kMsgNoRecords, E_INVALIDARG);
        if (deleted_) return Fail(kMsgRecordDeleted, E_FAIL);
        ComPtr<IShapeAttr> attributes;
        if (const HRESULT hr = CurrentAttributes(&attributes); FAILED(hr)) return hr;
        // Takes a plain number only, so the range is tested directly rather than through
        // ResolveField.
        if (Index < 0 || Index >= attributes->GetFieldCount()) return E_INVALIDARG;
        *pVal = static_cast<eFieldType>(attributes->GetFieldType(Index));
        return S_OK;
    });
}

HRESULT CCRecordset::get_FeatureID(VARIANT* pVal) {
    if (!pVal) return E_POINTER;
    return Guarded([&]() -> HRESULT {
        if (!cursor_) return Fail(kMsgNoRecords, E_INVALIDARG);
        if (deleted_) return Fail(kMsgRecordDeleted, E_FAIL);
        VariantClear(pVal);
        // The cursor's answer is not turned into an error: CRecordListRecset answers 0 without a
        // valid position, and the host then sees VT_EMPTY with S_OK.
        cursor_->GetFeatureID(pVal);
        return S_OK;
    });
}

HRESULT CCRecordset::Move(VARIANT FeatureID, VARIANT_BOOL* pVal) {
    return Guarded([&]() -> HRESULT {
        if (!cursor_) return Fail(kMsgNoRecords, E_INVALIDARG);
        deleted_ = false;
        deletedLast_ = false;
        // A jump does not tell how many records lie before the new one, so counting stops until
        // the next MoveFirst.
        ordinal_ = -1;
        // A feature that is not found is no error: the call returns S_OK and `pVal`, when given,
        // receives VARIANT_FALSE.
        const int moved = cursor_->MoveToFeature(&FeatureID);
        if (pVal) *pVal = ToVariantBool(moved);
        return S_OK;
    });
}

HRESULT CCRecordset::MoveByIndex(int32_t Index, VARIANT_BOOL* pVal) {
    return Guarded([&]() -> HRESULT {
        if (!cursor_) return Fail(kMsgNoRecords, E_INVALIDARG);
        deleted_ = false;
        deletedLast_ = false;
        ordinal_ = -1;
        // The cursor decides what the index means. CRecordListRecset takes it as a record number,
        // so in the list {3, 7, 9} index 7 succeeds and index 1 fails.
        const int moved = cursor_->MoveToIndex(Index);
        if (pVal) *pVal = ToVariantBool(moved);
        return S_OK;
    });
}

HRESULT CCRecordset::CalculateStatistics(BSTR Field, IStatistics** pVal) {
    if (!pVal) return E_POINTER;
    *pVal = nullptr;
    return Guarded([&]() -> HRESULT {
        // Created before the cursor is looked at, so a Recordset without one also returns a
        // statistics object and S_OK.
        CCStatistics* statistics = NewObject<CCStatistics>();
        if (!statistics) return E_OUTOFMEMORY;
        // A failed calculation still hands out the object, holding zeros.
        if (cursor_)
            statistics->Calculate(cursor_.get(),
                                  std::u16string_view(Field ? Field : u"", Field ? SysStringLen(Field) : 0));
        *pVal = statistics;
        return S_OK;
    });
}

HRESULT CCRecordset::get_Layer(ICLayer** pVal) {
    if (!pVal) return E_POINTER;
    *pVal = layer_.get();
    // The caller receives its own reference. Without a layer the result is null and still S_OK.
    if (*pVal) (*pVal)->AddRef();
    return S_OK;
}

HRESULT CCRecordset::get_FullExtent(IRectangle** pVal) {
    if (!pVal) return E_POINTER;
    *pVal = nullptr;
    return Guarded([&]() -> HRESULT {
        if (!cursor_) return Fail(kMsgNoRecords, E_INVALIDARG);
        DRect extent;
        // The cursor chooses the extent: CRecordListRecset gives its query rectangle, not the
        // union of the records' bounds. When a cursor sets nothing, the default DRect is returned.
        cursor_->GetExtent(&extent);
        *pVal = NewRectangleObject(extent);
        return *pVal ? S_OK : E_OUTOFMEMORY;
    });
}

HRESULT CCRecordset::GetFieldIndex(VARIANT Field, int32_t* pVal) {
    if (!pVal) return E_POINTER;
    return Guarded([&]() -> HRESULT {
        if (!cursor_) return E_INVALIDARG;
        const FieldIndexArgument argument = ReadFieldIndex(Field);
        // A number is returned unchanged, with no range check and no need for a current record.
        if (argument.kind == FieldIndexArgument::Number) {
            *pVal = argument.number;
            return S_OK;
        }
        // Only a name is left to look up. The lookup's result goes out with S_OK even when nothing
        // matches, whereas get_Value turns a negative result into E_INVALIDARG.
        if (argument.kind != FieldIndexArgument::Name) return E_INVALIDARG;
        ComPtr<IShapeAttr> attributes;
        if (!cursor_->GetAttributes(attributes.put()) || !attributes)
            return Fail(kMsgAfterLastRecord, E_INVALIDARG);
        *pVal = FindFieldNoCase(attributes.get(), argument.name);
        return S_OK;
    });
}

HRESULT CCRecordset::Delete() {
    return Guarded([&]() -> HRESULT {
        if (!cursor_) return Fail(kMsgNoRecords, E_INVALIDARG);
        if (deleted_) return Fail(kMsgRecordDeleted, E_FAIL);
        // Read before the deletion, because the ordinal belongs to the old count. With 3 records
        // and ordinal 2, 2 >= 2 marks the last one; with ordinal 1 the next MoveNext stays on the
        // record that moved up, which keeps ordinal 1.
        const int count = cursor_->GetRecordCount();
        if (count == 0) return Fail(kMsgNoRecords, E_FAIL);
        if (!cursor_->Delete()) return Fail(kMsgEditingNotSupported, E_FAIL);
        // Set only after the cursor has accepted the deletion, so a refused one leaves the record
        // readable. MoveFirst, MoveNext, Move and MoveByIndex clear it.
        deleted_ = true;
        // The walk counts records from the first, so the current one was the
        // last exactly when it stood at count - 1.
        deletedLast_ = ordinal_ >= 0 && count > 0 && ordinal_ >= count - 1;
        return S_OK;
    });
}

// Passes the request to the cursor. An empty cursor is reported first, so the editing message
// means that records exist but the cursor refused.
HRESULT CCRecordset::Update() {
    return Guarded([&]() -> HRESULT {
        if (!cursor_) return Fail(kMsgNoRecords, E_INVALIDARG);
        if (cursor_->GetRecordCount() == 0) return Fail(kMsgNoRecords, E_FAIL);
        if (!cursor_->Update()) return Fail(kMsgEditingNotSupported, E_FAIL);
        return S_OK;
    });
}

// Without Attach the new object has no cursor, so most calls on it report that there are no
// records.
IDispatch* CreateRecordsetObject() { return NewObject<CCRecordset>(); }

IRecordset* NewRecordsetObject(IRecset* cursor, ICLayer* layer) {
    CCRecordset* recordset = NewObject<CCRecordset>();
    // Attach also moves to the first record, so the Recordset is ready to read when returned. A
    // null `cursor` gives one at its end; the result is null only when the object could not be
    // created.
    if (recordset) recordset->Attach(cursor, layer);
    return recordset;
}

}  // namespace korvel
