// WKB against other programs: GDAL's reading of the same shapefiles, and
// GEOS's writer in both byte orders.
#include "geometry/encoding/WkbReader.h"
#include "geometry/encoding/WkbWriter.h"
#include "geometry/planar/Measures.h"

#include "geometry/support/GeosOracle.h"
#include "geometry/support/ShapeTestSupport.h"
#include "support/TempFolder.h"
#include "support/TestData.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <sstream>

using namespace korvel;
using namespace korvel::testsupport;

namespace {

const char* const kPolygonFiles[] = {kNcShp, kNaturalEarthShp};

ComPtr<CShapeImpl> Parse(const std::vector<uint8_t>& bytes) {
    ComPtr<CShapeImpl> shape;
    ParseWkbShape(bytes.data(), bytes.size(), shape.put());
    return shape;
}

std::vector<uint8_t> FromHex(const std::string& hex) {
    std::vector<uint8_t> out;
    for (size_t i = 0; i + 1 < hex.size(); i += 2) out.push_back(uint8_t(std::stoi(hex.substr(i, 2), nullptr, 16)));
    return out;
}

// GDAL's WKB of every feature, in file order, through ogr2ogr's PostgreSQL
// dump (hex WKB, no SRID). Empty when GDAL is not installed.
std::vector<std::vector<uint8_t>> GdalWkb(const std::filesystem::path& shp) {
    TempFolder folder;
    const std::filesystem::path sql = folder.Path() / "dump.sql";
    const std::string command = "ogr2ogr -f PGDump '" + sql.string() + "' '" + shp.string() +
                                "' -lco SRID=0 -lco CREATE_TABLE=NO -lco DROP_TABLE=OFF -lco GEOMETRY_NAME=g "
                                "-nlt GEOMETRY -select '' > /dev/null 2>&1";
    std::vector<std::vector<uint8_t>> out;
    if (std::system(command.c_str()) != 0) return out;
    std::ifstream in(sql);
    std::string line;
    while (std::getline(in, line)) {
        const size_t at = line.find("VALUES ('");
        if (at == std::string::npos) continue;
        const size_t start = at + 9;
        out.push_back(FromHex(line.substr(start, line.find('\'', start) - start)));
    }
    return out;
}

// Rings as point sequences, sorted, so that grouping order does not matter.
Parts SortedRings(IShape* shape) {
    Parts rings = PartsOf(shape);
    std::sort(rings.begin(), rings.end(), [](const Ring& a, const Ring& b) {
        return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](auto& p, auto& q) {
            return p.x < q.x || (p.x == q.x && p.y < q.y);
        });
    });
    return rings;
}

// Every polygon GDAL reads from the real shapefiles reads back through our
// WKB reader with exactly the coordinates of our own shapefile record, and
// our WKB of the record is the same geometry as GDAL's: the same polygons
// with the same holes, so islands and lakes come out as GDAL groups them.
TEST(WkbPeers, GdalPolygonsMatchOurRecordsAndGrouping) {
    Geos geos;
    int checked = 0;
    int multiPart = 0;
    for (const char* file : kPolygonFiles) {
        const auto path = TestDataFile(file);
        if (path.empty()) continue;
        const auto gdal = GdalWkb(path);
        if (gdal.empty()) GTEST_SKIP() << "ogr2ogr not available";
        const auto records = ReadShapefile(path);
        ASSERT_EQ(gdal.size(), records.size()) << file;
        for (size_t i = 0; i < records.size(); ++i) {
            SCOPED_TRACE(testing::Message() << file << " feature " << i);
            auto theirs = Parse(gdal[i]);
            ASSERT_TRUE(theirs);
            EXPECT_EQ(SortedRings(theirs.get()), SortedRings(records[i].get()));

            std::vector<uint8_t> ours;
            ASSERT_EQ(ShapeToWkbBuffer(records[i].get(), ours), 1);
            auto g1 = geos.FromWkb(ours);
            auto g2 = geos.FromWkb(gdal[i]);
            ASSERT_TRUE(g1 && g2);
            GEOSNormalize_r(geos.handle(), g1.get());
            GEOSNormalize_r(geos.handle(), g2.get());
            // GDAL writes a Polygon where one suffices; a MultiPolygon of one
            // is the same geometry.
            if (GEOSGetNumGeometries_r(geos.handle(), g1.get()) == 1 &&
                geos.TypeId(g1.get()) == GEOS_MULTIPOLYGON)
                g1 = geos.Own(GEOSGeom_clone_r(geos.handle(), GEOSGetGeometryN_r(geos.handle(), g1.get(), 0)));
            EXPECT_EQ(GEOSEqualsExact_r(geos.handle(), g1.get(), g2.get(), 0), 1);

            // The same area through our WKB and GEOS as from the record.
            double area = 0;
            ShapeArea(records[i].get(), &area);
            EXPECT_NEAR(geos.Area(g1.get()), area, 1e-12 * area);
            if (records[i]->GetPartCount() > 1) ++multiPart;
            ++checked;
        }
    }
    if (checked == 0) KORVEL_DATA_SKIP() << "KORVEL_TEST_DATA not available";
    EXPECT_EQ(checked, 277);
    EXPECT_GE(multiPart, 36);
}

// GEOS rewrites our WKB in both byte orders; both read back to the same
// coordinates, parts and ring types as our own bytes.
TEST(WkbPeers, GeosRewritesReadBackExactly) {
    Geos geos;
    int checked = 0;
    for (const char* file : kPolygonFiles) {
        const auto path = TestDataFile(file);
        if (path.empty()) continue;
        for (const auto& record : ReadShapefile(path)) {
            std::vector<uint8_t> ours;
            ASSERT_EQ(ShapeToWkbBuffer(record.get(), ours), 1);
            auto mine = Parse(ours);
            ASSERT_TRUE(mine);
            auto g = geos.FromWkb(ours);
            ASSERT_TRUE(g);
            for (int order : {0, 1}) {
                const std::vector<uint8_t> rewritten = geos.ToWkb(g.get(), order);
                auto back = Parse(rewritten);
                ASSERT_TRUE(back) << checked;
                EXPECT_EQ(PartsOf(back.get()), PartsOf(mine.get())) << checked;
                EXPECT_EQ(RingTypesOf(back.get()), RingTypesOf(mine.get())) << checked;
                if (order == 1) {
                    EXPECT_EQ(rewritten, ours) << checked;
                }
            }
            ++checked;
        }
    }
    if (checked == 0) KORVEL_DATA_SKIP() << "KORVEL_TEST_DATA not available";
}

}  // namespace
