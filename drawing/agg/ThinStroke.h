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

    struct Vertex {
        double x, y;
        // Half the width across the segment to the next vertex, on the side
        // the forward pass draws (AGG's: right of the direction, y down).
        double ox, oy;
        double length2;
        // Where the offset edges meet at this vertex, from the vertex, when
        // one point stands for the bevel; else the bevel is drawn.
        bool mitred;
        double mx, my;
    };

    // Room kept from one figure to the next.
    struct Scratch {
        std::vector<Vertex> vertices;
        agg::pod_bvector<agg::point_d, 6> cap;
    };

    ThinStroke(const double* xy, const int* counts, int rings, bool closed, const agg::trans_affine& matrix,
               double width, double step, Scratch& scratch)
        : m_xy(xy), m_counts(counts), m_rings(rings), m_closed(closed), m_matrix(matrix), m_half(width / 2),
          m_step(step), m_vertices(scratch.vertices), m_cap(scratch.cap) {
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
        const size_t n = m_vertices.size();
        const bool closed = m_closed && n >= 3;
        if (n < 2) return;
        Offsets(closed);
        bool first = true;
        const auto put = [&](double x, double y) {
            if (first)
                rasterizer.move_to_d(x, y);
            else
                rasterizer.line_to_d(x, y);
            first = false;
        };
        // One side forward, the other back: at a vertex the forward pass
        // offsets by the segments' own offsets, the backward pass by their
        // opposites, in the order it meets them.
        const auto join = [&](size_t at, size_t before, double sign) {
            const Vertex& v = m_vertices[at];
            if (v.mitred) {
                put(v.x + sign * v.mx, v.y + sign * v.my);
                return;
            }
            const Vertex& a = m_vertices[sign > 0 ? before : at];
            const Vertex& b = m_vertices[sign > 0 ? at : before];
            put(v.x + sign * a.ox, v.y + sign * a.oy);
            put(v.x + sign * b.ox, v.y + sign * b.oy);
        };
        if (closed) {
            for (size_t i = 0; i < n; ++i) join(i, i == 0 ? n - 1 : i - 1, 1);
            rasterizer.close_polygon();
            first = true;
            for (size_t i = n; i-- > 0;) join(i, i == 0 ? n - 1 : i - 1, -1);
            rasterizer.close_polygon();
            return;
        }
        Cap(put, m_vertices[0], m_vertices[1]);
        for (size_t i = 1; i + 1 < n; ++i) join(i, i - 1, 1);
        Cap(put, m_vertices[n - 1], m_vertices[n - 2]);
        for (size_t i = n - 1; i-- > 1;) join(i, i - 1, -1);
        rasterizer.close_polygon();
    }

    // The ring's vertices after the matrix, the step and the coincident
    // ones.
    void Collect(const double* xy, int count) {
        m_vertices.clear();
        double lastX = 0, lastY = 0;
        bool held = false;
        double heldX = 0, heldY = 0;
        const auto add = [&](double x, double y) {
            if (!m_vertices.empty()) {
                const Vertex& last = m_vertices.back();
                const double dx = x - last.x, dy = y - last.y;
                if (std::sqrt(dx * dx + dy * dy) <= agg::vertex_dist_epsilon) return;
            }
            m_vertices.push_back(Vertex{x, y, 0, 0, 0, false, 0, 0});
        };
        for (int i = 0; i < count; ++i) {
            double x = xy[2 * i], y = xy[2 * i + 1];
            m_matrix.transform(&x, &y);
            // A point the rasteriser cannot place is passed over.
            if (!std::isfinite(x) || !std::isfinite(y)) continue;
            if (!m_vertices.empty()) {
                const double dx = x - lastX, dy = y - lastY;
                if (dx * dx + dy * dy < m_step * m_step) {
                    held = true;
                    heldX = x;
                    heldY = y;
                    continue;
                }
            }
            held = false;
            lastX = x;
            lastY = y;
            add(x, y);
        }
        if (held) add(heldX, heldY);
        // A closed ring ends where it starts once.
        if (m_closed)
            while (m_vertices.size() > 1) {
                const double dx = m_vertices.back().x - m_vertices[0].x, dy = m_vertices.back().y - m_vertices[0].y;
                if (std::sqrt(dx * dx + dy * dy) > agg::vertex_dist_epsilon) break;
                m_vertices.pop_back();
            }
    }

    // Each segment's offset, and at each joint whether one point stands for
    // the bevel.
    void Offsets(bool closed) {
        const size_t n = m_vertices.size();
        const size_t segments = closed ? n : n - 1;
        for (size_t i = 0; i < segments; ++i) {
            Vertex& v = m_vertices[i];
            const Vertex& next = m_vertices[i + 1 == n ? 0 : i + 1];
            const double dx = next.x - v.x, dy = next.y - v.y;
            v.length2 = dx * dx + dy * dy;
            const double scale = m_half / std::sqrt(v.length2);
            v.ox = dy * scale;
            v.oy = -dx * scale;
        }
        // The bevel's middle lies h cos(turn / 2) from the vertex, the point
        // where the edges meet h / cos(turn / 2), and the round join's arc
        // h: that point stands for the bevel while it lies within
        // kMiterReach of the arc, and on the inside of the turn, while it
        // lies within both segments' reach (h tan(turn / 2) along them).
        const double least = m_half * m_half / (m_half + kMiterReach);
        const double h2 = m_half * m_half;
        for (size_t i = closed ? 0 : 1; i < segments; ++i) {
            Vertex& v = m_vertices[i];
            const Vertex& before = m_vertices[i == 0 ? n - 1 : i - 1];
            const double mx = (before.ox + v.ox) / 2, my = (before.oy + v.oy) / 2;
            const double middle2 = mx * mx + my * my;
            // h^2 tan^2(turn / 2) = h^2 (h^2 - middle2) / middle2.
            v.mitred = middle2 >= least * least &&
                       h2 * (h2 - middle2) <= std::min(before.length2, v.length2) * middle2;
            if (v.mitred) {
                // Along the bisector, h / cos(turn / 2) from the vertex.
                const double k = h2 / middle2;
                v.mx = mx * k;
                v.my = my * k;
            }
        }
    }

    template <class Put>
    void Cap(Put& put, const Vertex& end, const Vertex& inward) {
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
    std::vector<Vertex>& m_vertices;
    agg::pod_bvector<agg::point_d, 6>& m_cap;
    agg::math_stroke<agg::pod_bvector<agg::point_d, 6>> m_caps;
};

}  // namespace korvel

#endif
