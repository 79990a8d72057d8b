// GRASS's directed graph library, reached from this header only. Its
// headers declare C functions without C linkage and lean on one another
// for their types, so they are included here, in order, inside extern "C".
//
// dglInt32_t is the platform's long: 8 bytes on 64-bit Linux. The flat
// buffers therefore hold 8-byte words and byte offsets counted in them.
#ifndef KORVEL_ROUTING_DGL_DGL_H
#define KORVEL_ROUTING_DGL_DGL_H

extern "C" {
#include <grass/dgl/type.h>
#include <grass/dgl/tree.h>
#include <grass/dgl/graph.h>
}

#include <vector>

namespace korvel {

// A flat version-2/3 graph without attributes: node records of three words
// {id, status, edge-set offset}, edge records of five words {head offset,
// tail offset, status, cost, id}, then per node an out-set and an in-set,
// each {count, edge offsets...}.
inline constexpr int kDglNodeWords = 3;
inline constexpr int kDglEdgeWords = 5;
// Edge status bit of a one-way edge.
inline constexpr long kDglEdgeDirected = 1;
// dglAddEdgeX's answer when a directed edge was stored but its reverse under
// the same id was refused; the edge itself is in the graph.
inline constexpr int kDglEdgeAlreadyExists = -DGL_ERR_EdgeAlreadyExist;

// dglFlatten and dglRelease with the in-edge sets of a graph still in tree
// form freed as well: the library frees each tree node's record and
// out-set but not its in-set (16 bytes and more per edge).
int FlattenGraph(dglGraph_s* graph);
void ReleaseGraph(dglGraph_s* graph);

// The counts of a flat graph that go with its buffers.
struct SFlatCounts {
    dglInt32_t nodes = 0, heads = 0, tails = 0, alone = 0, edges = 0;
    dglInt64_t cost = 0;
};

// Makes `graph` (not initialised) a flat graph of the given version that
// owns the two malloc'd buffers, as the library's dglFlatten leaves one.
// Answers 0, or the library's positive error code with the graph left
// released; the buffers are the graph's, or freed, either way.
int AdoptFlatBuffers(dglGraph_s* graph, int version, dglByte_t* nodeBuffer, dglInt32_t nodeBytes,
                     dglByte_t* edgeBuffer, dglInt32_t edgeBytes, const SFlatCounts& counts);

// One edge as dglAddEdgeX takes it.
struct SDglEdge {
    dglInt32_t head;
    dglInt32_t tail;
    dglInt32_t cost;
    dglInt32_t id;
    bool directed;
};

// Makes `graph` (not initialised) the flat version-3 graph, byte for byte,
// that dglInitialize(graph, 3, 0, 0), dglAddEdgeX of each edge in turn
// (kDglEdgeDirected for a directed one, whose refused reverse still marks
// both ends as head and tail) and dglFlatten leave, without building the
// library's trees on the way. Answers 0; DGL_ERR_EdgeAlreadyExist when two
// edges share an id, or another of the library's positive error codes, with
// the graph left released.
int MakeFlatGraph(dglGraph_s* graph, const std::vector<SDglEdge>& edges);

}  // namespace korvel

#endif
