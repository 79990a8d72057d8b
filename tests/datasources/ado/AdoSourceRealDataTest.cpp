// Database layers over real data: tables made by ogr2ogr from the Natural
// Earth and North Carolina shapefiles (WKB, X/Y and ShapeData geometry)
// read through a host-made recordset give the records, bounds, values and
// search results GDAL reads from the shapefiles themselves.
#include "datasources/SearchArgs.h"
#include "datasources/ado/CADODS.h"
#include "datasources/ado/CDataSource.h"
#include "datasources/regions/CRectangleSearchRegion.h"
#include "datasources/support/OgrOracle.h"
#include "support/AdoSupport.h"
#include "support/RealDatabase.h"

#include <gtest/gtest.h>

#include <set>

#include "platform/comrt/WideString.h"

namespace korvel {
namespace {

using testsupport::ConnectionTo;
using testsupport::OpenRecordset;
using testsupport::OgrLayer;
using testsupport::ReadWithOgr;

// One case of the table-driven tests below: a query and the shapefile its rows must agree with.
// The shapefile is named by a pointer to a const member function, so the array can be a plain
// constant; a test applies it to its own database as (db.*table.shapefile)().
struct Table {
    const char* name;
    const char16_t* sql;
    const std::string& (testsupport::RealDatabase::*shapefile)() const;
    int shapeKind;
};

// The queries sort by ogc_fid because the tests match by position: row n of the recordset is
// compared with record n of the shapefile, and feature ids with zero-based record numbers. Both
// tests that loop over this array use its entries for searches or record walks, so a new entry has
// to suit both.
const Table kTables[] = {
    {"countries (WKB)", u"SELECT * FROM countries ORDER BY ogc_fid", &testsupport::RealDatabase::CountriesShp,
     ShapeKind::Polygon},
    {"cities (X/Y)", u"SELECT * FROM cities_xy ORDER BY ogc_fid", &testsupport::RealDatabase::CitiesShp,
     ShapeKind::Point},
    {"cities (WKB)", u"SELECT * FROM cities ORDER BY ogc_fid", &testsupport::RealDatabase::CitiesShp, ShapeKind::Point},
    {"nc (WKB)", u"SELECT ogc_fid, NAME, FIPS, BIR74, SID79, GEOMETRY FROM nc ORDER BY ogc_fid",
     &testsupport::RealDatabase::NcShp, ShapeKind::Polygon},
    {"nc (ShapeData)", u"SELECT ogc_fid, NAME, FIPS, BIR74, SID79, SHP_DATA FROM nc ORDER BY ogc_fid",
     &testsupport::RealDatabase::NcShp, ShapeKind::Polygon},
    // Polygons whose table also has numeric x and y fields: GDAL's geometry
    // column decides, the fields stay attributes.
    {"nc with x and y fields (WKB)", u"SELECT * FROM nc_xy ORDER BY ogc_fid", &testsupport::RealDatabase::NcShp,
     ShapeKind::Polygon},
    // Lines in a column only geometry_columns names.
    {"roads (WKB in \"shape\")", u"SELECT * FROM roads ORDER BY ogc_fid", &testsupport::RealDatabase::RoadsShp,
     ShapeKind::Line},
};

// Gives null if the recordset does not open or the layer is refused, so callers assert on the
// result before using it. The recordset pointer held here ends with the function; the source must
// keep its own hold on the rows.
ComPtr<IGeoDS> OpenLayer(const testsupport::RealDatabase& db, const char16_t* sql) {
    ComPtr<_Recordset> rs = OpenRecordset(sql, ConnectionTo(db.Path()));
    ComPtr<IGeoDS> source;
    if (rs) {
        EXPECT_TRUE(OpenAdoLayer(rs.get(), DRect(), false, source.put()));
    }
    return source;
}

// Gathers ids into a set, so comparisons are about which rows were found and not about their
// order. A null cursor gives the empty set. With fromCurrent the walk begins on the row the cursor
// is already on, which must then be a valid one.
std::set<int32_t> Ids(IRecset* cursor, bool fromCurrent = false) {
    std::set<int32_t> ids;
    if (!cursor) return ids;
    for (int more = fromCurrent ? 1 : cursor->MoveFirst(); more; more = cursor->MoveNext()) {
        Variant id;
        EXPECT_EQ(cursor->GetFeatureID(id.ptr()), 1);
        ids.insert(id.ToInt32());
    }
    return ids;
}

// Takes the first field whose name matches without regard to case, or gives -1 when the query did
// not select such a column.
int FieldIndex(IFieldDesc* fields, const std::string& name) {
    for (int i = 0; i < fields->GetFieldCount(); ++i) {
        CIStr text;
        fields->GetFieldName(i, &text);
        if (EqualsNoCase(text.Text(), FromUtf8(name))) return i;
    }
    return -1;
}

TEST(AdoSourceRealDataTest, RecordsBoundsAndValuesAsGdalReadsTheShapefiles) {
    KORVEL_REQUIRE_DATABASE(db);
    for (const Table& table : kTables) {
        SCOPED_TRACE(table.name);
        const OgrLayer expected = ReadWithOgr((db.*table.shapefile)());
        ComPtr<IGeoDS> source = OpenLayer(db, table.sql);
        ASSERT_TRUE(source);
        ComPtr<IRecset> all;
        ASSERT_EQ(source->GetAllRecords(all.put()), 1);
        EXPECT_EQ(all->GetRecordCount(), expected.count);
        EXPECT_EQ(source->GetShapeKind(), table.shapeKind);
        // Grows row by row and must end equal to GDAL's extent. That needs Union to treat a
        // default rectangle as empty: North Carolina lies far from 0,0, and a starting point there
        // would stretch the box.
        DRect extent;
        int32_t row = 0;
        for (int more = all->MoveFirst(); more; more = all->MoveNext(), ++row) {
            // Stops a cursor that yields too many rows before it indexes past the envelopes; the
            // check after the loop catches one that yields too few.
            ASSERT_LT(row, expected.count);
            DRect bounds;
            ASSERT_EQ(all->GetBounds(&bounds), 1) << row;
            // The envelope is dereferenced without a test, so the shapefiles in kTables need a
            // geometry in each record. Doubles are compared exactly, with no tolerance.
            EXPECT_EQ(bounds, *expected.envelopes[static_cast<size_t>(row)]) << row;
            extent.Union(bounds);
            ComPtr<IShapeAttr> attributes;
            ASSERT_EQ(all->GetAttributes(attributes.put()), 1);
            for (size_t f = 0; f < expected.fields.size(); ++f) {
                // The index comes from the source's field list but is used on the attribute
                // object, so the two must number their fields alike.
                const int index = FieldIndex(source.get(), expected.fields[f].name);
                if (index < 0) continue;  // nc keeps a few columns only
                const auto& want = expected.values[static_cast<size_t>(row)][f];
                if (expected.fields[f].type == OFTString) {
                    CIStr text;
                    ASSERT_EQ(attributes->GetString(index, &text), 1);
                    EXPECT_EQ(ToUtf8(text.Text()), want.text) << row << " " << expected.fields[f].name;
                } else {
                    // Integer and real fields both come through here as doubles, so the GDAL side
                    // has to supply its integers in want.real too.
                    double value = 0;
                    ASSERT_EQ(attributes->GetDouble(index, &value), 1);
                    EXPECT_EQ(value, want.real) << row << " " << expected.fields[f].name;
                }
            }
        }
        EXPECT_EQ(row, expected.count);
        EXPECT_EQ(extent, expected.extent);
    }
}

// A host that names the table through a dataSource gets GDAL's polygons,
// not points built from the table's x and y fields.
TEST(AdoSourceRealDataTest, DataSourceOpensTheDeclaredGeometry) {
    KORVEL_REQUIRE_DATABASE(db);
    // A count of -1 means the number of rows is not pinned and must just be above zero. A
    // mcTableDirect command is a bare table name, a mcText command an SQL statement. The third
    // statement leaves the geometry column out, which is why it expects points from the same
    // table.
    const struct {
        const char16_t* command;
        eCommandType type;
        int shapeKind;
        int64_t count;
    } cases[] = {
        {u"nc_xy", mcTableDirect, ShapeKind::Polygon, 100},
        {u"select * from nc_xy where x < -80", mcText, ShapeKind::Polygon, -1},
        {u"SELECT name, x, y FROM nc_xy", mcText, ShapeKind::Point, 100},
        {u"roads", mcTableDirect, ShapeKind::Line, 66},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(ToUtf8(c.command));
        ComPtr<IDispatch> object = ComPtr<IDispatch>::Adopt(CreateDataSourceObject());
        ComPtr<IMyDataSource> described = object.query<IMyDataSource>(IID_IMyDataSource);
        ASSERT_TRUE(described);
        // ConnectionTo's result lives only to the end of this statement, so the BStr needs its own
        // copy of the text.
        const BStr connection{std::u16string_view(testsupport::ConnectionTo(db.Path()))};
        const BStr command{std::u16string_view(c.command)};
        described->put_ConnectionString(connection.get());
        described->put_CommandText(command.get());
        described->put_CommandType(c.type);
        // The same object is now asked for its recordset side, after the connection and command
        // have been set through the other interface.
        ComPtr<_Recordset> recordset = object.query<_Recordset>(IID__Recordset);
        ASSERT_TRUE(recordset);
        ComPtr<IGeoDS> source;
        ASSERT_TRUE(OpenAdoLayer(recordset.get(), DRect(), true, source.put()));
        EXPECT_EQ(source->GetShapeKind(), c.shapeKind);
        ComPtr<IRecset> all;
        ASSERT_EQ(source->GetAllRecords(all.put()), 1);
        if (c.count >= 0) {
            EXPECT_EQ(all->GetRecordCount(), c.count);
        } else {
            EXPECT_GT(all->GetRecordCount(), 0);
        }
        source->Close();
    }
}

TEST(AdoSourceRealDataTest, RectangleAndRegionSearchesSelectWhatGdalSelects) {
    KORVEL_REQUIRE_DATABASE(db);
    // Arguments run left, top, right, bottom with y growing upwards, so the second number is not
    // less than the fourth.
    const DRect rects[] = {
        DRect(-10, 60, 30, 35),                 // Europe
        DRect(-100, 50, -60, 20),               // eastern North America
        DRect(-80, 36, -78, 35),                // central North Carolina
        DRect(0, 0, 0, 0),                      // a point on the prime meridian and equator
    };
    for (const Table& table : kTables) {
        SCOPED_TRACE(table.name);
        const std::string shapefile = (db.*table.shapefile)();
        const OgrLayer expected = ReadWithOgr(shapefile);
        ComPtr<IGeoDS> source = OpenLayer(db, table.sql);
        ASSERT_TRUE(source);
        for (const DRect& rect : rects) {
            // SearchRect is held to a comparison of boxes, computed here from GDAL's envelopes;
            // records without an envelope can match nothing. The region search further down is
            // held to GDAL's own spatial filter, so the two expected sets may differ.
            std::set<int32_t> meeting;
            for (size_t i = 0; i < expected.envelopes.size(); ++i)
                if (expected.envelopes[i] && RectsIntersect(*expected.envelopes[i], rect)) meeting.insert(int32_t(i));
            ComPtr<IRecset> cursor;
            ASSERT_EQ(source->SearchRect(rect, cursor.put()), 1);
            EXPECT_EQ(Ids(cursor.get()), meeting);

            ComPtr<CRectangleSearchRegion> region(new CRectangleSearchRegion);
            region->Init(rect);
            const SearchArgs args(region.get(), SearchArgs::kIntersect);
            ComPtr<IRecset> found;
            const int ok = source->SearchRegion(args, found.put());
            const std::set<int32_t> gdal = testsupport::OgrSpatialFilterIds(shapefile, rect);
            // A region search that finds nothing does not return 1, whereas SearchRect returns 1
            // with an empty cursor. The European rectangle on the North Carolina tables takes both
            // paths.
            ASSERT_EQ(ok == 1, !gdal.empty());
            if (ok) {
                EXPECT_EQ(Ids(found.get()), gdal);
            }
        }
    }
}

}  // namespace
}  // namespace korvel
