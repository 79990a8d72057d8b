/*
 * Opens a MapInfo table through GDAL and serves its records, shapes, attributes and searches by
 * record number. Open checks the files, reads the layer once to collect each feature's id and
 * bounds, then settles the code page and adds the index and projection if they are usable. Bounds
 * and searches work from what was collected, while ReadShape and GetAttributes go through
 * CurrentFeature, which hands out a kept or cached feature. Calls into the OGR library are made
 * inside a MapInfoCall, which the private helpers expect their caller to hold.
 */
#include "datasources/mapinfo/CMiTabDS.h"

#include "datasources/cursors/CQuickRecset.h"
#include "datasources/cursors/CShapeRecset.h"
#include "datasources/cursors/RegionSearch.h"
#include "datasources/files/CSysFile.h"
#include "datasources/mapinfo/CMiTabAttrImpl.h"
#include "datasources/mapinfo/MapInfoCharset.h"
#include "datasources/mapinfo/MapInfoShapeRecord.h"
#include "geometry/FiniteRect.h"
#include "geometry/common/Exceptions.h"
#include "geometry/common/PathHelpers.h"
#include "geometry/coordsys/ICoordSys.h"
#include "platform/comrt/ComPtr.h"
#include "platform/comrt/WideString.h"
#include "platform/kernel/FileSystem.h"

#include <gdal.h>
#include <ogr_api.h>

#include <cerrno>
#include <chrono>
#include <limits>

namespace korvel {

namespace {

// GDAL opens the table and its companions by their paths and would wait in
// open on a pipe, or read a device for ever: every member that is there
// must be a regular file before it is handed over.
void RefuseNonRegularMembers(std::u16string_view tablePath) {
    for (const char16_t* extension : {u"", u".tab", u".map", u".id", u".dat", u".ind", u".mif", u".mid"}) {
        const std::u16string member =
            *extension ? kernel::FindFileNoCase(ChangeFileExtension(tablePath, extension)) : std::u16string(tablePath);
        kernel::FileError why;
        // A companion that is absent is passed over, and a failure with any other code is left for
        // the GDAL open to report.
        if (!member.empty() && !kernel::IsReadableRegularFile(member, &why) &&
            (why.code == EISDIR || why.code == EINVAL))
            throw FileExceptionFrom(why, member);
    }
}

constexpr int kUtf8CodePage = 65001;

int KindOfDeclaredType(OGRwkbGeometryType type) {
    // wkbFlatten drops the Z and M variants, so a 3D point type is matched as a plain point.
    switch (wkbFlatten(type)) {
        case wkbPoint:
        case wkbMultiPoint: return ShapeKind::Point;
        case wkbLineString:
        case wkbMultiLineString: return ShapeKind::Line;
        case wkbPolygon:
        case wkbMultiPolygon: return ShapeKind::Polygon;
        default: return ShapeKind::Null;
    }
}

// The newest last-write time among the table's files: the table itself and
// the companions a table or MIF file keeps its data in.
bool NewestTableTime(std::u16string_view path, std::chrono::system_clock::time_point* newest) {
    // Without a time for the table itself there is nothing to compare an index with, so the answer
    // is false. Companions that are missing or give no time are ignored.
    if (!GetLastWriteTime(path, newest)) return false;
    for (const char16_t* extension : {u".dat", u".map", u".id", u".mid"}) {
        const std::u16string companion = kernel::FindFileNoCase(ChangeFileExtension(path, extension));
        std::chrono::system_clock::time_point time;
        if (!companion.empty() && GetLastWriteTime(companion, &time) && time > *newest) *newest = time;
    }
    return true;
}

}  // namespace

CMiTabDS::CMiTabDS() : CBaseDirectAccess(static_cast<IGeoDS*>(this)) {}

CMiTabDS::~CMiTabDS() { Close(); }

void CMiTabDS::Open(std::u16string_view path, bool useIndex) {
    path_ = path;
    // The path is used as given when it exists, and the search ignoring letter case is only a
    // fallback. path_ then holds the real spelling, from which the companion names are derived.
    if (!kernel::PathExists(path_)) {
        std::u16string found = kernel::FindFileNoCase(path_);
        if (!found.empty()) path_ = std::move(found);
    }
    // A folder would open as every table in it.
    const auto status = kernel::GetFileStatus(path_);
    if (!status) throw CFileException(CFileException::fileNotFound, -1, path_);
    if (status->isDirectory) throw CArchiveException(CArchiveException::badFormat, path_);
    RefuseNonRegularMembers(path_);

    {
        // The call covers just this block, so the character set, index and projection files are
        // read after it has ended.
        MapInfoCall call;
        dataset_ = OpenMapInfoDataset(kernel::OsPath(path_));
        if (!dataset_ || GDALDatasetGetLayerCount(dataset_.get()) != 1)
            throw CArchiveException(CArchiveException::badFormat, path_);
        OGRLayerH layer = GDALDatasetGetLayer(dataset_.get(), 0);
        if (!layer) throw CArchiveException(CArchiveException::badFormat, path_);
        layer_ = layer;

        OGREnvelope e;
        // TRUE makes the reader work out the extent by a scan when it has none stored.
        const bool readerExtent = OGR_L_GetExtent(layer, &e, TRUE) == OGRERR_NONE;
        if (readerExtent) extent_ = DRect(e.MinX, e.MaxY, e.MaxX, e.MinY);
        textIsUtf8_ = OGR_L_TestCapability(layer, OLCStringsAsUTF8) != 0;

        OGRFeatureDefnH definition = OGR_L_GetLayerDefn(layer);
        // The reader takes a table without its map file for one without
        // geometry.
        if (OGR_FD_GetGeomType(definition) == wkbNone && EqualsNoCase(GetFileExtension(path_), u".TAB") &&
            !kernel::FindFileNoCase(ChangeFileExtension(path_, u".dat")).empty() &&
            kernel::FindFileNoCase(ChangeFileExtension(path_, u".map")).empty())
            throw CFileException(CFileException::fileNotFound, -1, ChangeFileExtension(path_, u".map"));
        const int count = OGR_FD_GetFieldCount(definition);
        fields_.reserve(static_cast<size_t>(count));
        for (int i = 0; i < count; ++i) {
            OGRFieldDefnH field = OGR_FD_GetFieldDefn(definition, i);
            const MapInfoFieldShape shape = DescribeMapInfoField(field);
            // The name stays blank for now because the code page is not known yet. SetCodePage
            // fills it from narrowNames_, which has the same order as fields_.
            fields_.push_back({u"", shape.type, shape.width, shape.decimals});
            narrowNames_.emplace_back(OGR_Fld_GetNameRef(field));
        }
        // Must be set before CollectRecords, which decides by it whether to keep the features it
        // reads.
        keepsFeatures_ = EqualsNoCase(GetFileExtension(path_), u".MIF");
        CollectRecords(KindOfDeclaredType(OGR_FD_GetGeomType(definition)));
        // The reader's extent takes in a record with an infinite coordinate
        // (a MIF file may hold one), which would blank every layer of the
        // Map: the records that have a box make the extent then.
        if (!readerExtent || !IsFiniteRect(extent_)) {
            extent_.SetEmpty();
            for (const Record& record : records_) extent_.Union(record.bounds);
        }
    }

    // The character set decides how the names (and later the values) read.
    const int codePage = MapInfoCharsetCodePage(ReadMapInfoCharset(path_));
    // A character set without a code page becomes 0, since SetCodePage returns early on a negative
    // value and the field names would stay blank.
    SetCodePage(codePage >= 1 ? codePage : 0);

    // Comes after CollectRecords because the index is checked against the record count.
    if (useIndex) OpenIndex();
    OpenProjection();
}

void CMiTabDS::CollectRecords(int declaredKind) {
    auto layer = static_cast<OGRLayerH>(layer_);
    bool points = false, lines = false, polygons = false, others = false;
    OGR_L_ResetReading(layer);
    while (OGRFeatureH raw = OGR_L_GetNextFeature(layer)) {
        // Takes ownership at once, so the feature is freed at the end of the round, or when an
        // exception leaves it, unless it is moved into keptFeatures_ below.
        MapInfoFeature feature(raw);
        // Record numbers are handed out as int, so the count must not grow past the largest 32-bit
        // value.
        if (records_.size() >= static_cast<size_t>(std::numeric_limits<int32_t>::max()))
            throw CArchiveException(CArchiveException::badFormat, path_);
        OGRGeometryH geometry = OGR_F_GetGeometryRef(raw);
        const int kind = MapInfoGeometryKind(geometry);
        switch (kind) {
            case ShapeKind::Point:
            case ShapeKind::MultiPoint: points = true; break;
            case ShapeKind::Line: lines = true; break;
            case ShapeKind::Polygon: polygons = true; break;
            // Remembers a geometry that is present but has no matching shape kind. Missing and
            // empty geometries do not count, so a table of blank records can still open.
            default: others = others || (geometry && !OGR_G_IsEmpty(geometry)); break;
        }
        // Only records that read as a shape have bounds, so searches never
        // offer one whose shape cannot be read.
        records_.push_back({OGR_F_GetFID(raw), kind == ShapeKind::Null ? DRect() : MapInfoGeometryBounds(geometry)});
        // Pushed in step with records_, so one record number indexes both vectors.
        if (keepsFeatures_) keptFeatures_.push_back(std::move(feature));
    }
    // A MIF file read to its end answers no feature by id until rewound.
    OGR_L_ResetReading(layer);
    // The order of the tests ranks the kinds: one polygon among 500 points makes the source a
    // polygon source. Unsupported geometries are refused only when no supported kind was seen;
    // beside supported ones they merely have empty bounds.
    if (polygons) shapeKind_ = ShapeKind::Polygon;
    else if (lines) shapeKind_ = ShapeKind::Line;
    else if (points) shapeKind_ = ShapeKind::Point;
    else if (others) throw CArchiveException(CArchiveException::badFormat, path_);
    else shapeKind_ = declaredKind;
}

void CMiTabDS::OpenIndex() {
    try {
        const std::u16string ttx = kernel::FindFileNoCase(ChangeFileExtension(path_, u".ttx"));
        std::chrono::system_clock::time_point indexTime, tableTime;
        // The tests run left to right, so the index is opened only when it is new enough. Equal
        // times pass: an index written in the same clock tick as the table is accepted.
        if (!ttx.empty() && GetLastWriteTime(ttx, &indexTime) && NewestTableTime(path_, &tableTime) &&
            indexTime >= tableTime && index_.Open(ttx)) {
            // An index built for another number of records belongs to
            // another table: its ids cannot be trusted.
            if (index_.GetRecordCount() != GetRecordCount()) index_.Close();
        }
    } catch (const std::exception&) {
        // A failure here costs only speed, because SearchRect filters by bounds when the index is
        // closed.
        index_.Close();
    }
}

void CMiTabDS::OpenProjection() {
    // The projection is optional, so an exception while reading it is dropped and Open still
    // succeeds.
    try {
        const std::u16string tpj = kernel::FindFileNoCase(ChangeFileExtension(path_, u".tpj"));
        if (tpj.empty()) return;
        ICoordSys* system = nullptr;
        if (CreateCoordSysFromFile(tpj.c_str(), &system) && system) {
            SetCoordSys(system);
            // Gives back the reference that CreateCoordSysFromFile returned, now that the source
            // has been handed the system.
            system->Release();
        }
    } catch (const std::exception&) {
    }
}

void CMiTabDS::SetCodePage(int codePage) {
    if (codePage < 0) return;
    CBaseGeoDS::SetCodePage(codePage);
    // Asked after the base class has stored the new page, but still 65001 when the reader delivers
    // UTF-8. Names are decoded again from the reader's bytes, so changing the page repeatedly
    // loses nothing.
    const int page = TextCodePage();
    for (size_t i = 0; i < fields_.size() && i < narrowNames_.size(); ++i)
        fields_[i].name = WidenWithCodePage(narrowNames_[i], page);
}

int CMiTabDS::TextCodePage() { return textIsUtf8_ ? kUtf8CodePage : GetCodePage(); }

int CMiTabDS::GetExtent(DRect* extent) {
    if (!extent) return 0;
    *extent = extent_;
    return 1;
}

int CMiTabDS::SearchRect(const DRect& query, IRecset** result) {
    if (!result) return 0;
    *result = nullptr;
    try {
        const DRect& e = extent_;
        // The query must lie strictly outside the extent on all four sides or equal it exactly.
        // For an extent of 0 to 10 both ways, a query from 0 to 20 does not count as covering and
        // takes the slower paths below, which compare positions.
        const bool covers = (query.xmin < e.xmin && query.xmax > e.xmax && query.ymax > e.ymax && query.ymin < e.ymin) ||
                            query == e;
        IDirectAccess* self = static_cast<IDirectAccess*>(this);
        if (covers) {
            ComPtr<IRecset> all(new CShapeRecset(0, query, self));
            *result = all.detach();
            return 1;
        }
        if (index_.IsOpen()) {
            ComPtr<CQuickRecset> quick(new CQuickRecset(self, query));
            // If the index search fails, the half-filled result is released with `quick` and the
            // bounds filter below answers instead.
            if (index_.Search(query, &quick->Bits())) {
                *result = quick.detach();
                return 1;
            }
        }
        ComPtr<IRecset> filtered(new CShapeRecset(1, query, self));
        *result = filtered.detach();
        return 1;
    } catch (const std::exception&) {
        return 0;
    }
}

int CMiTabDS::SearchRegion(const SearchArgs& args, IRecset** result) {
    return RunRegionSearch(this, static_cast<IDirectAccess*>(this), args, result);
}

// Passing the extent itself meets the equality test in SearchRect, so records without a geometry
// are included too.
int CMiTabDS::GetAllRecords(IRecset** result) { return SearchRect(extent_, result); }

void CMiTabDS::Close() {
    index_.Close();
    MapInfoCall call;
    // Features are released before the dataset they were read from. Attribute objects already
    // handed out hold their own copies and stay usable.
    cachedFeature_.reset();
    cachedRecord_ = -1;
    keptFeatures_.clear();
    keptFeatures_.shrink_to_fit();
    layer_ = nullptr;
    dataset_.reset();
    // Record lookups find nothing from here on, while the field descriptions and the extent stay
    // available.
    records_.clear();
    records_.shrink_to_fit();
}

int CMiTabDS::GetFieldName(int index, IString* name) {
    if (!name || index < 0 || index >= GetFieldCount()) return 0;
    return name->SetText(fields_[static_cast<size_t>(index)].name.c_str());
}

int CMiTabDS::GetFieldWidth(int index) {
    return index >= 0 && index < GetFieldCount() ? fields_[static_cast<size_t>(index)].width : 0;
}

int CMiTabDS::GetFieldDecimals(int index) {
    return index >= 0 && index < GetFieldCount() ? fields_[static_cast<size_t>(index)].decimals : 0;
}

int CMiTabDS::GetFieldType(int index) {
    return index >= 0 && index < GetFieldCount() ? fields_[static_cast<size_t>(index)].type : 0;
}

void* CMiTabDS::CurrentFeature(int record) {
    if (keepsFeatures_)
        return record >= 0 && static_cast<size_t>(record) < keptFeatures_.size()
                   ? keptFeatures_[static_cast<size_t>(record)].get()
                   : nullptr;
    if (record != cachedRecord_ || !cachedFeature_) {
        cachedFeature_.reset();
        // The number is cleared before fetching, so a failed or throwing fetch cannot leave it
        // paired with no feature or the wrong one. Reading shape 7 and then its attributes fetches
        // once; asking for record 8 frees feature 7, so a returned pointer must not be kept across
        // records.
        cachedRecord_ = -1;
        cachedFeature_ = FetchFeature(record);
        if (!cachedFeature_) return nullptr;
        cachedRecord_ = record;
    }
    return cachedFeature_.get();
}

MapInfoFeature CMiTabDS::FetchFeature(int record) {
    if (!layer_ || record < 0 || record >= GetRecordCount()) return nullptr;
    auto layer = static_cast<OGRLayerH>(layer_);
    // Record numbers are positions, not reader ids: if the ids collected were 1, 2 and 5, record 2
    // fetches feature 5.
    const int64_t id = records_[static_cast<size_t>(record)].featureId;
    return MapInfoFeature(OGR_L_GetFeature(layer, id));
}

int CMiTabDS::ReadShape(int record, IShapeEx* shape) {
    if (!shape) return 0;
    try {
        MapInfoCall call;
        auto feature = static_cast<OGRFeatureH>(CurrentFeature(record));
        // The geometry is borrowed from the feature and is not freed here.
        return feature ? FillShapeRecord(OGR_F_GetGeometryRef(feature), record, shape) : 0;
    } catch (const std::exception&) {
        return 0;
    }
}

int CMiTabDS::GetAttributes(int record, IShapeAttr** attributes) {
    if (!attributes) return 0;
    *attributes = nullptr;
    try {
        MapInfoFeature feature;
        {
            MapInfoCall call;
            // A copy is needed because the cached feature is dropped when another record is read,
            // while the attribute object may live on.
            if (auto current = static_cast<OGRFeatureH>(CurrentFeature(record))) feature.reset(OGR_F_Clone(current));
        }
        if (!feature) return 0;
        // The code page is fixed at this moment, so a later SetCodePage does not change attribute
        // objects that already exist.
        ComPtr<IShapeAttr> made(new CMiTabAttrImpl(std::move(feature), record, TextCodePage()));
        *attributes = made.detach();
        return 1;
    } catch (const std::exception&) {
        return 0;
    }
}

int CMiTabDS::GetBounds(int record, DRect* bounds) {
    if (!bounds || record < 0 || record >= GetRecordCount()) return 0;
    // Answered from memory without touching the reader, so a search that tests many bounds does
    // not fetch features.
    const DRect& stored = records_[static_cast<size_t>(record)].bounds;
    if (stored.IsEmpty()) return 0;
    *bounds = stored;
    return 1;
}

}  // namespace korvel
