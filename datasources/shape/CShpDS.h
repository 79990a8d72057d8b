// The data source over a shapefile set: the main file (".shp"), its record
// index (".shx"), the attribute table (".dbf"), an optional quad-tree index
// (".stx", used when not older than the main file) and an optional
// projection file (".prj"). Companion files are found whatever their letter
// case. Read-only.
#ifndef KORVEL_DATASOURCES_SHAPE_CSHPDS_H
#define KORVEL_DATASOURCES_SHAPE_CSHPDS_H

#include "datasources/CBaseGeoDS.h"
#include "datasources/dbf/CxBaseDatabase.h"
#include "datasources/files/CSysFile.h"
#include "datasources/index/CQuadTreeIndex.h"
#include "datasources/shape/ShxOffsets.h"
#include "geometry/IFile.h"
#include "geometry/shape/CShapeImpl.h"
#include "platform/comrt/ComPtr.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace korvel {

class CShpDS final : public CBaseGeoDS, public CBaseDirectAccess {
public:
    static constexpr int64_t kMainWindow = 30720;
    static constexpr int64_t kIndexWindow = 10240;

    // Closed; starts with no reference.
    CShpDS();
    ~CShpDS() override;

    // Opens the set whose main file is `path`. A non-empty password
    // deciphers the main file and the table. Raises CFileException when the
    // main or record index file cannot be opened, CArchiveException (bad
    // format, with the path) for a damaged main header or record index.
    // Failures of the table, the quad-tree index and the projection file are
    // swallowed: the source opens without them.
    void Open(std::u16string_view path, std::u16string_view password, bool useIndex);
    // Why the source opened without its projection file although one is
    // there (a pipe, a device, a huge file); empty otherwise.
    [[nodiscard]] const std::u16string& OpenWarning() const { return openWarning_; }

    HRESULT QueryInterface(REFIID iid, void** object) override { return CBaseGeoDS::QueryInterface(iid, object); }
    ULONG AddRef() override { return CBaseGeoDS::AddRef(); }
    ULONG Release() override { return CBaseGeoDS::Release(); }

    // IGeoDS
    int GetSourceKind() override { return SourceKind::Shapefile; }
    int GetShapeKind() override { return shapeKind_; }
    int GetExtent(DRect* extent) override;
    // All records when the query covers the extent (each edge strictly
    // outside, or equal rectangles); else the index cells met, or the
    // records whose bounds meet the query.
    int SearchRect(const DRect& query, IRecset** result) override;
    int SearchRegion(const SearchArgs& args, IRecset** result) override;
    int GetAllRecords(IRecset** result) override;
    void Close() override;
    // Also sets the table's code page.
    void SetCodePage(int codePage) override;

    // IFieldDesc, from the table; 0 everywhere without one.
    int GetFieldCount() override;
    int GetFieldName(int index, IString* name) override;
    int GetFieldWidth(int index) override;
    int GetFieldDecimals(int index) override;
    int GetFieldType(int index) override;

    // IDirectAccess
    int GetRecordCount() override { return recordCount_; }
    int GetShapeObject(int, IShape** shape) override {
        if (shape) *shape = nullptr;
        return 0;
    }
    int ReadShape(int record, IShapeEx* shape) override;
    int GetAttributes(int record, IShapeAttr** attributes) override;
    int GetBounds(int record, DRect* bounds) override;

    [[nodiscard]] bool HasIndex() const { return index_.IsOpen(); }
    [[nodiscard]] bool HasTable() const { return table_.IsOpen(); }
    [[nodiscard]] const std::u16string& GetPath() const { return path_; }

private:
    // Positions the main file on record `record`: answers false for a record
    // out of range; raises on read errors.
    bool SeekRecord(int record);
    // The union of the records' finite boxes; empty when there is none.
    DRect ExtentFromRecords();
    // The shape object a new cursor reads its records into: the one the
    // cursors before used, once none holds it any more, so that its memory
    // stays warm from draw to draw; null while it is still held.
    CShapeImpl* CursorShape();

    std::u16string path_;
    std::u16string openWarning_;
    std::unique_ptr<CSysFile> mainFile_;
    std::unique_ptr<CSysFile> indexFile_;
    CxBaseDatabase table_;
    std::unique_ptr<IFile> main_;
    std::unique_ptr<IFile> recordIndex_;
    // The record index in memory, read at the first record sought.
    ShxOffsets recordOffsets_;
    bool offsetsTried_ = false;
    ComPtr<CShapeImpl> cursorShape_;
    CQuadTreeIndex index_;
    uint8_t header_[100] = {};
    int32_t recordCount_ = 0;
    int shapeKind_ = -1;
    DRect extent_;
};

// Finds the companion of `path` with `extension` (".dbf") whatever the
// letter case of either; the path with the extension changed when there is
// none.
std::u16string FindCompanionFile(std::u16string_view path, std::u16string_view extension);

}  // namespace korvel

#endif
