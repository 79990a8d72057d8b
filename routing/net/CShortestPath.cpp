#include "routing/net/CShortestPath.h"

namespace korvel {

void CShortestPath::Reset() {
    nodes_ = {};
    heap_ = {};
    generation_ = 0;
    boundNodes_ = nullptr;
}

int CShortestPath::Prepare(dglGraph_s* graph) {
    if (!(graph->Flags & DGL_GS_FLAT)) return -DGL_ERR_BadOnTreeGraph;
    if (graph->Version != 2 && graph->Version != 3) return -DGL_ERR_VersionNotSupported;
    if (graph->NodeAttrSize != 0) return -DGL_ERR_NotSupported;
    const size_t count = size_t(std::max<dglInt32_t>(graph->cNode, 0));
    if (size_t(graph->iNodeBuffer) != count * kNodeBytes) return -DGL_ERR_BadArgument;
    // Predecessor edges are kept as 32-bit word indexes.
    if (size_t(graph->iEdgeBuffer) / sizeof(dglInt32_t) > UINT32_MAX) return -DGL_ERR_NotSupported;
    if (boundNodes_ != graph->pNodeBuffer || nodes_.size() != count) {
        nodes_.assign(count, SNode{});
        generation_ = 0;
        boundNodes_ = graph->pNodeBuffer;
    }
    // A stamp holds the generation times four: start again from zeroed
    // stamps before it runs out.
    if (++generation_ >= (uint32_t{1} << 30)) {
        for (SNode& node : nodes_) node.stamp = 0;
        generation_ = 1;
    }
    heap_.resize(1);
    return 0;
}

}  // namespace korvel
