// Candidate positions of one label as a generator proposes them: up to 8,
// each a rectangle in screen pixels (the text box grown by the gap; for
// rotated text the bounding box of the turned box), an anchor (where the
// text is drawn from) and a value (the text angle in tenths of a degree for
// rotated line labels, else 0).
#ifndef KORVEL_LABELS_SOLVER_CLABELPOSI_H
#define KORVEL_LABELS_SOLVER_CLABELPOSI_H

#include "geometry/common/Exceptions.h"
#include "platform/gdil/Gdi.h"

#include <algorithm>
#include <array>

namespace korvel {

struct CLabelPosI {
    virtual ~CLabelPosI() = default;
    virtual int GetCount() const = 0;
    // Index arguments outside 0 .. count - 1 throw CInvalidArgException.
    virtual POINT GetAnchor(int i) const = 0;
    virtual int GetValue(int i) const = 0;
    virtual const RECT* GetRect(int i) const = 0;
    virtual void CopyRects(RECT* out) const = 0;
    virtual void CopyAnchors(POINT* out) const = 0;
    virtual void CopyValues(int* out) const = 0;
};

class CLabelPositions final : public CLabelPosI {
public:
    static constexpr int kMax = 8;

    int GetCount() const override { return m_count; }
    POINT GetAnchor(int i) const override { return m_anchors[Checked(i)]; }
    int GetValue(int i) const override { return m_values[Checked(i)]; }
    const RECT* GetRect(int i) const override { return &m_rects[Checked(i)]; }
    void CopyRects(RECT* out) const override { std::copy_n(m_rects.begin(), m_count, out); }
    void CopyAnchors(POINT* out) const override { std::copy_n(m_anchors.begin(), m_count, out); }
    void CopyValues(int* out) const override { std::copy_n(m_values.begin(), m_count, out); }

    // Ignored once 8 are held.
    void Add(const RECT& rect, POINT anchor, int value) {
        if (m_count == kMax) return;
        m_rects[m_count] = rect;
        m_anchors[m_count] = anchor;
        m_values[m_count] = value;
        ++m_count;
    }
    bool IsFull() const { return m_count == kMax; }
    void Clear() { m_count = 0; }
    // Keeps the first `count`.
    void Truncate(int count) { m_count = std::clamp(count, 0, m_count); }

private:
    size_t Checked(int i) const {
        if (i < 0 || i >= m_count) throw CInvalidArgException();
        return static_cast<size_t>(i);
    }

    int m_count = 0;
    std::array<RECT, kMax> m_rects{};
    std::array<POINT, kMax> m_anchors{};
    std::array<int, kMax> m_values{};
};

// Every generator answers the same kind of result.
using CPointLabelResult = CLabelPositions;
using CNonRotLabelResult = CLabelPositions;
using CLineLabelResult = CLabelPositions;
using CPolygonLabelResult = CLabelPositions;

}  // namespace korvel

#endif
