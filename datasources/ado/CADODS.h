// A data source over an ADO recordset: every row is a record, the fields
// are its attributes, and the geometry comes from two columns "X" and "Y"
// (a point layer) or from one binary column holding ShapeData or WKB.
//
// Each cursor walks a clone of the source's recordset, so walks, searches
// and draws keep their own rows; the attribute objects a cursor hands out
// read its row. The region-search cursor repositions its candidate cursor
// by bookmark before every read. ADO sources are read-only.
#ifndef KORVEL_DATASOURCES_ADO_CADODS_H
#define KORVEL_DATASOURCES_ADO_CADODS_H

#include <korvel/adodb.h>

#include "datasources/CBaseGeoDS.h"
#include "datasources/IRecset.h"
#include "datasources/ado/AdoAccess.h"
#include "platform/comrt/ComPtr.h"

#include <string>
#include <vector>

namespace korvel {

class CADODS final : public CBaseGeoDS {
public:
    enum class Geometry { Point, ShapeColumn, None };

    // Throws when the columns the construction needs are missing. `closes`
    // says whether Close closes the recordset: only for one the library
    // opened itself; a host's recordset and its connection stay open.
    CADODS(_Recordset* recordset, Geometry geometry, const char16_t* shapeColumn, bool closes);

    int GetSourceKind() override { return SourceKind::Database; }
    int GetShapeKind() override;
    // The extent given at the open; when that is empty, the union of the
    // rows' bounds, read on the first call.
    int GetExtent(DRect* extent) override;
    int SearchRect(const DRect& query, IRecset** result) override;
    int SearchRegion(const SearchArgs& args, IRecset** result) override;
    int GetAllRecords(IRecset** result) override;
    void Close() override;

    int GetFieldCount() override;
    int GetFieldName(int index, IString* name) override;
    int GetFieldWidth(int index) override;
    int GetFieldDecimals(int index) override;
    int GetFieldType(int index) override;

    void SetExtent(const DRect& extent) { extent_ = extent; }
    // The kind the table declares for its geometry column (-1: none), which
    // GetShapeKind answers while the current row does not tell (at the end,
    // or on a row without geometry).
    void SetDeclaredShapeKind(int kind) { declaredKind_ = kind; }
    [[nodiscard]] _Recordset* Recordset() const { return recordset_.get(); }
    [[nodiscard]] int XColumn() const { return x_; }
    [[nodiscard]] int YColumn() const { return y_; }
    [[nodiscard]] int ShapeColumn() const { return shape_; }
    [[nodiscard]] const AdoFieldCachePtr& FieldCache() const { return fields_; }

    // The bounds and bookmark of every row, read once by a walk of the
    // recordset, for rectangle searches; null (and nothing read) unless the
    // recordset is static and read-only, whose rows cannot change. A row
    // without bounds keeps an empty rectangle.
    struct CachedRow {
        DRect bounds;
        Variant bookmark;
    };
    const std::vector<CachedRow>* RowBounds();

    // Relates: positions the recordset on the row whose field `tableField`
    // equals the source record's `sourceField` and hands out a new attribute
    // object of the recordset (it reads whatever row the recordset is on).
    int FindRelatedRow(IShapeAttr* source, int sourceField, int tableField, int seek, IShapeAttr** result);
    // 1 when the recordset supports indexes and names one.
    int HasOwnIndex();

private:
    // The field cache; raises AdoCallFailed after Close.
    AdoFieldCache& OpenFields();
    int Search(int filter, const DRect& rect, IRecset** result);
    DRect RecordsExtent();

    ComPtr<_Recordset> recordset_;
    int x_ = -1;
    int y_ = -1;
    int shape_ = -1;
    int shapeKind_ = -1;
    int declaredKind_ = -1;
    DRect extent_;
    bool closes_ = false;
    Geometry geometry_;
    AdoFieldCachePtr fields_;
    std::vector<CachedRow> rowBounds_;
    bool rowBoundsRead_ = false;
    bool recordsExtentRead_ = false;
    bool kindWalked_ = false;
    // The name of the table key field of the last relate lookup.
    int keyNameField_ = -1;
    std::u16string keyName_;
};

// A source over the recordset: over the geometry column GDAL declares
// (the field whose base table and column, as the provider traces them
// through sub-queries, views and WITH clauses, are a "geometry_columns"
// row's; else the column that row names for the one table the command
// text reads, matched as SQLite matches names (CommandTableOf); else a
// binary column "GEOMETRY" or "WKB_GEOMETRY"); else a point source when it
// has X and Y columns; else one over the first column named "SHP_DATA",
// "SHAPEDATA", "GEOMETRY" or "WKB_GEOMETRY" (names without regard to
// case). The extent is stored unless empty. False when none fits, and when
// the declared column holds WKT or SpatiaLite geometry: `refusal` (when
// given) then says why; it is emptied otherwise.
bool OpenAdoLayer(_Recordset* recordset, const DRect& extent, bool closes, IGeoDS** result,
                  std::u16string* refusal = nullptr);

// A geometry-less source for a relate, over the object's recordset. The
// source gets a cursor of its own (a clone of the recordset where the
// recordset offers one), so relating one recordset twice, or the layer's
// own, keeps the positions apart. False when the object has no _Recordset.
bool OpenAdoLayerFromObject(IUnknown* object, CADODS** result);

// Asks a client-cursor recordset to index one field for Find ("Optimize").
// Failures are ignored.
void SetAdoOptimize(CADODS* table, int field);

}  // namespace korvel

#endif
