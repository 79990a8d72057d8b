// How the ADO data source talks to a recordset: every call whose HRESULT
// fails raises AdoCallFailed, which the source's operations turn into 0;
// the field-type tables; and reading and decoding a row's geometry.
#ifndef KORVEL_DATASOURCES_ADO_ADOACCESS_H
#define KORVEL_DATASOURCES_ADO_ADOACCESS_H

#include <korvel/adodb.h>

#include "geometry/IShape.h"
#include "platform/comrt/ComPtr.h"
#include "platform/comrt/VariantValue.h"

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace korvel {

class AdoCallFailed : public std::runtime_error {
public:
    explicit AdoCallFailed(HRESULT hr) : std::runtime_error("ADO call failed"), hr_(hr) {}
    [[nodiscard]] HRESULT hr() const { return hr_; }

private:
    HRESULT hr_;
};

inline void AdoCheck(HRESULT hr) {
    if (FAILED(hr)) throw AdoCallFailed(hr);
}

// Field i of a Fields collection, reached as Fields.Item with a VT_I4
// index. The Field objects are kept: they read the recordset's current row.
class AdoFieldCache {
public:
    AdoFieldCache() = default;
    explicit AdoFieldCache(Fields* fields) : fields_(fields) {}

    [[nodiscard]] Fields* Collection() const { return fields_.get(); }
    Field* Get(int index);
    [[nodiscard]] int Count();
    // The current row's value of field `index`.
    Variant Value(int index);

private:
    ComPtr<Fields> fields_;
    std::vector<ComPtr<Field>> cache_;
};

// Shared by a source, its cursors and attribute objects, so that each
// Field object is fetched once.
using AdoFieldCachePtr = std::shared_ptr<AdoFieldCache>;

ComPtr<Fields> FieldsOf(_Recordset* recordset);
[[nodiscard]] bool AtEndOf(_Recordset* recordset);

// A new client-side, static, read-only ADODB.Recordset opened on `source`
// over `connection` (a connection string or a Connection object) with the
// command option. E_OUTOFMEMORY when none can be created, else Open's
// HRESULT; *result is set only on success.
HRESULT OpenClientRecordset(const VARIANT& source, const VARIANT& connection, int32_t options, _Recordset** result);

// The field type of an ADO DataTypeEnum value.
[[nodiscard]] int FieldTypeOfAdo(int adoType);

// Width and decimals of a field by the mapped type, DefinedSize and
// NumericScale; the source and its attribute objects differ for logical
// and date fields.
enum class AdoFieldView { Source, Attributes };
[[nodiscard]] int FieldWidthOfAdo(int fieldType, int32_t definedSize, AdoFieldView view);
[[nodiscard]] int FieldDecimalsOfAdo(int fieldType, uint8_t numericScale, AdoFieldView view);

// A geometry value as a shape: ShapeData first, then WKB (the two
// encodings cannot be confused: each checks its own lengths), made a
// record's shape by FiniteOrNullShape. Null and other values answer 0.
int DecodeShapeValue(const VARIANT& value, IShape** shape);

// An X/Y pair as a point shape; 0 when a value does not convert to a double.
int PointFromValues(const VARIANT& x, const VARIANT& y, double* px, double* py);

// A record whose geometry value (or either of X and Y) is Null or Empty has
// no geometry. It reads as NullShape gives it: a shape of the null kind
// without parts or bounds, as a shapefile's null record reads.
[[nodiscard]] bool IsNullGeometry(const VARIANT& value);
int NullShape(IShape** shape);

// A record's decoded geometry as the record hands it out: `decoded` (whose
// reference this takes) into *shape, or, when it has a NaN or infinite
// coordinate, the null shape: such a geometry has no place on the map, and
// reads as a record without geometry does. 0 for a null `decoded`.
int FiniteOrNullShape(IShape* decoded, IShape** shape);

}  // namespace korvel

#endif
