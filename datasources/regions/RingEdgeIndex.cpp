/*
 * Packs the edges of a polygon's rings into one array and stacks levels of bounding boxes over it,
 * from the bottom up. Query walks the same levels downwards and finds children by index arithmetic
 * alone, so both must group by kFanOut in the same way. A new Build replaces what the last one
 * made.
 */
#include "datasources/regions/RingEdgeIndex.h"

namespace korvel {

void RingEdgeIndex::Build(const std::vector<const std::vector<CPointFloat64>*>& rings) {
    edges_.clear();
    levels_.clear();
    size_t count = 0;
    // An empty ring counts as one edge here but adds none below, so this is an upper bound.
    for (const std::vector<CPointFloat64>* ring : rings) count += std::max<size_t>(ring->size(), 2) - 1;
    edges_.reserve(count);
    for (size_t r = 0; r < rings.size(); ++r) {
        const std::vector<CPointFloat64>& ring = *rings[r];
        if (ring.size() == 1) edges_.push_back({ring.data(), static_cast<int>(r), 0});
        for (size_t k = 0; k + 1 < ring.size(); ++k) edges_.push_back({ring.data() + k, static_cast<int>(r), 1});
    }
    if (edges_.empty()) return;
    std::vector<DRect> level;
    level.reserve(edges_.size() / kFanOut + 1);
    for (size_t first = 0; first < edges_.size(); first += kFanOut) {
        DRect box = EdgeBox(edges_[first]);
        for (size_t e = first + 1; e < std::min(first + kFanOut, edges_.size()); ++e) box.Union(EdgeBox(edges_[e]));
        level.push_back(box);
    }
    levels_.push_back(std::move(level));
    // 600 edges give 38 boxes on level 0 and 3 on level 1, where the loop stops.
    while (levels_.back().size() > kFanOut) {
        const std::vector<DRect>& below = levels_.back();
        std::vector<DRect> above;
        for (size_t first = 0; first < below.size(); first += kFanOut) {
            DRect box = below[first];
            for (size_t n = first + 1; n < std::min(first + kFanOut, below.size()); ++n) box.Union(below[n]);
            above.push_back(box);
        }
        levels_.push_back(std::move(above));
    }
}

}  // namespace korvel
