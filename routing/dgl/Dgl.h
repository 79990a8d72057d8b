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

}  // namespace korvel

#endif
