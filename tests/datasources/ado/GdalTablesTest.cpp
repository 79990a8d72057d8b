// Database layers over tables ogr2ogr made: whatever the table is called
// and however the command text names it, the layer reads the geometry
// column GDAL declares, with GDAL's kind, count and extent, and never the
// table's x and y fields as points. Geometry in an encoding the source
// does not decode refuses the layer, saying why.
#include "datasources/ado/CADODS.h"
#include "support/AdoSupport.h"
#include "support/GdalTablesDatabase.h"

#include <gtest/gtest.h>

#include "platform/comrt/WideString.h"

namespace korvel {
namespace {

using testsupport::ConnectionTo;
using testsupport::GdalTablesDatabase;
using testsupport::OpenRecordset;

TEST(GdalTablesTest, EveryFormOfTheTableNameFindsGdalsGeometry) {
    KORVEL_REQUIRE_GDAL_TABLES(db);
    const struct {
        const char* table;  // as GDAL names it
        const char16_t* command;
        int options;
    } cases[] = {
        {"ny8 tracts", u"SELECT * FROM \"ny8 tracts\"", adCmdText},
        {"ny8 tracts", u"SELECT * FROM [ny8 tracts] AS t WHERE t.ogc_fid > 0", adCmdText},
        {"ny8 tracts", u"ny8 tracts", adCmdTableDirect},
        {"städte", u"select * from städte", adCmdText},
        // SQLite folds the ASCII letters only: this is städte.
        {"städte", u"SELECT * FROM STädte", adCmdText},
        {"städte", u"SELECT *\nFROM städte\nORDER BY ogc_fid", adCmdText},
        {"städte", u"SELECT *\r\n  FROM\tmain.städte", adCmdText},
        {"städte", u"städte", adCmdTableDirect},
        {"q\"uote", u"SELECT * FROM \"q\"\"uote\"", adCmdText},
        {"q\"uote", u"SELECT * FROM \"main\".\"q\"\"uote\" -- all of them", adCmdText},
        {"q\"uote", u"q\"uote", adCmdTableDirect},
        {"MixedCase", u"SELECT * FROM mixedcase", adCmdText},
        {"MixedCase", u"SELECT * /* FROM nc */ FROM MIXEDCASE", adCmdText},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(ToUtf8(c.command));
        const GdalTablesDatabase::Layer gdal = GdalTablesDatabase::GdalLayer(db.Tables(), c.table);
        ASSERT_EQ(gdal.shapeKind, ShapeKind::Polygon);
        ComPtr<_Recordset> rs = OpenRecordset(c.command, ConnectionTo(db.Tables()), c.options);
        ASSERT_TRUE(rs);
        ComPtr<IGeoDS> source;
        ASSERT_TRUE(OpenAdoLayer(rs.get(), DRect(), false, source.put()));
        EXPECT_EQ(source->GetShapeKind(), gdal.shapeKind);
        ComPtr<IRecset> all;
        ASSERT_EQ(source->GetAllRecords(all.put()), 1);
        EXPECT_EQ(all->GetRecordCount(), gdal.count);
        DRect extent;
        for (int more = all->MoveFirst(); more; more = all->MoveNext()) {
            DRect bounds;
            ASSERT_EQ(all->GetBounds(&bounds), 1);
            extent.Union(bounds);
        }
        EXPECT_EQ(extent, gdal.extent);
    }
}

TEST(GdalTablesTest, GeometryInAnotherEncodingRefusesTheLayer) {
    KORVEL_REQUIRE_GDAL_TABLES(db);
    const struct {
        const std::string* path;
        const char16_t* command;
        const char16_t* column;
        const char16_t* encoding;
    } cases[] = {
        {&db.Tables(), u"SELECT * FROM nc_wkt", u"WKT_GEOMETRY", u"WKT"},
        {&db.Tables(), u"nc_spatialite", u"GEOMETRY", u"SpatiaLite"},
        // A SpatiaLite database names the column in lower case.
        {&db.SpatiaLite(), u"SELECT * FROM nc", u"GEOMETRY", u"SpatiaLite"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(ToUtf8(c.command));
        if (c.path->empty()) continue;  // GDAL without SpatiaLite
        const bool direct = std::u16string_view(c.command).find(u' ') == std::u16string_view::npos;
        ComPtr<_Recordset> rs =
            OpenRecordset(c.command, ConnectionTo(*c.path), direct ? adCmdTableDirect : adCmdText);
        ASSERT_TRUE(rs);
        ComPtr<IGeoDS> source;
        std::u16string refusal = u"stale";
        EXPECT_FALSE(OpenAdoLayer(rs.get(), DRect(), false, source.put(), &refusal));
        EXPECT_FALSE(source);
        std::u16string quoted(1, u'"');
        quoted.append(c.column).push_back(u'"');
        EXPECT_NE(refusal.find(quoted), std::u16string::npos) << ToUtf8(refusal);
        EXPECT_NE(refusal.find(std::u16string(c.encoding) + u" geometry"), std::u16string::npos) << ToUtf8(refusal);
        EXPECT_NE(refusal.find(u"ogr2ogr -lco FORMAT=WKB"), std::u16string::npos) << ToUtf8(refusal);
    }
    // A table the source reads leaves no refusal behind.
    ComPtr<_Recordset> rs = OpenRecordset(u"SELECT * FROM städte", ConnectionTo(db.Tables()));
    ASSERT_TRUE(rs);
    ComPtr<IGeoDS> source;
    std::u16string refusal = u"stale";
    EXPECT_TRUE(OpenAdoLayer(rs.get(), DRect(), false, source.put(), &refusal));
    EXPECT_EQ(refusal, u"");
}

// Command texts SQLite reads beyond a plain SELECT from one table: the
// geometry column is found by where the result's columns come from (an
// alias, sub-query, WITH clause or join does not hide it), so the layer
// reads GDAL's geometry, never the x and y fields beside it; WKT and
// SpatiaLite geometry is refused as it is for the table itself, and a
// result without geometry says so.
TEST(GdalTablesTest, CommandTextsFindGdalsGeometryOrSayWhy) {
    KORVEL_REQUIRE_GDAL_TABLES(db);
    const struct {
        const std::string* path;
        const char16_t* command;
        const char* table;  // GDAL's table to compare with; null: refused
        std::vector<std::u16string> why;
    } cases[] = {
        {&db.Tables(), u"SELECT * FROM städte; -- all rows", "städte", {}},
        {&db.Tables(), u"SELECT * FROM (SELECT * FROM \"ny8 tracts\")", "ny8 tracts", {}},
        {&db.Tables(), u"WITH t AS (SELECT * FROM \"ny8 tracts\") SELECT * FROM t", "ny8 tracts", {}},
        {&db.Tables(), u"SELECT x, y, NAME, geom AS outline FROM MixedCase", "MixedCase", {}},
        {&db.Tables(),
         u"SELECT t.x, t.y, t.geom, m.NAME AS other FROM \"ny8 tracts\" t JOIN MixedCase m USING (ogc_fid)",
         "ny8 tracts", {}},
        {&db.Tables(), u"WITH w AS (SELECT * FROM nc_wkt) SELECT * FROM w", nullptr,
         {u"\"WKT_GEOMETRY\"", u"WKT geometry", u"ogr2ogr -lco FORMAT=WKB"}},
        {&db.Tables(), u"SELECT * FROM (SELECT * FROM nc_spatialite) s", nullptr,
         {u"\"GEOMETRY\"", u"SpatiaLite geometry"}},
        {&db.SpatiaLite(), u"WITH w AS (SELECT * FROM nc) SELECT * FROM w", nullptr,
         {u"\"GEOMETRY\"", u"SpatiaLite geometry"}},
        {&db.Tables(), u"WITH w AS (SELECT NAME, AREA FROM städte) SELECT * FROM w", nullptr,
         {u"no geometry", u"X and Y"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(ToUtf8(c.command));
        if (c.path->empty()) continue;  // GDAL without SpatiaLite
        ComPtr<_Recordset> rs = OpenRecordset(c.command, ConnectionTo(*c.path));
        ASSERT_TRUE(rs);
        ComPtr<IGeoDS> source;
        std::u16string refusal = u"stale";
        const bool opened = OpenAdoLayer(rs.get(), DRect(), false, source.put(), &refusal);
        ASSERT_EQ(opened, c.table != nullptr) << ToUtf8(refusal);
        for (const std::u16string& words : c.why)
            EXPECT_NE(refusal.find(words), std::u16string::npos) << ToUtf8(refusal);
        if (!opened) continue;
        EXPECT_EQ(refusal, u"");
        const GdalTablesDatabase::Layer gdal = GdalTablesDatabase::GdalLayer(*c.path, c.table);
        EXPECT_EQ(source->GetShapeKind(), gdal.shapeKind);
        DRect extent;
        source->GetExtent(&extent);
        EXPECT_EQ(extent, gdal.extent);
    }
    // Without a geometry column in the result, X and Y make points.
    ComPtr<_Recordset> rs = OpenRecordset(u"SELECT x, y FROM (SELECT * FROM MixedCase)", ConnectionTo(db.Tables()));
    ComPtr<IGeoDS> points;
    ASSERT_TRUE(rs && OpenAdoLayer(rs.get(), DRect(), false, points.put()));
    EXPECT_EQ(points->GetShapeKind(), ShapeKind::Point);
}

// Tables with Z, M or both (GDAL writes the Z flag for XYZ and the ISO
// codes for the others) read as GDAL's x and y, feature by feature, with
// GDAL's kind and extent.
TEST(GdalTablesTest, TablesWithZAndMReadGdalsXY) {
    KORVEL_REQUIRE_GDAL_TABLES(db);
    if (db.Measured().empty()) KORVEL_DATA_SKIP() << "storms_xyzm_feature.shp missing";
    for (const char* table : {"storms_xyz", "storms_xym", "storms_xyzm", "nc_xyz", "nc_xyzm"}) {
        SCOPED_TRACE(table);
        const GdalTablesDatabase::Layer gdal = GdalTablesDatabase::GdalLayer(db.Measured(), table);
        const std::vector<GdalTablesDatabase::Points> expected = GdalTablesDatabase::GdalPoints(db.Measured(), table);
        ASSERT_FALSE(expected.empty());
        ComPtr<_Recordset> rs =
            OpenRecordset(u"SELECT * FROM " + FromUtf8(table), ConnectionTo(db.Measured()));
        ASSERT_TRUE(rs);
        ComPtr<IGeoDS> source;
        ASSERT_TRUE(OpenAdoLayer(rs.get(), DRect(), false, source.put()));
        EXPECT_EQ(source->GetShapeKind(), gdal.shapeKind);
        DRect extent;
        source->GetExtent(&extent);
        EXPECT_EQ(extent, gdal.extent);
        ComPtr<IRecset> all;
        ASSERT_EQ(source->GetAllRecords(all.put()), 1);
        size_t record = 0;
        for (int more = all->MoveFirst(); more; more = all->MoveNext(), ++record) {
            ASSERT_LT(record, expected.size());
            ComPtr<IShape> shape;
            ASSERT_EQ(all->GetShape(shape.put(), 1), 1) << record;
            int count = 0;
            shape->GetPointCount(&count);
            GdalTablesDatabase::Points read(static_cast<size_t>(count));
            std::vector<CPointFloat64> points(static_cast<size_t>(count));
            int copied = 0;
            if (count > 0) shape->GetPoints(0, points.data(), count, &copied);
            for (int i = 0; i < copied; ++i) read[static_cast<size_t>(i)] = {points[i].x, points[i].y};
            EXPECT_EQ(read, expected[record]) << record;
        }
        EXPECT_EQ(record, expected.size());
    }
}

}  // namespace
}  // namespace korvel
