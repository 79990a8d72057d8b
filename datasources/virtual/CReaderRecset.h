// The forward cursor of a spatial reader's QueryCursor, used for drawing.
#ifndef KORVEL_DATASOURCES_VIRTUAL_CREADERRECSET_H
#define KORVEL_DATASOURCES_VIRTUAL_CREADERRECSET_H

#include "datasources/IRecset.h"
#include "datasources/readers/HostReaders.h"
#include "datasources/virtual/CSpatialDS.h"
#include "platform/comrt/ComPtr.h"
#include "platform/comrt/InternalObject.h"

namespace korvel {

// The cursor a spatial reader's QueryCursor gives, and at once the
// attribute object of its current row.
class CReaderRecset final : public CInternalObject<IRecset>, public IShapeAttr {
public:
    // Takes over the cursor and holds a reference to the source.
    CReaderRecset(ReaderCursorPtr cursor, CSpatialDS* source);

    // These three send both base interfaces to the one reference count in CInternalObject, so a
    // pointer obtained from GetAttributes keeps the whole cursor alive.
    HRESULT QueryInterface(REFIID iid, void** object) override {
        return CInternalObject<IRecset>::QueryInterface(iid, object);
    }
    ULONG AddRef() override { return CInternalObject<IRecset>::AddRef(); }
    ULONG Release() override { return CInternalObject<IRecset>::Release(); }

    int MoveFirst() override;
    int MoveNext() override;
    int SetShape(IShape*) override { return 0; }
    int GetShape(IShape** shape, int newObject) override;
    int GetAttributes(IShapeAttr** attributes) override;
    int GetBounds(DRect* bounds) override;
    // The answer is 0 even when there are rows; they are found only by walking with MoveFirst and
    // MoveNext.
    int GetRecordCount() override { return 0; }
    int MoveToFeature(const VARIANT*) override { return 0; }
    int MoveToIndex(int) override { return 0; }
    // Of the cursor and of the attribute object: 0.
    int GetFeatureID(VARIANT*) override { return 0; }
    int SupportsFeatureID() override { return 0; }
    int SortByDistance(double, double) override { return 0; }
    int GetExtent(DRect*) override { return 0; }
    int SetFieldValue(int, const VARIANT*) override { return 0; }
    int Update() override { return 0; }
    int Delete() override { return 0; }

    // Field descriptions come from the source, while the values below come from the cursor's
    // current row. Both use the same field numbers, which ColumnOf turns into columns.
    int GetFieldCount() override { return source_->GetFieldCount(); }
    int GetFieldName(int index, IString* name) override { return source_->GetFieldName(index, name); }
    int GetFieldWidth(int index) override { return source_->GetFieldWidth(index); }
    int GetFieldDecimals(int index) override { return source_->GetFieldDecimals(index); }
    int GetFieldType(int index) override { return source_->GetFieldType(index); }
    int GetString(int field, IString* text) override;
    int GetInteger(int field, int32_t* value) override;
    int GetDouble(int field, double* value) override;
    int GetValue(int field, VARIANT* value) override;

private:
    // Field numbers leave out the blob geometry column, so fields at or past it move up by one.
    // With the geometry in column 2, fields 0 and 1 stay as they are and field 2 reads column 3.
    // With X and Y storage, or a negative geometry column, the number is used unchanged.
    [[nodiscard]] int ColumnOf(int field) const {
        return (storageKind_ == ReaderStorageShapeData || storageKind_ == ReaderStorageWkb) && geometryColumn_ >= 0 &&
                       field >= geometryColumn_
                   ? field + 1
                   : field;
    }

    // Declared first because the constructor fills the storage kind and geometry column from it.
    ReaderCursorPtr cursor_;
    // The reference keeps the source alive for the field descriptions as long as the cursor lives.
    ComPtr<CSpatialDS> source_;
    // This and the geometry column are read once at construction and not refreshed when the cursor
    // moves.
    int storageKind_;
    int geometryColumn_;
};

}  // namespace korvel

#endif
