// The graph stream of a network file: a flat DGL graph (version 2 or 3,
// no attributes) as a header and the library's node and edge buffers in
// 32-bit words, so that a file is the same bytes on every machine.
//
// Header (46 bytes): version u8, endian byte u8 (1 little-endian, 2 big),
// node and edge attribute sizes i32, total cost i64, node, head-node,
// tail-node, alone-node and edge counts i32, node and edge buffer sizes i32.
//
// DGL keeps its words as `long`; offsets in its buffers are byte offsets in
// that word size. Saving narrows every word to 32 bits and halves the
// offsets; loading widens and doubles them.
#ifndef KORVEL_ROUTING_NET_GRAPHSTREAM_H
#define KORVEL_ROUTING_NET_GRAPHSTREAM_H

#include "routing/dgl/Dgl.h"

#include <cstdint>
#include <functional>

namespace korvel {

inline constexpr int kGraphStreamHeaderSize = 46;

// Graph-stream errors: the library's numbers, and one for a stream whose
// sizes, counts, offsets or id order do not describe a flat graph.
namespace GraphStreamError {
inline constexpr int None = 0;
inline constexpr int BadVersion = DGL_ERR_BadVersion;
inline constexpr int MemoryExhausted = DGL_ERR_MemoryExhausted;
inline constexpr int Write = DGL_ERR_Write;
inline constexpr int Read = DGL_ERR_Read;
inline constexpr int VersionNotSupported = DGL_ERR_VersionNotSupported;
inline constexpr int Damaged = 100;
}  // namespace GraphStreamError

// Writes `size` bytes, answering how many it took (0 or less: failure).
using GraphStreamWriter = std::function<int64_t(const void* data, uint32_t size)>;
// Reads up to `size` bytes, answering how many it brought (0 at the end or
// on failure).
using GraphStreamReader = std::function<int64_t(void* data, uint32_t size)>;

// Writes the flat graph. Answers a GraphStreamError.
int WriteGraphStream(dglGraph_s* graph, const GraphStreamWriter& write);

// Initialises `graph` from the stream and marks it flat, after checking
// every size, count, offset and the order of the ids; `bytesAvailable` (or
// -1 when unknown) bounds the buffer sizes before anything is allocated.
// Answers a GraphStreamError; on any error the graph is released.
int ReadGraphStream(dglGraph_s* graph, const GraphStreamReader& read, int64_t bytesAvailable);

}  // namespace korvel

#endif
