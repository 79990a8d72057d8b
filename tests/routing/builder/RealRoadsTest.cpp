// Networks of real roads (scripts/fetch-test-data): West Oakland's OSM
// streets split where they cross, and pgRouting's sample network. The
// network's counts, as rtn-info prints them, must equal what GDAL counts in
// the same shapefiles.
#include "routing/builder/CRouteNetBuilder.h"

#include "platform/comrt/WideString.h"
#include "routing/net/CRouteNetImpl.h"
#include "support/TempFolder.h"
#include "support/TestData.h"

#include <gdal.h>
#include <ogr_api.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>

namespace {

using namespace korvel;
using testsupport::TempFolder;

std::filesystem::path RoutingData(const std::string& file) {
    const char* root = std::getenv("KORVEL_TEST_DATA");
    return root ? std::filesystem::path(root) / "routing" / file : std::filesystem::path();
}

// One integer answered by an OGR SQL statement over a shapefile.
int64_t OgrCount(const std::filesystem::path& shapefile, const std::string& sql, const char* dialect = nullptr) {
    GDALAllRegister();
    GDALDatasetH ds = GDALOpenEx(shapefile.string().c_str(), GDAL_OF_VECTOR, nullptr, nullptr, nullptr);
    EXPECT_TRUE(ds);
    if (!ds) return -1;
    OGRLayerH result = GDALDatasetExecuteSQL(ds, sql.c_str(), nullptr, dialect);
    int64_t count = -1;
    if (result) {
        OGRFeatureH feature = OGR_L_GetNextFeature(result);
        if (feature) count = OGR_F_GetFieldAsInteger64(feature, 0);
        OGR_F_Destroy(feature);
        GDALDatasetReleaseResultSet(ds, result);
    }
    GDALClose(ds);
    return count;
}

// The distinct end points of the layer's lines, counted by SQLite.
int64_t OgrEndPointCount(const std::filesystem::path& shapefile, const std::string& layer) {
    return OgrCount(shapefile,
                    "SELECT COUNT(*) FROM (SELECT ST_X(ST_StartPoint(geometry)), ST_Y(ST_StartPoint(geometry)) FROM " +
                        layer + " UNION SELECT ST_X(ST_EndPoint(geometry)), ST_Y(ST_EndPoint(geometry)) FROM " + layer +
                        ")",
                    "SQLite");
}

// rtn-info's "name value" lines.
std::map<std::string, int64_t> RtnInfo(const std::filesystem::path& network) {
    std::map<std::string, int64_t> values;
    FILE* pipe = popen(("\"" RTN_INFO_TOOL "\" \"" + network.string() + "\"").c_str(), "r");
    if (!pipe) return values;
    char name[64];
    long long value = 0;
    while (std::fscanf(pipe, "%63s %lld", name, &value) == 2) values.emplace(name, value);
    EXPECT_EQ(pclose(pipe), 0);
    return values;
}

TEST(RealRoads, WestOakland) {
    const auto roads = RoutingData("west-oakland/roads.shp");
    if (roads.empty() || !std::filesystem::exists(roads)) KORVEL_DATA_SKIP() << "run scripts/fetch-test-data";
    TempFolder folder;
    CRouteNetBuilder builder;
    builder.SetMapUnit(9001);
    builder.SetOneWayRoadField(u"oneway");
    builder.SetFromToValue(u"yes");
    builder.SetToFromValue(u"-1");
    ASSERT_EQ(builder.BuildNetwork(FromUtf8(roads.string()), folder.Wide("wo.RTN"), nullptr), 1);
    auto info = RtnInfo(folder.Path() / "wo.RTN");
    EXPECT_EQ(info["links"], OgrCount(roads, "SELECT COUNT(*) FROM roads"));
    EXPECT_EQ(info["one-way-links"], OgrCount(roads, "SELECT COUNT(*) FROM roads WHERE oneway = 'yes'"));
    EXPECT_EQ(info["nodes"], OgrEndPointCount(roads, "roads"));
    EXPECT_EQ(info["map-unit"], 9001);
    // Total length against GDAL's, both truncated per link to decimetres.
    const int64_t gdalDecimetres = OgrCount(roads, "SELECT SUM(CAST(ST_Length(geometry) * 10 AS INTEGER)) FROM roads", "SQLite");
    EXPECT_EQ(info["total-length-dm"], gdalDecimetres);
    // Loading and saving again gives the same bytes.
    auto network = ComPtr<CRouteNetImpl>(new CRouteNetImpl());
    ASSERT_EQ(network->Load(folder.Wide("wo.RTN")), 1);
    ASSERT_EQ(network->Save(folder.Wide("again.RTN")), 1);
    std::ifstream a(folder.Path() / "wo.RTN", std::ios::binary), b(folder.Path() / "again.RTN", std::ios::binary);
    const std::string first((std::istreambuf_iterator<char>(a)), {}), second((std::istreambuf_iterator<char>(b)), {});
    EXPECT_EQ(first, second);
    EXPECT_GT(first.size(), 1000u);
}

TEST(RealRoads, PgRoutingSampleNetwork) {
    const auto edges = RoutingData("pgrouting/edges.shp");
    if (edges.empty() || !std::filesystem::exists(edges)) KORVEL_DATA_SKIP() << "run scripts/fetch-test-data";
    TempFolder folder;
    CRouteNetBuilder builder;
    builder.SetMapUnit(9001);
    builder.SetOneWayRoadField(u"ONEWAY");
    builder.SetFromToValue(u"FT");
    builder.SetToFromValue(u"TF");
    ASSERT_EQ(builder.BuildNetwork(FromUtf8(edges.string()), folder.Wide("pg.RTN"), nullptr), 1);
    auto info = RtnInfo(folder.Path() / "pg.RTN");
    EXPECT_EQ(info["links"], OgrCount(edges, "SELECT COUNT(*) FROM edges"));
    EXPECT_EQ(info["one-way-links"], OgrCount(edges, "SELECT COUNT(*) FROM edges WHERE oneway <> ''"));
    // 17 vertices, as pgr_extractVertices finds them: the edge ending at
    // x = 1.999999999999 meets no other.
    EXPECT_EQ(info["nodes"], 17);
    EXPECT_EQ(info["nodes"], OgrEndPointCount(edges, "edges"));
    auto network = ComPtr<CRouteNetImpl>(new CRouteNetImpl());
    ASSERT_EQ(network->Load(folder.Wide("pg.RTN")), 1);
    // Edges 2 and 3 are one-way against their digitised direction.
    for (int32_t link : {2, 3}) EXPECT_EQ(network->NormalizeLinkId(link), -link);
    for (int32_t link : {5, 11, 12, 13}) EXPECT_EQ(network->NormalizeLinkId(link), link);
    EXPECT_EQ(network->GetLinkLength(17), 14);  // 1.499999999999 m
}

}  // namespace
