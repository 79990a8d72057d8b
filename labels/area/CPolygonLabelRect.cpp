#include "labels/area/CPolygonLabelRect.h"

#include <cstdint>
#include <vector>

namespace korvel {

namespace {

// The intersection of the rows from one start row down to the current row.
struct OpenRun {
    int startRow;
    std::vector<SSpan> spans;
    int64_t width;  // summed over the spans
};

int64_t TotalWidth(const SSpan* begin, const SSpan* end) {
    int64_t sum = 0;
    for (const SSpan* s = begin; s != end; ++s) sum += s->Width();
    return sum;
}

void Intersect(const std::vector<SSpan>& a, const SSpan* b, const SSpan* bEnd, std::vector<SSpan>* out) {
    out->clear();
    size_t i = 0;
    while (i < a.size() && b != bEnd) {
        const int32_t left = std::max(a[i].left, b->left);
        const int32_t right = std::min(a[i].right, b->right);
        if (right > left) out->push_back({left, right});
        if (a[i].right < b->right)
            ++i;
        else
            ++b;
    }
}

class Sweep {
public:
    Sweep(int boxWidth, int boxHeight) : m_boxWidth(boxWidth), m_boxHeight(boxHeight) {}

    // The run from its start row to the row above `row` as it was before it
    // lost width: the tallest stretch of rows for that intersection.
    void Score(const OpenRun& run, int row) {
        const SSpan* widest = nullptr;
        for (const SSpan& s : run.spans)
            if (!widest || s.Width() > widest->Width()) widest = &s;
        if (!widest) return;
        const int64_t spareWidth = int64_t{widest->Width()} - m_boxWidth;
        const int64_t spareHeight = int64_t{row - run.startRow} - m_boxHeight;
        if (spareWidth < 0 || spareHeight < 0) return;
        const int64_t score = spareWidth * spareHeight;
        if (score <= m_bestScore) return;
        m_bestScore = score;
        m_best = {widest->left, run.startRow, widest->right, row};
    }

    bool Found() const { return m_bestScore > 0; }
    const RECT& Best() const { return m_best; }

private:
    int m_boxWidth;
    int m_boxHeight;
    int64_t m_bestScore = 0;
    RECT m_best{0, 0, 0, 0};
};

}  // namespace

void CPolygonLabelRect::Init(const RECT& screen, int gap, int maximum) {
    m_screen = screen;
    m_gap = gap;
    m_maximum = maximum;
}

BOOL CPolygonLabelRect::Begin(int w, int h, const RECT& shapeBounds) {
    if (int64_t{shapeBounds.right} - shapeBounds.left < w || int64_t{shapeBounds.bottom} - shapeBounds.top < h)
        return 0;
    m_boxWidth = w + 2 * m_gap;
    m_boxHeight = h + 2 * m_gap;
    m_rows.Begin(m_screen);
    return 1;
}

void CPolygonLabelRect::AddRing(const POINT* points, int count, const RECT&) { m_rows.AddRing(points, count); }

void CPolygonLabelRect::FreeBuffers() { m_rows = CSpanRows(); }

BOOL CPolygonLabelRect::MakeResult(CPolygonLabelResult* result) {
    m_rows.Finish();
    m_best = {0, 0, 0, 0};
    Sweep sweep(m_boxWidth, m_boxHeight);
    // Runs in start-row order. Intersections only shrink as rows are added,
    // and a run starting lower always holds at least what an earlier one
    // holds; a run equal to the one before it can never score higher, so
    // it is dropped, which keeps the list short on plain shapes.
    std::vector<OpenRun> open;
    std::vector<SSpan> scratch;
    const int rows = m_rows.GetRowCount();
    for (int row = 0; row <= rows; ++row) {
        const SSpan* begin = row < rows ? m_rows.RowBegin(row) : nullptr;
        const SSpan* end = row < rows ? m_rows.RowEnd(row) : nullptr;
        if (begin == end) {
            for (const OpenRun& run : open) sweep.Score(run, row);
            open.clear();
            continue;
        }
        size_t kept = 0;
        for (size_t i = 0; i < open.size(); ++i) {
            OpenRun& run = open[i];
            Intersect(run.spans, begin, end, &scratch);
            const int64_t width = TotalWidth(scratch.data(), scratch.data() + scratch.size());
            if (width < run.width) {
                sweep.Score(run, row);
                if (scratch.empty()) continue;
                run.spans.swap(scratch);
                run.width = width;
            }
            if (kept > 0 && open[kept - 1].spans == run.spans) continue;
            if (kept != i) open[kept] = std::move(run);
            ++kept;
        }
        open.resize(kept);
        OpenRun fresh{row, std::vector<SSpan>(begin, end), TotalWidth(begin, end)};
        if (open.empty() || open.back().spans != fresh.spans) open.push_back(std::move(fresh));
    }
    if (!sweep.Found() || !result) return 0;
    const RECT& best = sweep.Best();
    m_best = {best.left, best.top + m_screen.top, best.right, best.bottom + m_screen.top};
    const int centreX = (m_best.left + m_best.right) / 2;
    const int centreY = (m_best.top + m_best.bottom) / 2;
    const int x = centreX - m_boxWidth / 2;
    const int y = centreY - m_boxHeight / 2;
    result->Clear();
    result->Add(RECT{x, y, x + m_boxWidth, y + m_boxHeight}, POINT{x + m_gap, y + m_gap}, 0);
    return 1;
}

}  // namespace korvel
