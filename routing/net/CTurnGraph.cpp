/*
 * Builds a second graph from a flat network graph, in which arrivals at chosen nodes stay apart.
 * Build lists the network's edges as one-way arcs, picks the nodes to split, numbers the added
 * nodes and then emits the edges, while links_ and arrival_ record how to translate results back.
 * Those two tables describe one particular graph, so Release drops them together with it.
 */
#include "routing/net/CTurnGraph.h"

#include "geometry/common/Exceptions.h"
#include "routing/IRouteNet.h"

#include <algorithm>

namespace korvel {

namespace {

struct SArc {
    dglInt32_t from;
    dglInt32_t to;
    dglInt32_t cost;
    int32_t link;  // stored signed id
};

}  // namespace

dglInt32_t CTurnGraph::ArrivalNode(dglInt32_t node) const {
    const auto found = arrival_.find(node);
    return found == arrival_.end() ? node : found->second;
}

void CTurnGraph::Release() {
    // built_ keeps a repeated call, such as the destructor after an explicit Release, from
    // releasing the graph twice.
    if (built_) ReleaseGraph(&graph_);
    graph_ = dglGraph_s{};
    built_ = false;
    search_.Reset();
    links_.clear();
    arrival_.clear();
}

void CTurnGraph::Build(dglGraph_s* network, const std::unordered_set<int32_t>& fromLinks, bool splitAll) {
    Release();
    std::vector<SArc> arcs;
    arcs.reserve(size_t(network->cEdge) * 2);
    dglInt32_t maxNode = 0;
    auto* edge = reinterpret_cast<dglInt32_t*>(network->pEdgeBuffer);
    for (dglInt32_t i = 0; i < network->cEdge; ++i, edge += kDglEdgeWords) {
        const dglInt32_t head = dglNodeGet_Id(network, dglEdgeGet_Head(network, edge));
        const dglInt32_t tail = dglNodeGet_Id(network, dglEdgeGet_Tail(network, edge));
        const dglInt32_t cost = dglEdgeGet_Cost(network, edge);
        const int32_t link = int32_t(dglEdgeGet_Id(network, edge));
        maxNode = std::max({maxNode, head, tail});
        arcs.push_back({head, tail, cost, link});
        // An edge without the directed flag yields a second arc the opposite way with the same
        // link id, hence the doubled reserve.
        if (!(edge[2] & kDglEdgeDirected)) arcs.push_back({tail, head, cost, link});
    }

    // Arriving arcs per node, and which nodes are split.
    std::unordered_map<dglInt32_t, std::vector<size_t>> arriving;
    for (size_t a = 0; a < arcs.size(); ++a) arriving[arcs[a].to].push_back(a);
    std::unordered_map<dglInt32_t, bool> split;
    for (const auto& [node, in] : arriving) {
        bool restricted = false;
        for (size_t a : in)
            if (fromLinks.count(LinkIndexFromId(arcs[a].link))) restricted = true;
        split[node] = splitAll ? in.size() > 1 : restricted;
    }
    auto isSplit = [&split](dglInt32_t node) {
        const auto found = split.find(node);
        return found != split.end() && found->second;
    };
    // Copy of each arc's arrival at a split node.
    std::vector<dglInt32_t> copyOf(arcs.size(), -1);
    // Added ids start above every network id, so they cannot collide. With a highest id of 10, the
    // first split node, reached by two arcs, gets copies 11 and 12 and arrival copy 13.
    dglInt32_t next = maxNode + 1;
    for (auto& [node, in] : arriving) {
        if (!isSplit(node)) continue;
        for (size_t a : in) copyOf[a] = next++;
        arrival_[node] = next++;
    }

    std::vector<SDglEdge> edges;
    auto add = [this, &edges](dglInt32_t from, dglInt32_t to, dglInt32_t cost, int32_t link) {
        // Pushing the link first makes the new size the edge's id: the first edge is 1 and LinkOf
        // finds it at index 0.
        links_.push_back(link);
        edges.push_back({from, to, cost, dglInt32_t(links_.size()), true});
    };
    for (size_t a = 0; a < arcs.size(); ++a) {
        const SArc& arc = arcs[a];
        const dglInt32_t to = copyOf[a] >= 0 ? copyOf[a] : arc.to;
        add(arc.from, to, arc.cost, arc.link);
        if (!isSplit(arc.from)) continue;
        // Each arc leaving a split node is repeated from every arrival copy, so 3 arriving and 2
        // leaving arcs give 2 + 6 edges here.
        for (size_t b : arriving[arc.from]) add(copyOf[b], to, arc.cost, arc.link);
    }
    for (size_t a = 0; a < arcs.size(); ++a)
        if (copyOf[a] >= 0) add(copyOf[a], arrival_[arcs[a].to], 0, 0);
    if (MakeFlatGraph(&graph_, edges) != 0) {
        // built_ is still false, so this clears the tables without calling ReleaseGraph.
        Release();
        throw CMemoryException();
    }
    built_ = true;
}

}  // namespace korvel
