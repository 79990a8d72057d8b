// The network's graph with every node where a turn may be forbidden split
// into one copy per arriving arc, so that a search that settles each node
// once still tries every way of arriving there: a costlier arrival whose
// turn is allowed is a different node from a cheaper one whose turn is not.
//
// A split node keeps its id as the departure copy (only leaving arcs, for
// searches that start there), gets a copy per arriving arc (reached by that
// arc only, leaving by every arc of the node) and an arrival copy reached
// from each of those at no cost (for searches that end there). Every arc is
// a one-way edge with an id of its own; Arc() maps it back to the network's
// link (0 for the arrival arcs).
//
// Built from the flat network graph when a search first needs it; the
// caller holds the network's lock.
#ifndef KORVEL_ROUTING_NET_CTURNGRAPH_H
#define KORVEL_ROUTING_NET_CTURNGRAPH_H

#include "routing/dgl/Dgl.h"
#include "routing/net/CShortestPath.h"

#include <cstdint>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace korvel {

class CTurnGraph {
public:
    CTurnGraph() = default;
    CTurnGraph(const CTurnGraph&) = delete;
    CTurnGraph& operator=(const CTurnGraph&) = delete;
    ~CTurnGraph() { Release(); }

    // Splits the nodes reached by a link whose record number is in
    // `fromLinks` (every node reached by two arcs or more when `splitAll`).
    // Raises CMemoryException when the library refuses the graph.
    void Build(dglGraph_s* network, const std::unordered_set<int32_t>& fromLinks, bool splitAll);
    void Release();
    [[nodiscard]] bool IsBuilt() const { return built_; }

    [[nodiscard]] dglGraph_s* Graph() { return &graph_; }
    // The working arrays of searches on this graph.
    [[nodiscard]] CShortestPath& Search() { return search_; }
    // Where a search leaving from or arriving at a network node runs.
    [[nodiscard]] dglInt32_t DepartureNode(dglInt32_t node) const { return node; }
    [[nodiscard]] dglInt32_t ArrivalNode(dglInt32_t node) const;
    // The stored link id an edge of this graph travels; 0 for an arrival arc.
    [[nodiscard]] int32_t LinkOf(dglInt32_t edgeId) const {
        return edgeId > 0 && size_t(edgeId) <= links_.size() ? links_[size_t(edgeId - 1)] : 0;
    }

private:
    dglGraph_s graph_{};
    bool built_ = false;
    CShortestPath search_;
    std::vector<int32_t> links_;                          // by edge id - 1
    std::unordered_map<dglInt32_t, dglInt32_t> arrival_;  // split node -> its arrival copy
};

}  // namespace korvel

#endif
