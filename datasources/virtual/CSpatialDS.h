// The source over a host spatial reader. The reader answers rectangle
// queries itself: each query returns a host table, wrapped in a
// DataTableDS and walked; for drawing it may return a forward cursor
// instead, walked by CReaderRecset. A layer in pass-through mode hands its
// filter text to the reader's Query.
#ifndef KORVEL_DATASOURCES_VIRTUAL_CSPATIALDS_H
#define KORVEL_DATASOURCES_VIRTUAL_CSPATIALDS_H

#include "datasources/CBaseGeoDS.h"
#include "datasources/IRecset.h"
#include "datasources/readers/HostReaders.h"
#include "platform/comrt/ComPtr.h"

namespace korvel {

class CSpatialDS final : public CBaseGeoDS {
public:
    // Takes the reader (released when the source goes; Close keeps it) and
    // adopts the reader's coordinate system when it has one.
    explicit CSpatialDS(SpatialReaderPtr reader);

    int GetSourceKind() override { return SourceKind::Database; }
    int GetShapeKind() override;
    int GetExtent(DRect* extent) override;
    int SearchRect(const DRect& query, IRecset** result) override;
    int SearchRectForDraw(const DRect& query, IRecset** result) override;
    int SearchRegion(const SearchArgs& args, IRecset** result) override;
    int GetAllRecords(IRecset** result) override;
    void Close() override {}
    int GetTableRecords(IRecset** result) override;

    int GetFieldCount() override;
    int GetFieldName(int index, IString* name) override;
    int GetFieldWidth(int index) override;
    int GetFieldDecimals(int index) override;
    int GetFieldType(int index) override;

private:
    // All records of a table the reader returned (owned from here on).
    int WrapTable(ITableReader* table, IRecset** result);

    SpatialReaderPtr reader_;
};

// The cursor a spatial reader's QueryCursor gives, and at once the
// attribute object of its current row.
class CReaderRecset final : public CInternalObject<IRecset>, public IShapeAttr {
public:
    CReaderRecset(ReaderCursorPtr cursor, CSpatialDS* source);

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
    [[nodiscard]] int ColumnOf(int field) const {
        return (storageKind_ == ReaderStorageShapeData || storageKind_ == ReaderStorageWkb) && geometryColumn_ >= 0 &&
                       field >= geometryColumn_
                   ? field + 1
                   : field;
    }

    ReaderCursorPtr cursor_;
    ComPtr<CSpatialDS> source_;
    int storageKind_;
    int geometryColumn_;
};

}  // namespace korvel

#endif
