/*
 * Sorts the rings of a shape into polygons, as lists of part indices. PlanPolygonRings trusts
 * stored ring types when they are complete and begin with an outer ring. If none of several parts
 * has a type, ClassifyRings works from signed areas and containment instead; any other mix becomes
 * one polygon with all parts in order.
 */
#include "geometry/encoding/PolygonRings.h"

#include "geometry/planar/Measures.h"
#include "geometry/planar/PointInRing.h"

#include <algorithm>
#include <cmath>

namespace korvel {

namespace {

struct Ring {
    const CPointFloat64* points = nullptr;
    int count = 0;
    double area = 0.0;
    DRect bounds;
};

// An unreadable or empty part keeps area 0 and count 0. It therefore ends up as a polygon of its
// own, but never receives holes.
Ring ReadRing(IShape* shape, int part) {
    Ring ring;
    int n = 0;
    if (!shape->GetPartPointCount(part, &n) || n <= 0) return ring;
    ring.points = shape->GetPartPoints(part);
    if (!ring.points) return ring;
    ring.count = n;
    RingArea(ring.points, n, &ring.area);
    ring.bounds.ExtendToPoints(ring.points, size_t(n));
    return ring;
}

// Whether `hole` lies inside `shell`: decided by the first vertex of the hole
// that is not on the shell's outline (holes may touch their shell); a hole
// lying wholly on the outline counts as inside.
bool ShellContains(const Ring& shell, const Ring& hole) {
    if (!shell.bounds.ContainsRect(hole.bounds)) return false;
    for (int i = 0; i < hole.count; ++i) {
        switch (LocatePointInRing(hole.points[i], shell.points, shell.count)) {
            case RingLocation::Inside: return true;
            case RingLocation::Outside: return false;
            case RingLocation::Boundary: break;
        }
    }
    return true;
}

PolygonRingPlan ClassifyRings(IShape* shape, int parts) {
    std::vector<Ring> rings(static_cast<size_t>(parts));
    for (int i = 0; i < parts; ++i) rings[size_t(i)] = ReadRing(shape, i);

    // parent[i]: the shell a hole joins, or i itself for a shell.
    std::vector<int> parent(static_cast<size_t>(parts));
    for (int i = 0; i < parts; ++i) {
        parent[size_t(i)] = i;
        const Ring& hole = rings[size_t(i)];
        // Negative area means a hole; a ring of zero area is treated as a shell.
        if (!(hole.area < 0.0)) continue;
        double smallest = 0.0;
        for (int k = 0; k < parts; ++k) {
            const Ring& shell = rings[size_t(k)];
            if (k == i || !(shell.area >= 0.0) || shell.count == 0) continue;
            // The smallest shell around the hole wins: between areas 100 and 20 it joins the one
            // of 20, whichever is tried first. On a tie the earlier shell stays.
            if ((parent[size_t(i)] == i || std::fabs(shell.area) < smallest) && ShellContains(shell, hole)) {
                parent[size_t(i)] = k;
                smallest = std::fabs(shell.area);
            }
        }
    }

    PolygonRingPlan plan;
    std::vector<int> polygonOf(static_cast<size_t>(parts), -1);
    for (int i = 0; i < parts; ++i) {
        // Shells are numbered first, because a hole may come before its shell. A hole that no
        // shell contains is still its own parent and becomes a polygon here.
        if (parent[size_t(i)] != i) continue;
        polygonOf[size_t(i)] = static_cast<int>(plan.polygons.size());
        plan.polygons.push_back({i});
    }
    for (int i = 0; i < parts; ++i)
        if (parent[size_t(i)] != i) plan.polygons[size_t(polygonOf[size_t(parent[size_t(i)])])].push_back(i);
    plan.multi = plan.polygons.size() > 1;
    return plan;
}

}  // namespace

PolygonRingPlan PlanPolygonRings(IShape* shape) {
    const int parts = std::max(shape->GetPartCount(), 0);
    bool allUnknown = true;
    bool allKnown = true;
    for (int i = 0; i < parts; ++i) {
        const int type = shape->GetPartRingType(i);
        if (type != RingType::Unknown) allUnknown = false;
        if (type != RingType::Hole && type != RingType::Outer) allKnown = false;
    }

    if (parts > 1 && allUnknown) return ClassifyRings(shape, parts);

    PolygonRingPlan plan;
    if (parts > 0 && allKnown && shape->GetPartRingType(0) == RingType::Outer) {
        for (int i = 0; i < parts; ++i) {
            // Each outer ring opens a polygon and holes join the latest: Outer, Hole, Outer gives
            // {0, 1} and {2}. The check that part 0 is Outer ensures back() has an element.
            if (shape->GetPartRingType(i) == RingType::Outer) plan.polygons.emplace_back();
            plan.polygons.back().push_back(i);
        }
        plan.multi = true;
        return plan;
    }
    // A shape without parts also gets here and yields one empty polygon.
    plan.polygons.emplace_back();
    for (int i = 0; i < parts; ++i) plan.polygons.back().push_back(i);
    return plan;
}

}  // namespace korvel
