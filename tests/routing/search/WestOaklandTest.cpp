// West Oakland's real streets (scripts/fetch-test-data): path lengths found
// by the network's search against networkx's Dijkstra over a graph built
// independently from the same shapefile (read with shapelib, nodes keyed by
// exact end points, lengths in whole decimetres, one-way by the OSM tag).
#include "platform/comrt/WideString.h"
#include "routing/builder/CRouteNetBuilder.h"
#include "routing/net/CRouteLoader.h"
#include "routing/support/PythonOracle.h"
#include "support/TempFolder.h"
#include "support/TestData.h"

#include <shapefil.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace {

using namespace korvel;

// Nodes are pairs of coordinate texts, compared as strings, so both input files must print a point
// the same way. A DiGraph holds one edge per ordered pair of nodes, so of several roads between
// the same two nodes the shortest stays: 500 then 420 leaves 420. Each query prints one number, -1
// when there is no path or a node has no edge.
constexpr const char* kNetworkxScript = R"(
import sys, networkx as nx
g = nx.DiGraph()
for line in open(sys.argv[1]):
    x0, y0, x1, y1, dm, kind = line.split()
    a, b, dm = (x0, y0), (x1, y1), int(dm)
    for u, v in ([(a, b)] if kind == "1" else [(b, a)] if kind == "-1" else [(a, b), (b, a)]):
        if not g.has_edge(u, v) or g[u][v]["w"] > dm:
            g.add_edge(u, v, w=dm)
for line in open(sys.argv[2]):
    sx, sy, ex, ey = line.split()
    try:
        print(nx.shortest_path_length(g, (sx, sy), (ex, ey), weight="w"))
    except (nx.NetworkXNoPath, nx.NodeNotFound):
        print(-1)
)";

// Seventeen significant digits tell any two different doubles apart, so road ends meet in the
// script's graph only where their coordinates are exactly equal.
std::string Coordinate(double v) {
    char text[40];
    std::snprintf(text, sizeof text, "%.17g", v);
    return text;
}

TEST(WestOakland, PathLengthsAgreeWithNetworkx) {
    const char* root = std::getenv("KORVEL_TEST_DATA");
    const std::filesystem::path roads =
        root ? std::filesystem::path(root) / "routing/west-oakland/roads.shp" : std::filesystem::path();
    if (roads.empty() || !std::filesystem::exists(roads)) KORVEL_DATA_SKIP() << "run scripts/fetch-test-data";
    if (!testsupport::HavePythonModule("networkx")) GTEST_SKIP() << "python3-networkx missing";
    testsupport::TempFolder folder;
    CRouteNetBuilder builder;
    builder.SetMapUnit(9001);
    builder.SetOneWayRoadField(u"oneway");
    builder.SetFromToValue(u"yes");
    builder.SetToFromValue(u"-1");
    ASSERT_EQ(builder.BuildNetwork(FromUtf8(roads.string()), folder.Wide("wo.RTN"), nullptr), 1);
    CRouteLoader loader;
    ASSERT_EQ(loader.OpenNetwork(FromUtf8(roads.string()), nullptr, folder.Wide("wo.RTN")), 1);
    IRouteNet* network = loader.Network();

    // The peer's graph, straight from the file.
    SHPHandle shp = SHPOpen(roads.string().c_str(), "rb");
    DBFHandle dbf = DBFOpen(roads.string().c_str(), "rb");
    ASSERT_TRUE(shp && dbf);
    const int oneway = DBFGetFieldIndex(dbf, "oneway");
    int count = 0;
    SHPGetInfo(shp, &count, nullptr, nullptr, nullptr);
    struct Ends {
        std::string first, last;
    };
    std::vector<Ends> ends(static_cast<size_t>(count));
    {
        // The inner scope closes the stream, so the edges are flushed to disk before the script
        // reads them.
        std::ofstream edges(folder.Path() / "edges.txt");
        for (int i = 0; i < count; ++i) {
            SHPObject* o = SHPReadObject(shp, i);
            ASSERT_TRUE(o && o->nVertices >= 2);
            double metres = 0;
            for (int k = 1; k < o->nVertices; ++k)
                metres += std::hypot(o->padfX[k] - o->padfX[k - 1], o->padfY[k] - o->padfY[k - 1]);
            // Without the field every road counts as two-way. The tag values tested below must
            // stay the ones given to the builder above.
            const std::string tag = oneway >= 0 ? DBFReadStringAttribute(dbf, i, oneway) : "";
            ends[size_t(i)] = {Coordinate(o->padfX[0]) + " " + Coordinate(o->padfY[0]),
                               Coordinate(o->padfX[o->nVertices - 1]) + " " + Coordinate(o->padfY[o->nVertices - 1])};
            // Truncates rather than rounds: 56.78 m gives 567 decimetres, not 568. The lengths are
            // compared exactly, so rounding here would break the match.
            edges << ends[size_t(i)].first << ' ' << ends[size_t(i)].last << ' ' << int64_t(std::trunc(metres * 10))
                  << ' ' << (tag == "yes" ? "1" : tag == "-1" ? "-1" : "0") << '\n';
            SHPDestroyObject(o);
        }
    }
    SHPClose(shp);
    DBFClose(dbf);

    // Random pairs of roads, from the node each road's edge starts at.
    std::mt19937 random(11);
    std::uniform_int_distribution<int> pick(0, count - 1);
    std::vector<int64_t> ours;
    {
        std::ofstream queries(folder.Path() / "queries.txt");
        for (int q = 0; q < 60; ++q) {
            const int a = pick(random), b = pick(random);
            // Shapefile records count from 0 and link ids from 1. A negative normalized id means
            // the edge starts at the road's last point, which picks the end written to the query.
            int32_t start = network->NormalizeLinkId(a + 1), startSide = 1;
            int32_t end = network->NormalizeLinkId(b + 1), endSide = 1;
            // Written before the search, which takes both ids by address, while their signs still
            // tell the end.
            queries << (start < 0 ? ends[size_t(a)].last : ends[size_t(a)].first) << ' '
                    << (end < 0 ? ends[size_t(b)].last : ends[size_t(b)].first) << '\n';
            ComPtr<IRouteRes> result;
            // Stays -1 when no route is found, the script's own answer for that case; a route
            // without arcs sums to 0.
            int64_t total = -1;
            if (network->FindRoute(&start, &startSide, &end, &endSide, SRouteOptions(), result.put()) && result) {
                total = 0;
                for (int i = 0; i < result->GetArcCount(); ++i) total += result->GetArcLength(i);
            }
            ours.push_back(total);
        }
    }
    int status = 0;
    std::vector<int64_t> theirs;
    // The numbers come back as doubles, which hold whole decimetres of this size exactly, so the
    // cast loses nothing.
    for (double length : testsupport::RunPythonOracle(folder.Path(), kNetworkxScript, {"edges.txt", "queries.txt"}, &status))
        theirs.push_back(int64_t(length));
    EXPECT_EQ(status, 0);
    // Compares counts as well as values, so a script that stops early fails here too.
    EXPECT_EQ(ours, theirs);
    int found = 0;
    for (int64_t length : ours) found += length > 0;
    // Two lists of only -1 and 0 would also agree, so more than 20 of the 60 pairs must have a
    // route of positive length.
    EXPECT_GT(found, 20);
}

}  // namespace
