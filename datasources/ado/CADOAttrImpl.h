// The attributes of an ADO row. They are read live through the Fields
// collection, so they answer for the row the recordset is on when read.
#ifndef KORVEL_DATASOURCES_ADO_CADOATTRIMPL_H
#define KORVEL_DATASOURCES_ADO_CADOATTRIMPL_H

#include "datasources/IRecset.h"
#include "datasources/ado/AdoAccess.h"
#include "platform/comrt/InternalObject.h"

namespace korvel {

class CADOAttrImpl final : public CInternalObject<IShapeAttr> {
public:
    CADOAttrImpl(Fields* fields, const VARIANT& featureId) : fields_(fields), featureId_(featureId) {}

    int GetFieldCount() override;
    int GetFieldName(int index, IString* name) override;
    int GetFieldWidth(int index) override;
    int GetFieldDecimals(int index) override;
    int GetFieldType(int index) override;

    // Null reads as "", a logical as "T" or "F", anything else as its text
    // without trailing blanks.
    int GetString(int field, IString* text) override;
    int GetInteger(int field, int32_t* value) override;
    int GetDouble(int field, double* value) override;
    int GetValue(int field, VARIANT* value) override;
    int GetFeatureID(VARIANT* featureId) override;

private:
    AdoFieldCache fields_;
    Variant featureId_;
};

// Name, type, width and decimals of one ADO field (shared by the source).
struct AdoFieldInfo {
    std::u16string name;
    int type = 0;
    int32_t definedSize = 0;
    uint8_t scale = 0;
};
AdoFieldInfo DescribeAdoField(Field* field);

}  // namespace korvel

#endif
