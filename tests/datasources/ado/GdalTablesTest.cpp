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

}  // namespace
}  // namespace korvel
