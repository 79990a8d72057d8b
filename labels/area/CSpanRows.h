// A polygon's inside intervals per screen row: its rings' edges crossing
// each row, sorted, so that consecutive pairs (x0, x1), (x2, x3) ... are the
// inside intervals of the row (even-odd rule, as polygons are filled).
//
// An edge covers the rows from its upper end's row to the row above its
// lower end; it crosses a row at the row's middle. Rows outside the
// rectangle are skipped and crossings are held to its left and right edges,
// which clips the rings to the rectangle exactly for this purpose: a ring
// larger than the rectangle fills it, one outside it leaves nothing. No
// edge is walked beyond the rectangle, however far its points lie.
#ifndef KORVEL_LABELS_AREA_CSPANROWS_H
#define KORVEL_LABELS_AREA_CSPANROWS_H

#include "platform/gdil/Gdi.h"

#include <cstdint>
#include <vector>

namespace korvel {

struct SSpan {
    int32_t left;
    int32_t right;  // exclusive
    [[nodiscard]] int32_t Width() const { return right - left; }
    friend bool operator==(const SSpan&, const SSpan&) = default;
};

class CSpanRows {
public:
    // Rows from rect.top to rect.bottom - 1.
    void Begin(const RECT& rect);
    // One ring; closed implicitly when its last point differs from its
    // first.
    void AddRing(const POINT* points, int count);
    // Sorts the crossings into intervals; empty intervals are dropped.
    void Finish();

    [[nodiscard]] int GetRowCount() const { return m_rowCount; }
    [[nodiscard]] const RECT& GetRect() const { return m_rect; }
    // Intervals of row r (counted from the rectangle's top); valid after
    // Finish.
    [[nodiscard]] const SSpan* RowBegin(int r) const { return m_spans.data() + m_rowStart[static_cast<size_t>(r)]; }
    [[nodiscard]] const SSpan* RowEnd(int r) const { return m_spans.data() + m_rowStart[static_cast<size_t>(r) + 1]; }

private:
    void AddEdge(POINT a, POINT b);

    RECT m_rect{0, 0, 0, 0};
    int m_rowCount = 0;
    // Crossings as (row << 32 | x - left), one pool for all rows.
    std::vector<uint64_t> m_crossings;
    std::vector<SSpan> m_spans;
    std::vector<uint32_t> m_rowStart;
};

}  // namespace korvel

#endif
