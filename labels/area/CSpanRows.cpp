#include "labels/area/CSpanRows.h"

#include <algorithm>

namespace korvel {

namespace {

int64_t FloorDiv(int64_t a, int64_t b) {
    const int64_t q = a / b;
    return (a % b != 0 && ((a < 0) != (b < 0))) ? q - 1 : q;
}

}  // namespace

void CSpanRows::Begin(const RECT& rect) {
    m_rect = rect;
    m_rowCount = std::max(0, rect.bottom - rect.top);
    m_crossings.clear();
    m_spans.clear();
    m_rowStart.assign(static_cast<size_t>(m_rowCount) + 1, 0);
}

void CSpanRows::AddRing(const POINT* points, int count) {
    if (!points || count < 2) return;
    for (int i = 0; i + 1 < count; ++i) AddEdge(points[i], points[i + 1]);
    if (points[0].x != points[count - 1].x || points[0].y != points[count - 1].y)
        AddEdge(points[count - 1], points[0]);
}

void CSpanRows::AddEdge(POINT a, POINT b) {
    if (a.y == b.y) return;
    if (a.y > b.y) std::swap(a, b);
    const int64_t dx = static_cast<int64_t>(b.x) - a.x;
    const int64_t dy = static_cast<int64_t>(b.y) - a.y;
    const int64_t firstRow = std::max<int64_t>(a.y, m_rect.top);
    const int64_t endRow = std::min<int64_t>(b.y, m_rect.bottom);
    for (int64_t y = firstRow; y < endRow; ++y) {
        // Where the edge crosses the middle of row y. Products stay far
        // inside 64 bits: device coordinates are clamped to +-2^30.
        int64_t x = a.x + FloorDiv((2 * (y - a.y) + 1) * dx, 2 * dy);
        x = std::clamp<int64_t>(x, m_rect.left, m_rect.right);
        const auto row = static_cast<uint64_t>(y - m_rect.top);
        m_crossings.push_back(row << 32 | static_cast<uint32_t>(x - m_rect.left));
    }
}

void CSpanRows::Finish() {
    std::sort(m_crossings.begin(), m_crossings.end());
    m_spans.clear();
    size_t i = 0;
    for (int row = 0; row < m_rowCount; ++row) {
        m_rowStart[static_cast<size_t>(row)] = static_cast<uint32_t>(m_spans.size());
        size_t end = i;
        while (end < m_crossings.size() && (m_crossings[end] >> 32) == static_cast<uint64_t>(row)) ++end;
        // An odd count (a ring left open at the rectangle) drops its last
        // crossing rather than inventing an interval.
        for (size_t k = i; k + 1 < end; k += 2) {
            const auto left = static_cast<int32_t>(m_crossings[k] & 0xFFFFFFFFu) + m_rect.left;
            const auto right = static_cast<int32_t>(m_crossings[k + 1] & 0xFFFFFFFFu) + m_rect.left;
            if (right <= left) continue;
            // Parts sharing an edge leave touching intervals: one stretch.
            if (m_spans.size() > m_rowStart[static_cast<size_t>(row)] && m_spans.back().right == left)
                m_spans.back().right = right;
            else
                m_spans.push_back({left, right});
        }
        i = end;
    }
    m_rowStart[static_cast<size_t>(m_rowCount)] = static_cast<uint32_t>(m_spans.size());
}

}  // namespace korvel
