// Boost.Graph's side of the routing benchmarks: a CSR graph of a network's
// nodes and decimetre costs, and Dijkstra from one node that stops when the
// target is settled, then walks back along the predecessors.
#ifndef KORVEL_BENCH_ROUTING_BOOSTSHORTESTPATH_H
#define KORVEL_BENCH_ROUTING_BOOSTSHORTESTPATH_H

#include <boost/graph/compressed_sparse_row_graph.hpp>
#include <boost/graph/dijkstra_shortest_paths.hpp>
#include <boost/property_map/property_map.hpp>

#include <cstdint>
#include <vector>

namespace korvel::bench {

using BoostGraph = boost::compressed_sparse_row_graph<boost::directedS, boost::no_property,
                                                      boost::property<boost::edge_weight_t, int32_t>>;

struct StopAtTarget {};

class TargetVisitor : public boost::default_dijkstra_visitor {
public:
    explicit TargetVisitor(size_t target) : target_(target) {}
    template <class Graph>
    void examine_vertex(size_t v, const Graph&) const {
        if (v == target_) throw StopAtTarget{};
    }

private:
    size_t target_;
};

// The cost of the shortest path, -1 when there is none. `distance` and
// `predecessor` are sized to the node count and kept between calls.
inline int64_t BoostShortestPath(const BoostGraph& graph, size_t source, size_t target,
                                 std::vector<int64_t>& distance, std::vector<size_t>& predecessor) {
    const auto index = get(boost::vertex_index, graph);
    try {
        boost::dijkstra_shortest_paths(
            graph, source,
            boost::predecessor_map(boost::make_iterator_property_map(predecessor.begin(), index))
                .distance_map(boost::make_iterator_property_map(distance.begin(), index))
                .visitor(TargetVisitor(target))
                .distance_inf(INT64_MAX)
                .distance_zero(int64_t(0)));
    } catch (const StopAtTarget&) {
    }
    if (source == target) return 0;
    if (distance[target] == INT64_MAX) return -1;
    size_t steps = 0;
    for (size_t v = target; v != source && steps < distance.size(); v = predecessor[v]) ++steps;
    return distance[target];
}

}  // namespace korvel::bench

#endif
