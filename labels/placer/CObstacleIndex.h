// The obstacles of one render (markers, chart boxes, callout anchors and
// every placed label) with a uniform grid over them, so that asking whether
// a rectangle is free costs the obstacles near it instead of all of them.
// Every answer equals a linear scan of the list: a rectangle is free when no
// obstacle meets it (LabelRect.h).
//
// Obstacles covering more than a few hundred grid cells (a screen-sized
// chart, a host's giant obstacle) go to a short list that every query scans,
// so a single huge rectangle never fills the grid.
#ifndef KORVEL_LABELS_PLACER_COBSTACLEINDEX_H
#define KORVEL_LABELS_PLACER_COBSTACLEINDEX_H

#include "platform/gdil/Gdi.h"

#include <cstdint>
#include <unordered_map>
#include <vector>

namespace korvel {

class CObstacleIndex {
public:
    // Appends `obstacle`; an empty one is kept in the list but can never
    // meet anything.
    void Add(const RECT& obstacle);
    void Clear();
    [[nodiscard]] bool IsFree(const RECT& rect) const;
    // Free of the obstacles added from position `first` on.
    [[nodiscard]] bool IsFreeSince(const RECT& rect, size_t first) const;
    [[nodiscard]] size_t GetCount() const { return m_obstacles.size(); }
    [[nodiscard]] const RECT& GetAt(size_t i) const { return m_obstacles[i]; }

private:
    static constexpr int kCellShift = 6;  // 64-pixel cells
    static constexpr int64_t kMaxCellsPerObstacle = 256;

    static uint64_t CellKey(int64_t cx, int64_t cy) {
        return (static_cast<uint64_t>(cx) << 32) ^ static_cast<uint32_t>(cy);
    }
    [[nodiscard]] bool AnyMeets(const RECT& rect, size_t first) const;

    std::vector<RECT> m_obstacles;
    std::vector<uint32_t> m_large;
    std::unordered_map<uint64_t, std::vector<uint32_t>> m_cells;
};

}  // namespace korvel

#endif
