// korvel_bench_route_list [SIZE] [ROUTES]: whole routes on road layers, side
// by side with Boost.Graph, on two layers:
//   grid      a perturbed SIZE x SIZE street grid (300 by default, 10%
//             one-way) written as a shapefile
//   real      West Oakland's roads ($KORVEL_TEST_DATA/routing/west-oakland,
//             one-way by the OSM "oneway" tag), copied to a work folder
// Each layer's network is built, then ROUTES (1000; ten times as many on the
// small real layer) random pairs of points part-way along random roads are
// routed by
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

#include "BenchArguments.h"
#include "BoostShortestPath.h"
#include "StreetGrid.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using namespace korvel;
namespace fs = std::filesystem;

using bench::BoostGraph;
using bench::BoostShortestPath;

double Seconds(std::chrono::steady_clock::time_point since) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

struct STrip {
    CPointFloat64 start, end;
    int32_t startRoad, endRoad;  // record numbers
};

// Random pairs of points part-way along random roads the network links.
std::vector<STrip> RandomTrips(const std::string& layer, CRouteNetImpl* network, int count, std::mt19937& random) {
    SHPHandle shp = SHPOpen(layer.c_str(), "rb");
    if (!shp) return {};
    int records = 0;
    SHPGetInfo(shp, &records, nullptr, nullptr, nullptr);
    std::vector<std::vector<CPointFloat64>> lines;
    std::vector<int32_t> linked;
    for (int r = 0; r < records; ++r) {
        SHPObject* o = SHPReadObject(shp, r);
        std::vector<CPointFloat64> line;
        for (int i = 0; o && i < o->nVertices; ++i) line.push_back({o->padfX[i], o->padfY[i]});
        SHPDestroyObject(o);
        int64_t head = 0, tail = 0;
        if (line.size() >= 2 && network->GetLinkNodes(r + 1, &head, &tail)) linked.push_back(r);
        lines.push_back(std::move(line));
    }
    SHPClose(shp);
    std::vector<STrip> trips;
    if (linked.empty()) return trips;
    std::uniform_int_distribution<size_t> pick(0, linked.size() - 1);
    std::uniform_real_distribution<double> along(0.1, 0.9);
    auto pointOn = [&](int32_t road) {
        const auto& line = lines[size_t(road)];
        const size_t i = std::uniform_int_distribution<size_t>(1, line.size() - 1)(random);
        const double t = along(random);
        return CPointFloat64{line[i - 1].x + t * (line[i].x - line[i - 1].x),
                             line[i - 1].y + t * (line[i].y - line[i - 1].y)};
    };
    for (int q = 0; q < count; ++q) {
        const int32_t a = linked[pick(random)], b = linked[pick(random)];
        trips.push_back({pointOn(a), pointOn(b), a, b});
    }
    return trips;
}

// Routes the trips on the layer, bare and then with its ".stx", beside
// Boost; false when the layer cannot be routed or most trips find nothing.
bool RunLayer(const char* name, const std::string& layerPath, const std::vector<STrip>& trips, CRouteLoader& loader,
              double maxDistance) {
    const std::u16string layer = FromUtf8(layerPath);
    IRouteNet* network = loader.Network();
    auto* net = static_cast<CRouteNetImpl*>(network);

    // Boost's graph: the network's nodes and decimetre costs.
    SHPHandle shp = SHPOpen(layerPath.c_str(), "rb");
    if (!shp) return false;
    int records = 0;
    SHPGetInfo(shp, &records, nullptr, nullptr, nullptr);
    SHPClose(shp);
    std::vector<std::pair<size_t, size_t>> ends;
    std::vector<int32_t> costs;
    int64_t nodeCount = 0;
    for (int r = 0; r < records; ++r) {
        const int32_t link = network->NormalizeLinkId(r + 1);
        int64_t head = 0, tail = 0;
        if (!net->GetLinkNodes(link, &head, &tail)) continue;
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
        net->GetLinkNodes(trip.startRoad + 1, &headA, &tailA);
        net->GetLinkNodes(trip.endRoad + 1, &headB, &tailB);
        nodeTrips.emplace_back(size_t(headA), size_t(headB));
    }
    std::vector<int64_t> distance(static_cast<size_t>(nodeCount));
    std::vector<size_t> predecessor(static_cast<size_t>(nodeCount));
    auto searchBoost = [&](size_t q) {
        BoostShortestPath(graph, nodeTrips[q].first, nodeTrips[q].second, distance, predecessor);
    };

    bool ok = true;
    for (const bool withIndex : {false, true}) {
        if (withIndex && BuildSpatialIndex(layer, 0) != 1) return false;
        ComPtr<IRouteList> list;
        const auto openStart = std::chrono::steady_clock::now();
        if (!CreateRouteList(loader, list.put())) return false;
        const double openSeconds = Seconds(openStart);
        list->SetDistanceUnit(9001);
        list->SetMaxDistance(maxDistance);
        size_t found = 0;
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
        std::printf("%s, %d roads, %s: %zu of %zu routes found, route list opened in %.3f s\n", name, records,
                    withIndex ? "with .stx" : "without .stx", found, trips.size(), openSeconds);
        std::printf("korvel %.3f s  boost %.3f s  ratio %.2f\n", oursSeconds, boostSeconds, oursSeconds / boostSeconds);
        if (found < trips.size() / 2) ok = false;
    }
    return ok;
}

fs::path TestDataFolder() {
    const char* root = std::getenv("KORVEL_TEST_DATA");
    const char* home = std::getenv("HOME");
    return root && *root ? fs::path(root) : fs::path(home ? home : "/root") / ".cache/korvel-test-data";
}

}  // namespace

constexpr const char* kUsage =
    "usage: korvel_bench_route_list [SIZE [ROUTES]]\n"
    "  SIZE    nodes on each side of the street grid, 2 to 32768 (300)\n"
    "  ROUTES  routes on the grid, 1 to 1000000 (1000; ten times as many on West Oakland)\n";

int main(int argc, char** argv) {
    bench::AnswerHelp(argc, argv, kUsage);
    const int size = bench::CountArgument(argc, argv, 1, "SIZE", 300, 2, 32768, kUsage);
    const int routes = bench::CountArgument(argc, argv, 2, "ROUTES", 1000, 1, 1000000, kUsage);
    bench::NoMoreArguments(argc, argv, 2, kUsage);
    std::mt19937 random(7);
    const fs::path folder = fs::temp_directory_path() / ("korvel-route-list-" + std::to_string(getpid()));
    fs::create_directories(folder);
    const std::string base = (folder / "grid").string();

    // The grid as a line layer: one road between neighbouring nodes.
    const bench::SStreetGrid grid = bench::MakeStreetGrid(size, random);
    const std::vector<CPointFloat64>& points = grid.points;
    const std::vector<std::pair<size_t, size_t>>& roads = grid.roads;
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
    int status = 0;
    {
        CRouteNetBuilder builder;
        builder.SetMapUnit(9001);
        builder.SetOneWayRoadField(u"TYPE");
        builder.SetFromToValue(u"FT");
        CRouteLoader loader;
        if (builder.BuildNetwork(FromUtf8(base + ".shp"), FromUtf8(base + ".RTN"), nullptr) != 1 ||
            !loader.OpenNetwork(FromUtf8(base + ".shp"), nullptr, u""))
            return 1;
        const auto trips = RandomTrips(base + ".shp", static_cast<CRouteNetImpl*>(loader.Network()), routes, random);
        const std::string name = "grid " + std::to_string(size) + "x" + std::to_string(size);
        if (!RunLayer(name.c_str(), base + ".shp", trips, loader, 5)) status = 1;
    }

    // The real layer, copied so that its ".stx" is made in the work folder.
    const fs::path real = TestDataFolder() / "routing/west-oakland/roads.shp";
    if (fs::exists(real)) {
        const fs::path copy = folder / "west-oakland.shp";
        for (const char* extension : {".shp", ".shx", ".dbf", ".prj"}) {
            fs::path from = real, to = copy;
            from.replace_extension(extension);
            to.replace_extension(extension);
            if (fs::exists(from)) fs::copy_file(from, to, fs::copy_options::overwrite_existing);
        }
        CRouteNetBuilder builder;
        builder.SetMapUnit(9001);
        builder.SetOneWayRoadField(u"oneway");
        builder.SetFromToValue(u"yes");
        builder.SetToFromValue(u"-1");
        CRouteLoader loader;
        if (builder.BuildNetwork(FromUtf8(copy.string()), FromUtf8((folder / "west-oakland.RTN").string()), nullptr) != 1 ||
            !loader.OpenNetwork(FromUtf8(copy.string()), nullptr, u""))
            return 1;
        const auto trips = RandomTrips(copy.string(), static_cast<CRouteNetImpl*>(loader.Network()), routes * 10, random);
        if (!RunLayer("West Oakland", copy.string(), trips, loader, 50)) status = 1;
    } else {
        std::printf("West Oakland: no roads at %s (scripts/fetch-test-data)\n", real.string().c_str());
    }
    fs::remove_all(folder);
    return status;
}
