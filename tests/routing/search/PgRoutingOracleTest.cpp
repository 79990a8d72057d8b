// Routes on pgRouting's sample network (scripts/fetch-test-data) against
// the pgr_dijkstra results its documentation publishes for the directed
// graph. Every edge but 17 and 18 is 1 m long and costs 1 there, so the
// published edges and aggregate costs are ours, less the bits of the first
// and last edge the points leave out.
#include "platform/comrt/WideString.h"
#include "routing/builder/CRouteNetBuilder.h"
#include "routing/net/CRouteLoader.h"
#include "routing/route/CRouteListImpl.h"
#include "support/TempFolder.h"
#include "support/TestData.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <vector>

namespace {

using namespace korvel;

TEST(PgRoutingOracle, DirectedDijkstraResultsFromTheDocumentation) {
    const char* root = std::getenv("KORVEL_TEST_DATA");
    const std::filesystem::path edges =
        root ? std::filesystem::path(root) / "routing/pgrouting/edges.shp" : std::filesystem::path();
    if (edges.empty() || !std::filesystem::exists(edges)) KORVEL_DATA_SKIP() << "run scripts/fetch-test-data";
    testsupport::TempFolder folder;
    for (const char* ext : {".shp", ".shx", ".dbf"})
        std::filesystem::copy_file(edges.parent_path() / (std::string("edges") + ext),
                                   folder.Path() / (std::string("edges") + ext));
    CRouteNetBuilder builder;
    builder.SetMapUnit(9001);
    builder.SetOneWayRoadField(u"ONEWAY");
    builder.SetFromToValue(u"FT");
    builder.SetToFromValue(u"TF");
    ASSERT_EQ(builder.BuildNetwork(folder.Wide("edges.shp"), folder.Wide("edges.RTN"), nullptr), 1);
    CRouteLoader loader;
    ASSERT_EQ(loader.OpenNetwork(folder.Wide("edges.shp"), nullptr, u""), 1);
    ComPtr<IRouteList> list;
    ASSERT_EQ(CreateRouteList(loader, list.put()), 1);
    list->SetDistanceUnit(9001);
    list->SetMaxDistance(0.01);

    const struct {
        const char* query;
        CPointFloat64 start, end;
        std::vector<int32_t> edges;  // pgRouting's edge ids
        double aggCost;              // published, vertex to vertex
        double left;                 // what the points leave out
    } cases[] = {
        // pgr_Dijkstra(6, 10): 4, 8, 9, 16, 3 (3 is driven against its
        // digitised direction only, so the end piece comes from vertex 15).
        // The start lies 0.001 before vertex 6 and the end 0.001 before 10.
        {"6 to 10", {2, 0.999}, {3.001, 1}, {1, 4, 8, 9, 16, 3}, 5, 0},
        // pgr_Dijkstra(ARRAY[6, 1], 17), from 1: 6, 7, 8, 11, 13. The way
        // through 10 and 12 costs the same; ties are not compared.
        {"1 to 17", {0.001, 2}, {3.999, 3}, {}, 5, 0.002},
        // ... and from 6: 4, 8, 11, 13, forced by the end on 13.
        {"6 to 17", {2, 0.999}, {3.999, 3}, {1, 4, 8, 11, 13}, 4, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.query);
        ASSERT_EQ(list->FindRoute(c.start, c.end), 1);
        std::vector<int32_t> ids;
        for (int i = 0; i < list->GetSegmentCount(); ++i) ids.push_back(list->GetSegmentId(i) + 1);
        if (!c.edges.empty()) {
            EXPECT_EQ(ids, c.edges);
        } else {
            ASSERT_FALSE(ids.empty());
            EXPECT_EQ(ids.front(), 6);
            EXPECT_EQ(ids.back(), 13);
        }
        EXPECT_NEAR(list->GetRouteDistance(), c.aggCost - c.left, 1e-9);
    }
}

}  // namespace
