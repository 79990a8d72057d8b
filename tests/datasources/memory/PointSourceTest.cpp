// The in-memory point source: the records each type makes of one point
// list, their attributes, rectangle and region searches against a scan,
// and the shapefile the DynamicPoints export writes, read back by GDAL and
// shpdump.
#include "datasources/IRecset.h"
#include "datasources/SearchArgs.h"
#include "datasources/memory/CPointDataSource.h"
#include "datasources/memory/CPointDS.h"
#include "datasources/regions/CCircleSearchRegion.h"
#include "datasources/support/DataSourceTestSupport.h"
#include "datasources/support/OgrOracle.h"
#include "geometry/shape/CShapeImpl.h"
#include "platform/comrt/BStr.h"
#include "platform/comrt/WideString.h"
#include "support/TempFolder.h"

#include <cpl_conv.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <set>

namespace korvel {
namespace {

using Points = std::vector<CPointFloat64>;

// Each point's label and tag end in its index in the list, so a record's label tells which point
// it came from. The type is set after the points are in, so records have to follow the type in
// force when they are read.
ComPtr<CPointDS> Source(int type, const Points& points) {
    ComPtr<CPointDS> source(new CPointDS());
    int n = 0;
    for (const CPointFloat64& p : points) {
        const std::u16string number = FromUtf8(std::to_string(n++));
        source->AddPoint(SPoint{p.x, p.y, u"label " + number, u"tag " + number});
    }
    source->SetType(type);
    return source;
}

// A failed read leaves kind at -2 and returns no points. A record that can be read but holds no
// points also returns an empty list, so only the kind tells the two apart.
Points RecordPoints(CPointDS* source, int record, int* kind) {
    ComPtr<CShapeImpl> shape(new CShapeImpl());
    *kind = -2;
    if (!source->ReadShape(record, shape.get())) return {};
    *kind = shape->GetShapeType();
    int count = 0;
    shape->GetPointCount(&count);
    Points points(static_cast<size_t>(count));
    int copied = 0;
    // With no points the vector's data pointer may be null, so the copy is skipped.
    if (count) shape->GetPoints(0, points.data(), count, &copied);
    return points;
}

std::u16string Label(CPointDS* source, int record) {
    ComPtr<IShapeAttr> attributes;
    if (!source->GetAttributes(record, attributes.put()) || !attributes) return u"<none>";
    CIStr text;
    attributes->GetString(0, &text);
    return text.Text();
}

struct RecordCase {
    const char* reason;
    int type;
    Points input;
    int records;
    int record;          // the record looked at
    int kind;            // its shape kind
    Points shape;        // its points
    const char16_t* label;
};

TEST(PointSource, RecordsOfEachType) {
    const Points triangle{{0, 0}, {1, 0}, {1, 1}};
    const Points closed{{0, 0}, {1, 0}, {1, 1}, {0, 0}};
    // Segment r joins points r and r + 1 and carries the label of point r, so three points make
    // two segments and record 1 runs from (1, 0) to (1, 1) as "label 1". A polygon takes the whole
    // list as one record labelled by point 0; the three corners come back as four points, the last
    // repeating (0, 0).
    const RecordCase cases[] = {
        {"points: one record each", 0, triangle, 3, 1, ShapeKind::Point, {{1, 0}}, u"label 1"},
        {"lines: segments of neighbours", 1, triangle, 2, 1, ShapeKind::Line, {{1, 0}, {1, 1}}, u"label 1"},
        {"lines: one point makes none", 1, {{5, 5}}, 0, 0, -2, {}, u"<none>"},
        {"polygon: closed by the first point", 2, triangle, 1, 0, ShapeKind::Polygon, closed, u"label 0"},
        {"polygon: already closed stays four points", 2, closed, 1, 0, ShapeKind::Polygon, closed, u"label 0"},
        {"polygon: no points, one record without attributes", 2, {}, 1, 0, ShapeKind::Polygon, {}, u"<none>"},
        {"records past the end fail", 0, triangle, 3, 3, -2, {}, u"<none>"},
    };
    for (const RecordCase& c : cases) {
        SCOPED_TRACE(c.reason);
        ComPtr<CPointDS> source = Source(c.type, c.input);
        EXPECT_EQ(source->GetRecordCount(), c.records);
        int kind = 0;
        const Points points = RecordPoints(source.get(), c.record, &kind);
        EXPECT_EQ(kind, c.kind);
        // The loop below indexes the expected points by the size of the read ones, so a mismatch
        // has to stop the test here.
        ASSERT_EQ(points.size(), c.shape.size());
        for (size_t i = 0; i < points.size(); ++i) EXPECT_EQ(points[i], c.shape[i]) << i;
        EXPECT_EQ(Label(source.get(), c.record), c.label);
    }
}

TEST(PointSource, TypeExtentClearAndFeatureIds) {
    ComPtr<CPointDS> source = Source(0, {{2, 3}, {-1, 7}});
    // Type 3 is outside the 0 to 2 used for points, lines and polygon. The shape kind reads 0, yet
    // the extent and the records still come from the points.
    source->SetType(3);
    EXPECT_EQ(source->GetShapeKind(), 0);
    DRect extent;
    source->GetExtent(&extent);
    // Rectangles are given as left, top, right, bottom with y growing upwards: the smallest x is
    // -1, the largest y 7, the largest x 2 and the smallest y 3.
    EXPECT_EQ(extent, DRect(-1, 7, 2, 3));
    source->Clear();
    EXPECT_EQ(source->GetRecordCount(), 0);
    source->GetExtent(&extent);
    EXPECT_TRUE(extent.IsEmpty());
    // Ids are positions: after Clear the next point is record 0 again.
    source->AddPoint(SPoint{9, 9, u"again", u""});
    source->GetExtent(&extent);
    // A single point gives an extent of no width and no height.
    EXPECT_EQ(extent, DRect(9, 9, 9, 9));
    ComPtr<IRecset> all;
    ASSERT_TRUE(source->GetAllRecords(all.put()));
    EXPECT_EQ(testsupport::WalkIds(all.get()), std::vector<int32_t>{0});
}

TEST(PointSource, FieldsAndTypedReads) {
    ComPtr<CPointDS> source(new CPointDS());
    // Numbers are read from the front of the text and stop at the first character that does not
    // fit. The integer skips the blanks and ends at the decimal point, giving -12, while the
    // double also takes the exponent: -12.5 times 10 is -125.
    source->AddPoint(SPoint{0, 0, u"  -12.5e1 km", u"7 days"});
    EXPECT_EQ(testsupport::FieldName(source.get(), 0), "LABEL");
    EXPECT_EQ(testsupport::FieldName(source.get(), 1), "TAG");
    EXPECT_EQ(source->GetFieldWidth(1), 50);
    EXPECT_EQ(source->GetFieldType(0), FieldType::Char);
    // The fields are 0 and 1; an index past them reads as type 0.
    EXPECT_EQ(source->GetFieldType(2), 0);
    ComPtr<IShapeAttr> a;
    ASSERT_TRUE(source->GetAttributes(0, a.put()));
    int32_t i = 0;
    double d = 0;
    a->GetInteger(0, &i);
    a->GetDouble(0, &d);
    EXPECT_EQ(i, -12);
    EXPECT_EQ(d, -125.0);
    a->GetInteger(1, &i);
    EXPECT_EQ(i, 7);
    VARIANT v;
    VariantInit(&v);
    ASSERT_TRUE(a->GetValue(1, &v));
    // The string member of the variant is valid only under this type, so a mismatch ends the test
    // before it is read.
    ASSERT_EQ(v.vt, VT_BSTR);
    EXPECT_EQ(std::u16string(v.bstrVal, SysStringLen(v.bstrVal)), u"7 days");
    // The variant owns the string it was given, and clearing it frees that string.
    VariantClear(&v);
}

// Order and repeats are lost here, which suits comparison with a scan; the cursor test below
// compares lists where order matters.
std::set<int32_t> Ids(const std::vector<int32_t>& ids) { return {ids.begin(), ids.end()}; }

// The fixed seed makes each run draw the same points and queries. Only types 0 and 1 are tried,
// since a polygon source has a single record.
TEST(PointSource, SearchesEqualAScan) {
    std::mt19937 rng(11);
    std::uniform_real_distribution<double> at(0, 100);
    Points points;
    for (int i = 0; i < 5000; ++i) points.push_back({at(rng), at(rng)});
    for (int type : {0, 1}) {
        SCOPED_TRACE(type);
        // Here the type is set before any point is added, so the record count grows with each add.
        ComPtr<CPointDS> source = Source(type, {});
        for (size_t i = 0; i < points.size(); ++i) {
            source->AddPoint(SPoint{points[i].x, points[i].y, u"", u""});
            // Searches between the adds see every point added so far.
            if (i % 1700 != 0) continue;
            ComPtr<IRecset> found;
            // The query spans the whole range the coordinates are drawn from, so it has to find
            // each record. It runs at i = 0, 1700 and 3400; the first time a line source has one
            // point and no record, and the search must still succeed with nothing to walk.
            ASSERT_TRUE(source->SearchRect(DRect(0, 100, 100, 0), found.put()));
            EXPECT_EQ(testsupport::WalkIds(found.get()).size(), static_cast<size_t>(source->GetRecordCount()));
        }
        for (int q = 0; q < 20; ++q) {
            const double x = at(rng), y = at(rng);
            const DRect query(x, y + 7, x + 9, y);
            std::set<int32_t> expected;
            for (int r = 0; r < source->GetRecordCount(); ++r) {
                DRect bounds;
                source->GetBounds(r, &bounds);
                // A segment counts by its bounding rectangle: a slanted one is expected even when
                // only its box, and not the line itself, meets the query.
                if (RectsIntersect(bounds, query)) expected.insert(r);
            }
            ComPtr<IRecset> found;
            ASSERT_TRUE(source->SearchRect(query, found.put()));
            EXPECT_EQ(Ids(testsupport::WalkIds(found.get())), expected);
        }
    }
    // Within 5 of (50, 50): the points a distance test picks.
    ComPtr<CPointDS> source = Source(0, points);
    ComPtr<CCircleSearchRegion> circle(new CCircleSearchRegion());
    circle->Init({50, 50}, 5);
    std::set<int32_t> expected;
    // For points, meeting the circle is the same as lying no farther than the radius from its
    // centre, so this plain test can stand in for the region search. It would not hold for
    // segments, hence type 0.
    for (int r = 0; r < static_cast<int>(points.size()); ++r)
        if (std::hypot(points[r].x - 50, points[r].y - 50) <= 5) expected.insert(r);
    ComPtr<IRecset> found;
    ASSERT_TRUE(source->SearchRegion(SearchArgs(circle.get(), SearchArgs::kIntersect), found.put()));
    EXPECT_EQ(Ids(testsupport::WalkIdsFromCurrent(found.get())), expected);
}

// The cursor of an indexed search: records in ascending order, moves only
// to records it holds, nothing read past its end.
TEST(PointSource, IndexedCursorWalksItsRecordsOnly) {
    ComPtr<CPointDS> source = Source(0, {{5, 5}, {50, 50}, {6, 6}, {7, 70}, {8, 8}});
    ComPtr<IRecset> found;
    // Records 0, 2 and 4 lie inside. Record 3 has a fitting x of 7, but its y of 70 keeps it out.
    ASSERT_TRUE(source->SearchRect(DRect(0, 10, 10, 0), found.put()));
    EXPECT_EQ(found->GetRecordCount(), 3);
    EXPECT_EQ(testsupport::WalkIds(found.get()), (std::vector<int32_t>{0, 2, 4}));
    VARIANT id;
    VariantInit(&id);
    EXPECT_EQ(found->GetFeatureID(&id), 0) << "past the end after the walk";
    const struct {
        int32_t feature;
        int moved;
    } moves[] = {{2, 1}, {1, 0}, {4, 1}, {9, 0}, {-1, 0}};
    for (const auto& m : moves) {
        VARIANT wanted;
        VariantInit(&wanted);
        wanted.vt = VT_I4;
        wanted.lVal = m.feature;
        EXPECT_EQ(found->MoveToFeature(&wanted), m.moved) << m.feature;
    }
    // The refused moves left the cursor on record 4, the last one it reached.
    ASSERT_TRUE(found->GetFeatureID(&id));
    EXPECT_EQ(id.lVal, 4);
    DRect bounds;
    ASSERT_TRUE(found->GetBounds(&bounds));
    EXPECT_EQ(bounds, DRect(8, 8, 8, 8));
    // The source emptied under the cursor: nothing is read.
    source->Clear();
    // The cursor still stands on record 4, but its bounds are asked of the source, which no longer
    // has that record.
    EXPECT_EQ(found->GetBounds(&bounds), 0);
    ComPtr<IShape> shape;
    EXPECT_EQ(found->GetShape(shape.put(), 0), 0);
}

// Each case writes its own shapefile, named after its reason, and reads it back with independent
// tools. The exported fields are Tag then Label, the reverse of the source's own order, so index 1
// is the label in the checks below.
TEST(PointSource, ExportReadsBackInGdalAndShpdump) {
    testsupport::TempFolder folder;
    struct ExportCase {
        const char* reason;
        int type;
        Points points;
        int records;
        const char* geometry;
    };
    const ExportCase cases[] = {
        {"points", 0, {{1, 2}, {3, 4}, {5, 6}}, 3, "POINT (3 4)"},
        {"segments", 1, {{1, 2}, {3, 4}, {5, 6}}, 2, "LINESTRING (3 4,5 6)"},
        {"polygon", 2, {{0, 0}, {0, 1}, {1, 1}}, 1, nullptr},
    };
    for (const ExportCase& c : cases) {
        SCOPED_TRACE(c.reason);
        ComPtr<CPointDS> source(new CPointDS());
        for (size_t i = 0; i < c.points.size(); ++i)
            source->AddPoint(SPoint{c.points[i].x, c.points[i].y, u"Zoë " + FromUtf8(std::to_string(i)), u"t"});
        source->SetType(c.type);
        const std::string path = (folder.Path() / (std::string(c.reason) + ".shp")).string();
        ASSERT_NO_THROW(ExportPointRecords(source.get(), FromUtf8(path)));

        const testsupport::OgrLayer read = testsupport::ReadWithOgr(path);
        EXPECT_EQ(read.count, c.records);
        ASSERT_EQ(read.fields.size(), 2u);
        EXPECT_EQ(read.fields[0].name, "Tag");
        EXPECT_EQ(read.fields[1].name, "Label");
        // The first row is read next, so an empty result has to stop the test here.
        ASSERT_FALSE(read.values.empty());
        // Written in the ANSI page (1252), read back by its code page mark.
        EXPECT_EQ(read.values[0][1].text, "Zo\xC3\xAB 0");
        testsupport::OgrDataset ds(path);
        OGRFeatureDefnH defn = OGR_L_GetLayerDefn(ds.Layer());
        EXPECT_EQ(OGR_Fld_GetWidth(OGR_FD_GetFieldDefn(defn, 0)), 40);
        EXPECT_EQ(OGR_Fld_GetWidth(OGR_FD_GetFieldDefn(defn, 1)), 100);
        if (c.geometry) {
            // Shapefile feature ids start at 0, so this is the second record: the point (3, 4), or
            // the segment from (3, 4) to (5, 6). The caller owns both the feature and the text
            // made from it, and releases them below.
            OGRFeatureH f = OGR_L_GetFeature(ds.Layer(), 1);
            ASSERT_TRUE(f);
            char* wkt = nullptr;
            OGR_G_ExportToWkt(OGR_F_GetGeometryRef(f), &wkt);
            EXPECT_STREQ(wkt, c.geometry);
            CPLFree(wkt);
            OGR_F_Destroy(f);
        } else {
            // The polygon file has one record and so no feature 1; its layer extent is compared
            // instead.
            EXPECT_EQ(read.extent, DRect(0, 1, 1, 0));
        }
        // The shpdump check runs only where the shell finds that tool, so a machine without it
        // still passes.
        if (std::system("command -v shpdump > /dev/null 2>&1") == 0) {
            EXPECT_EQ(std::system(("shpdump '" + path + "' > /dev/null 2>&1").c_str()), 0);
        }
    }
}

// Export returns S_OK even when it fails and reports the outcome through its second argument. That
// variable starts as true, so the first false must have been written by the call.
TEST(PointSource, FailedExportLeavesNoFiles) {
    testsupport::TempFolder folder;
    // A polygon of no points has a record without attributes: the export
    // fails after the files were started.
    ComPtr<CPointDataSource> object = ComPtr<CPointDataSource>::Adopt(NewObject<CPointDataSource>());
    object->put_Type(mcPolygonLayer);
    const BStr path(folder.Wide("empty.shp"));
    VARIANT_BOOL written = VARIANT_TRUE;
    EXPECT_EQ(object->Export(path.get(), &written), S_OK);
    EXPECT_EQ(written, VARIANT_FALSE);
    // Files started before the failure have to be gone again.
    EXPECT_TRUE(std::filesystem::is_empty(folder.Path()));

    // A folder that does not exist.
    object->put_Type(mcPointLayer);
    // With a point present there is a record to write, so this failure comes from the path and not
    // from an empty source.
    object->AddPoint(1, 1, nullptr, nullptr);
    const BStr nowhere(folder.Wide("missing/points.shp"));
    EXPECT_EQ(object->Export(nowhere.get(), &written), S_OK);
    EXPECT_EQ(written, VARIANT_FALSE);
    // The missing folder must not have been created either.
    EXPECT_TRUE(std::filesystem::is_empty(folder.Path()));
}

}  // namespace
}  // namespace korvel
