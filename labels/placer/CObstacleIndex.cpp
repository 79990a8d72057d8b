/*
 * Answers whether a rectangle meets a stored obstacle by looking only at nearby grid cells where
 * that pays. An obstacle is known by its position in m_obstacles; the cells and the large list
 * hold such positions, which also lets a query skip those before `first`.
 */
#include "labels/placer/CObstacleIndex.h"

#include "labels/placer/LabelRect.h"

namespace korvel {

namespace {

// The cells a non-empty rectangle covers, right and bottom edges excluded.
struct CellSpan {
    int64_t x0, y0, x1, y1;  // inclusive
    [[nodiscard]] int64_t Count() const { return (x1 - x0 + 1) * (y1 - y0 + 1); }
};

// Needs a non-empty rectangle. Taking 1 off the excluded edges keeps 0 to 64 in cell 0 alone, as
// 63 >> 6 is 0, while -1 >> 6 gives cell -1.
CellSpan CellsOf(const RECT& r, int shift) {
    // Arithmetic shifts floor negative coordinates, as the grid needs.
    return {static_cast<int64_t>(r.left) >> shift, static_cast<int64_t>(r.top) >> shift,
            (static_cast<int64_t>(r.right) - 1) >> shift, (static_cast<int64_t>(r.bottom) - 1) >> shift};
}

bool IsEmpty(const RECT& r) { return r.left >= r.right || r.top >= r.bottom; }

}  // namespace

void CObstacleIndex::Add(const RECT& obstacle) {
    const auto index = static_cast<uint32_t>(m_obstacles.size());
    m_obstacles.push_back(obstacle);
    if (IsEmpty(obstacle)) return;
    const CellSpan span = CellsOf(obstacle, kCellShift);
    // 16 by 16 cells, 256 in all, still go into the grid; one more sends the obstacle to the large
    // list.
    if (span.Count() > kMaxCellsPerObstacle) {
        m_large.push_back(index);
        return;
    }
    for (int64_t cy = span.y0; cy <= span.y1; ++cy)
        for (int64_t cx = span.x0; cx <= span.x1; ++cx) m_cells[CellKey(cx, cy)].push_back(index);
}

void CObstacleIndex::Clear() {
    m_obstacles.clear();
    m_large.clear();
    m_cells.clear();
}

bool CObstacleIndex::IsFree(const RECT& rect) const { return !AnyMeets(rect, 0); }

bool CObstacleIndex::IsFreeSince(const RECT& rect, size_t first) const { return !AnyMeets(rect, first); }

bool CObstacleIndex::AnyMeets(const RECT& rect, size_t first) const {
    if (IsEmpty(rect) || first >= m_obstacles.size()) return false;
    for (uint32_t i : m_large)
        if (i >= first && RectsMeet(m_obstacles[i], rect)) return true;
    const CellSpan span = CellsOf(rect, kCellShift);
    // A query wider than the grid is worth is answered by the scan itself.
    if (span.Count() > kMaxCellsPerObstacle) {
        for (size_t i = first; i < m_obstacles.size(); ++i)
            if (RectsMeet(m_obstacles[i], rect)) return true;
        return false;
    }
    for (int64_t cy = span.y0; cy <= span.y1; ++cy) {
        for (int64_t cx = span.x0; cx <= span.x1; ++cx) {
            const auto cell = m_cells.find(CellKey(cx, cy));
            if (cell == m_cells.end()) continue;
            // Sharing a cell does not mean meeting, so the exact test decides. An obstacle
            // spanning several cells may be tested repeatedly, which costs time but cannot change
            // the answer.
            for (uint32_t i : cell->second)
                if (i >= first && RectsMeet(m_obstacles[i], rect)) return true;
        }
    }
    return false;
}

}  // namespace korvel
