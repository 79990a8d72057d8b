// Layout facts of the "STX10" spatial index file shared by its writer and
// reader. Little-endian throughout:
//
//   "STX10", int32 record count, int32 maximum depth, then the root node.
//   Node: int32 size of all descendant node records, four doubles of its
//   rectangle (x-min, y-max, x-max, y-min), int32 n, n int32 record ids,
//   int32 child count (0 to 4), the children's node records.
#ifndef KORVEL_DATASOURCES_INDEX_QUADTREEFORMAT_H
#define KORVEL_DATASOURCES_INDEX_QUADTREEFORMAT_H

#include <cstdint>

namespace korvel::stx {

inline constexpr char kMagic[5] = {'S', 'T', 'X', '1', '0'};
inline constexpr int64_t kRootOffset = 13;
// Size, rectangle and id count.
inline constexpr int64_t kNodeHeadSize = 4 + 32 + 4;
// A node record without ids and children: head plus child count.
inline constexpr int64_t kNodeFixedSize = kNodeHeadSize + 4;
inline constexpr int32_t kMaxChildren = 4;
// No index nests deeper; a file that does is damaged. Also the largest
// depth a writer accepts.
inline constexpr int32_t kMaxDepth = 64;
// The most record ids one node may hold; a reader takes more for damage.
inline constexpr int32_t kMostIdsInNode = 1 << 29;
// The root's record: its head, its ids, its child count, and descendants
// whose size a signed 32-bit number gives. No index file is larger.
inline constexpr int64_t kMostFileBytes = kRootOffset + kNodeFixedSize + 4 * int64_t{kMostIdsInNode} + INT32_MAX;

}  // namespace korvel::stx

#endif
