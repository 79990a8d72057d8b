#include "routing/net/CShortestPath.h"

namespace korvel {

void CShortestPath::Reset() {
    nodes_ = {};
    heap_ = {};
    generation_ = 0;
    boundNodes_ = nullptr;
    nodeBytes_ = 0;
}

int CShortestPath::Prepare(dglGraph_s* graph) {
    if (!(graph->Flags & DGL_GS_FLAT)) return -DGL_ERR_BadOnTreeGraph;
    if (graph->Version != 2 && graph->Version != 3) return -DGL_ERR_VersionNotSupported;
    // Node records: id, status, edge-set offset, then the node attributes.
    const size_t nodeBytes = sizeof(dglInt32_t) * kDglNodeWords + size_t(graph->NodeAttrSize);
    const size_t count = size_t(std::max<dglInt32_t>(graph->cNode, 0));
    if (size_t(graph->iNodeBuffer) != count * nodeBytes) return -DGL_ERR_BadArgument;
    if (boundNodes_ != graph->pNodeBuffer || nodes_.size() != count || nodeBytes_ != nodeBytes) {
        nodes_.assign(count, SNode{});
        generation_ = 0;
        boundNodes_ = graph->pNodeBuffer;
        nodeBytes_ = nodeBytes;
    }
    // A stamp holds the generation doubled: start again from zeroed stamps
    // before it runs out.
    if (++generation_ >= (uint32_t{1} << 31)) {
        for (SNode& node : nodes_) node.stamp = 0;
        generation_ = 1;
    }
    if (heap_.empty()) heap_.resize(1);
    heap_.resize(1);
    return 0;
}

}  // namespace korvel
