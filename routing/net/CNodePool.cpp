/*
 * Collects points up to a fixed capacity, then sorts them and drops duplicates so that a binary
 * search can answer a point's position. Adding a point puts the table back into its unsorted
 * state, in which Find answers -1 whatever it is asked.
 */
#include "routing/net/CNodePool.h"

#include "geometry/common/Exceptions.h"

#include <algorithm>

namespace korvel {

namespace {

bool Before(const CPointFloat64& a, const CPointFloat64& b) { return a.x < b.x || (a.x == b.x && a.y < b.y); }

}  // namespace

void CNodePool::Reserve(int64_t capacity) {
    if (capacity <= 0) throw CUserException();
    points_.clear();
    points_.reserve(size_t(capacity));
    capacity_ = size_t(capacity);
    sorted_ = false;
}

void CNodePool::Add(const CPointFloat64& point) {
    // The capacity is 0 until Reserve has run and again after Clear, so an Add at those times
    // throws.
    if (points_.size() >= capacity_) throw CInvalidArgException();
    points_.push_back(point);
    sorted_ = false;
}

void CNodePool::Sort() {
    std::sort(points_.begin(), points_.end(), Before);
    // unique compares neighbours only, which is why the sort must come first.
    points_.erase(std::unique(points_.begin(), points_.end(),
                              [](const CPointFloat64& a, const CPointFloat64& b) { return a.x == b.x && a.y == b.y; }),
                  points_.end());
    sorted_ = true;
}

int32_t CNodePool::Find(const CPointFloat64& point) const {
    if (!sorted_) return -1;
    const auto it = std::lower_bound(points_.begin(), points_.end(), point, Before);
    if (it == points_.end() || it->x != point.x || it->y != point.y) return -1;
    return int32_t(it - points_.begin());
}

void CNodePool::Clear() {
    points_.clear();
    points_.shrink_to_fit();
    capacity_ = 0;
    sorted_ = false;
}

}  // namespace korvel
