#include "routing/dgl/Dgl.h"

#include <cstdlib>
#include <vector>

namespace korvel {

namespace {

// The in-sets of a tree-form graph, taken before the library drops the
// tree that holds them.
std::vector<void*> InEdgeSets(dglGraph_s* graph) {
    std::vector<void*> sets;
    if ((graph->Flags & DGL_GS_FLAT) || !graph->pNodeTree || graph->Version < 2) return sets;
    sets.reserve(size_t(graph->cNode));
    avl_traverser walk;
    auto* tree = static_cast<avl_table*>(graph->pNodeTree);
    for (auto* node = static_cast<dglTreeNode2_s*>(avl_t_first(&walk, tree)); node;
         node = static_cast<dglTreeNode2_s*>(avl_t_next(&walk)))
        if (node->pv3) sets.push_back(node->pv3);
    return sets;
}

void FreeAll(const std::vector<void*>& blocks) {
    for (void* block : blocks) std::free(block);
}

}  // namespace

int FlattenGraph(dglGraph_s* graph) {
    const std::vector<void*> sets = InEdgeSets(graph);
    const int result = dglFlatten(graph);
    // On failure the tree may still hold them.
    if (result == 0) FreeAll(sets);
    return result;
}

void ReleaseGraph(dglGraph_s* graph) {
    const std::vector<void*> sets = InEdgeSets(graph);
    dglRelease(graph);
    FreeAll(sets);
}

}  // namespace korvel
