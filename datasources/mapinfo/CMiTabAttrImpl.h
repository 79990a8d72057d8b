// The attribute values of one MapInfo record, read from the reader's copy of
// its feature, which the object owns. It may outlive the cursor that made it
// and the source's closing: the copy keeps its own field definitions.
#ifndef KORVEL_DATASOURCES_MAPINFO_CMITABATTRIMPL_H
#define KORVEL_DATASOURCES_MAPINFO_CMITABATTRIMPL_H

#include "datasources/IRecset.h"
#include "datasources/mapinfo/MapInfoLibrary.h"
#include "platform/comrt/InternalObject.h"

#include <cstdint>

namespace korvel {

class CMiTabAttrImpl final : public CInternalObject<IShapeAttr> {
public:
    // Takes the feature; its text is decoded with `codePage`.
    CMiTabAttrImpl(MapInfoFeature feature, int32_t record, int codePage);
    ~CMiTabAttrImpl() override;

    // The reader's text of the value; 0 for an empty one.
    int GetString(int field, IString* text) override;
    int GetInteger(int field, int32_t* value) override;
    int GetDouble(int field, double* value) override;
    // Integer fields VT_I4, real fields VT_R8, every other type the text as
    // VT_BSTR (empty when there is none).
    int GetValue(int field, VARIANT* value) override;
    // VT_I4 record number.
    int GetFeatureID(VARIANT* featureId) override;

    int GetFieldCount() override;
    int GetFieldName(int index, IString* name) override;
    int GetFieldWidth(int index) override;
    int GetFieldDecimals(int index) override;
    int GetFieldType(int index) override;

private:
    [[nodiscard]] bool ValidField(int field);

    MapInfoFeature feature_;
    int32_t record_;
    int codePage_;
    int fieldCount_ = 0;
};

// Field type, width and decimals of a reader field definition (an
// OGRFieldDefnH): integer 2, real 3, text 1, anything else 0; a width of 0
// reads as 11 for integers and 16 with 6 decimals for reals.
struct MapInfoFieldShape {
    int type;
    int32_t width;
    int32_t decimals;
};
MapInfoFieldShape DescribeMapInfoField(void* fieldDefinition);

}  // namespace korvel

#endif
