/*
 * Answers field values and field descriptions from one owned OGR feature. Each getter first checks
 * its output pointer and the field index, then enters a MapInfoCall for the time it uses the OGR
 * library. DescribeMapInfoField turns OGR types into the program's own, and GetValue uses that
 * type to choose the VARIANT it fills. Narrow text from the reader is decoded with the code page
 * given at construction.
 */
#include "datasources/mapinfo/CMiTabAttrImpl.h"

#include "platform/comrt/BStr.h"

#include <ogr_api.h>

namespace korvel {

MapInfoFieldShape DescribeMapInfoField(void* fieldDefinition) {
    auto* definition = static_cast<OGRFieldDefnH>(fieldDefinition);
    MapInfoFieldShape out{FieldType::Unknown, OGR_Fld_GetWidth(definition), OGR_Fld_GetPrecision(definition)};
    switch (OGR_Fld_GetType(definition)) {
        case OFTInteger:
            out.type = FieldType::Integer;
            if (out.width == 0) out.width = 11;
            break;
        case OFTReal:
            out.type = FieldType::Double;
            if (out.width == 0) out.width = 16, out.decimals = 6;
            break;
        case OFTString: out.type = FieldType::Char; break;
        // Dates, 64-bit integers and other types stay Unknown, which makes GetValue deliver them
        // as text.
        default: break;
    }
    return out;
}

CMiTabAttrImpl::CMiTabAttrImpl(MapInfoFeature feature, int32_t record, int codePage)
    : feature_(std::move(feature)), record_(record), codePage_(codePage) {
    MapInfoCall call;
    // A null feature leaves the count at 0, so the getters that take an index refuse every one.
    if (feature_) fieldCount_ = OGR_F_GetFieldCount(static_cast<OGRFeatureH>(feature_.get()));
}

CMiTabAttrImpl::~CMiTabAttrImpl() {
    MapInfoCall call;
    // Released here by hand, because the member's own destruction would run after `call` has
    // already ended.
    feature_.reset();
}

bool CMiTabAttrImpl::ValidField(int field) { return feature_ && field >= 0 && field < fieldCount_; }

int CMiTabAttrImpl::GetString(int field, IString* text) {
    if (!text || !ValidField(field)) return 0;
    MapInfoCall call;
    // The text belongs to the OGR library and can be overwritten by a later call, so it is
    // converted at once and the pointer is not kept.
    const char* value = OGR_F_GetFieldAsString(static_cast<OGRFeatureH>(feature_.get()), field);
    return value ? text->SetTextA(value, codePage_) : 0;
}

int CMiTabAttrImpl::GetInteger(int field, int32_t* value) {
    if (!value || !ValidField(field)) return 0;
    MapInfoCall call;
    *value = OGR_F_GetFieldAsInteger(static_cast<OGRFeatureH>(feature_.get()), field);
    return 1;
}

int CMiTabAttrImpl::GetDouble(int field, double* value) {
    if (!value || !ValidField(field)) return 0;
    MapInfoCall call;
    *value = OGR_F_GetFieldAsDouble(static_cast<OGRFeatureH>(feature_.get()), field);
    return 1;
}

int CMiTabAttrImpl::GetValue(int field, VARIANT* value) {
    if (!value) return 0;
    // Frees what the caller's variant held, so it must come in initialised. On any later failure
    // it stays VT_EMPTY.
    VariantClear(value);
    if (!ValidField(field)) return 0;
    const int type = GetFieldType(field);
    if (type == FieldType::Integer) {
        MapInfoCall call;
        value->vt = VT_I4;
        value->lVal = OGR_F_GetFieldAsInteger(static_cast<OGRFeatureH>(feature_.get()), field);
        return 1;
    }
    if (type == FieldType::Double) {
        MapInfoCall call;
        value->vt = VT_R8;
        value->dblVal = OGR_F_GetFieldAsDouble(static_cast<OGRFeatureH>(feature_.get()), field);
        return 1;
    }
    CIStr text;
    // The result is ignored on purpose: a field without text leaves `text` empty and still gives a
    // BSTR of length 0 and the answer 1.
    GetString(field, &text);
    BSTR copy = SysAllocStringLen(text.Text().data(), static_cast<UINT>(text.Text().size()));
    if (!copy) return 0;
    // The type is set only once the string exists, so a failed allocation never leaves a VT_BSTR
    // without one. The caller then owns the string and frees it with VariantClear.
    value->vt = VT_BSTR;
    value->bstrVal = copy;
    return 1;
}

int CMiTabAttrImpl::GetFeatureID(VARIANT* featureId) {
    if (!featureId) return 0;
    VariantClear(featureId);
    featureId->vt = VT_I4;
    featureId->lVal = record_;
    return 1;
}

int CMiTabAttrImpl::GetFieldCount() { return fieldCount_; }

int CMiTabAttrImpl::GetFieldName(int index, IString* name) {
    if (!name || !ValidField(index)) return 0;
    MapInfoCall call;
    OGRFieldDefnH definition = OGR_F_GetFieldDefnRef(static_cast<OGRFeatureH>(feature_.get()), index);
    return definition ? name->SetTextA(OGR_Fld_GetNameRef(definition), codePage_) : 0;
}

int CMiTabAttrImpl::GetFieldWidth(int index) {
    if (!ValidField(index)) return 0;
    MapInfoCall call;
    return DescribeMapInfoField(OGR_F_GetFieldDefnRef(static_cast<OGRFeatureH>(feature_.get()), index)).width;
}

int CMiTabAttrImpl::GetFieldDecimals(int index) {
    if (!ValidField(index)) return 0;
    MapInfoCall call;
    return DescribeMapInfoField(OGR_F_GetFieldDefnRef(static_cast<OGRFeatureH>(feature_.get()), index)).decimals;
}

int CMiTabAttrImpl::GetFieldType(int index) {
    if (!ValidField(index)) return 0;
    MapInfoCall call;
    return DescribeMapInfoField(OGR_F_GetFieldDefnRef(static_cast<OGRFeatureH>(feature_.get()), index)).type;
}

}  // namespace korvel
