// The end points of a network's roads while it is built: filled, sorted by
// x then y with exact duplicates removed, and then a point's position in the
// table is its node id.
#ifndef KORVEL_ROUTING_NET_CNODEPOOL_H
#define KORVEL_ROUTING_NET_CNODEPOOL_H

#include "geometry/CPointFloat64.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace korvel {

class CNodePool {
public:
    // Room for `capacity` points, emptied. Raises CUserException for a
    // capacity of 0 or less.
    void Reserve(int64_t capacity);
    // Raises CInvalidArgException beyond the reserved capacity.
    void Add(const CPointFloat64& point);
    void Sort();
    // The node id of a point (exact comparison); -1 when it is not there.
    [[nodiscard]] int32_t Find(const CPointFloat64& point) const;
    void Clear();
    [[nodiscard]] size_t size() const { return points_.size(); }

private:
    std::vector<CPointFloat64> points_;
    size_t capacity_ = 0;
    bool sorted_ = false;
};

}  // namespace korvel

#endif
