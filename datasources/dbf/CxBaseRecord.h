// One record of a dBASE table as typed attribute values.
//
// The whole record is read when the object is made, and each field's text
// is cut out of it when first asked for; afterwards it reads the
// table's field descriptions and code page on every call, holding no
// reference to the table: release it before the table.
#ifndef KORVEL_DATASOURCES_DBF_CXBASERECORD_H
#define KORVEL_DATASOURCES_DBF_CXBASERECORD_H

#include "datasources/IRecset.h"
#include "platform/comrt/InternalObject.h"

#include <cstdint>
#include <memory>
#include <string_view>

namespace korvel {

class CxBaseDatabase;

class CxBaseRecord final : public CInternalObject<IShapeAttr> {
public:
    // Reads record `record` of `table`; raises the table's read errors.
    CxBaseRecord(CxBaseDatabase* table, int32_t record);
    ~CxBaseRecord() override = default;

    // "F" fields are formatted as fixed-point numbers with the field's
    // decimals; every other type hands its trimmed text to SetTextA in the
    // table's code page (so an empty value answers 0).
    int GetString(int field, IString* text) override;
    int GetInteger(int field, int32_t* value) override;
    int GetDouble(int field, double* value) override;
    int GetValue(int field, VARIANT* value) override;
    int GetFeatureID(VARIANT* featureId) override;

    int GetFieldCount() override;
    int GetFieldName(int index, IString* name) override;
    int GetFieldWidth(int index) override;
    int GetFieldDecimals(int index) override;
    int GetFieldType(int index) override;

    // The field's text: leading and trailing blanks removed.
    [[nodiscard]] std::string_view Text(int field) const;
    [[nodiscard]] int32_t RecordNumber() const { return record_; }

private:
    CxBaseDatabase* table_;
    int32_t record_;
    int fieldCount_;
    // Cuts the field's trimmed text out of `raw_` into `texts_`, once.
    void Prepare(int field) const;

    std::unique_ptr<uint8_t[]> raw_;
    // Per field, where its trimmed text starts in `texts_`, how long it is
    // and whether it has been cut out yet.
    std::unique_ptr<uint32_t[]> starts_;
    std::unique_ptr<uint16_t[]> lengths_;
    std::unique_ptr<bool[]> prepared_;
    std::unique_ptr<char[]> texts_;
};

// Number parsing as the C library's atof, atoi and _atoi64 do it, in the C
// locale whatever the process's locale: leading blanks, a sign, the longest
// number that follows; 0 when there is none. Integers saturate.
[[nodiscard]] double DbfTextToDouble(std::string_view text);
[[nodiscard]] int32_t DbfTextToInt32(std::string_view text);
[[nodiscard]] int64_t DbfTextToInt64(std::string_view text);

}  // namespace korvel

#endif
