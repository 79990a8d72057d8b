/*
 * Keeps the compact edge table and per-node state that the searches in the header run on. Each
 * search calls Prepare first, which checks the graph's layout, has BuildSteps refill the table
 * when the graph differs from the bound one, and opens a new generation. Stamps of earlier
 * generations then count as unreached.
 */
#include "routing/net/CShortestPath.h"

#include <limits>

namespace korvel {

void CShortestPath::Reset() {
    nodes_ = {};
    heap_ = {};
    generation_ = 0;
    firstStep_ = {};
    steps_ = {};
    boundNodes_ = nullptr;
    boundEdges_ = nullptr;
    // No real edge count matches -1, so the next Prepare rebuilds even for an empty graph with
    // null buffers.
    boundEdgeCount_ = -1;
    boundCost_ = 0;
}

int CShortestPath::BuildSteps(dglGraph_s* graph) {
    const SWalk walk(graph);
    const size_t count = nodes_.size();
    const auto* edgeBuffer = graph->pEdgeBuffer;
    std::vector<uint32_t> firstStep;
    std::vector<SStep> steps;
    firstStep.reserve(count + 1);
    steps.reserve(size_t(std::max<dglInt32_t>(graph->cEdge, 0)) * (walk.undirected ? 2 : 1));
    // An edge as a step: its word index must leave room for the reversed
    // mark, its cost must fit 32 bits.
    auto add = [&](const dglInt32_t* edge, const dglInt32_t* next, bool reversed) {
        const size_t word = size_t(edge - walk.edgeWords);
        const dglInt32_t cost = edge[3];
        if (word >= (size_t{1} << 31) || cost < std::numeric_limits<int32_t>::min() ||
            cost > std::numeric_limits<int32_t>::max() || steps.size() >= UINT32_MAX)
            return false;
        // A bad step is stored, not refused: the search fails with DGL_ERR_BadEdge only if it
        // tries this edge.
        const bool bad = !walk.undirected && !(next[1] & DGL_NS_TAIL);
        // The edge at word 10, travelled in reverse, is stored as 21; Relax shifts right to get 10
        // back.
        steps.push_back({bad ? kBadStep : uint32_t(walk.IndexOf(next)), int32_t(cost),
                         uint32_t(word << 1) | (reversed ? 1u : 0u)});
        return true;
    };
    for (size_t index = 0; index < count; ++index) {
        // Recorded before the skips below, so a skipped node gets an empty range and indexes stay
        // aligned.
        firstStep.push_back(uint32_t(steps.size()));
        const dglInt32_t* node = walk.NodeAt(index);
        // The search never leaves a lone node, nor on a version-2 graph a
        // node that is no head; their edge-set offsets mean nothing.
        if (node[1] & DGL_NS_ALONE) continue;
        if (!walk.undirected && !(node[1] & DGL_NS_HEAD)) continue;
        const auto* outSet = reinterpret_cast<const dglInt32_t*>(edgeBuffer + node[2]);
        const dglInt32_t outCount = outSet[0];
        for (dglInt32_t i = 1; i <= outCount; ++i) {
            const auto* edge = reinterpret_cast<const dglInt32_t*>(edgeBuffer + outSet[i]);
            if (!add(edge, walk.TailOf(edge), false)) return -DGL_ERR_NotSupported;
        }
        if (!walk.undirected) continue;
        // The in-set follows the out-set's count and offsets: with 3 out-edges its count is at
        // outSet[4].
        const dglInt32_t* inSet = outSet + 1 + outCount;
        for (dglInt32_t i = 1; i <= inSet[0]; ++i) {
            const auto* edge = reinterpret_cast<const dglInt32_t*>(edgeBuffer + inSet[i]);
            if (!(edge[2] & DGL_ES_DIRECTED) && !add(edge, walk.HeadOf(edge), true)) return -DGL_ERR_NotSupported;
        }
    }
    // Closes the last node's range, since Expand reads firstStep_[index + 1].
    firstStep.push_back(uint32_t(steps.size()));
    firstStep_ = std::move(firstStep);
    steps_ = std::move(steps);
    return 0;
}

int CShortestPath::Prepare(dglGraph_s* graph) {
    if (!(graph->Flags & DGL_GS_FLAT)) return -DGL_ERR_BadOnTreeGraph;
    if (graph->Version != 2 && graph->Version != 3) return -DGL_ERR_VersionNotSupported;
    if (graph->NodeAttrSize != 0) return -DGL_ERR_NotSupported;
    const size_t count = size_t(std::max<dglInt32_t>(graph->cNode, 0));
    // Nodes are addressed as index times kNodeBytes, so the buffer must hold exactly that many
    // records.
    if (size_t(graph->iNodeBuffer) != count * kNodeBytes) return -DGL_ERR_BadArgument;
    if (boundNodes_ != graph->pNodeBuffer || boundEdges_ != graph->pEdgeBuffer || nodes_.size() != count ||
        boundEdgeCount_ != graph->cEdge || boundCost_ != graph->nnCost) {
        Reset();
        // BuildSteps takes the node count from nodes_, so this must come first.
        nodes_.assign(count, SNode{});
        if (const int error = BuildSteps(graph); error != 0) {
            Reset();
            return error;
        }
        boundNodes_ = graph->pNodeBuffer;
        boundEdges_ = graph->pEdgeBuffer;
        boundEdgeCount_ = graph->cEdge;
        boundCost_ = graph->nnCost;
    }
    // A stamp holds the generation times four: start again from zeroed
    // stamps before it runs out.
    if (++generation_ >= (uint32_t{1} << 30)) {
        for (SNode& node : nodes_) node.stamp = 0;
        // Zeroed stamps would read as reached in generation 0.
        generation_ = 1;
    }
    // Leaves only the unused slot 0, which the search loops take as empty.
    heap_.resize(1);
    return 0;
}

}  // namespace korvel
