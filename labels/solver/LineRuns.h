// The pieces of a screen polyline inside a rectangle ("runs"), found with
// region outcodes; the crossing points lie on the rectangle's edges. Both
// line label generators place at most one candidate per run.
#ifndef KORVEL_LABELS_SOLVER_LINERUNS_H
#define KORVEL_LABELS_SOLVER_LINERUNS_H

#include "platform/gdil/Gdi.h"

#include <functional>
#include <vector>

namespace korvel {

struct SRunPoint {
    double x;
    double y;
};

// One run with the cumulative length at each point (s[0] = 0).
class CLineRun {
public:
    void Assign(const std::vector<SRunPoint>& points);
    [[nodiscard]] const std::vector<SRunPoint>& Points() const { return m_points; }
    [[nodiscard]] double Length() const { return m_lengths.back(); }
    [[nodiscard]] double At(size_t i) const { return m_lengths[i]; }
    [[nodiscard]] double SegmentLength(size_t i) const { return m_lengths[i + 1] - m_lengths[i]; }
    // The last index k below the last point with s_k <= d.
    [[nodiscard]] size_t SegmentHolding(double d) const;
    // The point at distance d along the run; false on a segment of zero
    // length.
    [[nodiscard]] bool PointAt(double d, SRunPoint* point) const;

private:
    std::vector<SRunPoint> m_points;
    std::vector<double> m_lengths;
};

// Calls `visit` for every run of at least 2 points of the polyline inside
// `clip` (edges included); stops early when `visit` answers false.
void ForEachRun(const POINT* points, int count, const RECT& clip, std::vector<SRunPoint>* buffer,
                const std::function<bool(const std::vector<SRunPoint>&)>& visit);

}  // namespace korvel

#endif
