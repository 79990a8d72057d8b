#include "routing/dgl/Dgl.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <utility>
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

namespace {

// The library's own empty flat graph: 0, or its positive error code with
// the graph left released.
int MakeEmptyFlatGraph(dglGraph_s* graph, int version) {
    dglInt32_t opaque[16] = {};
    if (const int error = dglInitialize(graph, dglByte_t(version), 0, 0, opaque); error != 0)
        return error < 0 ? -error : error;
    if (FlattenGraph(graph) != 0) {
        ReleaseGraph(graph);
        return DGL_ERR_MemoryExhausted;
    }
    return 0;
}

}  // namespace

int AdoptFlatBuffers(dglGraph_s* graph, int version, dglByte_t* nodeBuffer, dglInt32_t nodeBytes,
                     dglByte_t* edgeBuffer, dglInt32_t edgeBytes, const SFlatCounts& counts) {
    // An empty graph flattened by the library gives the flat state its own
    // bookkeeping; its buffers are then replaced.
    if (const int error = MakeEmptyFlatGraph(graph, version); error != 0) {
        std::free(nodeBuffer);
        std::free(edgeBuffer);
        return error;
    }
    std::free(graph->pNodeBuffer);
    std::free(graph->pEdgeBuffer);
    graph->pNodeBuffer = nodeBuffer;
    graph->iNodeBuffer = nodeBytes;
    graph->pEdgeBuffer = edgeBuffer;
    graph->iEdgeBuffer = edgeBytes;
    graph->cNode = counts.nodes;
    graph->cHead = counts.heads;
    graph->cTail = counts.tails;
    graph->cAlone = counts.alone;
    graph->cEdge = counts.edges;
    graph->nnCost = counts.cost;
    graph->Flags |= DGL_GS_FLAT;
    return 0;
}

int MakeFlatGraph(dglGraph_s* graph, const std::vector<SDglEdge>& edges) {
    constexpr dglInt32_t kWord = sizeof(dglInt32_t);
    constexpr dglInt32_t kNodeBytes = kDglNodeWords * kWord;
    constexpr dglInt32_t kEdgeBytes = kDglEdgeWords * kWord;
    const size_t count = edges.size();
    if (count == 0) return MakeEmptyFlatGraph(graph, 3);
    if (count > size_t(INT32_MAX) / 2) return DGL_ERR_MemoryExhausted;

    // Every node id an edge names, numbered in id order: the place of its
    // record in the node buffer. Ids within a small range (the usual case:
    // a network's node ids count up from 0) are numbered through a table.
    dglInt32_t low = edges[0].head, high = edges[0].head;
    for (const SDglEdge& e : edges) low = std::min({low, e.head, e.tail}), high = std::max({high, e.head, e.tail});
    std::vector<uint32_t> headIndex(count), tailIndex(count);
    size_t nodeCount = 0;
    std::vector<dglInt32_t> nodeIds;
    if (uint64_t(high) - uint64_t(low) < uint64_t(count) * 4 + 64) {
        std::vector<uint32_t> slot(size_t(high - low) + 1, 0);
        for (const SDglEdge& e : edges) slot[size_t(e.head - low)] = slot[size_t(e.tail - low)] = 1;
        nodeIds.reserve(count);
        for (size_t i = 0; i < slot.size(); ++i)
            if (slot[i]) {
                slot[i] = uint32_t(nodeIds.size());
                nodeIds.push_back(low + dglInt32_t(i));
            }
        for (size_t e = 0; e < count; ++e) {
            headIndex[e] = slot[size_t(edges[e].head - low)];
            tailIndex[e] = slot[size_t(edges[e].tail - low)];
        }
    } else {
        nodeIds.reserve(count * 2);
        for (const SDglEdge& e : edges) nodeIds.push_back(e.head), nodeIds.push_back(e.tail);
        std::sort(nodeIds.begin(), nodeIds.end());
        nodeIds.erase(std::unique(nodeIds.begin(), nodeIds.end()), nodeIds.end());
        auto indexOf = [&nodeIds](dglInt32_t id) {
            return uint32_t(std::lower_bound(nodeIds.begin(), nodeIds.end(), id) - nodeIds.begin());
        };
        for (size_t e = 0; e < count; ++e) {
            headIndex[e] = indexOf(edges[e].head);
            tailIndex[e] = indexOf(edges[e].tail);
        }
    }
    nodeCount = nodeIds.size();

    // Edge records sorted by id; the place of each edge's record.
    std::vector<std::pair<dglInt32_t, uint32_t>> byId(count);
    for (size_t e = 0; e < count; ++e) byId[e] = {edges[e].id, uint32_t(e)};
    std::sort(byId.begin(), byId.end());
    std::vector<uint32_t> rank(count);
    for (size_t r = 0; r < count; ++r) {
        if (r > 0 && byId[r].first == byId[r - 1].first) return DGL_ERR_EdgeAlreadyExist;
        rank[byId[r].second] = uint32_t(r);
    }

    // Node status and the sizes of the edge sets. A directed edge's refused
    // reverse marks its tail a head and its head a tail.
    std::vector<uint8_t> status(nodeCount, 0);
    std::vector<uint32_t> outCount(nodeCount, 0), inCount(nodeCount, 0);
    SFlatCounts counts;
    for (size_t e = 0; e < count; ++e) {
        const uint32_t h = headIndex[e], t = tailIndex[e];
        status[h] |= DGL_NS_HEAD;
        status[t] |= DGL_NS_TAIL;
        if (edges[e].directed) {
            status[t] |= DGL_NS_HEAD;
            status[h] |= DGL_NS_TAIL;
        }
        ++outCount[h];
        ++inCount[t];
        counts.cost += edges[e].cost;
    }
    const uint64_t setWords = uint64_t(nodeCount) * 2 + uint64_t(count) * 2;
    const uint64_t edgeBytes = uint64_t(count) * kEdgeBytes + setWords * kWord;
    const uint64_t nodeBytes = uint64_t(nodeCount) * kNodeBytes;
    if (edgeBytes > uint64_t(INT32_MAX) * kWord || nodeBytes > uint64_t(INT32_MAX) * kWord) return DGL_ERR_MemoryExhausted;
    auto* nodeBuffer = static_cast<dglByte_t*>(std::malloc(size_t(nodeBytes)));
    auto* edgeBuffer = static_cast<dglByte_t*>(std::malloc(size_t(edgeBytes)));
    if (!nodeBuffer || !edgeBuffer) {
        std::free(nodeBuffer);
        std::free(edgeBuffer);
        return DGL_ERR_MemoryExhausted;
    }
    auto* nodeWords = reinterpret_cast<dglInt32_t*>(nodeBuffer);
    auto* edgeWords = reinterpret_cast<dglInt32_t*>(edgeBuffer);

    // Per node in id order its out-set and in-set; each set's entries are
    // filled in the order the edges came.
    std::vector<size_t> nextOut(nodeCount), nextIn(nodeCount);
    size_t word = count * kDglEdgeWords;
    for (size_t n = 0; n < nodeCount; ++n) {
        dglInt32_t* record = nodeWords + n * kDglNodeWords;
        record[0] = nodeIds[n];
        record[1] = status[n];
        record[2] = dglInt32_t(word) * kWord;
        counts.heads += (status[n] & DGL_NS_HEAD) ? 1 : 0;
        counts.tails += (status[n] & DGL_NS_TAIL) ? 1 : 0;
        edgeWords[word] = outCount[n];
        nextOut[n] = word + 1;
        word += 1 + outCount[n];
        edgeWords[word] = inCount[n];
        nextIn[n] = word + 1;
        word += 1 + inCount[n];
    }
    for (size_t e = 0; e < count; ++e) {
        const dglInt32_t offset = dglInt32_t(rank[e]) * kEdgeBytes;
        edgeWords[nextOut[headIndex[e]]++] = offset;
        edgeWords[nextIn[tailIndex[e]]++] = offset;
    }
    for (size_t r = 0; r < count; ++r) {
        const size_t e = byId[r].second;
        dglInt32_t* record = edgeWords + r * kDglEdgeWords;
        record[0] = dglInt32_t(headIndex[e]) * kNodeBytes;
        record[1] = dglInt32_t(tailIndex[e]) * kNodeBytes;
        record[2] = edges[e].directed ? kDglEdgeDirected : 0;
        record[3] = edges[e].cost;
        record[4] = edges[e].id;
    }
    counts.nodes = dglInt32_t(nodeCount);
    counts.edges = dglInt32_t(count);
    return AdoptFlatBuffers(graph, 3, nodeBuffer, dglInt32_t(nodeBytes), edgeBuffer, dglInt32_t(edgeBytes), counts);
}

}  // namespace korvel
