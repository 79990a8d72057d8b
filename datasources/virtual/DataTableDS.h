// The source over a host table reader, and the only editable source: its
// edits go to the reader's SetValue, Update and Delete.
//
// With ShapeData or WKB storage the geometry column is not a field: field f
// reads reader column f + 1 from the geometry column on. X/Y tables keep
// their X and Y columns among the fields. A table-reader layer has an empty
// extent. The source owns its reader and releases it once, at Close or
// destruction.
#ifndef KORVEL_DATASOURCES_VIRTUAL_DATATABLEDS_H
#define KORVEL_DATASOURCES_VIRTUAL_DATATABLEDS_H

#include "datasources/readers/HostReaders.h"
#include "datasources/virtual/CVirtualDS.h"

namespace korvel {

class DataTableDS final : public CVirtualDS {
public:
    // Takes the reader; a null reader makes a source that answers nothing.
    explicit DataTableDS(TableReaderPtr reader);

    int GetSourceKind() override { return SourceKind::Database; }

    int DoGetShapeKind() override { return shapeKind_; }
    int DoGetExtent(DRect* extent) override;
    void DoClose() override { reader_.reset(); }
    int DoGetFieldCount() override;
    int DoGetFieldName(int index, IString* name) override;
    int DoGetFieldType(int index) override;
    int DoGetFieldWidth(int index) override;
    int DoGetFieldDecimals(int index) override;
    int DoGetRecordCount() override;
    int DoGetShape(int record, IShape** shape) override;
    int DoGetBounds(int record, DRect* bounds) override;
    int DoGetFieldValue(int, int, CVirtualValue*) override { return 0; }
    int DoGetFeatureID(int record, VARIANT* featureId) override;

    // Reads straight from the reader: Null gives "", 0 or 0.0; a value that
    // does not convert answers 0.
    int GetString(int field, IString* text) override;
    int GetInteger(int field, int32_t* value) override;
    int GetDouble(int field, double* value) override;
    int GetValue(int field, VARIANT* value) override;

    int SetShape(int record, IShape* shape) override;
    int SetFieldValue(int record, int field, const VARIANT* value) override;
    int Update() override;
    int Delete(int record) override;

    // Relates: the table row whose field `tableField` equals the source
    // record's `sourceField`, as this source's attribute object (now on
    // that row). 0 when the key cannot be read or no row matches.
    int FindRelatedRow(IShapeAttr* source, int sourceField, int tableField, IShapeAttr** result);

    // The reader column of field f.
    [[nodiscard]] int ColumnOf(int field) const;

private:
    [[nodiscard]] bool HidesGeometry() const;
    bool ReadField(int field, Variant* value);

    TableReaderPtr reader_;
    int shapeKind_ = ShapeKind::Point;
    int storageKind_ = ReaderStorageNone;
    int geometryColumn_ = -1;
};

}  // namespace korvel

#endif
