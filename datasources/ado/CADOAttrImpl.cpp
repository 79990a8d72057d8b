/*
 * Answers field descriptions and values for the row the recordset is on at the time of the call,
 * converting ADO's types to the layer's own. Each call fetches its Field through the cache and
 * runs inside Guard, so a failing ADO call comes back as 0. Only the feature id is fixed at
 * construction and does not follow the recordset.
 */
#include "datasources/ado/CADOAttrImpl.h"

#include "datasources/TrimRight.h"
#include "datasources/ZeroOnThrow.h"
#include "platform/comrt/BStr.h"

namespace korvel {

// One failing property raises AdoCallFailed for the whole description, even when the caller wants
// just the name. The type stays the raw ADO code; callers map it with FieldTypeOfAdo.
AdoFieldInfo DescribeAdoField(Field* field) {
    AdoFieldInfo info;
    BStr name;
    AdoCheck(field->get_Name(name.Out()));
    info.name = name.ToString();
    DataTypeEnum type{};
    AdoCheck(field->get_Type(&type));
    info.type = static_cast<int>(type);
    AdoCheck(field->get_DefinedSize(&info.definedSize));
    AdoCheck(field->get_NumericScale(&info.scale));
    return info;
}

int CADOAttrImpl::GetFieldCount() {
    return Guard([&] { return fields_->Count(); });
}

int CADOAttrImpl::GetFieldName(int index, IString* name) {
    return Guard([&] {
        if (!name) return 0;
        name->SetText(DescribeAdoField(fields_->Get(index)).name.c_str());
        return 1;
    });
}

int CADOAttrImpl::GetFieldWidth(int index) {
    return Guard([&] {
        const AdoFieldInfo info = DescribeAdoField(fields_->Get(index));
        return FieldWidthOfAdo(FieldTypeOfAdo(info.type), info.definedSize, AdoFieldView::Attributes);
    });
}

int CADOAttrImpl::GetFieldDecimals(int index) {
    return Guard([&] {
        const AdoFieldInfo info = DescribeAdoField(fields_->Get(index));
        return FieldDecimalsOfAdo(FieldTypeOfAdo(info.type), info.scale, AdoFieldView::Attributes);
    });
}

int CADOAttrImpl::GetFieldType(int index) {
    return Guard([&] { return FieldTypeOfAdo(DescribeAdoField(fields_->Get(index)).type); });
}

int CADOAttrImpl::GetString(int field, IString* text) {
    return Guard([&] {
        if (!text) return 0;
        const Variant value = fields_->Value(field);
        if (value.IsNull()) {
            // Logicals are picked out before the general text branch so that they read T or F. A
            // padded "Bern  " comes out of that last branch as "Bern".
            text->SetText(u"");
        } else if (value.vt() == VT_BOOL) {
            text->SetText(value.get().boolVal ? u"T" : u"F");
        } else {
            text->SetText(TrimRight(value.ToText()).c_str());
        }
        return 1;
    });
}

int CADOAttrImpl::GetInteger(int field, int32_t* value) {
    return Guard([&] {
        if (!value) return 0;
        // Null becomes 0 and still answers 1, so a caller that must tell it from a stored 0 has to
        // use GetValue.
        const Variant v = fields_->Value(field);
        *value = v.IsNull() ? 0 : v.ToInt32();
        return 1;
    });
}

int CADOAttrImpl::GetDouble(int field, double* value) {
    return Guard([&] {
        if (!value) return 0;
        const Variant v = fields_->Value(field);
        *value = v.IsNull() ? 0.0 : v.ToDouble();
        return 1;
    });
}

int CADOAttrImpl::GetValue(int field, VARIANT* value) {
    return Guard([&] {
        if (!value) return 0;
        // Clearing frees what the VARIANT held, so it must be initialised on entry; if the read
        // then fails, it is left Empty.
        VariantClear(value);
        Variant v = fields_->Value(field);
        *value = v.Detach();
        return 1;
    });
}

int CADOAttrImpl::GetFeatureID(VARIANT* featureId) {
    return Guard([&] {
        if (!featureId) return 0;
        VariantClear(featureId);
        return SUCCEEDED(featureId_.CopyTo(featureId)) ? 1 : 0;
    });
}

}  // namespace korvel
