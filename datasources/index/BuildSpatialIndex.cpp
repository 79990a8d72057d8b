/*
 * Turns a vector file into a quad-tree index in one pass: the source is opened with its present
 * index unused, each record's id and bounds go to a CQuadTreeWriter, and the finished tree is
 * written beside the source. The extension alone picks both the opener and the index path, so an
 * extension without an index ends the build before a source is opened. The source's extent is
 * needed before the first insert, because it becomes the root rectangle that later splits divide.
 */
#include "datasources/index/BuildSpatialIndex.h"

#include "datasources/IRecset.h"
#include "datasources/cursors/CBaseRecset.h"
#include "datasources/index/CQuadTreeWriter.h"
#include "datasources/mapinfo/CreateMapInfoSource.h"
#include "datasources/shape/CShpDS.h"
#include "datasources/shape/OpenVectorDataSource.h"
#include "geometry/common/PathHelpers.h"
#include "platform/comrt/ComPtr.h"
#include "platform/comrt/WideString.h"
#include "platform/kernel/FileSystem.h"

namespace korvel {

namespace {

bool IsShapefilePath(std::u16string_view path) { return ToUpper(GetFileExtension(path)) == u".SHP"; }
bool IsMapInfoTablePath(std::u16string_view path) { return ToUpper(GetFileExtension(path)) == u".TAB"; }

// Inserts every record with bounds into the writer and writes the file.
bool BuildFrom(IGeoDS* source, int32_t depth, std::u16string_view indexPath) {
    DRect extent;
    ComPtr<IRecset> all;
    if (!source->GetExtent(&extent) || !source->GetAllRecords(all.put()) || !all) return false;
    CQuadTreeWriter writer;
    if (!writer.Init(extent, all->GetRecordCount(), depth)) return false;
    VARIANT id;
    VariantInit(&id);
    for (int more = all->MoveFirst(); more; more = all->MoveNext()) {
        DRect bounds;
        int32_t number;
        const bool ok = all->GetBounds(&bounds) && all->GetFeatureID(&id) && FeatureIdToInt32(&id, &number);
        // The variant is reused on the next pass, so it is cleared before the checks; a skipped
        // record then releases its id too.
        VariantClear(&id);
        // A record without a usable id or with empty bounds is left out and the build goes on. The
        // count given to Init still includes it.
        if (!ok || bounds.IsEmpty()) continue;
        writer.Insert(number, bounds);
    }
    return writer.Write(indexPath) == 1;
}

}  // namespace

std::u16string SpatialIndexPath(std::u16string_view path) {
    if (IsShapefilePath(path)) return FindCompanionFile(path, u".stx");
    if (IsMapInfoTablePath(path)) return FindCompanionFile(path, u".ttx");
    return {};
}

int BuildSpatialIndex(std::u16string_view path, int32_t depth) {
    const std::u16string indexPath = SpatialIndexPath(path);
    if (indexPath.empty()) return 0;
    bool built = false;
    try {
        ComPtr<IGeoDS> source;
        const int opened = IsShapefilePath(path) ? CreateShapefileSourceWithoutIndex(path, u"", source.put(), nullptr)
                                                 : CreateMapInfoSourceWithoutIndex(path, source.put());
        if (opened && source) {
            built = BuildFrom(source.get(), depth, indexPath);
            source->Close();
        }
    } catch (const std::exception&) {
        built = false;
    }
    // A failed build leaves an earlier index as it was.
    return built ? 1 : 0;
}

}  // namespace korvel
