#ifndef KORVEL_DRAWING_AGG_THINSTROKE_H
#define KORVEL_DRAWING_AGG_THINSTROKE_H

#include <agg_array.h>
#include <agg_basics.h>
#include <agg_math_stroke.h>
#include <agg_trans_affine.h>
#include <agg_vertex_sequence.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace korvel {

// The vertices of a stroke's part that stay: one closer than `step` to the
// vertex kept before it is held back, and the last one held back is given
// at the part's end, so that the part ends where it did.
class StrokeSteps {
public:
    explicit StrokeSteps(double step) : m_step2(step * step) {}

    // The part's first vertex.
    void Start(double x, double y) {
        m_lastX = x;
        m_lastY = y;
        m_held = false;
    }

    // Whether the vertex stays; else it is held back.
    bool Keep(double x, double y) {
        const double dx = x - m_lastX, dy = y - m_lastY;
        if (dx * dx + dy * dy < m_step2) {
            m_held = true;
            m_heldX = x;
            m_heldY = y;
            return false;
        }
        Start(x, y);
        return true;
    }

    // At the part's end: the vertex held back, if any, which then stays.
    bool Held(double* x, double* y) {
        if (!m_held) return false;
        *x = m_heldX;
        *y = m_heldY;
        Start(*x, *y);
        return true;
    }

private:
    double m_step2;
    double m_lastX = 0, m_lastY = 0;
    bool m_held = false;
    double m_heldX = 0, m_heldY = 0;
};

// The outline of a thin solid stroke with bevel joins and round caps,
// handed straight to a rasteriser that fills it non-zero: what AGG's
// stroker makes of the same rings, for a part of its cost. A dense outline
// has a vertex every pixel or so, and the general stroker works out each
// join twice (once a side) with several divisions, stores it and reads it
// back; here each segment's offset is worked out once and both sides of
// every join come from it.
//
// Rings are x, y pairs as the canvas reads them (closed: each joined back
// to its first point), put through `matrix`. As before the stroker, a
// vertex closer than `step` to the vertex kept before it is dropped, a
// ring's last vertex always stays, and coincident vertices count once.
//
// Joins are bevels on both sides: the inner one overlaps itself, which the
// non-zero fill paints once. Where the line turns gently, one point stands
// for the two on each side, where the offset edges meet: outside the turn
// it lies within kMiterReach of the round join's arc (nearer to the arc's
// ink than the bevel is), and inside it lies within both segments. Round
// caps are AGG's own. A ring that keeps fewer than two vertices draws
// nothing; a closed one of two is stroked open.
class ThinStroke {
public:
    // How far outside the round join's arc the point where the offset
    // edges meet may lie and stand for the bevel.
    static constexpr double kMiterReach = 0.1;

    // At each point: the offset of the segment that starts there (half
    // the width across it, on the side the forward pass draws: AGG's,
    // right of the direction with y down) and its squared length, and
    // where the offset edges meet when one point stands for the bevel.
    struct Joint {
        double ox, oy, length2;
        bool mitred;
        double mx, my;
    };

    // Room kept from one figure to the next, in blocks small enough that
    // a large ring costs no fresh pages.
    struct Scratch {
        agg::pod_bvector<agg::point_d, 8> points;
        agg::pod_bvector<Joint, 8> joints;
        agg::pod_bvector<agg::point_d, 6> cap;
    };

    ThinStroke(const double* xy, const int* counts, int rings, bool closed, const agg::trans_affine& matrix,
               double width, double step, Scratch& scratch)
        : m_xy(xy), m_counts(counts), m_rings(rings), m_closed(closed), m_matrix(matrix), m_half(width / 2),
          m_step(step), m_points(scratch.points), m_joints(scratch.joints), m_cap(scratch.cap) {
        m_caps.width(width);
        m_caps.line_cap(agg::round_cap);
    }

    template <class Rasterizer>
    void AddTo(Rasterizer& rasterizer) {
        const double* ring = m_xy;
        for (int r = 0; r < m_rings; ++r) {
            const int count = m_counts[r] > 0 ? m_counts[r] : 0;
            if (count > 0) AddRing(rasterizer, ring, count);
            ring += 2 * count;
        }
    }

private:
    template <class Rasterizer>
    void AddRing(Rasterizer& rasterizer, const double* xy, int count) {
        Collect(xy, count);
        const unsigned n = m_points.size();
        const bool closed = m_closed && n >= 3;
        if (n < 2) return;
        bool first = true;
        const auto put = [&](double x, double y) {
            if (first)
                rasterizer.move_to_d(x, y);
            else
                rasterizer.line_to_d(x, y);
            first = false;
        };
        Joints(closed);
        const auto after = [&](unsigned i) { return i + 1 == n ? 0 : i + 1; };
        const auto before = [&](unsigned i) { return i == 0 ? n - 1 : i - 1; };
        // One side forward over the joints from..to (wrapping round a
        // closed ring), the other back: at a point the forward pass offsets
        // by the segments' own offsets, the backward pass by their
        // opposites, in the order it meets them.
        const auto forward = [&](unsigned from, unsigned to) {
            for (unsigned at = from;; at = after(at)) {
                const agg::point_d& v = m_points[at];
                const Joint& j = m_joints[at];
                if (j.mitred) {
                    put(v.x + j.mx, v.y + j.my);
                } else {
                    const Joint& in = m_joints[before(at)];
                    put(v.x + in.ox, v.y + in.oy);
                    put(v.x + j.ox, v.y + j.oy);
                }
                if (at == to) break;
            }
        };
        const auto backward = [&](unsigned from, unsigned to) {
            for (unsigned at = from;; at = before(at)) {
                const agg::point_d& v = m_points[at];
                const Joint& j = m_joints[at];
                if (j.mitred) {
                    put(v.x - j.mx, v.y - j.my);
                } else {
                    const Joint& in = m_joints[before(at)];
                    put(v.x - j.ox, v.y - j.oy);
                    put(v.x - in.ox, v.y - in.oy);
                }
                if (at == to) break;
            }
        };
        if (closed) {
            forward(0, n - 1);
            rasterizer.close_polygon();
            first = true;
            backward(n - 1, 0);
            rasterizer.close_polygon();
            return;
        }
        Cap(put, m_points[0], m_points[1]);
        if (n > 2) forward(1, n - 2);
        Cap(put, m_points[n - 1], m_points[n - 2]);
        if (n > 2) backward(n - 2, 1);
        rasterizer.close_polygon();
    }

    // Each segment's offset, and at each joint whether one point stands for
    // the bevel.
    void Joints(bool closed) {
        const unsigned n = m_points.size();
        const unsigned segments = closed ? n : n - 1;
        m_joints.remove_all();
        for (unsigned i = 0; i < n; ++i) {
            Joint j{0, 0, 0, false, 0, 0};
            if (i < segments) {
                const agg::point_d& v = m_points[i];
                const agg::point_d& next = m_points[i + 1 == n ? 0 : i + 1];
                const double dx = next.x - v.x, dy = next.y - v.y;
                j.length2 = dx * dx + dy * dy;
                const double scale = m_half / std::sqrt(j.length2);
                j.ox = dy * scale;
                j.oy = -dx * scale;
            }
            m_joints.add(j);
        }
        // The bevel's middle lies h cos(turn / 2) from the point, the point
        // where the edges meet h / cos(turn / 2), and the round join's arc
        // h: the meeting point stands for the bevel while it lies within
        // kMiterReach of the arc, and on the inside of the turn, while it
        // lies within both segments' reach (h tan(turn / 2) along them).
        const double h2 = m_half * m_half;
        const double least = h2 / (m_half + kMiterReach);
        for (unsigned i = closed ? 0 : 1; i < segments; ++i) {
            Joint& j = m_joints[i];
            const Joint& in = m_joints[i == 0 ? n - 1 : i - 1];
            const double mx = (in.ox + j.ox) / 2, my = (in.oy + j.oy) / 2;
            const double middle2 = mx * mx + my * my;
            // h^2 tan^2(turn / 2) = h^2 (h^2 - middle2) / middle2.
            j.mitred = middle2 >= least * least && h2 * (h2 - middle2) <= std::min(in.length2, j.length2) * middle2;
            if (j.mitred) {
                // Along the bisector, h / cos(turn / 2) from the point.
                const double k = h2 / middle2;
                j.mx = mx * k;
                j.my = my * k;
            }
        }
    }

    // The ring's points after the matrix, the step and the coincident
    // ones.
    void Collect(const double* xy, int count) {
        m_points.remove_all();
        const auto add = [&](double x, double y) {
            if (m_points.size() > 0) {
                const agg::point_d& last = m_points[m_points.size() - 1];
                const double dx = x - last.x, dy = y - last.y;
                if (std::sqrt(dx * dx + dy * dy) <= agg::vertex_dist_epsilon) return;
            }
            m_points.add(agg::point_d(x, y));
        };
        StrokeSteps steps(m_step);
        for (int i = 0; i < count; ++i) {
            double x = xy[2 * i], y = xy[2 * i + 1];
            m_matrix.transform(&x, &y);
            // A point the rasteriser cannot place is passed over.
            if (!std::isfinite(x) || !std::isfinite(y)) continue;
            if (m_points.size() == 0)
                steps.Start(x, y);
            else if (!steps.Keep(x, y))
                continue;
            add(x, y);
        }
        double x = 0, y = 0;
        if (steps.Held(&x, &y)) add(x, y);
        // A closed ring ends where it starts once.
        if (m_closed)
            while (m_points.size() > 1) {
                const agg::point_d& last = m_points[m_points.size() - 1];
                const double dx = last.x - m_points[0].x, dy = last.y - m_points[0].y;
                if (std::sqrt(dx * dx + dy * dy) > agg::vertex_dist_epsilon) break;
                m_points.remove_last();
            }
    }

    template <class Put>
    void Cap(Put& put, const agg::point_d& end, const agg::point_d& inward) {
        const double dx = end.x - inward.x, dy = end.y - inward.y;
        m_caps.calc_cap(m_cap, agg::vertex_dist(end.x, end.y), agg::vertex_dist(inward.x, inward.y),
                        std::sqrt(dx * dx + dy * dy));
        for (unsigned i = 0; i < m_cap.size(); ++i) put(m_cap[i].x, m_cap[i].y);
    }

    const double* m_xy;
    const int* m_counts;
    int m_rings;
    bool m_closed;
    agg::trans_affine m_matrix;
    double m_half;
    double m_step;
    agg::pod_bvector<agg::point_d, 8>& m_points;
    agg::pod_bvector<Joint, 8>& m_joints;
    agg::pod_bvector<agg::point_d, 6>& m_cap;
    agg::math_stroke<agg::pod_bvector<agg::point_d, 6>> m_caps;
};

}  // namespace korvel

#endif
