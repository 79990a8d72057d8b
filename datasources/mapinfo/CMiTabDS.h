// The data source over a MapInfo table (".TAB" with its companion files, a
// view, a seamless table, or a MIF file), read through the MapInfo table
// reader, with an optional quad-tree index (".ttx", used when not older than
// the table's files) and an optional projection file (".tpj") beside it.
// Read-only.
//
// Records are numbered 0 to count - 1 in the table's own order, over the
// features that exist: the reader's feature ids are collected when the table
// opens, so rows deleted from a table leave no gaps, and the ids of a
// seamless table (which combine a base table and its row) never collide.
// The record number is the feature id handed out.
//
// The reader of MIF files moves through its file forward only: asked for a
// feature before the one it gave last, it reads the file again from the
// start. A MIF file's features are therefore kept from the one reading at
// open, so that records cost the same in any order; a table (".TAB") is read
// from its files record by record.
#ifndef KORVEL_DATASOURCES_MAPINFO_CMITABDS_H
#define KORVEL_DATASOURCES_MAPINFO_CMITABDS_H

#include "datasources/CBaseGeoDS.h"
#include "datasources/index/CQuadTreeIndex.h"
#include "datasources/mapinfo/MapInfoLibrary.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace korvel {

struct SDsFields {
    std::u16string name;
    int type = 0;  // FieldType
    int32_t width = 0;
    int32_t decimals = 0;
};

class CMiTabDS final : public CBaseGeoDS, public CBaseDirectAccess {
public:
    // Closed; starts with no reference.
    CMiTabDS();
    ~CMiTabDS() override;

    // Opens the table at `path` (found whatever its letter case). Raises
    // CFileException (not found) when nothing is there or when a table
    // keeps its data beside it but its ".map" file, where the geometries
    // are, is missing (naming that file), and CArchiveException (bad
    // format, with the path) when the reader cannot open it as one table,
    // or when its geometries are all of a kind no shape has. A missing or
    // stale index and a missing projection file are skipped.
    void Open(std::u16string_view path, bool useIndex);

    HRESULT QueryInterface(REFIID iid, void** object) override { return CBaseGeoDS::QueryInterface(iid, object); }
    ULONG AddRef() override { return CBaseGeoDS::AddRef(); }
    ULONG Release() override { return CBaseGeoDS::Release(); }

    // IGeoDS
    int GetSourceKind() override { return SourceKind::MapInfo; }
    // From the geometries present: polygon when any region is, else line
    // when any line is, else point (multipoints included); without any
    // geometry, the kind the table declares, or -1.
    int GetShapeKind() override { return shapeKind_; }
    int GetExtent(DRect* extent) override;
    // All records when the query covers the extent; else the index cells
    // met, or the records whose bounds meet the query.
    int SearchRect(const DRect& query, IRecset** result) override;
    int SearchRegion(const SearchArgs& args, IRecset** result) override;
    int GetAllRecords(IRecset** result) override;
    void Close() override;
    // Text the reader recoded to UTF-8 keeps reading as UTF-8; other text,
    // field names included, reads in the new page from now on.
    void SetCodePage(int codePage) override;

    // IFieldDesc
    int GetFieldCount() override { return static_cast<int>(fields_.size()); }
    int GetFieldName(int index, IString* name) override;
    int GetFieldWidth(int index) override;
    int GetFieldDecimals(int index) override;
    int GetFieldType(int index) override;

    // IDirectAccess
    int GetRecordCount() override { return static_cast<int>(records_.size()); }
    int GetShapeObject(int, IShape** shape) override {
        if (shape) *shape = nullptr;
        return 0;
    }
    // Points give a point record, multipoints a multipoint record, lines one
    // part per line string, regions every ring polygon by polygon; a
    // feature without geometry gives an empty shape (kind -1), as a null
    // shapefile record does. Other geometries (collections) answer 0.
    int ReadShape(int record, IShapeEx* shape) override;
    int GetAttributes(int record, IShapeAttr** attributes) override;
    // The envelope collected when the table opened; 0 for a record that
    // ReadShape cannot read.
    int GetBounds(int record, DRect* bounds) override;

    [[nodiscard]] bool HasIndex() const { return index_.IsOpen(); }
    [[nodiscard]] const std::u16string& GetPath() const { return path_; }
    // The code page the reader's text arrives in: UTF-8 when the reader
    // recodes the table's character set itself, else the source's.
    [[nodiscard]] int TextCodePage();

private:
    struct Record {
        int64_t featureId;
        DRect bounds;  // empty without geometry
    };

    // The reader's copy of the record's feature (null when there is none).
    // Call inside a MapInfoCall.
    MapInfoFeature FetchFeature(int record);
    // The record's feature (owned by the source; null when there is none):
    // a MIF file's kept feature, or a table's, fetched and kept until
    // another record is asked for, so that reading a record's shape and
    // attributes fetches it once. Call inside a MapInfoCall.
    void* CurrentFeature(int record);
    void CollectRecords(int declaredKind);
    void OpenIndex();
    void OpenProjection();

    std::u16string path_;
    MapInfoDataset dataset_;
    void* layer_ = nullptr;  // the dataset's only layer, owned by it
    bool textIsUtf8_ = false;
    std::vector<SDsFields> fields_;
    std::vector<std::string> narrowNames_;  // as the reader gives them
    std::vector<Record> records_;
    CQuadTreeIndex index_;
    int shapeKind_ = -1;
    DRect extent_;
    // Every feature of a MIF file in record order, read when it opened;
    // empty for a table.
    bool keepsFeatures_ = false;
    std::vector<MapInfoFeature> keptFeatures_;
    // The feature CurrentFeature fetched last from a table.
    int cachedRecord_ = -1;
    MapInfoFeature cachedFeature_;
};

}  // namespace korvel

#endif
