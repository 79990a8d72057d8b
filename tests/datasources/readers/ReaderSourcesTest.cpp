// The sources over host readers: a table reader (DataTableDS) and a
// spatial reader (CSpatialDS), fed by readers over the real tables, read
// and search as GDAL reads the shapefiles; the hidden geometry column,
// edits, the spatial reader's calls, and that every reader is released
// exactly once, also when one fails midway.
#include "datasources/SearchArgs.h"
#include "datasources/regions/CRectangleSearchRegion.h"
#include "datasources/support/OgrOracle.h"
#include "datasources/virtual/CSpatialDS.h"
#include "datasources/virtual/DataTableDS.h"
#include "support/RealDatabase.h"
#include "support/AdoSupport.h"
#include "support/SqliteReaders.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <set>

namespace korvel {
namespace {

using testsupport::LoadRows;
using testsupport::ReaderLog;
using testsupport::SqliteRows;
using testsupport::SqliteSpatial;
using testsupport::SqliteTable;

// countries: ogc_fid, GEOMETRY (WKB), pop_est, continent, name, iso_a3, gdp_md_est
constexpr const char* kCountries = "SELECT * FROM countries ORDER BY ogc_fid";

// The geometry, x and y arguments are reader column numbers, with -1 where the storage kind has no
// such column. The source takes ownership of the reader, while the rows are shared, so a test can
// keep them and look at edits. The log has to outlive the source, which may release its reader as
// late as its destruction.
ComPtr<DataTableDS> TableSource(std::shared_ptr<SqliteRows> rows, int32_t storage, int32_t geometry, int32_t x,
                                int32_t y, ReaderLog* log) {
    return ComPtr<DataTableDS>(new DataTableDS(TableReaderPtr(new SqliteTable(std::move(rows), storage, geometry, x, y, log))));
}

// Uses EXPECT because ASSERT returns without a value and so can't be used in a function that
// returns one. A failed read is reported and the text is returned as it stands.
std::string Text(IShapeAttr* a, int field) {
    CIStr text;
    EXPECT_EQ(a->GetString(field, &text), 1);
    return ToUtf8(text.Text());
}

// ogc_fid - 1 of each record a cursor walks: the shapefile's feature id.
std::set<int32_t> FidIds(IRecset* cursor, int fidField) {
    // A set, because the comparison is about which records were found and not about their order.
    std::set<int32_t> ids;
    for (int more = cursor->MoveFirst(); more; more = cursor->MoveNext()) {
        ComPtr<IShapeAttr> a;
        int32_t fid = 0;
        // A record that can't be read is left out here without a message; it shows up as a missing
        // id in the caller's comparison.
        if (cursor->GetAttributes(a.put()) && a->GetInteger(fidField, &fid)) ids.insert(fid - 1);
    }
    return ids;
}

TEST(ReaderSourcesTest, TableReaderReadsAsGdal) {
    KORVEL_REQUIRE_DATABASE(db);
    const auto expected = testsupport::ReadWithOgr(db.CountriesShp());
    ReaderLog log;
    {
        ComPtr<DataTableDS> source =
            TableSource(std::make_shared<SqliteRows>(LoadRows(db.Path(), kCountries, 1)), ReaderStorageWkb, 1, -1, -1, &log);
        EXPECT_EQ(source->GetShapeKind(), ShapeKind::Polygon);
        // Starts as a unit square that is not empty, so the check below proves that GetExtent
        // changed it.
        DRect extent(0, 1, 1, 0);
        source->GetExtent(&extent);
        EXPECT_TRUE(extent.IsEmpty());
        // The geometry column is no field: field 1 is reader column 2.
        ASSERT_EQ(source->GetFieldCount(), 6);
        CIStr name;
        source->GetFieldName(1, &name);
        EXPECT_EQ(name.Text(), u"pop_est");
        EXPECT_EQ(source->GetFieldType(2), FieldType::Char);  // 100 becomes text
        IDirectAccess* access = source->Access();
        ASSERT_EQ(access->GetRecordCount(), expected.count);
        for (int32_t i = 0; i < access->GetRecordCount(); ++i) {
            DRect bounds;
            ASSERT_EQ(access->GetBounds(i, &bounds), 1);
            // The boxes are compared exactly, without a tolerance: the coordinates must come
            // through the blob unchanged.
            EXPECT_EQ(bounds, *expected.envelopes[size_t(i)]) << i;
            ComPtr<IShapeAttr> a;
            ASSERT_EQ(access->GetAttributes(i, a.put()), 1);
            // Source field 0 is ogc_fid, which the shapefile doesn't have, so source field n
            // matches value n - 1 there: field 1 against value 0, and field 3 against value 2.
            double pop = 0;
            EXPECT_EQ(a->GetDouble(1, &pop), 1);
            EXPECT_EQ(pop, expected.values[size_t(i)][0].real);
            EXPECT_EQ(Text(a.get(), 3), expected.values[size_t(i)][2].text);
            Variant id;
            a->GetFeatureID(id.ptr());
            EXPECT_EQ(id.vt(), VT_I4);
            // The feature id is the record's position counted from 0, not its ogc_fid, which is
            // one higher.
            EXPECT_EQ(id.get().lVal, i);
        }
        // One attribute object per source: both answer for the last record asked.
        ComPtr<IShapeAttr> third, fifth;
        access->GetAttributes(3, third.put());
        access->GetAttributes(5, fifth.put());
        // The object fetched for record 3 now gives the name of record 5. Code that needs two
        // records side by side must copy the values of the first before asking for the second.
        EXPECT_EQ(Text(third.get(), 3), expected.values[5][2].text);

        // The order is x-min, y-max, x-max, y-min: longitudes -10 to 30 and latitudes 35 to 60.
        const DRect europe(-10, 60, 30, 35);
        ComPtr<CRectangleSearchRegion> region(new CRectangleSearchRegion);
        region->Init(europe);
        ComPtr<IRecset> found;
        ASSERT_EQ(source->SearchRegion(SearchArgs(region.get(), SearchArgs::kIntersect), found.put()), 1);
        // Field 0 is ogc_fid; FidIds subtracts 1 from it to get the ids that GDAL's own spatial
        // filter gives.
        EXPECT_EQ(FidIds(found.get(), 0), testsupport::OgrSpatialFilterIds(db.CountriesShp(), europe));
        // Close releases the reader right away, while the source still exists. The same count
        // after the block shows that destroying the source doesn't release it again.
        source->Close();
        EXPECT_EQ(log.released, 1);
        // A closed source can still be asked: it answers that it has no fields.
        EXPECT_EQ(source->GetFieldCount(), 0);
    }
    EXPECT_EQ(log.released, 1);
}

TEST(ReaderSourcesTest, XYAndShapeDataStorage) {
    KORVEL_REQUIRE_DATABASE(db);
    ReaderLog log;
    const auto cities = testsupport::ReadWithOgr(db.CitiesShp());
    // Column 0 is the name, so X and Y are columns 1 and 2, and the geometry column is -1.
    ComPtr<DataTableDS> xy = TableSource(
        std::make_shared<SqliteRows>(LoadRows(db.Path(), "SELECT name, x, y FROM cities_xy ORDER BY ogc_fid", -1)),
        ReaderStorageXY, -1, 1, 2, &log);
    EXPECT_EQ(xy->GetShapeKind(), ShapeKind::Point);
    EXPECT_EQ(xy->GetFieldCount(), 3);  // X and Y stay fields
    for (int32_t i = 0; i < xy->Access()->GetRecordCount(); ++i) {
        DRect bounds;
        ASSERT_EQ(xy->Access()->GetBounds(i, &bounds), 1);
        // The box of a point has no width or height, so this compares the coordinates themselves.
        EXPECT_EQ(bounds, *cities.envelopes[size_t(i)]);
    }

    const auto nc = testsupport::ReadWithOgr(db.NcShp());
    ComPtr<DataTableDS> shapes = TableSource(
        std::make_shared<SqliteRows>(LoadRows(db.Path(), "SELECT NAME, SHP_DATA FROM nc ORDER BY ogc_fid", -1)),
        ReaderStorageShapeData, 1, -1, -1, &log);
    EXPECT_EQ(shapes->GetShapeKind(), ShapeKind::Polygon);
    // An ASSERT, because the loop below uses the expected count as its bound for both sides.
    ASSERT_EQ(shapes->Access()->GetRecordCount(), nc.count);
    for (int32_t i = 0; i < nc.count; ++i) {
        DRect bounds;
        ASSERT_EQ(shapes->Access()->GetBounds(i, &bounds), 1);
        EXPECT_EQ(bounds, *nc.envelopes[size_t(i)]);
    }
}

TEST(ReaderSourcesTest, EditsGoToTheReader) {
    ReaderLog log;
    // The test keeps its own reference to the rows the reader works on, so each edit can be
    // checked where it arrives.
    auto rows = std::make_shared<SqliteRows>();
    rows->names = {u"ID", u"X", u"Y", u"NAME"};
    rows->types = {2, 3, 3, 100};
    for (int i = 0; i < 3; ++i) {
        rows->rows.push_back({Variant(int32_t{i}), Variant(double(i)), Variant(double(i)), Variant(u"n")});
        // The boxes run parallel to the rows, so every row gets an entry, here a default one.
        rows->bounds.emplace_back();
    }
    rows->names[3] = std::u16string(100, u'N');  // the longest name a reader may write
    ComPtr<DataTableDS> source = TableSource(rows, ReaderStorageXY, -1, 1, 2, &log);
    CIStr longName;
    ASSERT_EQ(source->GetFieldName(3, &longName), 1);
    EXPECT_EQ(longName.Text(), rows->names[3]);
    IDirectAccess* access = source->Access();
    const Variant name(u"renamed");
    // With X/Y storage no column is hidden, so field 3 is also reader column 3.
    EXPECT_EQ(access->SetFieldValue(1, 3, &name.get()), 1);
    EXPECT_EQ(rows->rows[1][3].ToText(), u"renamed");
    ComPtr<IShape> point;
    ASSERT_EQ(access->GetShapeObject(2, point.put()), 1);
    // The point comes from record 2, so it is (2, 2). Writing it to record 0 changes that row's X
    // from 0 to 2, which shows that a shape edit ends up in the coordinate columns.
    EXPECT_EQ(access->SetShape(0, point.get()), 1);
    EXPECT_EQ(rows->rows[0][1].ToDouble(), 2.0);
    EXPECT_EQ(access->Delete(0), 1);
    // The count follows the deletion at once, before Update is called.
    EXPECT_EQ(access->GetRecordCount(), 2);
    EXPECT_EQ(access->Update(), 1);
}

// A row without geometry (a NULL blob, or a NULL X) and a row with an
// infinite coordinate read as the null shape; neither has a box, so a
// search over everything leaves both out.
TEST(ReaderSourcesTest, RowsWithoutGeometryOrBox) {
    testsupport::TempFolder temp;
    const std::string path = (temp.Path() / "gaps.sqlite").string();
    // A unit square at (0, 0); NULL; the point (-infinity, 2); the point (4, 2).
    testsupport::MakeDatabase(path, "CREATE TABLE gaps (name TEXT, GEOMETRY BLOB, x REAL, y REAL);"
                                    "INSERT INTO gaps VALUES ('square', x'01030000000100000005000000"
                                    "00000000000000000000000000000000000000000000F03F0000000000000000"
                                    "000000000000F03F000000000000F03F0000000000000000000000000000F03F"
                                    "00000000000000000000000000000000', 1, 1);"
                                    "INSERT INTO gaps VALUES ('null', NULL, NULL, 3);"
                                    "INSERT INTO gaps VALUES ('far', x'0101000000000000000000F0FF0000000000000040', 9e999, 2);"
                                    "INSERT INTO gaps VALUES ('point', x'010100000000000000000010400000000000000040', 4, 2);");
    const struct {
        const char* name;
        // Reader column numbers for the same table: name 0, GEOMETRY 1, x 2 and y 3, with -1 for
        // those the storage kind doesn't use.
        int32_t storage, geometry, x, y;
        // The kind of the whole source, which need not match every row: the WKB case is Polygon
        // although its last row is a point.
        int shapeKind;
        int rowShapeKinds[4];
    } cases[] = {
        {"WKB", ReaderStorageWkb, 1, -1, -1, ShapeKind::Polygon,
         {ShapeKind::Polygon, ShapeKind::Null, ShapeKind::Null, ShapeKind::Point}},
        {"X/Y", ReaderStorageXY, -1, 2, 3, ShapeKind::Point,
         {ShapeKind::Point, ShapeKind::Null, ShapeKind::Null, ShapeKind::Point}},
    };
    ReaderLog log;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ComPtr<DataTableDS> source = TableSource(std::make_shared<SqliteRows>(LoadRows(path, "SELECT * FROM gaps", c.geometry)),
                                                 c.storage, c.geometry, c.x, c.y, &log);
        EXPECT_EQ(source->GetShapeKind(), c.shapeKind);
        IDirectAccess* access = source->Access();
        ASSERT_EQ(access->GetRecordCount(), 4);
        for (int32_t i = 0; i < 4; ++i) {
            ComPtr<IShape> shape;
            // A row without geometry is not an error. The call succeeds and hands out a shape
            // object of the null kind, so callers have to look at the type.
            ASSERT_EQ(access->GetShapeObject(i, shape.put()), 1) << i;
            EXPECT_EQ(shape->GetShapeType(), c.rowShapeKinds[i]) << i;
            DRect bounds;
            // Only the square and the last point have a box. For the two rows between them the
            // call answers 0.
            EXPECT_EQ(access->GetBounds(i, &bounds), i == 0 || i == 3 ? 1 : 0) << i;
        }
        ComPtr<IRecset> everywhere;
        // The limits are huge but finite. The two cases also differ in sign: the blob holds minus
        // infinity, while 9e999 overflows to plus infinity in SQLite.
        ASSERT_EQ(source->SearchRect(DRect(-1e300, 1e300, 1e300, -1e300), everywhere.put()), 1);
        EXPECT_EQ(testsupport::WalkIds(everywhere.get()), (std::vector<int32_t>{0, 3}));
    }
}

TEST(ReaderSourcesTest, SpatialReaderQueriesAndCursors) {
    KORVEL_REQUIRE_DATABASE(db);
    ReaderLog log;
    {
        // The source takes ownership of the reader, and the raw pointer stays only for switching
        // its behaviour. It is valid as long as the source lives.
        auto* reader = new SqliteSpatial(std::make_shared<SqliteRows>(LoadRows(db.Path(), kCountries, 1)), 1,
                                         ShapeKind::Polygon, &log);
        reader->returnsTables = false;
        ComPtr<CSpatialDS> source(new CSpatialDS(SpatialReaderPtr(reader)));
        EXPECT_EQ(source->GetShapeKind(), ShapeKind::Polygon);
        EXPECT_EQ(source->GetFieldCount(), 6);

        // The rectangle reaches the reader as x-min, y-max, y-min, x-max.
        ComPtr<IRecset> rect;
        ASSERT_EQ(source->SearchRect(DRect(10, 50, 20, 40), rect.put()), 1);
        ASSERT_EQ(log.rects.size(), 1u);
        EXPECT_EQ(log.rects[0].xmin, 10);
        EXPECT_EQ(log.rects[0].ymax, 50);
        EXPECT_EQ(log.rects[0].ymin, 40);
        EXPECT_EQ(log.rects[0].xmax, 20);
        EXPECT_EQ(log.filters.back(), u"(null)");

        // Drawing walks a cursor; it counts nothing and is its own attribute object.
        ComPtr<IRecset> draw;
        ASSERT_EQ(source->SearchRectForDraw(DRect(-10, 60, 30, 35), draw.put()), 1);
        // The count is 0 although the walk below finds records, so code that draws must walk the
        // cursor and not rely on the count.
        EXPECT_EQ(draw->GetRecordCount(), 0);
        std::set<int32_t> drawn;
        for (int more = draw->MoveFirst(); more; more = draw->MoveNext()) {
            ComPtr<IShapeAttr> a;
            ASSERT_EQ(draw->GetAttributes(a.put()), 1);
            int32_t fid = 0;
            a->GetInteger(0, &fid);
            drawn.insert(fid - 1);
            DRect bounds;
            EXPECT_EQ(draw->GetBounds(&bounds), 1);
        }
        // The expected ids come from comparing boxes, because the drawing search only has to find
        // records whose box meets the rectangle. The region search further down is held to GDAL's
        // spatial filter instead.
        std::set<int32_t> meeting;
        const auto expected = testsupport::ReadWithOgr(db.CountriesShp());
        for (size_t i = 0; i < expected.envelopes.size(); ++i)
            if (RectsIntersect(*expected.envelopes[i], DRect(-10, 60, 30, 35))) meeting.insert(int32_t(i));
        EXPECT_EQ(drawn, meeting);

        // A pass-through expression reaches Query as text.
        const DRect europe(-10, 60, 30, 35);
        ComPtr<CRectangleSearchRegion> region(new CRectangleSearchRegion);
        region->Init(europe);
        SearchArgs args(region.get(), SearchArgs::kIntersect);
        args.expressionText = u"continent = 'Europe'";
        ComPtr<IRecset> found;
        ASSERT_EQ(source->SearchRegion(args, found.put()), 1);
        EXPECT_EQ(log.filters.back(), u"continent = 'Europe'");
        // The expected ids come from the rectangle alone: the reader notes the expression but
        // doesn't narrow its rows by it.
        EXPECT_EQ(FidIds(found.get(), 0), testsupport::OgrSpatialFilterIds(db.CountriesShp(), europe));

        ComPtr<IRecset> table;
        ASSERT_EQ(source->GetTableRecords(table.put()), 1);
        EXPECT_EQ(table->GetRecordCount(), 177);
        // From here on the reader refuses to give an extent, and the source must answer with an
        // empty one instead of leaving the caller's rectangle as it was.
        reader->hasExtent = false;
        DRect extent(0, 1, 1, 0);
        source->GetExtent(&extent);
        EXPECT_TRUE(extent.IsEmpty());
    }
    // Each query may create another table or cursor, so the releases are compared with the number
    // created instead of a fixed number. The check stands outside the block so that the source and
    // all results are gone by then.
    EXPECT_EQ(log.released, log.created);
}

TEST(ReaderSourcesTest, AReaderFailingMidwayLosesNothing) {
    KORVEL_REQUIRE_DATABASE(db);
    ReaderLog log;
    {
        ComPtr<DataTableDS> source = TableSource(std::make_shared<SqliteRows>(LoadRows(db.Path(), kCountries, 1)),
                                                 ReaderStorageWkb, 1, -1, -1, &log);
        // The limit counts from the calls made so far, because building the source may already
        // have read values. The failure thus falls into the walk and not into the set-up.
        log.failValuesAfter = log.valueCalls + 40;
        ComPtr<IRecset> all;
        ASSERT_EQ(source->GetAllRecords(all.put()), 1);
        int shapes = 0, failures = 0;
        for (int more = all->MoveFirst(); more; more = all->MoveNext()) {
            ComPtr<IShape> shape;
            ComPtr<IShapeAttr> a;
            // A record counts as read only if its shape, its attributes and its name all come
            // through; a failure in any of them counts once.
            if (all->GetShape(shape.put(), 1) && all->GetAttributes(a.put())) {
                CIStr text;
                if (a->GetString(3, &text)) ++shapes;
                else ++failures;
            } else {
                ++failures;
            }
        }
        EXPECT_GT(shapes, 0);
        EXPECT_GT(failures, 0);
        // The sum shows that a failed read doesn't end the walk or skip records: all 177 are
        // visited, and each is either read or reported.
        EXPECT_EQ(shapes + failures, 177);
    }
    // The reader that failed is still released, and only once.
    EXPECT_EQ(log.released, 1);
}

}  // namespace
}  // namespace korvel
