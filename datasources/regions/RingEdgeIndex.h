// The edges of a polygon's rings in a packed tree of boxes, so that tests
// against long rings visit only the edges near what they test.
#ifndef KORVEL_DATASOURCES_REGIONS_RINGEDGEINDEX_H
#define KORVEL_DATASOURCES_REGIONS_RINGEDGEINDEX_H

#include "geometry/CPointFloat64.h"
#include "geometry/DRect.h"

#include <algorithm>
#include <array>
#include <vector>

namespace korvel {

class RingEdgeIndex {
public:
    // An edge points into its ring's storage, which must outlive the index.
    struct Edge {
        const CPointFloat64* from;
        int ring;
        int length;  // 0 for the edge of a ring of one point, else 1

        [[nodiscard]] const CPointFloat64& a() const { return from[0]; }
        [[nodiscard]] const CPointFloat64& b() const { return from[length]; }
    };

    // Takes each ring as stored, closed: edge i runs from point i to point
    // i + 1. A ring of one point gives one edge from the point to itself.
    void Build(const std::vector<const std::vector<CPointFloat64>*>& rings);

    // Hands every edge whose box meets `box` (closed) to `visit`.
    template <class Visit>
    void Query(const DRect& box, Visit&& visit) const {
        if (levels_.empty()) return;
        // Depth first: at most kFanOut nodes wait per level.
        struct Pending {
            size_t level;
            size_t node;
        };
        std::array<Pending, kFanOut * (kMaxLevels + 1)> stack;
        size_t waiting = 0;
        const size_t top = levels_.size() - 1;
        for (size_t i = 0; i < levels_[top].size(); ++i) stack[waiting++] = {top, i};
        while (waiting > 0) {
            const auto [level, node] = stack[--waiting];
            if (!Meets(levels_[level][node], box)) continue;
            const size_t first = node * kFanOut;
            if (level == 0) {
                const size_t last = std::min(first + kFanOut, edges_.size());
                for (size_t e = first; e < last; ++e)
                    if (Meets(EdgeBox(edges_[e]), box)) visit(edges_[e]);
            } else {
                const size_t last = std::min(first + kFanOut, levels_[level - 1].size());
                for (size_t child = first; child < last; ++child) stack[waiting++] = {level - 1, child};
            }
        }
    }

    [[nodiscard]] bool Empty() const { return edges_.empty(); }

private:
    static constexpr size_t kFanOut = 16;
    // Enough for 16^12 edges.
    static constexpr size_t kMaxLevels = 12;

    static bool Meets(const DRect& a, const DRect& b) {
        return a.xmin <= b.xmax && b.xmin <= a.xmax && a.ymin <= b.ymax && b.ymin <= a.ymax;
    }
    static DRect EdgeBox(const Edge& e) {
        const CPointFloat64& a = e.a();
        const CPointFloat64& b = e.b();
        return DRect(std::min(a.x, b.x), std::max(a.y, b.y), std::max(a.x, b.x), std::min(a.y, b.y));
    }

    // Edges in ring order: runs of consecutive edges lie close together,
    // so each node's box stays small without sorting.
    std::vector<Edge> edges_;
    // levels_[0][i] bounds edges kFanOut·i onwards; levels_[k][i] bounds
    // nodes kFanOut·i onwards of level k − 1.
    std::vector<std::vector<DRect>> levels_;
};

}  // namespace korvel

#endif
