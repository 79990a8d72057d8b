// korvel_bench_route_list [SIZE] [ROUTES]: whole routes on a road layer, side
// by side with Boost.Graph. A perturbed SIZE x SIZE street grid (300 by
// default, 10% one-way) is written as a shapefile and its network built;
// then ROUTES (1000) random pairs of points part-way along random roads:
//   korvel    the route list's FindRoute: both points snapped to the nearest
//             road, the search from either end of the start road to either
//             end of the end road, the pieces and segments of the route
//   boost     dijkstra_shortest_paths on a compressed_sparse_row_graph of the
//             same nodes and decimetre costs, from the start road's first
//             node to the end road's first node, stopping at the target,
//             loaded once
// once on the bare layer and once with the layer's own ".stx" index beside
// it. Prints seconds per contender and their ratio for each.
#include "datasources/index/BuildSpatialIndex.h"
#include "platform/comrt/WideString.h"
#include "routing/builder/CRouteNetBuilder.h"
#include "routing/net/CRouteLoader.h"
#include "routing/net/CRouteNetImpl.h"
#include "routing/route/CRouteListImpl.h"

#include <shapefil.h>

#include "BoostShortestPath.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <unistd.h>
#include <vector>

namespace {

using namespace korvel;

using bench::BoostGraph;
using bench::BoostShortestPath;

double Seconds(std::chrono::steady_clock::time_point since) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

}  // namespace

int main(int argc, char** argv) {
    const int size = argc > 1 ? std::atoi(argv[1]) : 300;
    const int routes = argc > 2 ? std::atoi(argv[2]) : 1000;
    std::mt19937 random(7);
    std::uniform_real_distribution<double> jitter(-0.3, 0.3);
    const auto folder = std::filesystem::temp_directory_path() / ("korvel-route-list-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    const std::string base = (folder / "grid").string();

    // The grid as a line layer: one road between neighbouring nodes.
    std::vector<CPointFloat64> points(size_t(size) * size);
    for (int j = 0; j < size; ++j)
        for (int i = 0; i < size; ++i) points[size_t(j) * size + i] = {i * 100.0 + jitter(random), j * 100.0 + jitter(random)};
    std::vector<std::pair<size_t, size_t>> roads;
    for (int j = 0; j < size; ++j)
        for (int i = 0; i + 1 < size; ++i) roads.emplace_back(size_t(j) * size + i, size_t(j) * size + i + 1);
    for (int j = 0; j + 1 < size; ++j)
        for (int i = 0; i < size; ++i) roads.emplace_back(size_t(j) * size + i, size_t(j + 1) * size + i);
    {
        SHPHandle shp = SHPCreate(base.c_str(), SHPT_ARC);
        DBFHandle dbf = DBFCreate(base.c_str());
        DBFAddField(dbf, "TYPE", FTString, 2, 0);
        for (size_t r = 0; r < roads.size(); ++r) {
            double x[2] = {points[roads[r].first].x, points[roads[r].second].x};
            double y[2] = {points[roads[r].first].y, points[roads[r].second].y};
            SHPObject* o = SHPCreateSimpleObject(SHPT_ARC, 2, x, y, nullptr);
            SHPWriteObject(shp, -1, o);
            SHPDestroyObject(o);
            DBFWriteStringAttribute(dbf, int(r), 0, random() % 10 == 0 ? "FT" : "");
        }
        SHPClose(shp);
        DBFClose(dbf);
    }
    const std::u16string layer = FromUtf8(base + ".shp");
    CRouteNetBuilder builder;
    builder.SetMapUnit(9001);
    builder.SetOneWayRoadField(u"TYPE");
    builder.SetFromToValue(u"FT");
    if (builder.BuildNetwork(layer, FromUtf8(base + ".RTN"), nullptr) != 1) return 1;

    // Random points part-way along random roads.
    std::uniform_int_distribution<size_t> pick(0, roads.size() - 1);
    std::uniform_real_distribution<double> along(0.1, 0.9);
    struct STrip {
        CPointFloat64 start, end;
        size_t startRoad, endRoad;
    };
    std::vector<STrip> trips;
    auto pointOn = [&](size_t road) {
        const CPointFloat64 a = points[roads[road].first], b = points[roads[road].second];
        const double t = along(random);
        return CPointFloat64{a.x + t * (b.x - a.x), a.y + t * (b.y - a.y)};
    };
    for (int q = 0; q < routes; ++q) {
        const size_t a = pick(random), b = pick(random);
        trips.push_back({pointOn(a), pointOn(b), a, b});
    }

    CRouteLoader loader;
    if (!loader.OpenNetwork(layer, nullptr, u"")) return 1;
    IRouteNet* network = loader.Network();

    // Boost's graph: the network's nodes and decimetre costs.
    auto* net = static_cast<CRouteNetImpl*>(network);
    std::vector<std::pair<size_t, size_t>> ends;
    std::vector<int32_t> costs;
    int64_t nodeCount = 0;
    for (size_t r = 0; r < roads.size(); ++r) {
        const int32_t link = network->NormalizeLinkId(int32_t(r + 1));
        int64_t head = 0, tail = 0;
        if (!net->GetLinkNodes(link, &head, &tail)) return 1;
        nodeCount = std::max({nodeCount, head + 1, tail + 1});
        ends.emplace_back(size_t(head), size_t(tail));
        costs.push_back(network->GetLinkLength(link));
        if (!network->IsOneWay(link)) {
            ends.emplace_back(size_t(tail), size_t(head));
            costs.push_back(network->GetLinkLength(link));
        }
    }
    BoostGraph graph(boost::edges_are_unsorted_multi_pass, ends.begin(), ends.end(), costs.begin(), size_t(nodeCount));
    std::vector<std::pair<size_t, size_t>> nodeTrips;
    for (const STrip& trip : trips) {
        int64_t headA = 0, tailA = 0, headB = 0, tailB = 0;
        net->GetLinkNodes(int32_t(trip.startRoad + 1), &headA, &tailA);
        net->GetLinkNodes(int32_t(trip.endRoad + 1), &headB, &tailB);
        nodeTrips.emplace_back(size_t(headA), size_t(headB));
    }
    std::vector<int64_t> distance(static_cast<size_t>(nodeCount));
    std::vector<size_t> predecessor(static_cast<size_t>(nodeCount));
    auto searchBoost = [&](size_t q) {
        BoostShortestPath(graph, nodeTrips[q].first, nodeTrips[q].second, distance, predecessor);
    };

    int status = 0;
    for (const bool withIndex : {false, true}) {
        if (withIndex && BuildSpatialIndex(layer, 0) != 1) return 1;
        ComPtr<IRouteList> list;
        const auto openStart = std::chrono::steady_clock::now();
        if (!CreateRouteList(loader, list.put())) return 1;
        const double openSeconds = Seconds(openStart);
        list->SetDistanceUnit(9001);
        list->SetMaxDistance(5);
        int found = 0;
        auto searchOurs = [&](size_t q) {
            if (list->FindRoute(trips[q].start, trips[q].end)) ++found;
        };
        // The contenders take turns in blocks of routes, so that a change in
        // the machine's load falls on both.
        constexpr size_t kBlock = 25;
        double oursSeconds = 0, boostSeconds = 0;
        auto timeBlock = [](auto& search, size_t first, size_t last) {
            const auto start = std::chrono::steady_clock::now();
            for (size_t q = first; q < last; ++q) search(q);
            return Seconds(start);
        };
        for (size_t first = 0; first < trips.size(); first += kBlock) {
            const size_t last = std::min(trips.size(), first + kBlock);
            oursSeconds += timeBlock(searchOurs, first, last);
            boostSeconds += timeBlock(searchBoost, first, last);
        }
        std::printf("grid %dx%d, %zu roads, %s: %d of %d routes found, route list opened in %.3f s\n", size, size,
                    roads.size(), withIndex ? "with .stx" : "without .stx", found, routes, openSeconds);
        std::printf("korvel %.3f s  boost %.3f s  ratio %.2f\n", oursSeconds, boostSeconds, oursSeconds / boostSeconds);
        if (found < routes / 2) status = 1;
    }
    std::filesystem::remove_all(folder);
    return status;
}
