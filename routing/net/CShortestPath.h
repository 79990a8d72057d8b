// Dijkstra's search over a flat DGL graph, walking the library's own node
// and edge buffers, with its working arrays kept from one search to the next.
//
// It tries the same edges in the same order with the same costs as the
// library's dglShortestPath on a flat graph, and breaks ties the same way:
//  - a node's out-edges in edge-set order, then (version 3) the undirected
//    edges of its in-set, travelled from tail to head;
//  - every edge goes through the clip function first, which gets the edge
//    the search arrived by (null at the start node), may exclude the edge
//    (non-zero) or change its cost;
//  - a tentative distance is replaced only by a strictly shorter one;
//  - the start node is not settled in advance: a path that comes back to it
//    settles it and leaves from it again, with that edge as the previous
//    one;
//  - a binary min-heap with lazy deletion ordered exactly as the library's
//    (sift-up while the parent's key is greater, sift-down to the smaller
//    child, the right one only when strictly smaller, while the moved key is
//    greater);
//  - the search stops when the destination is settled.
//
// Nodes are numbered by their record's place in the node buffer. The first
// search on a graph copies its edges into a compact table, each node's
// leaving edges side by side in the order above with the node they lead to
// and their cost, so that a search reads neither the library's scattered
// edge sets nor its edge records. Distances, predecessors and settled marks
// live in one array per graph, stamped with the search's generation, so a
// warm search allocates nothing and clears nothing. Not thread-safe: the
// owner of the graph serialises searches.
#ifndef KORVEL_ROUTING_NET_CSHORTESTPATH_H
#define KORVEL_ROUTING_NET_CSHORTESTPATH_H

#include "routing/dgl/Dgl.h"

#include <algorithm>
#include <cstdint>
#include <span>
#include <type_traits>
#include <utility>
#include <vector>

namespace korvel {

class CShortestPath {
public:
    // The clip function of a search that keeps every edge at its cost; the
    // search then skips the clip records.
    struct SNoClip {
        int operator()(dglSPClipInput_s&, dglSPClipOutput_s&) const { return 0; }
    };

    // One edge of a path, in travel order.
    struct SArc {
        dglInt32_t* edge;      // the edge record in the graph's edge buffer
        dglInt32_t from;       // node ids
        dglInt32_t to;
        dglInt32_t distance;   // from the start node to `to`, after clipping
    };

    // Drops the working arrays and the edge table; call when the graph they
    // were made for is released or changed.
    void Reset();

    // Searches `graph` (flat, version 2 or 3, no node attributes, as the
    // networks make it) from node id `from` to node id `to`; from a node to
    // itself it finds the shortest cycle, as the library does. `clip(in,
    // out)` has the library's clip-function contract; out.nEdgeCost holds
    // the edge's cost on entry. Answers 1 with the path in `path`, 0 when
    // there is none, or the library's negated error code (unknown node,
    // graph not flat or too large).
    template <class Clip>
    int Find(dglGraph_s* graph, dglInt32_t from, dglInt32_t to, Clip&& clip, std::vector<SArc>* path);

    // One end of a search between several nodes: a node id and the cost
    // already spent on reaching it (a source) or still to spend after it
    // (a target); the node's record in the graph's node buffer when the
    // caller has it, else it is looked up.
    struct SEnd {
        dglInt32_t node;
        dglInt64_t cost;
        dglInt32_t* record = nullptr;
    };

    // The cheapest path from any source to any target, counting both ends'
    // costs: a plain Dijkstra seeded with every source at its cost, stopping
    // once no unsettled node can improve the best total. A source that is
    // also a target gives a path of no arcs. Answers 1 with the path and the
    // indexes of the source and target it joins, 0 when none is reachable,
    // or the library's negated error code.
    template <class Clip>
    int FindBetween(dglGraph_s* graph, std::span<const SEnd> sources, std::span<const SEnd> targets,
                    Clip&& clip, std::vector<SArc>* path, size_t* source, size_t* target);

private:
    static constexpr uint32_t kSeeded = UINT32_MAX;  // SNode::edge of a source not reached by any edge

    // One search's view of the graph's buffers, and the clip function's
    // records.
    struct SWalk {
        dglByte_t* nodeBuffer;
        dglInt32_t* edgeWords;
        bool undirected;
        bool badEdge = false;
        dglSPClipInput_s in{};
        dglSPClipOutput_s out{};
        explicit SWalk(dglGraph_s* graph)
            : nodeBuffer(graph->pNodeBuffer),
              edgeWords(reinterpret_cast<dglInt32_t*>(graph->pEdgeBuffer)),
              undirected(graph->Version == 3) {}
        [[nodiscard]] size_t IndexOf(const dglInt32_t* node) const {
            return size_t(reinterpret_cast<const dglByte_t*>(node) - nodeBuffer) / kNodeBytes;
        }
        [[nodiscard]] dglInt32_t* NodeAt(size_t index) const {
            return reinterpret_cast<dglInt32_t*>(nodeBuffer + index * kNodeBytes);
        }
        [[nodiscard]] dglInt32_t* HeadOf(const dglInt32_t* edge) const {
            return reinterpret_cast<dglInt32_t*>(nodeBuffer + edge[0]);
        }
        [[nodiscard]] dglInt32_t* TailOf(const dglInt32_t* edge) const {
            return reinterpret_cast<dglInt32_t*>(nodeBuffer + edge[1]);
        }
    };
    // One edge leaving a node: the node it leads to (kBadStep on a
    // version-2 graph when that node is no tail), its cost, and its word
    // index in the edge buffer times two, plus one when it is an undirected
    // edge of the in-set, travelled from tail to head.
    struct SStep {
        uint32_t to;
        int32_t cost;
        uint32_t edge;
    };
    static constexpr uint32_t kBadStep = UINT32_MAX;

    // Tries one edge leaving the node at `from`. At the start node (`first`)
    // a distance is kept only when it is set and not longer, as the library
    // does.
    template <class Clip>
    void Relax(SWalk& walk, Clip& clip, size_t from, const SStep& step, dglInt32_t* previous,
               dglInt64_t fromDistance, bool first);
    // Tries every edge leaving the node at `index`, arrived at by `previous`.
    template <class Clip>
    void Expand(SWalk& walk, Clip& clip, size_t index, dglInt32_t* previous, dglInt64_t fromDistance, bool first);
    // Fills the edge table from the graph's buffers; negative error code
    // when an edge does not fit it.
    int BuildSteps(dglGraph_s* graph);
    // The path back along the predecessors from `index` to the first node
    // `stop` accepts, in travel order; false when the chain breaks.
    template <class Stop>
    bool WalkBack(const SWalk& walk, size_t index, Stop&& stop, std::vector<SArc>* path);

    // Node records without attributes: id, status, edge-set offset.
    static constexpr size_t kNodeBytes = sizeof(dglInt32_t) * kDglNodeWords;

    // 16 bytes, so that four share a cache line.
    struct SNode {
        dglInt64_t distance;
        uint32_t edge;   // word index in the edge buffer of the edge the best known arrival came by
        uint32_t stamp;  // generation * 4, plus 2 when that edge was travelled from tail to head, plus 1 once settled
    };
    struct SHeapItem {
        dglInt64_t key;
        size_t node;
    };

    // Binds the arrays to the graph and starts a new generation; negative
    // error code when the graph is not one this search reads.
    int Prepare(dglGraph_s* graph);
    void Push(dglInt64_t key, size_t node);
    SHeapItem Pop();
    // The heap's top is most often the next node settled: its state and
    // edges are fetched while this node's edges are tried.
    void PrefetchTop() const {
        if (heap_.size() < 2) return;
        const size_t next = heap_[1].node;
        __builtin_prefetch(&nodes_[next]);
        __builtin_prefetch(steps_.data() + firstStep_[next]);
    }
    [[nodiscard]] bool Reached(const SNode& node) const { return node.stamp >> 2 == generation_; }
    [[nodiscard]] bool Settled(const SNode& node) const { return Reached(node) && (node.stamp & 1); }
    [[nodiscard]] static bool Reversed(const SNode& node) { return node.stamp & 2; }

    std::vector<SNode> nodes_;
    std::vector<SHeapItem> heap_;  // 1-based, heap_[0] unused
    uint32_t generation_ = 0;
    // The edge table: node i's edges are steps_[firstStep_[i]] up to
    // steps_[firstStep_[i + 1]].
    std::vector<uint32_t> firstStep_;
    std::vector<SStep> steps_;
    // Node index and end, per source and target of FindBetween that lies on
    // a node of the graph.
    std::vector<std::pair<size_t, size_t>> targetAt_, sourceAt_;
    // The graph the arrays were made for.
    const dglByte_t* boundNodes_ = nullptr;
    const dglByte_t* boundEdges_ = nullptr;
    dglInt32_t boundEdgeCount_ = -1;
    dglInt64_t boundCost_ = 0;
};

inline void CShortestPath::Push(dglInt64_t key, size_t node) {
    heap_.emplace_back();
    size_t i = heap_.size() - 1;
    while (i > 1 && heap_[i / 2].key > key) {
        heap_[i] = heap_[i / 2];
        i /= 2;
    }
    heap_[i] = {key, node};
}

inline CShortestPath::SHeapItem CShortestPath::Pop() {
    const SHeapItem top = heap_[1];
    const SHeapItem last = heap_.back();
    heap_.pop_back();
    const size_t count = heap_.size() - 1;
    if (count == 0) return top;
    size_t i = 1;
    for (size_t child; (child = 2 * i) <= count; i = child) {
        if (child < count && heap_[child + 1].key < heap_[child].key) ++child;
        if (last.key <= heap_[child].key) break;
        heap_[i] = heap_[child];
    }
    heap_[i] = last;
    return top;
}

template <class Clip>
void CShortestPath::Relax(SWalk& walk, Clip& clip, size_t from, const SStep& step, dglInt32_t* previous,
                          dglInt64_t fromDistance, bool first) {
    if (step.to == kBadStep) {
        walk.badEdge = true;
        return;
    }
    const bool reversed = step.edge & 1;
    dglInt64_t cost = step.cost;
    if constexpr (!std::is_same_v<std::decay_t<Clip>, SNoClip>) {
        walk.out.nEdgeCost = step.cost;
        walk.in.pnPrevEdge = previous;
        walk.in.pnNodeFrom = walk.NodeAt(from);
        walk.in.pnEdge = walk.edgeWords + (step.edge >> 1);
        walk.in.pnNodeTo = walk.NodeAt(step.to);
        walk.in.nFromDistance = fromDistance;
        if (clip(walk.in, walk.out)) return;
        cost = walk.out.nEdgeCost;
    }
    const dglInt64_t distance = fromDistance + cost;
    SNode& state = nodes_[step.to];
    if (Reached(state)) {
        if (first ? state.distance >= 0 && state.distance <= distance : state.distance <= distance) return;
        state.stamp = (state.stamp & ~2u) | (reversed ? 2u : 0u);
    } else {
        state.stamp = generation_ * 4 | (reversed ? 2u : 0u);
    }
    state.distance = distance;
    state.edge = step.edge >> 1;
    Push(distance, step.to);
}

template <class Clip>
void CShortestPath::Expand(SWalk& walk, Clip& clip, size_t index, dglInt32_t* previous, dglInt64_t fromDistance,
                           bool first) {
    const SStep* const begin = steps_.data() + firstStep_[index];
    const SStep* const end = steps_.data() + firstStep_[index + 1];
    // The nodes the edges lead to lie apart in the array: ask for all of
    // them before the first is needed.
    for (const SStep* step = begin; step < end; ++step)
        if (step->to != kBadStep) __builtin_prefetch(&nodes_[step->to]);
    for (const SStep* step = begin; step < end && !walk.badEdge; ++step)
        Relax(walk, clip, index, *step, previous, fromDistance, first);
}

template <class Stop>
bool CShortestPath::WalkBack(const SWalk& walk, size_t index, Stop&& stop, std::vector<SArc>* path) {
    while (!stop(index)) {
        if (path->size() >= nodes_.size() || !Reached(nodes_[index]) || nodes_[index].edge == kSeeded) {
            path->clear();
            return false;
        }
        const SNode& state = nodes_[index];
        dglInt32_t* edge = walk.edgeWords + state.edge;
        dglInt32_t* previous = Reversed(state) ? walk.TailOf(edge) : walk.HeadOf(edge);
        path->push_back({edge, previous[0], walk.NodeAt(index)[0], dglInt32_t(state.distance)});
        index = walk.IndexOf(previous);
    }
    std::reverse(path->begin(), path->end());
    return true;
}

template <class Clip>
int CShortestPath::Find(dglGraph_s* graph, dglInt32_t from, dglInt32_t to, Clip&& clip, std::vector<SArc>* path) {
    path->clear();
    if (const int error = Prepare(graph); error != 0) return error;
    dglInt32_t* start = dglGetNode(graph, from);
    if (!start) return -DGL_ERR_HeadNodeNotFound;
    dglInt32_t* destination = dglGetNode(graph, to);
    if (!destination) return -DGL_ERR_TailNodeNotFound;
    SWalk walk(graph);
    const auto status = [](const dglInt32_t* node) { return node[1]; };
    if ((status(start) & DGL_NS_ALONE) || (status(destination) & DGL_NS_ALONE)) return 0;
    if (!walk.undirected && (!(status(start) & DGL_NS_HEAD) || !(status(destination) & DGL_NS_TAIL))) return 0;
    const size_t startIndex = walk.IndexOf(start);
    const size_t destinationIndex = walk.IndexOf(destination);

    Expand(walk, clip, startIndex, nullptr, 0, true);
    while (!walk.badEdge && heap_.size() > 1) {
        const size_t index = Pop().node;
        PrefetchTop();
        SNode& state = nodes_[index];
        if (Settled(state)) continue;
        state.stamp |= 1;
        if (index == destinationIndex) break;
        // A lone node, and on a version-2 graph a node that is no head, has
        // no edges in the table.
        Expand(walk, clip, index, walk.edgeWords + state.edge, state.distance, false);
    }
    heap_.resize(1);
    if (walk.badEdge) return -DGL_ERR_BadEdge;
    if (!Settled(nodes_[destinationIndex])) return 0;

    // Back along the predecessors; a chain that does not end at the start
    // (only possible with negative costs) is no path. At least one step: a
    // search from a node to itself ends with the cycle that came back to it.
    bool left = false;
    return WalkBack(
               walk, destinationIndex,
               [&left, startIndex](size_t index) {
                   const bool stop = left && index == startIndex;
                   left = true;
                   return stop;
               },
               path)
               ? 1
               : 0;
}

template <class Clip>
int CShortestPath::FindBetween(dglGraph_s* graph, std::span<const SEnd> sources, std::span<const SEnd> targets,
                               Clip&& clip, std::vector<SArc>* path, size_t* source, size_t* target) {
    path->clear();
    if (const int error = Prepare(graph); error != 0) return error;
    SWalk walk(graph);
    // Node index and end, per end that lies on a node of the graph.
    std::vector<std::pair<size_t, size_t>>& targetAt = targetAt_;
    std::vector<std::pair<size_t, size_t>>& sourceAt = sourceAt_;
    targetAt.clear();
    sourceAt.clear();
    for (size_t t = 0; t < targets.size(); ++t)
        if (dglInt32_t* node = targets[t].record ? targets[t].record : dglGetNode(graph, targets[t].node);
            node && !(node[1] & DGL_NS_ALONE))
            targetAt.emplace_back(walk.IndexOf(node), t);
    for (size_t s = 0; s < sources.size(); ++s) {
        dglInt32_t* node = sources[s].record ? sources[s].record : dglGetNode(graph, sources[s].node);
        if (!node || (node[1] & DGL_NS_ALONE)) continue;
        const size_t index = walk.IndexOf(node);
        SNode& state = nodes_[index];
        if (Reached(state) && state.distance <= sources[s].cost) continue;
        state = {sources[s].cost, kSeeded, generation_ * 4};
        sourceAt.emplace_back(index, s);
        Push(sources[s].cost, index);
    }

    dglInt64_t best = -1;
    size_t bestTarget = 0, settledTargets = 0;
    // The least cost still to spend after a target not yet settled: every
    // path through one costs at least the key popped plus this.
    dglInt64_t pending = 0;
    auto leastPending = [&] {
        pending = -1;
        for (const auto& [index, t] : targetAt)
            if (!Settled(nodes_[index]) && (pending < 0 || targets[t].cost < pending)) pending = targets[t].cost;
    };
    leastPending();
    while (!walk.badEdge && heap_.size() > 1) {
        const SHeapItem item = Pop();
        PrefetchTop();
        if (best >= 0 && item.key + pending >= best) break;
        SNode& state = nodes_[item.node];
        if (Settled(state)) continue;
        state.stamp |= 1;
        bool target = false;
        for (const auto& [index, t] : targetAt) {
            if (index != item.node) continue;
            target = true;
            ++settledTargets;
            const dglInt64_t total = state.distance + targets[t].cost;
            if (best < 0 || total < best) {
                best = total;
                bestTarget = t;
            }
        }
        if (settledTargets == targetAt.size()) break;
        if (target) leastPending();
        Expand(walk, clip, item.node, state.edge == kSeeded ? nullptr : walk.edgeWords + state.edge, state.distance,
               false);
    }
    heap_.resize(1);
    if (walk.badEdge) return -DGL_ERR_BadEdge;
    if (best < 0) return 0;

    // Back along the predecessors to the source the path starts from.
    size_t index = 0;
    for (const auto& [at, t] : targetAt)
        if (t == bestTarget) index = at;
    size_t first = 0;
    if (!WalkBack(
            walk, index,
            [this, &first](size_t at) {
                first = at;
                return nodes_[at].edge == kSeeded;
            },
            path))
        return 0;
    *target = bestTarget;
    *source = sources.size();
    for (const auto& [at, s] : sourceAt)
        if (at == first) *source = s;
    return *source < sources.size() ? 1 : 0;
}

}  // namespace korvel

#endif
