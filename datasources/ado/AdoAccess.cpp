/*
 * Turns failing ADO calls into exceptions and a row's raw geometry into a shape. The Field objects
 * AdoFieldCache keeps stay bound to the recordset, so moving it changes what Value returns without
 * a new fetch. A byte array is tried as ShapeData, then as WKB, and the decoded shape passes
 * through FiniteOrNullShape before it is handed out. The cache and recordset helpers throw
 * AdoCallFailed, while opening, decoding and point conversion report through their return value.
 */
#include "datasources/ado/AdoAccess.h"

#include <korvel/ado.h>

#include "datasources/FiniteShape.h"
#include "datasources/IGeoDS.h"
#include "geometry/encoding/ShapeBlobs.h"

namespace korvel {

Field* AdoFieldCache::Get(int index) {
    if (!fields_ || index < 0) throw AdoCallFailed(E_INVALIDARG);
    // The slots are made before the reference below is taken, because a resize can move them.
    // Asking an empty cache for field 5 makes six slots and fetches only the last; the others stay
    // null until asked for.
    if (static_cast<size_t>(index) >= cache_.size()) cache_.resize(static_cast<size_t>(index) + 1);
    ComPtr<Field>& slot = cache_[static_cast<size_t>(index)];
    if (!slot) {
        VARIANT item;
        VariantInit(&item);
        item.vt = VT_I4;
        item.lVal = index;
        AdoCheck(fields_->get_Item(item, slot.put()));
        if (!slot) throw AdoCallFailed(E_POINTER);
    }
    // The pointer is borrowed: the cache keeps the reference, so callers must not release it.
    return slot.get();
}

int AdoFieldCache::Count() {
    if (!fields_) throw AdoCallFailed(E_POINTER);
    int32_t count = 0;
    AdoCheck(fields_->get_Count(&count));
    return count;
}

Variant AdoFieldCache::Value(int index) {
    Variant value;
    AdoCheck(Get(index)->get_Value(value.Out()));
    return value;
}

ComPtr<Fields> FieldsOf(_Recordset* recordset) {
    if (!recordset) throw AdoCallFailed(E_POINTER);
    ComPtr<Fields> fields;
    AdoCheck(recordset->get_Fields(fields.put()));
    if (!fields) throw AdoCallFailed(E_POINTER);
    return fields;
}

bool AtEndOf(_Recordset* recordset) {
    if (!recordset) throw AdoCallFailed(E_POINTER);
    VARIANT_BOOL eof = VARIANT_TRUE;
    AdoCheck(recordset->get_EOF(&eof));
    return eof != VARIANT_FALSE;
}

int FieldTypeOfAdo(int adoType) {
    switch (adoType) {
        case 2: case 3: case 16: case 17: case 18: case 19: case 20: case 21:
            return FieldType::Integer;
        case 4: case 5: case 6: case 7: case 14: case 131:
            return FieldType::Double;
        case 11:
            return FieldType::Boolean;
        case 134: case 135:
            return FieldType::Date;
        // Codes not listed, such as the binary 128, are described as text.
        default:
            return FieldType::Char;
    }
}

namespace {
// Scales 0 and 255 count as not given: a Double of scale 2 has 2 decimals, one of scale 255 gets
// the default 6.
bool ScaleInRange(uint8_t scale) { return scale >= 1 && scale <= 254; }
}  // namespace

int FieldWidthOfAdo(int fieldType, int32_t definedSize, AdoFieldView view) {
    switch (fieldType) {
        case FieldType::Integer: return 11;
        case FieldType::Double: return 16;
        case FieldType::Boolean: return 1;
        case FieldType::Date: return view == AdoFieldView::Source ? 1 : definedSize;
        default: return definedSize;
    }
}

int FieldDecimalsOfAdo(int fieldType, uint8_t numericScale, AdoFieldView view) {
    switch (fieldType) {
        case FieldType::Integer: return ScaleInRange(numericScale) ? numericScale : 0;
        case FieldType::Double: return ScaleInRange(numericScale) ? numericScale : 6;
        case FieldType::Boolean: return view == AdoFieldView::Source ? 1 : 0;
        case FieldType::Date: return view == AdoFieldView::Source ? 1 : numericScale;
        default: return 0;
    }
}

namespace {

// ShapeData starts with a shapefile type code (little-endian) or, as a
// whole .shp record, with the big-endian record number 1. WKB starts with a
// byte-order byte and a type that read as neither, so the codes tell the
// two apart (the ShapeData reader would take an unknown code for a null
// shape).
bool LooksLikeShapeData(const VARIANT& value) {
    const SAFEARRAY* array = value.parray;
    if (!array || array->cDims != 1 || array->rgsabound[0].cElements < 4 || !array->pvData) return false;
    const auto* b = static_cast<const uint8_t*>(array->pvData);
    // A little-endian WKB point begins 01 01 00 00, which reads here as 257. That is no listed
    // code, so the value goes to the WKB reader.
    const uint32_t little = uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
    if (b[0] == 0 && b[1] == 0 && b[2] == 0 && b[3] == 1) return true;
    switch (little) {
        case 0: case 1: case 3: case 5: case 8: case 11: case 13: case 15: case 18: case 21: case 23: case 25: case 28:
            return true;
        default:
            return false;
    }
}

}  // namespace

HRESULT OpenClientRecordset(const VARIANT& source, const VARIANT& connection, int32_t options, _Recordset** result) {
    if (!result) return E_POINTER;
    CLSID clsid{};
    if (FAILED(CLSIDFromProgID(u"ADODB.Recordset", &clsid))) return E_OUTOFMEMORY;
    ComPtr<_Recordset> recordset;
    if (FAILED(CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID__Recordset,
                                reinterpret_cast<void**>(recordset.put()))) ||
        !recordset)
        return E_OUTOFMEMORY;
    // ADO takes a cursor location only while the recordset is closed, so this has to come before
    // Open.
    recordset->put_CursorLocation(adUseClient);
    const HRESULT hr = recordset->Open(source, connection, adOpenStatic, adLockReadOnly, options);
    if (FAILED(hr)) return hr;
    *result = recordset.detach();
    return S_OK;
}

int DecodeShapeValue(const VARIANT& value, IShape** shape) {
    if (!shape) return 0;
    *shape = nullptr;
    if (value.vt != (VT_ARRAY | VT_UI1)) return 0;
    CShapeImpl* decoded = nullptr;
    // Bytes that look like ShapeData but do not decode as such still get a try as WKB.
    if (!(LooksLikeShapeData(value) && ShapeFromShapeData(&value, &decoded)) && !ShapeFromWkb(&value, &decoded))
        return 0;
    return FiniteOrNullShape(decoded, shape);
}

int PointFromValues(const VARIANT& x, const VARIANT& y, double* px, double* py) {
    // Copies are converted, and both before either output is written, so a y that fails leaves *px
    // unchanged. Automation converts Empty to 0, so IsNullGeometry has to be asked first to tell a
    // missing coordinate from a real 0.
    Variant vx(x), vy(y);
    if (FAILED(vx.ChangeType(VT_R8)) || FAILED(vy.ChangeType(VT_R8))) return 0;
    *px = vx.get().dblVal;
    *py = vy.get().dblVal;
    return 1;
}

bool IsNullGeometry(const VARIANT& value) { return value.vt == VT_NULL || value.vt == VT_EMPTY; }

int NullShape(IShape** shape) {
    ComPtr<CShapeImpl> empty(new CShapeImpl());
    if (!empty->SetData(ShapeKind::Null, 0, nullptr, 0)) return 0;
    *shape = empty.detach();
    return 1;
}

int FiniteOrNullShape(IShape* decoded, IShape** shape) {
    // Adopt takes over the caller's reference without adding one, so the decoded shape is released
    // even when the null shape replaces it. The copy detached below adds the reference that *shape
    // carries.
    const ComPtr<IShape> held = ComPtr<IShape>::Adopt(decoded);
    if (!held) return 0;
    if (!HasFiniteCoordinates(held.get())) return NullShape(shape);
    *shape = ComPtr<IShape>(held).detach();
    return 1;
}

}  // namespace korvel
