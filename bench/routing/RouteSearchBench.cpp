// korvel_bench_route_search [SIZE] [QUERIES]: shortest paths on a perturbed
// SIZE x SIZE street grid (1000 by default: about 2 million links, 10%
// one-way), built once in memory, side by side with Boost.Graph:
//   korvel    IRouteNet::FindRoute between the nodes of random links (our
//             Dijkstra over DGL's flat buffers with arrays kept per network,
//             stopping at the target, arcs copied into a result)
//   boost     dijkstra_shortest_paths on a compressed_sparse_row_graph of
//             the same nodes and decimetre costs, stopping when the target
//             is settled, plus the walk back along the predecessors
// Both answer the same QUERIES (1000) node pairs; the path costs must agree.
// Prints seconds per contender and the ratio. Both are bound by memory:
// Boost reads its compact CSR arrays, we read DGL's node records, edge sets
// and 40-byte edge records.
#include "routing/net/CRouteNetImpl.h"

#include "BenchArguments.h"
#include "BoostShortestPath.h"
#include "StreetGrid.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <vector>

namespace {

using namespace korvel;

struct SEdge {
    int64_t from, to;
    int32_t cost;
    int32_t link;
};

using bench::BoostGraph;
using bench::BoostShortestPath;

constexpr const char* kUsage =
    "usage: korvel_bench_route_search [SIZE [QUERIES]]\n"
    "  SIZE     nodes on each side of the street grid, 2 to 32768 (1000)\n"
    "  QUERIES  node pairs searched, 1 to 10000000 (1000)\n";

}  // namespace

int main(int argc, char** argv) {
    bench::AnswerHelp(argc, argv, kUsage);
    const int size = bench::CountArgument(argc, argv, 1, "SIZE", 1000, 2, 32768, kUsage);
    const int queries = bench::CountArgument(argc, argv, 2, "QUERIES", 1000, 1, 10000000, kUsage);
    bench::NoMoreArguments(argc, argv, 2, kUsage);
    std::mt19937 random(7);

    // The grid: nodes at about 100 m spacing, links between neighbours.
    const bench::SStreetGrid grid = bench::MakeStreetGrid(size, random);
    const std::vector<CPointFloat64>& points = grid.points;
    const std::vector<std::pair<size_t, size_t>>& pairs = grid.roads;

    const auto buildStart = std::chrono::steady_clock::now();
    auto network = ComPtr<CRouteNetImpl>(new CRouteNetImpl());
    network->SetMapUnit(9001);
    network->BeginBuild(int32_t(pairs.size()));
    network->ReserveNodes(int64_t(points.size()));
    for (const auto& p : points) network->AddNodePoint(p);
    network->SortNodes();
    std::vector<bool> directed(pairs.size());
    for (size_t k = 0; k < pairs.size(); ++k) {
        const auto& a = points[pairs[k].first];
        const auto& b = points[pairs[k].second];
        SNetLink link;
        link.first = a;
        link.last = b;
        link.length = int32_t(std::hypot(b.x - a.x, b.y - a.y) * 10.0);
        link.linkId = int32_t(k + 1);
        link.directed = directed[k] = random() % 10 == 0;
        link.speed = uint16_t(6 + random() % 12);
        network->AddLink(link);
    }
    network->EndBuild();
    const double buildSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - buildStart).count();

    // The same graph for Boost, node by node as the network numbers them.
    std::vector<SEdge> edges;
    int64_t nodeCount = 0;
    for (size_t k = 0; k < pairs.size(); ++k) {
        int64_t head = 0, tail = 0;
        network->GetLinkNodes(int32_t(k + 1), &head, &tail);
        nodeCount = std::max({nodeCount, head + 1, tail + 1});
        const int32_t cost = network->GetLinkLength(int32_t(k + 1));
        edges.push_back({head, tail, cost, int32_t(k + 1)});
        if (!directed[k]) edges.push_back({tail, head, cost, int32_t(k + 1)});
    }
    std::vector<std::pair<size_t, size_t>> ends;
    std::vector<int32_t> costs;
    for (const auto& e : edges) {
        ends.emplace_back(size_t(e.from), size_t(e.to));
        costs.push_back(e.cost);
    }
    BoostGraph graph(boost::edges_are_unsorted_multi_pass, ends.begin(), ends.end(), costs.begin(), size_t(nodeCount));

    // Random link pairs: from the first link's head to the second's head.
    std::uniform_int_distribution<int32_t> pick(1, int32_t(pairs.size()));
    std::vector<std::pair<int32_t, int32_t>> trips;
    for (int q = 0; q < queries; ++q) trips.emplace_back(pick(random), pick(random));

    std::vector<int64_t> ours(trips.size(), -1), theirs(trips.size(), -1);
    auto searchOurs = [&](size_t q) {
        int32_t a = trips[q].first, sideA = 1, b = trips[q].second, sideB = 1;
        ComPtr<IRouteRes> result;
        if (network->FindRoute(&a, &sideA, &b, &sideB, SRouteOptions(), result.put()) && result) {
            int64_t total = 0;
            for (int i = 0; i < result->GetArcCount(); ++i) total += result->GetArcLength(i);
            ours[q] = total;
        }
    };

    std::vector<int64_t> distance(static_cast<size_t>(nodeCount));
    std::vector<size_t> predecessor(static_cast<size_t>(nodeCount));
    std::vector<std::pair<size_t, size_t>> nodeTrips;
    for (const auto& trip : trips) {
        int64_t headA = 0, tailA = 0, headB = 0, tailB = 0;
        network->GetLinkNodes(trip.first, &headA, &tailA);
        network->GetLinkNodes(trip.second, &headB, &tailB);
        nodeTrips.emplace_back(size_t(headA), size_t(headB));
    }
    auto searchBoost = [&](size_t q) {
        theirs[q] = BoostShortestPath(graph, nodeTrips[q].first, nodeTrips[q].second, distance, predecessor);
    };

    // The contenders take turns in blocks of queries, each block warm in
    // its own data, so that a change in the machine's load falls on both.
    constexpr size_t kBlock = 25;
    double oursSeconds = 0, boostSeconds = 0;
    auto timeBlock = [](auto& search, size_t first, size_t last) {
        const auto start = std::chrono::steady_clock::now();
        for (size_t q = first; q < last; ++q) search(q);
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    };
    for (size_t first = 0; first < trips.size(); first += kBlock) {
        const size_t last = std::min(trips.size(), first + kBlock);
        oursSeconds += timeBlock(searchOurs, first, last);
        boostSeconds += timeBlock(searchBoost, first, last);
    }

    int agree = 0, found = 0;
    for (size_t q = 0; q < trips.size(); ++q) {
        if (ours[q] >= 0) ++found;
        if (ours[q] == theirs[q]) ++agree;
    }
    std::printf("grid %dx%d, %zu links, %d queries: %d found, %d agree with Boost\n", size, size, pairs.size(),
                queries, found, agree);
    std::printf("network built in memory in %.3f s (untimed below)\n", buildSeconds);
    std::printf("korvel %.3f s  boost %.3f s  ratio %.2f\n", oursSeconds, boostSeconds, oursSeconds / boostSeconds);
    return agree == queries ? 0 : 1;
}
