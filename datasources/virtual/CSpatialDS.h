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

}  // namespace korvel

#endif
