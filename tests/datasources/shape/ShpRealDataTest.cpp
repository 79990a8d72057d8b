// The shapefile source on real files nobody here wrote, against GDAL's
// reading of the same files.
#include "datasources/IRecset.h"
#include "datasources/SearchArgs.h"
#include "datasources/index/BuildSpatialIndex.h"
#include "datasources/shape/CShpDS.h"
#include "datasources/shape/OpenVectorDataSource.h"
#include "datasources/support/DataSourceTestSupport.h"
#include "datasources/support/OgrOracle.h"
#include "geometry/coordsys/ICoordSys.h"
#include "geometry/shape/CShapeImpl.h"
#include "platform/comrt/OleDate.h"
#include "support/TempFolder.h"
#include "support/TestData.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <optional>
#include <random>

namespace korvel {
namespace {

using namespace testsupport;

// Opens public sample shapefiles through the source and compares counts, extents, bounds, fields,
// values and query answers with what GDAL reads from the same paths, in process and through the
// ogrinfo tool. Bounds and numbers are compared exactly, without a tolerance. Record ids are
// positions in the file on both sides, which is what lets answers be compared as sets of ids.
// Tests that build an index first copy the set to a temporary folder, and open the source that is
// to scan before the build and the one that is to use the index after it.
const char* const kRealFiles[] = {
    "r-cran-sf/nc.shp",
    "r-cran-sf/olinda1.shp",
    "r-cran-sf/storms_xyz.shp",
    "r-cran-sf/storms_xyzm_feature.shp",
    "python3-geopandas/naturalearth_lowres/naturalearth_lowres.shp",
    "python3-geopandas/naturalearth_cities/naturalearth_cities.shp",
};

// Reports a failed open with its message but does not stop the caller: an ASSERT would need a void
// function. What comes back is then whatever the open left in source, so callers that go on to use
// it check it first.
ComPtr<IGeoDS> Open(const std::string& path) {
    ComPtr<IGeoDS> source;
    char16_t error[kOpenErrorCapacity] = {};
    EXPECT_EQ(CreateShapefileSource(FromUtf8(path), u"", source.put(), error), 1) << ToUtf8(error);
    return source;
}

// The cast goes down to CShpDS and from there up to its IDirectAccess base, so it is valid only
// for sources made by CreateShapefileSource. The result is borrowed and lives as long as the
// source.
IDirectAccess* Access(IGeoDS* source) { return static_cast<CShpDS*>(source); }

// The reference answer for a rectangle: the position in envelopes is the record id, and a record
// for which GDAL has no envelope can never be in it.
std::set<int32_t> ExactBoundsIds(const OgrLayer& layer, const DRect& query) {
    std::set<int32_t> ids;
    for (size_t i = 0; i < layer.envelopes.size(); ++i)
        if (layer.envelopes[i] && RectsIntersect(*layer.envelopes[i], query)) ids.insert(static_cast<int32_t>(i));
    return ids;
}

// Drops order and repeats, so comparisons made through it speak only of which records were found.
std::set<int32_t> AsSet(const std::vector<int32_t>& ids) { return {ids.begin(), ids.end()}; }

// Random rectangles over an extent: small, large and off the edges.
std::vector<DRect> Queries(const DRect& extent, int count, unsigned seed) {
    // The fixed seed makes a build draw the same rectangles on every run, so a failure can be
    // repeated.
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> u(-0.1, 1.1), s(0.0, 0.4);
    std::vector<DRect> out;
    for (int i = 0; i < count; ++i) {
        // x and y are the lower left corner. With an extent from 0 to 100 the corner falls between
        // -10 and 110 and a side is up to 40 long, so a rectangle may cross an edge or miss the
        // extent altogether.
        const double x = extent.xmin + u(random) * extent.Width();
        const double y = extent.ymin + u(random) * extent.Height();
        // DRect takes left, top, right, bottom, so the larger y comes second.
        out.emplace_back(x, y + s(random) * extent.Height(), x + s(random) * extent.Width(), y);
    }
    return out;
}

TEST(ShpRealDataTest, CountsExtentsAndBoundsAsGdalReadsThem) {
    for (const char* name : kRealFiles) {
        SCOPED_TRACE(name);
        const std::string path = RealData(name);
        if (path.empty()) KORVEL_DATA_SKIP() << name << " missing: run scripts/fetch-test-data";
        const OgrLayer expected = ReadWithOgr(path);
        auto source = Open(path);
        ASSERT_TRUE(source);
        IDirectAccess* access = Access(source.get());
        // Asserted because the loop below uses the record number as an index into GDAL's
        // envelopes.
        ASSERT_EQ(access->GetRecordCount(), expected.count);
        DRect extent;
        ASSERT_EQ(source->GetExtent(&extent), 1);
        EXPECT_EQ(extent, expected.extent);
        for (int32_t i = 0; i < access->GetRecordCount(); ++i) {
            DRect bounds;
            const int ok = access->GetBounds(i, &bounds);
            // A record has bounds exactly where GDAL has an envelope. A mismatch must stop here,
            // since the next line reads the optional without asking again.
            ASSERT_EQ(ok == 1, expected.envelopes[static_cast<size_t>(i)].has_value()) << i;
            if (ok) { EXPECT_EQ(bounds, *expected.envelopes[static_cast<size_t>(i)]) << i; }
            // The whole record reads, and its extent agrees.
            ComPtr<CShapeImpl> shape(new CShapeImpl());
            // Reading has to succeed even for a record without bounds, which is why this does not
            // depend on ok. The shape object is new for each record, so nothing of the one before
            // can pass for a result.
            ASSERT_EQ(access->ReadShape(i, shape.get()), 1) << i;
            DRect shapeExtent;
            // Left out are points, whose bounds were compared with GDAL's just above, and records
            // without bounds, which have nothing to compare with.
            if (ok && shape->GetShapeType() != ShapeKind::Point) {
                ASSERT_EQ(shape->GetExtent(&shapeExtent), 1);
                EXPECT_EQ(shapeExtent, bounds) << i;
            }
        }
        EXPECT_EQ(source->GetFieldCount(), static_cast<int>(expected.fields.size()));
        for (size_t f = 0; f < expected.fields.size(); ++f)
            EXPECT_EQ(FieldName(source.get(), static_cast<int>(f)), expected.fields[f].name);
    }
}

TEST(ShpRealDataTest, AttributeValuesAsGdalReadsThem) {
    for (const char* name : kRealFiles) {
        SCOPED_TRACE(name);
        const std::string path = RealData(name);
        if (path.empty()) KORVEL_DATA_SKIP() << name << " missing: run scripts/fetch-test-data";
        const OgrLayer expected = ReadWithOgr(path);
        auto source = Open(path);
        ASSERT_TRUE(source);
        IDirectAccess* access = Access(source.get());
        for (int32_t i = 0; i < access->GetRecordCount(); ++i) {
            ComPtr<IShapeAttr> record;
            // In a layer without fields each record has to answer 0, rather than hand out a record
            // with no values in it.
            if (expected.fields.empty()) {
                EXPECT_EQ(access->GetAttributes(i, record.put()), 0);
                continue;
            }
            ASSERT_EQ(access->GetAttributes(i, record.put()), 1);
            for (size_t f = 0; f < expected.fields.size(); ++f) {
                // Indexed by record and then by field, in the field order that the test above
                // compares by name.
                const OgrValue& want = expected.values[static_cast<size_t>(i)][f];
                VARIANT v;
                VariantInit(&v);
                ASSERT_EQ(record->GetValue(static_cast<int>(f), &v), 1);
                const std::string where = expected.fields[f].name + " of " + std::to_string(i);
                switch (expected.fields[f].type) {
                    case OFTString: {
                        ASSERT_EQ(v.vt, VT_BSTR) << where;
                        // The source gives text without its leading spaces while GDAL keeps them,
                        // so they are taken off GDAL's side: "  12" is compared as "12". A null
                        // has to arrive as an empty string, still of type VT_BSTR.
                        std::string text = want.text;
                        while (!text.empty() && text.front() == ' ') text.erase(text.begin());
                        EXPECT_EQ(ToUtf8(v.bstrVal), want.isNull ? "" : text) << where;
                        break;
                    }
                    case OFTInteger:
                    case OFTInteger64: {
                        int64_t got = 0;
                        // An integer field may arrive as a 32-bit value or as a DECIMAL. A DECIMAL
                        // keeps its sign apart from its magnitude, so a set sign with Lo64 of 5
                        // gives -5. Only Lo64 is read, which relies on a scale of 0 and a
                        // magnitude below 2 to the 63rd.
                        if (v.vt == VT_I4) got = v.lVal;
                        else if (v.vt == VT_DECIMAL)
                            got = (v.decVal.sign ? -1 : 1) * static_cast<int64_t>(v.decVal.Lo64);
                        else ADD_FAILURE() << where << " has type " << v.vt;
                        // A null integer has no mark of its own in the source's answer: it reads
                        // as 0, as a null real does below.
                        EXPECT_EQ(got, want.isNull ? 0 : want.integer) << where;
                        break;
                    }
                    case OFTReal:
                        ASSERT_EQ(v.vt, VT_R8) << where;
                        EXPECT_EQ(v.dblVal, want.isNull ? 0.0 : want.real) << where;
                        break;
                    case OFTDate: {
                        ASSERT_EQ(v.vt, VT_DATE) << where;
                        // For a null date only the variant type is checked; its value is not
                        // compared with anything.
                        if (want.isNull) break;
                        OleDateParts parts;
                        ASSERT_TRUE(OleDateToParts(v.date, parts));
                        // Packs the three parts into one number, so that a single comparison
                        // covers them: 9 March 2004 becomes 20040309 on both sides.
                        EXPECT_EQ(parts.year * 10000 + parts.month * 100 + parts.day,
                                  want.year * 10000 + want.month * 100 + want.day)
                            << where;
                        break;
                    }
                    // For other field types it is enough that GetValue succeeded.
                    default:
                        break;
                }
                // The cases leave by break, the null date too, so the string a VT_BSTR owns is
                // freed here before the next field.
                VariantClear(&v);
            }
        }
    }
}

TEST(ShpRealDataTest, NaturalEarthNamesDecodeAsLatin1) {
    KORVEL_REQUIRE_DATA(path, "python3-geopandas/naturalearth_lowres/naturalearth_lowres.shp");
    auto source = Open(path);
    // 28591 is the Windows number for ISO 8859-1 and 1252 the one for Western European, so the two
    // sets cover two origins of the code page.
    EXPECT_EQ(source->GetCodePage(), 28591) << "from the .cpg";
    KORVEL_REQUIRE_DATA(nc, "r-cran-sf/nc.shp");
    EXPECT_EQ(Open(nc)->GetCodePage(), 1252) << "from the language driver";
}

// Rectangle queries: without an index the cursor keeps exactly the records
// whose bounds meet the query; with one it returns whole index cells, which
// hold at least those records.
TEST(ShpRealDataTest, RectangleQueriesWithAndWithoutIndex) {
    for (const char* name : kRealFiles) {
        SCOPED_TRACE(name);
        const std::string original = RealData(name);
        if (original.empty()) KORVEL_DATA_SKIP() << name << " missing";
        // BuildSpatialIndex writes its file beside the shapefile; working on a copy keeps the data
        // folder unchanged and each run free of an earlier index.
        TempFolder temp;
        const std::filesystem::path from(original);
        for (const char* ext : {".shp", ".shx", ".dbf"}) {
            auto companion = from;
            companion.replace_extension(ext);
            std::filesystem::copy_file(companion, temp.Path() / (std::string("layer") + ext));
        }
        const std::string path = (temp.Path() / "layer.shp").string();
        const OgrLayer expected = ReadWithOgr(path);
        // Opened before the index exists, so this source has to scan for the rest of the loop.
        // Opened after the build it would find the index, and both sources would be tested on the
        // same path.
        auto plain = Open(path);
        ASSERT_EQ(BuildSpatialIndex(FromUtf8(path), 0), 1);
        auto indexed = Open(path);
        ASSERT_TRUE(static_cast<CShpDS*>(indexed.get())->HasIndex());
        ASSERT_FALSE(static_cast<CShpDS*>(plain.get())->HasIndex());

        for (const DRect& query : Queries(expected.extent, 60, 5)) {
            const std::set<int32_t> exact = ExactBoundsIds(expected, query);
            ComPtr<IRecset> scan, quick;
            ASSERT_EQ(plain->SearchRect(query, scan.put()), 1);
            // Exact equality for the scan: one record too many is as wrong as one too few.
            EXPECT_EQ(AsSet(WalkIds(scan.get())), exact);
            ASSERT_EQ(indexed->SearchRect(query, quick.put()), 1);
            // Only containment is asked of the index, as a cell also brings in neighbours whose
            // bounds do not meet the query.
            const std::set<int32_t> cells = AsSet(WalkIds(quick.get()));
            for (int32_t id : exact) EXPECT_TRUE(cells.count(id)) << "record " << id << " missing from the index";
            // GDAL's geometric filter keeps a subset of the bounds answer.
            for (int32_t id : OgrSpatialFilterIds(path, query)) EXPECT_TRUE(exact.count(id)) << id;
        }
        // The whole extent gives every record, in order.
        ComPtr<IRecset> all;
        ASSERT_EQ(indexed->GetAllRecords(all.put()), 1);
        // The ids are counted as a list and not as a set, so a record given twice would show.
        EXPECT_EQ(static_cast<int64_t>(WalkIds(all.get()).size()), expected.count);
    }
}

// The ids `ogrinfo -spat` lists for a rectangle; nothing when the tool is
// not installed.
std::optional<std::set<int32_t>> OgrinfoSpatIds(const std::string& path, const DRect& query) {
    // The whole command, path included, has to fit in this buffer.
    char command[1024];
    // Seventeen significant digits bring a double back unchanged, so the tool is asked about the
    // very same rectangle. -spat wants xmin ymin xmax ymax, not the order of the DRect
    // constructor.
    std::snprintf(command, sizeof command, "ogrinfo -ro -q -al -spat %.17g %.17g %.17g %.17g '%s' 2>/dev/null",
                  query.xmin, query.ymin, query.xmax, query.ymax, path.c_str());
    // popen starts a shell and so succeeds even where ogrinfo is not installed; that case shows
    // only in the exit status below.
    FILE* pipe = popen(command, "r");
    if (!pipe) return std::nullopt;
    std::set<int32_t> ids;
    char line[4096];
    while (fgets(line, sizeof line, pipe)) {
        int id;
        // Matches the line that opens each feature: "OGRFeature(nc):12" gives 12. The layer name
        // is skipped without being stored, so a count of 1 means that the id was read. A line
        // longer than the buffer arrives in pieces, which do no harm as they do not begin this
        // way.
        if (std::sscanf(line, "OGRFeature(%*[^)]):%d", &id) == 1) ids.insert(id);
    }
    // A non-zero status throws away the ids gathered so far, so a failed run is not mistaken for
    // an empty answer.
    if (pclose(pipe) != 0) return std::nullopt;
    return ids;
}

// The ids of a cursor whose records' bounds meet the query: an indexed
// cursor answers by cells, so its records are checked once more.
std::set<int32_t> MeetingIds(IGeoDS* source, IRecset* cursor, const DRect& query) {
    std::set<int32_t> ids;
    for (int32_t id : WalkIds(cursor)) {
        DRect bounds;
        // GetBounds answers 0 for a null shape, so such a record is dropped even when the cursor
        // lists it.
        if (Access(source)->GetBounds(id, &bounds) && RectsIntersect(bounds, query)) ids.insert(id);
    }
    return ids;
}

// Points meet a rectangle exactly when their bounds do, so the answers are
// those of `ogrinfo -spat` itself, with and without the index.
TEST(ShpRealDataTest, PointQueriesMatchOgrinfoSpat) {
    KORVEL_REQUIRE_DATA(original, "python3-geopandas/naturalearth_cities/naturalearth_cities.shp");
    TempFolder temp;
    for (const char* ext : {".shp", ".shx", ".dbf"}) {
        std::filesystem::path from(original);
        from.replace_extension(ext);
        std::filesystem::copy_file(from, temp.Path() / (std::string("cities") + ext));
    }
    const std::string path = (temp.Path() / "cities.shp").string();
    // Opened ahead of the build for the same reason as in the test above: it has to answer by
    // scanning.
    auto source = Open(path);
    ASSERT_EQ(BuildSpatialIndex(FromUtf8(path), 0), 1);
    auto indexed = Open(path);
    ASSERT_TRUE(static_cast<CShpDS*>(indexed.get())->HasIndex());
    DRect extent;
    source->GetExtent(&extent);
    int compared = 0;
    for (const DRect& query : Queries(extent, 40, 9)) {
        ComPtr<IRecset> found, quick;
        ASSERT_EQ(source->SearchRect(query, found.put()), 1);
        const std::set<int32_t> ours = AsSet(WalkIds(found.get()));
        // Equality rather than containment: a point is its own bounds, so GDAL's geometric filter
        // and a test of bounds cannot differ.
        EXPECT_EQ(ours, OgrSpatialFilterIds(path, query));
        ASSERT_EQ(indexed->SearchRect(query, quick.put()), 1);
        // Once the extra records of the cells are filtered out, the index has to give precisely
        // the scan's answer.
        EXPECT_EQ(MeetingIds(indexed.get(), quick.get(), query), ours);
        // And through the tool, when it is installed (a few: it starts slowly).
        if (compared >= 8) continue;
        if (const auto tool = OgrinfoSpatIds(path, query)) {
            EXPECT_EQ(ours, *tool);
            ++compared;
        }
    }
    // Comes last, so the checks made without the tool have run by then, and one that failed still
    // fails the test in spite of the skip.
    if (compared == 0) GTEST_SKIP() << "ogrinfo is not installed";
}

// Polygons: GDAL keeps the records whose geometry meets the rectangle, a
// subset of those whose bounds do; every one of them is in our answer with
// and without the index.
TEST(ShpRealDataTest, PolygonQueriesHoldEveryRecordOgrinfoSpatLists) {
    KORVEL_REQUIRE_DATA(original, "r-cran-sf/nc.shp");
    TempFolder temp;
    for (const char* ext : {".shp", ".shx", ".dbf"}) {
        std::filesystem::path from(original);
        from.replace_extension(ext);
        std::filesystem::copy_file(from, temp.Path() / (std::string("nc") + ext));
    }
    const std::string path = (temp.Path() / "nc.shp").string();
    auto plain = Open(path);
    ASSERT_EQ(BuildSpatialIndex(FromUtf8(path), 0), 1);
    auto indexed = Open(path);
    DRect extent;
    plain->GetExtent(&extent);
    int compared = 0;
    for (const DRect& query : Queries(extent, 6, 21)) {
        const auto tool = OgrinfoSpatIds(path, query);
        // Every check in this loop belongs to the tool's answer, so the first failure to get one
        // ends it, and the test is skipped.
        if (!tool) break;
        ++compared;
        ComPtr<IRecset> scan, quick;
        ASSERT_EQ(plain->SearchRect(query, scan.put()), 1);
        ASSERT_EQ(indexed->SearchRect(query, quick.put()), 1);
        const std::set<int32_t> scanned = AsSet(WalkIds(scan.get()));
        EXPECT_EQ(MeetingIds(indexed.get(), quick.get(), query), scanned);
        // Not equality, because a polygon's box can meet a rectangle that the polygon itself
        // misses. The triangle (0,0), (10,0), (0,10) has a box that holds the square from 8 to 9,
        // yet the triangle lies wholly below it.
        for (int32_t id : *tool) EXPECT_TRUE(scanned.count(id)) << "record " << id;
    }
    if (compared == 0) GTEST_SKIP() << "ogrinfo is not installed";
}

TEST(ShpRealDataTest, ProjectionFileSetsTheCoordinateSystem) {
    struct Case {
        const char* file;
        bool hasPrj;
    };
    // The storms set comes without a .prj and has to open with no system at all, not with an
    // unknown one.
    const Case cases[] = {
        {"r-cran-sf/nc.shp", true},
        {"python3-geopandas/naturalearth_cities/naturalearth_cities.shp", true},
        {"r-cran-sf/storms_xyz.shp", false},
    };
    for (const Case& c : cases) {
        const std::string path = RealData(c.file);
        if (path.empty()) KORVEL_DATA_SKIP() << c.file << " missing";
        auto source = Open(path);
        ICoordSys* system = source->GetCoordSys();
        if (!c.hasPrj) {
            EXPECT_EQ(system, nullptr) << c.file;
            continue;
        }
        ASSERT_NE(system, nullptr) << c.file;
        EXPECT_FALSE(system->IsUnknown()) << c.file;
        EXPECT_TRUE(system->IsGeographic()) << c.file;
        // Releasing it through the source leaves none.
        EXPECT_EQ(source->SetCoordSys(nullptr), 1);
        EXPECT_EQ(source->GetCoordSys(), nullptr);
    }
}

TEST(ShpRealDataTest, RegionSearchWithoutRegionListsEveryRecord) {
    KORVEL_REQUIRE_DATA(path, "r-cran-sf/nc.shp");
    auto source = Open(path);
    ComPtr<IRecset> found;
    // Default SearchArgs carry no region, which has to mean no restriction rather than no result;
    // 100 is the number of records in nc.shp.
    ASSERT_EQ(source->SearchRegion(SearchArgs(), found.put()), 1);
    EXPECT_EQ(found->GetRecordCount(), 100);
    // Read without a MoveFirst: the cursor has to come back already standing on its first record.
    EXPECT_EQ(WalkIdsFromCurrent(found.get()).front(), 0);
    DRect extent, all;
    found->GetExtent(&extent);
    source->GetExtent(&all);
    EXPECT_EQ(extent, all);
}

}  // namespace
}  // namespace korvel
