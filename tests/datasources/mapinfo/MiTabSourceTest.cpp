// The MapInfo source on TAB and MIF copies of real layers written by GDAL,
// against GDAL's own reading of the same copies.
#include "datasources/IRecset.h"
#include "datasources/SearchArgs.h"
#include "datasources/index/BuildSpatialIndex.h"
#include "datasources/mapinfo/CMiTabDS.h"
#include "datasources/mapinfo/CreateMapInfoSource.h"
#include "datasources/mapinfo/MapInfoCharset.h"
#include "datasources/regions/CCircleSearchRegion.h"
#include "datasources/regions/CRectangleSearchRegion.h"
#include "datasources/shape/OpenVectorDataSource.h"
#include "datasources/support/DataSourceTestSupport.h"
#include "datasources/support/MapInfoFixtures.h"
#include "datasources/files/CSysFile.h"
#include "geometry/coordsys/ICoordSys.h"
#include "geometry/encoding/WkbWriter.h"
#include "geometry/shape/CShapeImpl.h"
#include "platform/comrt/VariantValue.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <thread>

namespace korvel {
namespace {

using namespace testsupport;

ComPtr<CMiTabDS> OpenTable(const std::string& path) {
    ComPtr<IGeoDS> source;
    // The downcast below is unchecked, so it holds only while CreateMapInfoSource hands out
    // CMiTabDS objects. A table that does not open comes back as an empty pointer, which callers
    // assert on before using it.
    if (!CreateMapInfoSource(FromUtf8(path), source.put()) || !source) return {};
    return ComPtr<CMiTabDS>(static_cast<CMiTabDS*>(source.get()));
}

// Our record as GDAL geometry, through its WKB.
OGRGeometryH AsOgrGeometry(IShape* shape) {
    // The caller owns the geometry returned and must pass it to OGR_G_DestroyGeometry. The error
    // code of the WKB import is not looked at: a null result stands for a failed conversion on
    // either side.
    std::vector<uint8_t> wkb;
    if (!ShapeToWkbBuffer(shape, wkb)) return nullptr;
    OGRGeometryH geometry = nullptr;
    OGR_G_CreateFromWkb(wkb.data(), nullptr, &geometry, static_cast<int>(wkb.size()));
    return geometry;
}

// Field types outside these three are expected to read as Unknown. ExpectReadsAsGdal then compares
// their values as text, because its default branch takes Char and Unknown alike.
int ExpectedType(OGRFieldType type) {
    switch (type) {
        case OFTInteger: return FieldType::Integer;
        case OFTReal: return FieldType::Double;
        case OFTString: return FieldType::Char;
        default: return FieldType::Unknown;
    }
}

// GEOS's equality (GDAL's Equals compares structure only).
bool GeosEqual(OGRGeometryH a, OGRGeometryH b) {
    // The structural test comes first and settles identical geometries. The second half accepts
    // shapes that cover the same points with different structure, such as a ring that starts at
    // another vertex or runs the other way.
    return OGR_G_Equals(a, b) || (OGR_G_Within(a, b) && OGR_G_Within(b, a));
}

// How GDAL's text should read: recoded text is UTF-8, raw text is in the
// table's code page.
std::u16string ExpectedText(const MiReading& gdal, const std::string& text, int codePage) {
    // The code page matters for raw text alone. Recoded text goes through FromUtf8 whatever page
    // is passed in.
    return gdal.utf8 ? FromUtf8(text) : WidenWithCodePage(text, codePage);
}

// Every count, extent, field, value and geometry of `path` as GDAL reads it.
void ExpectReadsAsGdal(const std::string& path) {
    const MiReading gdal(path);
    // A failing ASSERT leaves just this helper, and the calling test carries on. That is why tests
    // that go on to use the table open it again and assert on it themselves.
    ASSERT_TRUE(gdal.opened);
    auto table = OpenTable(path);
    ASSERT_TRUE(table);
    IDirectAccess* access = table.get();
    ASSERT_EQ(access->GetRecordCount(), static_cast<int>(gdal.features.size()));
    DRect extent;
    ASSERT_EQ(table->GetExtent(&extent), 1);
    // DRect takes left, top, right, bottom, while GDAL's extent runs xmin, ymin, xmax, ymax, so
    // the second and fourth values swap places. An extent of {1, 1, 4, 2} becomes DRect(1, 2, 4,
    // 1).
    EXPECT_EQ(extent, DRect(gdal.extent[0], gdal.extent[3], gdal.extent[2], gdal.extent[1]));

    ASSERT_EQ(table->GetFieldCount(), static_cast<int>(gdal.fields.size()));
    const int page = gdal.utf8 ? 65001 : table->GetCodePage();
    for (size_t f = 0; f < gdal.fields.size(); ++f) {
        const int i = static_cast<int>(f);
        CIStr name;
        ASSERT_EQ(table->GetFieldName(i, &name), 1);
        EXPECT_EQ(name.Text(), ExpectedText(gdal, gdal.fields[f].name, page));
        EXPECT_EQ(table->GetFieldType(i), ExpectedType(gdal.fields[f].type)) << gdal.fields[f].name;
        // GDAL reports width 0 for a field without a declared width. There is nothing to compare
        // then, so the table may give any width of its own.
        if (gdal.fields[f].width > 0) {
            EXPECT_EQ(table->GetFieldWidth(i), gdal.fields[f].width);
        }
    }

    // One shape object takes every record in turn. A record without geometry that follows a
    // polygon therefore also checks that ReadShape clears what the last call left, since the part
    // count must drop to 0.
    ComPtr<CShapeImpl> shape(new CShapeImpl());
    for (int r = 0; r < access->GetRecordCount(); ++r) {
        const MiFeature& want = gdal.features[static_cast<size_t>(r)];
        SCOPED_TRACE("record " + std::to_string(r) + ", GDAL's feature " + std::to_string(want.fid));
        // A record without geometry reads as an empty shape, as a null
        // shapefile record does; collections read as no shape.
        const bool none = !want.geometry || OGR_G_IsEmpty(want.geometry);
        // wkbFlatten strips the Z and M variants, so a 3D collection counts as a collection too.
        // Multipolygons and multilines have type codes of their own and stay on the ordinary path.
        // Testing none first keeps a null geometry away from the type call.
        const bool collection = !none && wkbFlatten(OGR_G_GetGeometryType(want.geometry)) == wkbGeometryCollection;
        const bool hasGeometry = !none && !collection;
        DRect bounds;
        // The two results tell three cases apart. An ordinary geometry gives 1 and 1, a record
        // without geometry gives no bounds but a successful read (0 and 1), and a collection gives
        // 0 and 0.
        ASSERT_EQ(access->GetBounds(r, &bounds), hasGeometry ? 1 : 0);
        ASSERT_EQ(access->ReadShape(r, shape.get()), collection ? 0 : 1);
        if (none) {
            EXPECT_EQ(shape->GetShapeType(), ShapeKind::Null);
            EXPECT_EQ(shape->GetPartCount(), 0);
        }
        if (hasGeometry) {
            OGREnvelope e;
            OGR_G_GetEnvelope(want.geometry, &e);
            EXPECT_EQ(bounds, DRect(e.MinX, e.MaxY, e.MaxX, e.MinY));
            OGRGeometryH ours = AsOgrGeometry(shape.get());
            ASSERT_TRUE(ours);
            // This is an EXPECT so that a mismatch still reaches the destroy call below. An ASSERT
            // would return first and leak the geometry.
            EXPECT_TRUE(GeosEqual(ours, want.geometry)) << "not GEOS-equal";
            OGR_G_DestroyGeometry(ours);
        }

        ComPtr<IShapeAttr> record;
        ASSERT_EQ(access->GetAttributes(r, record.put()), 1);
        VARIANT id;
        VariantInit(&id);
        ASSERT_EQ(record->GetFeatureID(&id), 1);
        EXPECT_EQ(id.vt, VT_I4);
        // The feature id is the record's position counted from 0, not GDAL's fid. The two part
        // ways in tables with deleted rows, and the fid serves here just to label failures.
        EXPECT_EQ(id.lVal, r);
        for (size_t f = 0; f < gdal.fields.size(); ++f) {
            VARIANT v;
            VariantInit(&v);
            ASSERT_EQ(record->GetValue(static_cast<int>(f), &v), 1);
            switch (ExpectedType(gdal.fields[f].type)) {
                case FieldType::Integer:
                    ASSERT_EQ(v.vt, VT_I4);
                    EXPECT_EQ(v.lVal, want.integer[f]) << gdal.fields[f].name;
                    break;
                case FieldType::Double:
                    ASSERT_EQ(v.vt, VT_R8);
                    EXPECT_EQ(v.dblVal, want.real[f]) << gdal.fields[f].name;
                    break;
                default:
                    ASSERT_EQ(v.vt, VT_BSTR);
                    // The length comes from SysStringLen rather than from a terminator, so a null
                    // BSTR counts as an empty string and embedded zeros would be compared as well.
                    EXPECT_EQ(std::u16string(v.bstrVal, SysStringLen(v.bstrVal)),
                              ExpectedText(gdal, want.text[f], page))
                        << gdal.fields[f].name;
            }
            // The text values hold an allocated BSTR, which has to be freed once per field and
            // record.
            VariantClear(&v);
        }
    }
}

// One conversion to run: the text shown when it fails, the layer to copy, the name of the copy and
// the ogr2ogr options. The rectangle search test uses the same struct for its own list.
struct Copy {
    const char* why;
    const char* source;
    const char* file;  // name of the copy; its extension picks TAB or MIF
    std::vector<std::string> options;
};

// "-unsetFieldWidth" drops the widths declared in the shapefile, so values are not cut to fit
// them. "-dim XY" drops the Z values of the storm tracks, leaving plain 2D lines to compare.
const Copy kCopies[] = {
    {"countries, Latin-1 names recoded", "python3-geopandas/naturalearth_lowres/naturalearth_lowres.shp",
     "countries.tab", {"-unsetFieldWidth", "-lco", "ENCODING=CP1252"}},
    {"countries as MIF", "python3-geopandas/naturalearth_lowres/naturalearth_lowres.shp", "countries.mif",
     {"-unsetFieldWidth", "-lco", "ENCODING=CP1252"}},
    {"counties, reals of no width", "r-cran-sf/nc.shp", "nc.tab", {"-unsetFieldWidth"}},
    {"counties as MIF", "r-cran-sf/nc.shp", "nc.mif", {"-unsetFieldWidth"}},
    {"cities, points", "python3-geopandas/naturalearth_cities/naturalearth_cities.shp", "cities.tab", {}},
    {"storm tracks, lines", "r-cran-sf/storms_xyz.shp", "storms.tab", {"-dim", "XY"}},
    {"named storm tracks as MIF", "r-cran-sf/storms_xyz_feature.shp", "tracks.mif", {"-dim", "XY"}},
};

// Each copy gets a temporary folder of its own, so the side files of one table cannot be picked up
// by the next. A mismatch inside ExpectReadsAsGdal does not end the loop, but a failed conversion
// does.
TEST(MiTabSourceTest, CopiesOfRealLayersReadAsGdalReadsThem) {
    for (const Copy& c : kCopies) {
        SCOPED_TRACE(c.why);
        KORVEL_REQUIRE_DATA(original, c.source);
        TempFolder temp;
        const std::string path = (temp.Path() / c.file).string();
        ASSERT_TRUE(Ogr2Ogr(original, path, c.options));
        ExpectReadsAsGdal(path);
    }
}

// These layers each hold one family of geometry. What a layer of mixed kinds reports is checked in
// EveryKindOfObject.
TEST(MiTabSourceTest, KindComesFromTheGeometriesPresent) {
    const struct {
        const char* source;
        int kind;
    } cases[] = {
        {"r-cran-sf/nc.shp", ShapeKind::Polygon},
        {"python3-geopandas/naturalearth_cities/naturalearth_cities.shp", ShapeKind::Point},
        {"r-cran-sf/storms_xyz.shp", ShapeKind::Line},
    };
    for (const auto& c : cases) {
        KORVEL_REQUIRE_DATA(original, c.source);
        TempFolder temp;
        const std::string path = (temp.Path() / "t.tab").string();
        ASSERT_TRUE(Ogr2Ogr(original, path, {"-unsetFieldWidth", "-dim", "XY"}));
        auto table = OpenTable(path);
        ASSERT_TRUE(table) << c.source;
        // The kind is asked for right after opening, before any record has been read, so it cannot
        // depend on an earlier ReadShape.
        EXPECT_EQ(table->GetShapeKind(), c.kind) << c.source;
        EXPECT_EQ(table->GetSourceKind(), SourceKind::MapInfo);
    }
}

// A table from WKT rows: mixed kinds, multipoints, holes, no geometry.
std::string TableFromCsv(const TempFolder& temp, const std::string& name, const std::string& csv,
                         const std::vector<std::string>& options = {}) {
    // GDAL's CSV driver takes a column called WKT as the geometry and also keeps it as a text
    // field. In the resulting table the first column after it is therefore field 1, not field 0.
    temp.Write(name + ".csv", csv);
    const std::string path = (temp.Path() / (name + ".tab")).string();
    std::vector<std::string> all = options;
    // The CSV carries no coordinate system, so one is assigned here. It goes after the caller's
    // options, which stay unchanged.
    all.insert(all.end(), {"-a_srs", "EPSG:4326"});
    // ASSERT cannot be used in a function that returns a value. After a failed conversion the path
    // is still returned, and the caller fails when it opens the table.
    EXPECT_TRUE(Ogr2Ogr((temp.Path() / (name + ".csv")).string(), path, all));
    return path;
}

// Every object a MIF file can hold, written by hand.
constexpr const char* kEveryObjectMif =
    "Version 300\nCharset \"Neutral\"\nDelimiter \",\"\nCoordSys Earth Projection 1, 104\n"
    "Columns 1\n  n Integer\nData\n\n"
    "Point 1 2\n"
    "Pline 3\n0 0\n1 1\n2 0\n"
    "Region 2\n  5\n0 0\n0 10\n10 10\n10 0\n0 0\n  5\n2 2\n4 2\n4 4\n2 4\n2 2\n"
    "Multipoint 2\n5 5\n6 7\n"
    "none\n"
    "Pline Multiple 2\n  2\n0 0\n1 1\n  3\n5 5\n6 6\n7 5\n"
    "Region 2\n  4\n20 20\n20 21\n21 21\n20 20\n  4\n30 30\n30 31\n31 31\n30 30\n"
    "Collection 2\nMultipoint 1\n 1 1\nPline 2\n 0 0\n 3 3\n";

// The comparison with GDAL comes first. The table of cases then pins down what that comparison
// leaves open, namely which shape kind each object gets and how its points are divided into parts.
TEST(MiTabSourceTest, EveryKindOfObject) {
    TempFolder temp;
    temp.Write("every.mif", kEveryObjectMif);
    // The MID file pairs with the MIF objects by position, one line for each of the eight objects,
    // including "none" and the collection. A missing line would shift or lose attributes.
    temp.Write("every.mid", "1\n2\n3\n4\n5\n6\n7\n8\n");
    const std::string path = (temp.Path() / "every.mif").string();
    ExpectReadsAsGdal(path);
    auto table = OpenTable(path);
    ASSERT_TRUE(table);
    EXPECT_EQ(table->GetShapeKind(), ShapeKind::Polygon) << "any region makes a polygon layer";

    // Marks a record whose ReadShape must fail. It has to differ from every ShapeKind and be
    // negative, because the bounds check below treats kind >= 0 as "has a box". ShapeKind::Null
    // must be negative for the same reason.
    constexpr int kNoShape = -2;
    const struct {
        int record;
        int kind;
        // The number of points in each part, with a ring's closing point included. Record 6 has
        // two triangles, each written with four points because the first is repeated at the end,
        // which gives {4, 4}.
        std::vector<int> partSizes;
    } cases[] = {
        {0, ShapeKind::Point, {1}},
        {1, ShapeKind::Line, {3}},
        {2, ShapeKind::Polygon, {5, 5}},  // the hole is a part of its own
        {3, ShapeKind::MultiPoint, {2}},
        {4, ShapeKind::Null, {}},  // "none": an empty shape, as a null shapefile record
        {5, ShapeKind::Line, {2, 3}},
        {6, ShapeKind::Polygon, {4, 4}},
        {7, kNoShape, {}},  // a collection
    };
    ComPtr<CShapeImpl> shape(new CShapeImpl());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.record);
        DRect bounds;
        EXPECT_EQ(table->GetBounds(c.record, &bounds), c.kind >= 0 ? 1 : 0) << "searches offer only records with a box";
        // The shape still holds the previous record here, so a failed read must not go on to the
        // checks of kind and sizes.
        if (c.kind == kNoShape) {
            EXPECT_EQ(table->ReadShape(c.record, shape.get()), 0);
            continue;
        }
        ASSERT_EQ(table->ReadShape(c.record, shape.get()), 1);
        EXPECT_EQ(shape->GetShapeType(), c.kind);
        std::vector<int> sizes;
        // Points and multipoints are measured by their total number of points, as a single entry.
        // Everything else is measured part by part, so an empty shape with no parts gives the
        // empty list expected for record 4.
        if (c.kind == ShapeKind::Point || c.kind == ShapeKind::MultiPoint) {
            int n = 0;
            shape->GetPointCount(&n);
            sizes.push_back(n);
        } else {
            for (int p = 0; p < shape->GetPartCount(); ++p) {
                int n = 0;
                shape->GetPartPointCount(p, &n);
                sizes.push_back(n);
            }
        }
        EXPECT_EQ(sizes, c.partSizes);
    }

    // A table of multipoints is a point layer.
    temp.Write("mp.mif", "Version 300\nCharset \"Neutral\"\nDelimiter \",\"\nColumns 1\n  n Integer\nData\n\n"
                         "Multipoint 2\n5 5\n6 7\n");
    temp.Write("mp.mid", "1\n");
    auto mp = OpenTable((temp.Path() / "mp.mif").string());
    ASSERT_TRUE(mp);
    EXPECT_EQ(mp->GetShapeKind(), ShapeKind::Point);
}

// A record without geometry reads as an empty shape in a TAB and in a MIF
// file alike, through the source and through a cursor over every record.
TEST(MiTabSourceTest, RecordsWithoutGeometryReadAsEmptyShapes) {
    TempFolder temp;
    // The second row has nothing before its comma, so GDAL writes a record with the attribute 2
    // and no geometry between the two points.
    const std::string tab = TableFromCsv(temp, "gaps", "WKT,n\n\"POINT (1 2)\",1\n,2\n\"POINT (3 4)\",3\n");
    const std::string mif = (temp.Path() / "gaps.mif").string();
    // The MIF file is made from the TAB table rather than from the CSV, so both formats hold the
    // same three records in the same order and one set of expectations serves for both.
    ASSERT_TRUE(Ogr2Ogr(tab, mif, {}));
    for (const std::string& path : {tab, mif}) {
        SCOPED_TRACE(path);
        ExpectReadsAsGdal(path);
        auto table = OpenTable(path);
        ASSERT_TRUE(table);
        EXPECT_EQ(table->GetShapeKind(), ShapeKind::Point);
        ComPtr<IRecset> all;
        ASSERT_EQ(table->GetAllRecords(all.put()), 1);
        std::vector<int> kinds;
        for (int more = all->MoveFirst(); more; more = all->MoveNext()) {
            ComPtr<IShape> shape;
            ASSERT_EQ(all->GetShape(shape.put(), 1), 1);
            kinds.push_back(shape->GetShapeType());
        }
        // The cursor has to stop at the middle record too. If it skipped records without geometry,
        // the list would hold two points.
        EXPECT_EQ(kinds, (std::vector<int>{ShapeKind::Point, ShapeKind::Null, ShapeKind::Point}));
    }
}

// A MIF record with an infinite coordinate keeps its place and attributes
// but has no box, and its shape is the empty one of a record without
// geometry: it stays out of the extent (which GDAL's reader makes
// infinite) and out of every search.
TEST(MiTabSourceTest, RecordsWithInfiniteCoordinatesHaveNoBox) {
    TempFolder temp;
    // 1e400 is too large for a double and becomes infinity when parsed, while the line names its
    // infinity outright. One bad vertex out of three is enough for the whole line to lose its
    // shape.
    temp.Write("far.mif", "Version 300\nCharset \"Neutral\"\nDelimiter \",\"\nColumns 1\n  n Integer\nData\n\n"
                          "Point 1 2\nPoint 1e400 5\nPline 3\n0 0\n1 1\n2 -inf\nPoint 4 1\n");
    temp.Write("far.mid", "1\n2\n3\n4\n");
    auto table = OpenTable((temp.Path() / "far.mif").string());
    ASSERT_TRUE(table);
    ASSERT_EQ(table->GetRecordCount(), 4);
    DRect extent;
    table->GetExtent(&extent);
    // The points (1, 2) and (4, 1) alone make up this extent: left 1, top 2, right 4, bottom 1.
    // The finite vertices of the bad line, such as (0, 0), do not count either, or left and bottom
    // would be 0.
    EXPECT_EQ(extent, DRect(1, 2, 4, 1));
    const bool placed[] = {true, false, false, true};
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        DRect bounds;
        EXPECT_EQ(table->GetBounds(i, &bounds), placed[i] ? 1 : 0);
        ComPtr<CShapeImpl> shape(new CShapeImpl());
        // The read succeeds for the records without a box as well. A result of 0 is kept for
        // objects such as collections, which give no shape at all.
        ASSERT_EQ(table->ReadShape(i, shape.get()), 1);
        EXPECT_EQ(shape->GetShapeType() == ShapeKind::Null, !placed[i]);
        if (!placed[i]) {
            EXPECT_EQ(shape->GetPartCount(), 0);
        }
        ComPtr<IShapeAttr> record;
        ASSERT_EQ(table->GetAttributes(i, record.put()), 1);
        int32_t n = 0;
        ASSERT_EQ(record->GetInteger(0, &n), 1);
        // Attribute values follow the record number, so a record dropped or read twice because of
        // its geometry would show up here as a shift.
        EXPECT_EQ(n, i + 1);
    }
    // A walk over every record reads every shape, two of them empty; a
    // search near the records without a box finds neither.
    ComPtr<IRecset> all;
    ASSERT_EQ(table->GetAllRecords(all.put()), 1);
    std::vector<int> kinds;
    for (int more = all->MoveFirst(); more; more = all->MoveNext()) {
        ComPtr<IShape> shape;
        ASSERT_EQ(all->GetShape(shape.put(), 0), 1);
        kinds.push_back(shape->GetShapeType());
    }
    EXPECT_EQ(kinds, (std::vector<int>{ShapeKind::Point, ShapeKind::Null, ShapeKind::Null, ShapeKind::Point}));
    ComPtr<IRecset> near;
    // The query spans x from 0 to 3 and y from -1 to 6. It contains the point (1, 2), the finite
    // vertices of the line and the y of the infinite point, yet only record 0 may come back. The
    // last point misses because its x is 4.
    ASSERT_EQ(table->SearchRect(DRect(0, 6, 3, -1), near.put()), 1);
    std::vector<int32_t> found;
    for (int more = near->MoveFirst(); more; more = near->MoveNext()) {
        Variant id;
        near->GetFeatureID(id.ptr());
        found.push_back(id.ToInt32());
    }
    EXPECT_EQ(found, std::vector<int32_t>{0});
}

// The source keeps the feature it read last and moves the reader forward
// only: reads in any order, repeated or interleaved with attribute reads,
// give what GDAL gives for each record.
TEST(MiTabSourceTest, ReadsInAnyOrderAgreeWithGdal) {
    KORVEL_REQUIRE_DATA(nc, "r-cran-sf/nc.shp");
    TempFolder temp;
    const std::string mif = (temp.Path() / "nc.mif").string();
    ASSERT_TRUE(Ogr2Ogr(nc, mif, {"-unsetFieldWidth"}));
    auto table = OpenTable(mif);
    ASSERT_TRUE(table);
    const MiReading gdal(mif);
    ASSERT_EQ(static_cast<size_t>(table->GetRecordCount()), gdal.features.size());
    // The field is looked up by name in GDAL's list, and the same index is then used for the
    // table. That works because the fields of both readers stand in the same order.
    int name = -1;
    for (size_t i = 0; i < gdal.fields.size(); ++i)
        if (gdal.fields[i].name == "NAME") name = static_cast<int>(i);
    ASSERT_GE(name, 0);
    // The list repeats a record (7, 7), steps forward by one (7 to 8), goes back (8 to 3), jumps
    // to the last of the hundred counties and then to the first, and returns to a record after
    // leaving it (50, 51, 50).
    const int order[] = {7, 7, 8, 3, 99, 0, 99, 50, 51, 50};
    for (int record : order) {
        SCOPED_TRACE(record);
        // The second pass asks for the attributes of the record whose shape was just read. Reads
        // thus alternate between the two kinds on one record as well as across records.
        for (int pass = 0; pass < 2; ++pass) {
            ComPtr<IShapeAttr> attributes;
            ASSERT_EQ(table->GetAttributes(record, attributes.put()), 1);
            CIStr text;
            ASSERT_EQ(attributes->GetString(name, &text), 1);
            EXPECT_EQ(ToUtf8(text.Text()), gdal.features[static_cast<size_t>(record)].text[static_cast<size_t>(name)]);
            ComPtr<CShapeImpl> shape(new CShapeImpl());
            ASSERT_EQ(table->ReadShape(record, shape.get()), 1);
            OGRGeometryH ours = AsOgrGeometry(shape.get());
            ASSERT_TRUE(ours);
            EXPECT_TRUE(GeosEqual(ours, gdal.features[static_cast<size_t>(record)].geometry));
            OGR_G_DestroyGeometry(ours);
        }
    }
}

// GDAL's copies of the counties at each path (its extension picks TAB or
// MIF).
bool CopyCounties(const std::string& nc, std::initializer_list<std::string> paths) {
    // Copying stops at the first failure, so files for later paths may be absent when this returns
    // false.
    for (const std::string& path : paths)
        if (!Ogr2Ogr(nc, path, {"-unsetFieldWidth"})) return false;
    return true;
}

// Bytes the process has read from files so far ("rchar" of /proc/self/io);
// -1 where the kernel does not tell.
int64_t BytesReadSoFar() {
    // Each line of the file is a name with its colon and a number, which is why the key is
    // compared with the colon in place. If the file cannot be opened the loop does not run. The
    // count covers the whole process, so it is meaningful just while no other thread reads files.
    std::ifstream io("/proc/self/io");
    std::string key;
    int64_t value = 0;
    while (io >> key >> value)
        if (key == "rchar:") return value;
    return -1;
}

// What a cursor shows of its current record.
struct Visit {
    // These defaults stay when the cursor yields nothing. Two walks that fail in the same way
    // would look equal, so the test also demands ShapeKind::Polygon, which the default kind of -1
    // cannot satisfy.
    int32_t id = -1;
    std::string name;
    int kind = -1, parts = 0, points = 0;
    DRect bounds;
};

Visit VisitCurrent(IRecset* cursor, int nameField) {
    Visit v;
    Variant id;
    // Id, name and shape are fetched independently. A failure of one leaves its default in place
    // and does not hide the others.
    if (cursor->GetFeatureID(id.ptr())) v.id = id.ToInt32();
    ComPtr<IShapeAttr> attributes;
    CIStr text;
    if (cursor->GetAttributes(attributes.put()) && attributes->GetString(nameField, &text)) v.name = ToUtf8(text.Text());
    ComPtr<IShape> shape;
    if (cursor->GetShape(shape.put(), 1) && shape) {
        v.kind = shape->GetShapeType();
        v.parts = shape->GetPartCount();
        shape->GetPointCount(&v.points);
        shape->GetExtent(&v.bounds);
    }
    return v;
}

// Walks over a MIF file in any order (backwards, by index, by feature id, a
// distance-sorted search) visit the records the walks over its TAB twin
// visit, and read the MIF file no more than once between them.
TEST(MiTabSourceTest, MifWalksInAnyOrderMatchTheTabTwinWithoutRereading) {
    KORVEL_REQUIRE_DATA(nc, "r-cran-sf/nc.shp");
    TempFolder temp;
    const std::string mif = (temp.Path() / "nc.mif").string(), tab = (temp.Path() / "nc.tab").string();
    ASSERT_TRUE(CopyCounties(nc, {mif, tab}));
    // The budget for one walk is the geometry file and the attribute file together, since reading
    // every record once needs both.
    const int64_t mifBytes = static_cast<int64_t>(std::filesystem::file_size(mif) +
                                                  std::filesystem::file_size(temp.Path() / "nc.mid"));
    // Both tables are opened before any counting starts, so what opening and counting the records
    // read from the files is not charged to a walk.
    auto overMif = OpenTable(mif), overTab = OpenTable(tab);
    ASSERT_TRUE(overMif && overTab);
    const int n = overTab->GetRecordCount();
    ASSERT_EQ(overMif->GetRecordCount(), n);
    int name = -1;
    for (int i = 0; i < overTab->GetFieldCount(); ++i)
        if (FieldName(overTab.get(), i) == "NAME") name = i;
    ASSERT_GE(name, 0);

    std::vector<int> backward(static_cast<size_t>(n)), shuffled(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) backward[static_cast<size_t>(i)] = n - 1 - i, shuffled[static_cast<size_t>(i)] = i;
    // The fixed seed makes the order repeatable. The shuffled list still contains every record
    // exactly once, so a full walk is expected to give n visits.
    std::shuffle(shuffled.begin(), shuffled.end(), std::mt19937(11));
    enum class Order { Backward, ByIndex, ByFeatureId, SortedSearch };
    // A failure in here does not stop the test. It gives an empty or shorter list, which the size
    // checks on the TAB walk and on the MIF walk then catch.
    const auto walk = [&](CMiTabDS* table, Order order) {
        std::vector<Visit> visits;
        ComPtr<IRecset> cursor;
        if (order == Order::SortedSearch) {
            ComPtr<CCircleSearchRegion> circle(new CCircleSearchRegion);
            // The circle takes in part of the state, and sorting by distance from its centre
            // yields an order unrelated to that of the file. This makes the reader jump about just
            // as the shuffled walks do.
            circle->Init({-79.0, 35.5}, 1.5);
            if (!table->SearchRegion(SearchArgs(circle.get(), SearchArgs::kIntersect), cursor.put()) ||
                !cursor->SortByDistance(-79.0, 35.5))
                return visits;
            for (int more = cursor->MoveFirst(); more; more = cursor->MoveNext()) visits.push_back(VisitCurrent(cursor.get(), name));
            return visits;
        }
        if (!table->GetAllRecords(cursor.put())) return visits;
        // ByIndex and ByFeatureId follow the same shuffled list and differ in how the cursor is
        // moved, by position or by id. Either way record r has to be reached, as feature ids equal
        // record numbers.
        for (int record : order == Order::Backward ? backward : shuffled) {
            if (order == Order::ByFeatureId) {
                Variant id(record);
                if (!cursor->MoveToFeature(id.ptr())) continue;
            } else if (!cursor->MoveToIndex(record)) {
                continue;
            }
            visits.push_back(VisitCurrent(cursor.get(), name));
        }
        return visits;
    };
    for (Order order : {Order::Backward, Order::ByIndex, Order::ByFeatureId, Order::SortedSearch}) {
        SCOPED_TRACE(static_cast<int>(order));
        const std::vector<Visit> twin = walk(overTab.get(), order);
        // A full walk must give more than n - 1 visits, so at least n: 100 for 100 counties. The
        // search must find more than 10, otherwise two empty results would agree and prove
        // nothing.
        ASSERT_GT(twin.size(), order == Order::SortedSearch ? 10u : static_cast<size_t>(n - 1));
        // The count starts after the walk over the TAB twin, so that walk's reads are left out.
        // Each order gets the whole budget afresh, though the MIF table stays open across all
        // four.
        const int64_t before = BytesReadSoFar();
        const std::vector<Visit> visits = walk(overMif.get(), order);
        const int64_t read = BytesReadSoFar() - before;
        // Where the kernel gives no count both readings are -1 and the difference of 0 says
        // nothing, so the limit is skipped.
        if (before >= 0) {
            EXPECT_LE(read, mifBytes) << "the walk read the MIF file over again";
        }
        ASSERT_EQ(visits.size(), twin.size());
        for (size_t i = 0; i < visits.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(visits[i].id, twin[i].id);
            EXPECT_EQ(visits[i].name, twin[i].name);
            // Compared with a constant as well as with the twin, to rule out both sides having
            // failed to read the shape.
            EXPECT_EQ(visits[i].kind, ShapeKind::Polygon);
            EXPECT_EQ(visits[i].kind, twin[i].kind);
            EXPECT_EQ(visits[i].parts, twin[i].parts);
            EXPECT_EQ(visits[i].points, twin[i].points);
            // MapInfo tables keep coordinates on a fine grid.
            EXPECT_NEAR(visits[i].bounds.xmin, twin[i].bounds.xmin, 1e-6);
            // One corner of the bounds, left and top, is compared with a tolerance. The number of
            // parts and points must match exactly.
            EXPECT_NEAR(visits[i].bounds.ymax, twin[i].bounds.ymax, 1e-6);
        }
    }
}

// Rows deleted from a table leave gaps in GDAL's ids: every remaining
// feature keeps its values and none is lost at the end.
TEST(MiTabSourceTest, TableWithDeletedRows) {
    KORVEL_REQUIRE_DATA(original, "python3-geopandas/naturalearth_cities/naturalearth_cities.shp");
    TempFolder temp;
    const std::string path = (temp.Path() / "cities.tab").string();
    ASSERT_TRUE(Ogr2Ogr(original, path, {}));
    const int before = static_cast<int>(MiReading(path).features.size());
    // MapInfo ids start at 1, so the row count is also the id of the last row, and that row goes
    // too. If the source took the highest id for the number of records, or the reverse, features
    // at the end would be lost.
    ASSERT_TRUE(DeleteMapInfoFeatures(path, {2, 5, 6, before}));
    const MiReading gdal(path);
    ASSERT_EQ(static_cast<int>(gdal.features.size()), before - 4);
    // The last remaining id is before - 1 while before - 4 features are left, so the two differ.
    // If they were equal the table would have no gaps and the test would check nothing new.
    ASSERT_NE(gdal.features.back().fid, static_cast<int64_t>(gdal.features.size())) << "the ids have gaps";
    ExpectReadsAsGdal(path);
}

TEST(MiTabSourceTest, CharacterSets) {
    TempFolder temp;
    const std::string csv = "WKT,name\n\"POINT (1 2)\",Москва\n\"POINT (3 4)\",Київ\n";
    // GDAL recodes a Cyrillic table itself.
    const std::string cyrillic = TableFromCsv(temp, "cyr", csv, {"-lco", "ENCODING=CP1251"});
    // A UTF-8 table as newer MapInfo versions write it, which this GDAL reads
    // as raw bytes.
    const std::string utf8 = TableFromCsv(temp, "utf", csv);
    {
        // The attribute bytes were copied without recoding and are UTF-8 already, so changing the
        // declared character set is enough. The name stands in two places of the TAB file in two
        // spellings, and the first character of each tells which replacement fits.
        std::string text = ReadFile(utf8);
        for (const char* neutral : {"!charset Neutral", "Charset \"Neutral\""}) {
            const size_t at = text.find(neutral);
            // If GDAL wrote the header differently, the test must stop here. Otherwise it would go
            // on with a table still labelled Neutral.
            ASSERT_NE(at, std::string::npos);
            text.replace(at, std::strlen(neutral),
                         neutral[0] == '!' ? std::string("!charset UTF-8") : std::string("Charset \"UTF-8\""));
        }
        WriteFile(utf8, text);
    }
    const std::string neutral = TableFromCsv(temp, "neutral", "WKT,name\n\"POINT (1 2)\",caf\xc3\xa9\n");
    const struct {
        // A reference to one of the strings above, which have to outlive this list.
        const std::string& path;
        int codePage;
        // The name expected in the second record. An empty string marks the Neutral table, which
        // has a single record and takes the branch of its own below.
        std::u16string second;
    } cases[] = {
        {cyrillic, 1251, u"Київ"},
        {utf8, 65001, u"Київ"},
        {neutral, 0, u""},
    };
    for (const auto& c : cases) {
        auto table = OpenTable(c.path);
        ASSERT_TRUE(table) << c.path;
        EXPECT_EQ(table->GetCodePage(), c.codePage) << c.path;
        if (c.second.empty()) {
            // "Neutral" keeps the system's page: the bytes read as ANSI.
            ComPtr<IShapeAttr> record;
            ASSERT_EQ(table->GetAttributes(0, record.put()), 1);
            CIStr text;
            ASSERT_EQ(record->GetString(1, &text), 1);
            // The two UTF-8 bytes of the accented letter, C3 and A9, are each widened to a
            // character of their own, so four letters read as five characters.
            EXPECT_EQ(text.Text(), u"caf\u00c3\u00a9");
            // A host that knows better sets the page: raw text follows it.
            table->SetCodePage(65001);
            ComPtr<IShapeAttr> again;
            ASSERT_EQ(table->GetAttributes(0, again.put()), 1);
            ASSERT_EQ(again->GetString(1, &text), 1);
            EXPECT_EQ(text.Text(), u"caf\u00e9");
            continue;
        }
        ComPtr<IShapeAttr> record;
        ASSERT_EQ(table->GetAttributes(1, record.put()), 1);
        CIStr text;
        // Field 1 is the name, because field 0 holds the WKT text kept from the CSV.
        ASSERT_EQ(record->GetString(1, &text), 1);
        EXPECT_EQ(text.Text(), c.second) << c.path;
    }
}

// Case does not matter in the names. An unknown or empty name gives 0, the same as ANSI, while
// Neutral gives -1 so that callers can tell it apart. A table opened with Neutral still reports
// page 0, as CharacterSets checks.
TEST(MiTabSourceTest, CharsetNames) {
    const struct {
        const char* name;
        int codePage;
    } cases[] = {
        {"WindowsCyrillic", 1251}, {"windowscyrillic", 1251}, {"Neutral", -1},   {"ANSI", 0},
        {"ISO8859_7", 28597},      {"PackedEUCJapanese", 51932}, {"CodePage869", 869}, {"Klingon", 0},
        {"", 0},                   {"UTF-8", 65001},
    };
    for (const auto& c : cases) EXPECT_EQ(MapInfoCharsetCodePage(c.name), c.codePage) << c.name;
}

// A seamless table over two base tables: the ids of the second base table
// do not collide with those of the first.
TEST(MiTabSourceTest, SeamlessTable) {
    KORVEL_REQUIRE_DATA(original, "r-cran-sf/nc.shp");
    TempFolder temp;
    const std::string a = (temp.Path() / "a.tab").string(), b = (temp.Path() / "b.tab").string();
    // The two conditions split the counties without overlap or remainder, so the base tables
    // together must give exactly the hundred records of the original.
    ASSERT_TRUE(Ogr2Ogr(original, a, {"-unsetFieldWidth", "-where", "CNTY_ID < 1900"}));
    ASSERT_TRUE(Ogr2Ogr(original, b, {"-unsetFieldWidth", "-where", "CNTY_ID >= 1900"}));
    const std::string index = TableFromCsv(temp, "index",
                                           "WKT,Table\n"
                                           "\"POLYGON ((-84.4 33.8,-84.4 36.6,-75.4 36.6,-75.4 33.8,-84.4 33.8))\",a.tab\n"
                                           "\"POLYGON ((-84.4 33.8,-84.4 36.6,-75.4 36.6,-75.4 33.8,-84.4 33.8))\",b.tab\n");
    // Up to here the index is an ordinary table of two polygons with a file name in the field
    // Table. The metadata appended to its TAB file is what makes it a seamless table over a.tab
    // and b.tab.
    WriteFile(index, ReadFile(index) + "begin_metadata\n\"\\IsSeamless\" = \"TRUE\"\nend_metadata\n");
    const MiReading gdal(index);
    ASSERT_EQ(gdal.features.size(), 100u) << "GDAL reads the set as one table";
    ExpectReadsAsGdal(index);
    auto table = OpenTable(index);
    ComPtr<IRecset> all;
    ASSERT_EQ(table->GetAllRecords(all.put()), 1);
    const std::vector<int32_t> ids = WalkIds(all.get());
    // A set drops duplicates, so its size stays at 100 just when every record of both base tables
    // has an id of its own.
    EXPECT_EQ(std::set<int32_t>(ids.begin(), ids.end()).size(), 100u);
}

// A view joining a table of points to a table of attributes by an indexed
// field reads as one table.
TEST(MiTabSourceTest, ViewOfTwoTables) {
    TempFolder temp;
    ASSERT_TRUE(MakeViewTables(temp.Path().string(), 12));
    temp.Write("view.tab",
               "!Table\n!Version 100\nOpen Table \"geo\" Hide\nOpen Table \"attr\" Hide\n\n"
               "Create View view As\nSelect NAME, POP\nFrom attr, geo\nWhere attr.CID = geo.ID\n");
    const std::string path = (temp.Path() / "view.tab").string();
    ASSERT_EQ(MiReading(path).features.size(), 12u);
    ExpectReadsAsGdal(path);
    auto view = OpenTable(path);
    ASSERT_TRUE(view);
    EXPECT_EQ(view->GetShapeKind(), ShapeKind::Point);
    // The view selects two fields, so the join fields CID and ID must not appear among its fields.
    ASSERT_EQ(view->GetFieldCount(), 2);
    EXPECT_EQ(FieldName(view.get(), 1), "POP");
    ComPtr<IShapeAttr> record;
    ASSERT_EQ(view->GetAttributes(4, record.put()), 1);
    int32_t population = 0;
    ASSERT_EQ(record->GetInteger(1, &population), 1);
    // Checking a value in the middle, and not merely the record count, shows that record 4 has
    // been joined to its own row of attributes.
    EXPECT_EQ(population, 500);
}

// The rectangle search without an index keeps exactly the records whose
// bounds meet the query; with the ".ttx" it keeps whole cells around them.
// A rectangle region gives GDAL's spatial filter's ids either way.
TEST(MiTabSourceTest, RectangleSearchesWithAndWithoutIndex) {
    const Copy tables[] = {
        {"countries", "python3-geopandas/naturalearth_lowres/naturalearth_lowres.shp", "countries.tab",
         {"-unsetFieldWidth"}},
        {"cities", "python3-geopandas/naturalearth_cities/naturalearth_cities.shp", "cities.tab", {}},
        {"counties", "r-cran-sf/nc.shp", "nc.tab", {"-unsetFieldWidth"}},
    };
    for (const Copy& c : tables) {
        SCOPED_TRACE(c.why);
        KORVEL_REQUIRE_DATA(original, c.source);
        TempFolder temp;
        const std::string path = (temp.Path() / c.file).string();
        ASSERT_TRUE(Ogr2Ogr(original, path, c.options));
        const MiReading gdal(path);
        std::map<int64_t, int32_t> recordOf;
        // GDAL's filter reports fids while our searches report record numbers. This map turns the
        // first into the second so that the sets can be compared.
        for (size_t i = 0; i < gdal.features.size(); ++i) recordOf[gdal.features[i].fid] = static_cast<int32_t>(i);

        // This table must be opened before the index is built. Opened afterwards it would find the
        // ".ttx" beside it, and there would be no search without an index to compare with.
        auto plain = OpenTable(path);
        ASSERT_EQ(BuildSpatialIndex(FromUtf8(path), 0), 1);
        ASSERT_TRUE(std::filesystem::exists(std::filesystem::path(path).replace_extension(".ttx")));
        auto indexed = OpenTable(path);
        ASSERT_FALSE(plain->HasIndex());
        ASSERT_TRUE(indexed->HasIndex());

        QuietGdal quiet;
        const char* drivers[] = {"MapInfo File", nullptr};
        GDALDatasetH ds = GDALOpenEx(path.c_str(), GDAL_OF_VECTOR | GDAL_OF_READONLY, drivers, nullptr, nullptr);
        OGRLayerH layer = GDALDatasetGetLayer(ds, 0);
        std::mt19937 random(7);
        // Corners start up to a tenth of the extent outside the layer on either side, and each
        // side is up to 0.4 of it long. A start at -0.1 with a width of 0.05 ends at -0.05, so
        // some queries miss the layer entirely.
        std::uniform_real_distribution<double> u(-0.1, 1.1), s(0.0, 0.4);
        const double w = gdal.extent[2] - gdal.extent[0], h = gdal.extent[3] - gdal.extent[1];
        for (int q = 0; q < 40; ++q) {
            const double x = gdal.extent[0] + u(random) * w, y = gdal.extent[1] + u(random) * h;
            const DRect query(x, y + s(random) * h, x + s(random) * w, y);
            // Two different expectations: bounded holds the records whose envelope meets the query
            // and is used for SearchRect, filtered holds what GDAL's own spatial filter returns
            // and is used for SearchRegion.
            std::set<int32_t> bounded, filtered;
            for (size_t i = 0; i < gdal.features.size(); ++i) {
                OGREnvelope e;
                OGR_G_GetEnvelope(gdal.features[i].geometry, &e);
                if (RectsIntersect(DRect(e.MinX, e.MaxY, e.MaxX, e.MinY), query)) bounded.insert(static_cast<int32_t>(i));
            }
            OGR_L_SetSpatialFilterRect(layer, query.xmin, query.ymin, query.xmax, query.ymax);
            OGR_L_ResetReading(layer);
            while (OGRFeatureH f = OGR_L_GetNextFeature(layer)) {
                filtered.insert(recordOf.at(OGR_F_GetFID(f)));
                OGR_F_Destroy(f);
            }

            ComPtr<IRecset> scan, quick;
            ASSERT_EQ(plain->SearchRect(query, scan.put()), 1);
            const std::vector<int32_t> scanned = WalkIds(scan.get());
            // Without an index the result must match exactly, so a record too many fails here as
            // much as one missing.
            EXPECT_EQ(std::set<int32_t>(scanned.begin(), scanned.end()), bounded);
            ASSERT_EQ(indexed->SearchRect(query, quick.put()), 1);
            const std::vector<int32_t> cells = WalkIds(quick.get());
            const std::set<int32_t> cellSet(cells.begin(), cells.end());
            // This is checked in one direction only. The index may offer extra records from the
            // same cells, but a record it leaves out could not be recovered by any later test.
            for (int32_t id : bounded) EXPECT_TRUE(cellSet.count(id)) << "record " << id << " missing from the index";

            for (CMiTabDS* source : {plain.get(), indexed.get()}) {
                ComPtr<CRectangleSearchRegion> region(new CRectangleSearchRegion);
                region->Init(query);
                const SearchArgs args(region.get(), SearchArgs::kIntersect);
                ComPtr<IRecset> found;
                std::set<int32_t> ids;
                // A search that finds nothing may return no cursor. The set then stays empty,
                // which is right if GDAL's filter found nothing either.
                if (source->SearchRegion(args, found.put()) && found) {
                    const std::vector<int32_t> walked = WalkIdsFromCurrent(found.get());
                    ids.insert(walked.begin(), walked.end());
                }
                EXPECT_EQ(ids, filtered) << (source == plain.get() ? "without" : "with") << " the index";
            }
        }
        GDALClose(ds);
    }
}

// An index older than the table's data, or built for another table, is not
// used; BuildSpatialIndex makes it fresh again.
TEST(MiTabSourceTest, StaleIndexIsIgnored) {
    KORVEL_REQUIRE_DATA(original, "r-cran-sf/nc.shp");
    TempFolder temp;
    const std::string path = (temp.Path() / "NC.TAB").string();
    ASSERT_TRUE(Ogr2Ogr(original, path, {"-unsetFieldWidth"}));
    ASSERT_EQ(BuildSpatialIndex(FromUtf8(path), 0), 1);
    ASSERT_TRUE(temp.Has("NC.ttx"));
    EXPECT_TRUE(OpenTable(path)->HasIndex());
    // A full hour ahead, so the result does not depend on how finely the file system records times
    // or on how quickly the files were written.
    const auto later = std::chrono::system_clock::now() + std::chrono::hours(1);
    ASSERT_TRUE(SetLastWriteTime(temp.Wide("NC.dat"), later)) << "the data changed after the index";
    EXPECT_FALSE(OpenTable(path)->HasIndex());
    ASSERT_EQ(BuildSpatialIndex(FromUtf8(path), 0), 1);
    // The rebuilt index carries the present time and would still be older than the data file,
    // which is dated an hour ahead. Giving both files the same time makes it usable, so an equal
    // time counts as fresh.
    ASSERT_TRUE(SetLastWriteTime(temp.Wide("NC.ttx"), later));
    EXPECT_TRUE(OpenTable(path)->HasIndex());
}

// The automatic depth of a table's index stops growing as the shapefile
// index's does: 5,000 points would otherwise ask for depth 11.
TEST(MiTabSourceTest, AutomaticIndexDepthIsCapped) {
    TempFolder temp;
    std::string csv = "WKT,n\n";
    // The points form a grid of 100 columns and 50 rows, all at different places: i = 257 becomes
    // the point (57, 2).
    for (int i = 0; i < 5000; ++i)
        csv += "\"POINT (" + std::to_string(i % 100) + " " + std::to_string(i / 100) + ")\"," + std::to_string(i) + "\n";
    const std::string path = TableFromCsv(temp, "grid", csv);
    ASSERT_EQ(BuildSpatialIndex(FromUtf8(path), 0), 1);
    // The header starts with five characters of signature, then the record count at offset 5 and
    // the depth at offset 9, four bytes each, 13 in all. The numbers are not aligned, so they are
    // copied out with memcpy.
    const std::string header = ReadFile(temp.Path() / "grid.ttx").substr(0, 13);
    ASSERT_EQ(header.substr(0, 5), "STX10");
    int32_t count = 0, depth = 0;
    std::memcpy(&count, header.data() + 5, 4);
    std::memcpy(&depth, header.data() + 9, 4);
    EXPECT_EQ(count, 5000);
    EXPECT_EQ(depth, 10);
}

TEST(MiTabSourceTest, ProjectionFileBesideTheTable) {
    KORVEL_REQUIRE_DATA(original, "r-cran-sf/nc.shp");
    TempFolder temp;
    const std::string path = (temp.Path() / "nc.tab").string();
    ASSERT_TRUE(Ogr2Ogr(original, path, {"-unsetFieldWidth"}));
    EXPECT_EQ(OpenTable(path)->GetCoordSys(), nullptr) << "the table's own CoordSys is not read";
    // The shapefile's projection text is placed beside the table under the extension TPJ, in
    // capitals, while the table's own name is in lower case. The table is opened again afterwards
    // to pick it up.
    std::filesystem::copy_file(std::filesystem::path(original).replace_extension(".prj"), temp.Path() / "nc.TPJ");
    auto table = OpenTable(path);
    ASSERT_NE(table->GetCoordSys(), nullptr);
}

// A global counter, since GDAL's error handler is a plain function pointer and cannot carry a
// captured variable.
int gReaderMessages = 0;
void CountMessage(CPLErr, CPLErrorNum, const char*) { ++gReaderMessages; }

TEST(MiTabSourceTest, WhatDoesNotOpen) {
    KORVEL_REQUIRE_DATA(original, "r-cran-sf/nc.shp");
    TempFolder temp;
    ASSERT_TRUE(Ogr2Ogr(original, (temp.Path() / "nc.tab").string(), {"-unsetFieldWidth"}));
    // A table whose attribute file is gone.
    for (const char* ext : {".tab", ".map", ".id"})
        std::filesystem::copy_file(temp.Path() / (std::string("nc") + ext), temp.Path() / (std::string("broken") + ext));
    // A table whose map file is gone: GDAL reads it as a table without
    // geometry.
    for (const char* ext : {".tab", ".dat", ".id"})
        std::filesystem::copy_file(temp.Path() / (std::string("nc") + ext), temp.Path() / (std::string("nomap") + ext));
    // A file with a valid first line and no table definition, an empty file and a folder with a
    // table's extension cover names that exist but hold nothing to open.
    temp.Write("junk.tab", "!table\n!version 300\nnothing here\n");
    temp.Write("empty.mif", "");
    std::filesystem::create_directory(temp.Path() / "folder.tab");

    // The reader's complaints never reach the process's handler.
    CPLErrorHandler previous = CPLSetErrorHandler(CountMessage);
    gReaderMessages = 0;
    for (const char* name : {"broken.tab", "nomap.tab", "junk.tab", "empty.mif", "folder.tab", "missing.tab", ""}) {
        ComPtr<IGeoDS> source;
        EXPECT_EQ(CreateMapInfoSource(temp.Wide(name), source.put()), 0) << name;
        // A refusal must also leave the output pointer empty, so a caller that tests the pointer
        // alone is not misled.
        EXPECT_FALSE(source);
    }
    EXPECT_EQ(gReaderMessages, 0);
    std::u16string refusal;
    ComPtr<IGeoDS> unmapped;
    // The optional third argument receives the reason. It names the missing map file rather than
    // the table that was asked for.
    EXPECT_EQ(CreateMapInfoSource(temp.Wide("nomap.tab"), unmapped.put(), &refusal), 0);
    EXPECT_EQ(refusal, temp.Wide("nomap.map") + u" was not found.");
    // GDAL itself does complain about the broken table.
    const char* drivers[] = {"MapInfo File", nullptr};
    // The counting handler is still installed for this call. Without this direct attempt, the zero
    // counted above could mean merely that GDAL had nothing to say.
    GDALDatasetH direct = GDALOpenEx((temp.Path() / "broken.tab").c_str(), GDAL_OF_VECTOR, drivers, nullptr, nullptr);
    if (direct) GDALClose(direct);
    CPLSetErrorHandler(previous);
    EXPECT_GT(gReaderMessages, 0) << "the case should make the reader complain";

    // Through the vector-file opener a table opens after the shapefile
    // attempt, which leaves its message.
    ComPtr<IGeoDS> source;
    char16_t error[kOpenErrorCapacity] = {};
    ASSERT_EQ(OpenVectorDataSource(temp.Wide("nc.tab"), u"", source.put(), error), 1);
    EXPECT_EQ(source->GetSourceKind(), SourceKind::MapInfo);
}

// Several threads reading one table and its copy at once read what one
// thread reads alone.
TEST(MiTabSourceTest, ConcurrentReadersAgree) {
    KORVEL_REQUIRE_DATA(original, "r-cran-sf/nc.shp");
    TempFolder temp;
    const std::string a = (temp.Path() / "a.tab").string(), b = (temp.Path() / "b.mif").string();
    ASSERT_TRUE(CopyCounties(original, {a, b}));
    auto first = OpenTable(a), second = OpenTable(b);
    ASSERT_TRUE(first && second);
    // Builds one string from field 4 and the last digit of the part count of every record. A
    // record that fails to read adds nothing, so it shows as a difference. Each call has its own
    // shape, so threads share just the table.
    auto walk = [](CMiTabDS* table) {
        std::u16string all;
        ComPtr<CShapeImpl> shape(new CShapeImpl());
        for (int r = 0; r < table->GetRecordCount(); ++r) {
            ComPtr<IShapeAttr> record;
            CIStr name;
            if (table->ReadShape(r, shape.get()) && table->GetAttributes(r, record.put()) && record->GetString(4, &name))
                all += name.Text() + u"|" + std::u16string(1, char16_t(u'0' + shape->GetPartCount() % 10));
        }
        return all;
    };
    const std::u16string expected = walk(first.get());
    // Both files must agree on one thread first. A later difference can then be put down to
    // reading at the same time and not to the format.
    ASSERT_EQ(walk(second.get()), expected);
    // The vector has its full size before the threads start, so each writes to its own element and
    // nothing is moved meanwhile. Odd numbers read the TAB table and even ones the MIF table,
    // three threads on each.
    std::vector<std::u16string> results(6);
    std::vector<std::thread> threads;
    for (size_t i = 0; i < results.size(); ++i)
        threads.emplace_back([&, i] { results[i] = walk(i % 2 ? first.get() : second.get()); });
    // All threads must be joined before the results are compared, and before the vector goes away,
    // as destroying a running std::thread ends the program.
    for (std::thread& t : threads) t.join();
    for (const std::u16string& r : results) EXPECT_EQ(r, expected);
}

}  // namespace
}  // namespace korvel
