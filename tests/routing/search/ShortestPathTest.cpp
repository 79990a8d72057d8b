// The network's own Dijkstra over the library's flat graph: arc for arc the
// library's dglShortestPath on random graphs (ties, parallel edges, one-way
// edges, costs and exclusions from a clip function), and on random street
// grids the cost of a plain reference search over the link table, with
// one-way links, quickest costs and forbidden turns.
#include "routing/net/CRouteNetImpl.h"
#include "routing/net/CShortestPath.h"
#include "routing/turns/CTurnRestrictionsImpl.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <queue>
#include <random>
#include <set>
#include <vector>

namespace {

using namespace korvel;
using testsupport::TempFolder;

// A flat version-3 graph made with the library's own calls.
class CFlatGraph {
public:
    // A version-3 graph with node and edge attribute sizes of 0, which is why Add passes null for
    // the attributes.
    CFlatGraph() {
        dglInt32_t opaque[16] = {};
        dglInitialize(&graph_, 3, 0, 0, opaque);
    }
    // The destructor releases the library's buffers, so a copied struct would have them released
    // twice.
    CFlatGraph(const CFlatGraph&) = delete;
    CFlatGraph& operator=(const CFlatGraph&) = delete;
    ~CFlatGraph() { ReleaseGraph(&graph_); }
    // True when the edge went in, or when it is directed and the library answers that it already
    // exists. The same answer for an undirected edge counts as failure.
    bool Add(dglInt32_t head, dglInt32_t tail, dglInt32_t cost, dglInt32_t id, bool directed) {
        const int added =
            dglAddEdgeX(&graph_, head, tail, cost, id, nullptr, nullptr, nullptr, directed ? kDglEdgeDirected : 0);
        return added == 0 || (directed && added == kDglEdgeAlreadyExists);
    }
    // Goes after the last Add and before a search: Find answers a graph that is not flat with a
    // negative code.
    bool Flatten() { return FlattenGraph(&graph_) == 0; }
    dglGraph_s* operator->() { return &graph_; }
    dglGraph_s* get() { return &graph_; }

private:
    dglGraph_s graph_{};
};

// None leaves the stored edge costs in force, Costs replaces them through the clip, and
// TurnsAndCosts also bars some edges.
enum class ClipKind { None, Costs, TurnsAndCosts };

// A clip function whose answers depend on the edge, the edge before it
// (none at the start) and the distance so far; zero costs make many ties.
int TestClip(ClipKind kind, dglGraph_s* graph, dglSPClipInput_s* in, dglSPClipOutput_s* out) {
    const dglInt32_t id = dglEdgeGet_Id(graph, in->pnEdge);
    // Edge 5 reached at distance 6 costs (35 + 6) % 4 = 1. The edge's stored cost plays no part,
    // and with non-negative ids and distances the result stays within 0 to 3.
    out->nEdgeCost = (id * 7 + in->nFromDistance) % 4;
    if (kind == ClipKind::Costs) return 0;
    // A nonzero return bars the edge. With no edge before it, the id alone decides: edge 6 cannot
    // open a path, edge 7 can.
    if (!in->pnPrevEdge) return id % 3 == 0;
    // The answer depends on the pair: edge 8 is barred after edge 7 (15 % 5 = 0) but open after
    // edge 6 (14 % 5 = 4).
    return (dglEdgeGet_Id(graph, in->pnPrevEdge) + id) % 5 == 0;
}

struct SClipArg {
    ClipKind kind;
};

// Unpacks the kind from the untyped argument and hands over to TestClip, the same function
// OurAnswer calls, so both searches are given identical costs and exclusions.
int LibraryClip(dglGraph_s* graph, dglSPClipInput_s* in, dglSPClipOutput_s* out, void* arg) {
    return TestClip(static_cast<SClipArg*>(arg)->kind, graph, in, out);
}

// Found, distance, then (edge id, from, to, distance) per arc.
using Answer = std::vector<long>;

Answer LibraryAnswer(dglGraph_s* graph, dglInt32_t from, dglInt32_t to, ClipKind kind) {
    // Lives on the stack and is passed by address, which is enough because the clip runs only
    // during the call below.
    SClipArg arg{kind};
    dglSPReport_s* report = nullptr;
    const int found =
        dglShortestPath(graph, &report, from, to, kind == ClipKind::None ? nullptr : LibraryClip, &arg, nullptr);
    // Reduced to 1 or 0, so a negative error code and a plain "no path" give the same answer here.
    // RefusesWhatTheLibraryRefuses looks at the codes themselves.
    Answer answer{found > 0 ? 1 : 0};
    if (found > 0 && report) {
        for (dglInt32_t i = 0; i < report->cArc; ++i) {
            const dglSPArc_s& arc = report->pArc[i];
            // One arc over edge 4 from node 1 to node 2 at distance 9 makes the whole answer {1,
            // 4, 1, 2, 9}.
            answer.insert(answer.end(), {dglEdgeGet_Id(graph, arc.pnEdge), arc.nFrom, arc.nTo, arc.nDistance});
        }
    }
    // Freed only after the arcs have been copied out, since they are read from the report's own
    // array.
    if (report) dglFreeSPReport(graph, report);
    return answer;
}

// Builds the same layout as LibraryAnswer so that the two compare with ==. The arcs are appended
// whatever Find returned, so any left in the path after a failed search would show up as a
// difference.
Answer OurAnswer(CShortestPath& search, dglGraph_s* graph, dglInt32_t from, dglInt32_t to, ClipKind kind) {
    std::vector<CShortestPath::SArc> path;
    const int found = search.Find(
        graph, from, to,
        [&](dglSPClipInput_s& in, dglSPClipOutput_s& out) {
            return kind == ClipKind::None ? 0 : TestClip(kind, graph, &in, &out);
        },
        &path);
    Answer answer{found > 0 ? 1 : 0};
    for (const auto& arc : path)
        answer.insert(answer.end(), {dglEdgeGet_Id(graph, arc.edge), arc.from, arc.to, arc.distance});
    return answer;
}

TEST(ShortestPath, AgreesArcForArcWithTheLibrarysSearch) {
    struct Case {
        int nodes, edges, maxCost;
        ClipKind clip;
    } cases[] = {
        {12, 30, 3, ClipKind::None},          // many ties and parallel edges
        {30, 80, 50, ClipKind::None},         // sparse, parts unreachable
        {25, 70, 1000, ClipKind::Costs},      // costs from the clip
        {25, 90, 20, ClipKind::TurnsAndCosts}, // exclusions by the arriving edge
    };
    // A fixed seed keeps the graphs the same from run to run, so a reported round and node pair
    // can be reproduced.
    std::mt19937 random(21);
    CShortestPath search;  // one workspace for graphs of every size, reset as each goes
    for (const Case& c : cases) {
        for (int round = 0; round < 4; ++round) {
            CFlatGraph graph;
            // Ids are unique within a graph, which lets the comparison tell parallel edges between
            // the same two nodes apart.
            for (int e = 1; e <= c.edges; ++e) {
                // Head and tail are drawn independently, so an edge may start and end at the same
                // node.
                const dglInt32_t head = dglInt32_t(random() % c.nodes), tail = dglInt32_t(random() % c.nodes);
                const bool directed = random() % 3 == 0;
                ASSERT_TRUE(graph.Add(head, tail, dglInt32_t(random() % (c.maxCost + 1)), e, directed));
            }
            ASSERT_TRUE(graph.Flatten());
            int found = 0;
            // From a node to itself too: the search then looks for a cycle.
            for (dglInt32_t from = 0; from < c.nodes; ++from)
                for (dglInt32_t to = 0; to < c.nodes; ++to) {
                    const Answer expected = LibraryAnswer(graph.get(), from, to, c.clip);
                    // Compares the whole path, not just its cost: among equally cheap paths the
                    // search has to pick the very one the library picks.
                    ASSERT_EQ(OurAnswer(search, graph.get(), from, to, c.clip), expected)
                        << "nodes " << c.nodes << " round " << round << ": " << from << " to " << to;
                    found += int(expected[0]);
                }
            // Keeps the comparison from passing on failures alone: with 12 nodes, at least 13 of
            // the 144 pairs must have a path.
            EXPECT_GT(found, c.nodes) << c.nodes;
            // The graph is destroyed at the end of this round while the search lives on, so its
            // state is dropped before the next graph takes over.
            search.Reset();
        }
    }
}

TEST(ShortestPath, RefusesWhatTheLibraryRefuses) {
    CShortestPath search;
    std::vector<CShortestPath::SArc> path;
    auto none = [](dglSPClipInput_s&, dglSPClipOutput_s&) { return 0; };
    CFlatGraph tree;
    ASSERT_TRUE(tree.Add(1, 2, 5, 1, false));
    EXPECT_LT(search.Find(tree.get(), 1, 2, none, &path), 0);  // not flat
    ASSERT_TRUE(tree.Flatten());
    // Node 9 is not in the graph. Errors come back as the library's code negated, which keeps them
    // apart from 0 for no path and 1 for found.
    EXPECT_EQ(search.Find(tree.get(), 9, 2, none, &path), -DGL_ERR_HeadNodeNotFound);
    EXPECT_EQ(search.Find(tree.get(), 1, 9, none, &path), -DGL_ERR_TailNodeNotFound);
    // The edge was added as 1 to 2 but is undirected, so it can be walked backwards. The arc then
    // reports the direction of travel, not the stored one.
    EXPECT_EQ(search.Find(tree.get(), 2, 1, none, &path), 1);
    ASSERT_EQ(path.size(), 1u);
    EXPECT_EQ(path[0].from, 2);
    EXPECT_EQ(path[0].to, 1);
    // Every edge excluded: no path, and nothing left of the last one.
    EXPECT_EQ(search.Find(tree.get(), 1, 2, [](dglSPClipInput_s&, dglSPClipOutput_s&) { return 1; }, &path), 0);
    EXPECT_TRUE(path.empty());
}

// A link of a street grid as the reference search sees it.
struct SGridLink {
    // Node ids as the network numbers them, filled in only after the build. A directed link can be
    // travelled from head to tail only.
    int64_t head, tail;
    int32_t length;
    bool directed;
};

// The cost means something only when found is true; otherwise it is 0.
struct SReference {
    bool found;
    int64_t cost;
};

// Dijkstra over (node, arriving link) states, so that a forbidden turn only
// bars that one way of going on. The start arrives by `startLink`.
SReference ReferenceSearch(const std::vector<SGridLink>& links, const std::vector<int32_t>& costs,
                           const std::set<std::pair<int32_t, int32_t>>& forbidden, int32_t startLink,
                           int64_t from, int64_t to) {
    // Being there already costs nothing, unlike the flat graph searches above, where a node to
    // itself means a cycle.
    if (from == to) return {true, 0};
    std::map<int64_t, std::vector<std::pair<int32_t, int64_t>>> leaving;  // node -> (link index, next node)
    for (size_t k = 0; k < links.size(); ++k) {
        leaving[links[k].head].emplace_back(int32_t(k), links[k].tail);
        // A two-way link is listed under both its ends, a one-way link under its head only.
        if (!links[k].directed) leaving[links[k].tail].emplace_back(int32_t(k), links[k].head);
    }
    using State = std::pair<int64_t, int32_t>;
    std::map<State, int64_t> best;
    std::priority_queue<std::pair<int64_t, State>, std::vector<std::pair<int64_t, State>>, std::greater<>> open;
    // The start link is part of the first state though its cost is not counted, so a turn
    // forbidden from it already limits the first step.
    open.push({0, {from, startLink}});
    best[{from, startLink}] = 0;
    while (!open.empty()) {
        const auto [cost, state] = open.top();
        open.pop();
        // The queue has no way to lower an entry's cost, so a cheaper way is pushed as a second
        // entry and the outdated one is skipped here.
        if (cost > best[state]) continue;
        // With non-negative costs, the first state taken from the queue at the target is the
        // cheapest, whichever link it arrived by.
        if (state.first == to) return {true, cost};
        for (const auto& [link, next] : leaving[state.first]) {
            // Pairs are ordered: {3, 8} bars going from link 3 onto link 8, not from 8 onto 3.
            if (forbidden.count({state.second, link})) continue;
            const State reached{next, link};
            const int64_t through = cost + costs[size_t(link)];
            const auto known = best.find(reached);
            if (known != best.end() && known->second <= through) continue;
            best[reached] = through;
            open.push({through, reached});
        }
    }
    return {false, 0};
}

// Writes the magic, a 4-byte count and then the records as they lie in memory. The stream closes
// on return, so the file is complete before LoadIndex opens it.
void WriteTurnIndex(const std::filesystem::path& file, const std::set<std::pair<int32_t, int32_t>>& forbidden) {
    std::vector<SRestriction> records;
    for (const auto& [from, to] : forbidden) {
        SRestriction r;
        r.fromLink = from;
        r.toLink = to;
        records.push_back(r);
    }
    // The set is ordered by (from, to) as numbers; the records are put into the order of the
    // index's own key comparison instead.
    std::sort(records.begin(), records.end(),
              [](const SRestriction& a, const SRestriction& b) { return CompareRestrictionKeys(a, b) < 0; });
    std::ofstream out(file, std::ios::binary);
    const uint32_t count = uint32_t(records.size());
    out.write(kTurnIndexMagic, 4);
    out.write(reinterpret_cast<const char*>(&count), 4);
    out.write(reinterpret_cast<const char*>(records.data()), std::streamsize(records.size() * sizeof(SRestriction)));
}

TEST(ShortestPath, RoutesOnRandomGridsCostWhatAReferenceSearchFinds) {
    struct Case {
        int size;
        int32_t routeType;
        int forbiddenTurns;
    } cases[] = {
        {6, 0, 0}, {11, 0, 0}, {9, 1, 0}, {7, 0, 40}, {10, 1, 60}, {5, 0, 25},
    };
    std::mt19937 random(2112);
    TempFolder folder;
    // One network, rebuilt for every case: the search's arrays follow it.
    auto network = ComPtr<CRouteNetImpl>(new CRouteNetImpl());
    for (const Case& c : cases) {
        const int n = c.size;
        std::vector<CPointFloat64> points;
        for (int j = 0; j < n; ++j)
            for (int i = 0; i < n; ++i) points.push_back({i * 10.0, j * 10.0});
        std::vector<std::pair<int, int>> pairs;
        for (int j = 0; j < n; ++j)
            for (int i = 0; i + 1 < n; ++i) pairs.emplace_back(j * n + i, j * n + i + 1);
        // Points are stored row by row: with n = 6, column 2 of row 1 is index 8. Across and up
        // together give 2 * n * (n - 1) links, 60 for that grid.
        for (int j = 0; j + 1 < n; ++j)
            for (int i = 0; i < n; ++i) pairs.emplace_back(j * n + i, (j + 1) * n + i);
        network->BeginBuild(int32_t(pairs.size()));
        network->ReserveNodes(int64_t(points.size()));
        for (const auto& p : points) network->AddNodePoint(p);
        // Runs once all points are in and before the first link is added.
        network->SortNodes();
        std::vector<SGridLink> links;
        for (size_t k = 0; k < pairs.size(); ++k) {
            // Every other one-way link runs against its points' order.
            const bool reversed = random() % 2 == 0;
            const bool directed = random() % 4 == 0;
            auto [a, b] = pairs[k];
            if (reversed) std::swap(a, b);
            // Lengths run from 20 to 90 in steps of 10, unrelated to the 10-unit spacing, so
            // equal-cost routes are common. Link ids are the index plus 1.
            SNetLink link{points[size_t(a)], points[size_t(b)], int32_t(20 + random() % 8 * 10), int32_t(k + 1),
                          directed, uint16_t(random() % 4)};
            network->AddLink(link);
            links.push_back({0, 0, link.length, directed});
        }
        network->EndBuild();
        std::vector<int32_t> costs;
        for (size_t k = 0; k < links.size(); ++k) {
            // Reads the node ids back from the finished network rather than assuming that they
            // match the point indexes.
            ASSERT_EQ(network->GetLinkNodes(int32_t(k + 1), &links[k].head, &links[k].tail), 1);
            // The reference search gets the network's own travel times for route type 1, so this
            // checks the search and not the travel time formula.
            costs.push_back(c.routeType == 1 ? network->TravelTime(int32_t(k + 1), links[k].length) : links[k].length);
        }
        // Forbidden turns between links that meet.
        std::set<std::pair<int32_t, int32_t>> forbidden;
        // Counts distinct pairs, since drawing the same pair again leaves the set unchanged. A
        // link may also be paired with itself, which bars turning back along it.
        while (int(forbidden.size()) < c.forbiddenTurns) {
            const auto a = int32_t(random() % links.size()), b = int32_t(random() % links.size());
            const std::set<int64_t> ends{links[size_t(a)].head, links[size_t(a)].tail};
            if (ends.count(links[size_t(b)].head) || ends.count(links[size_t(b)].tail)) forbidden.insert({a, b});
        }
        if (c.forbiddenTurns > 0) {
            WriteTurnIndex(folder.Path() / "grid.tri", forbidden);
            auto turns = ComPtr<CTurnRestrictionsImpl>::Adopt(new CTurnRestrictionsImpl());
            ASSERT_EQ(turns->LoadIndex(folder.Wide("grid.tri")), 1);
            network->SetTurnRestrictions(turns.get());
        }
        SRouteOptions options;
        options.routeType = c.routeType;
        // The network is shared by all cases, so restrictions are switched on only where this case
        // has loaded its own turns.
        options.restrictionsEnabled = c.forbiddenTurns > 0;

        int found = 0;
        for (int q = 0; q < 300; ++q) {
            int32_t startLink = int32_t(1 + random() % links.size()), startSide = int32_t(random() % 2);
            int32_t endLink = int32_t(1 + random() % links.size()), endSide = int32_t(random() % 2);
            const SGridLink& first = links[size_t(startLink - 1)];
            const SGridLink& last = links[size_t(endLink - 1)];
            // Side 1 stands for the link's head and side 0 for its tail, at both ends of the
            // route.
            const int64_t from = startSide ? first.head : first.tail;
            const int64_t to = endSide ? last.head : last.tail;
            // Worked out before FindRoute, which is handed the addresses of the link and side
            // values.
            const SReference expected = ReferenceSearch(links, costs, forbidden, startLink - 1, from, to);
            const std::string where = "grid " + std::to_string(n) + " query " + std::to_string(q);
            ComPtr<IRouteRes> result;
            const int answer = network->FindRoute(&startLink, &startSide, &endLink, &endSide, options, result.put());
            ASSERT_EQ(answer, expected.found ? 1 : 0) << where;
            if (!answer) continue;
            ++found;
            // The arcs chain from `from` to `to`, one-way links forward,
            // with no forbidden turn, and cost the reference's least cost.
            int64_t at = from, cost = 0;
            int32_t arriving = startLink - 1;
            for (int i = 0; i < result->GetArcCount(); ++i) {
                const int32_t index = LinkIndexFromId(result->GetArcLinkId(i));
                ASSERT_GE(index, 0) << where;
                const SGridLink& link = links[size_t(index)];
                // Each arc has to begin at the node where the last one ended; entering by the tail
                // is allowed only on a two-way link.
                ASSERT_TRUE(at == link.head || (!link.directed && at == link.tail)) << where << " arc " << i;
                // Since arriving begins as the start link, the turn onto the first arc is checked
                // as well.
                EXPECT_FALSE(forbidden.count({arriving, index})) << where << " arc " << i;
                EXPECT_EQ(result->GetArcLength(i), link.length) << where;
                // Moves to the link's other end, whichever way it was entered.
                at = at == link.head ? link.tail : link.head;
                cost += costs[size_t(index)];
                arriving = index;
            }
            EXPECT_EQ(at, to) << where;
            // Only the cost is compared, not the links, because several routes can share the least
            // cost.
            EXPECT_EQ(cost, expected.cost) << where;
        }
        // More than half of the 300 queries must have a route, so that the walk above is really
        // exercised.
        EXPECT_GT(found, 150) << "grid " << n;
    }
}

}  // namespace
