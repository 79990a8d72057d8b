#include "datasources/regions/CPolygonShapeSearchRegion.h"

#include "datasources/regions/CRingTest.h"
#include "datasources/regions/CreateShapeSearchRegion.h"
#include "geometry/planar/Orientation.h"
#include "geometry/planar/OrientationIndex.h"
#include "geometry/planar/SegmentIntersection.h"
#include "geometry/shape/COnePartShape.h"
#include "geometry/shape/CSinglePartOfShape.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

namespace korvel {

int CPolygonShapeSearchRegion::Init(IShape* polygon) {
    if (!polygon) return 0;
    try {
        DRect extent;
        polygon->GetExtent(&extent);
        const int count = polygon->GetPartCount();
        std::vector<CPolyPart> parts;
        parts.reserve(static_cast<size_t>(std::max(count, 0)));
        std::vector<CPointFloat64> scratch;
        for (int part = 0; part < count; ++part) {
            const CPointFloat64* points = nullptr;
            int n = 0;
            if (!ReadPartPoints(polygon, part, scratch, &points, &n) || n <= 0) return 0;
            int hole = 0;
            switch (polygon->GetPartRingType(part)) {
                case RingType::Hole: hole = 1; break;
                case RingType::Outer: break;
                default:
                    if (count > 1) hole = RingLowestPointOrientation(points, n, nullptr) == 1 ? 1 : 0;
                    break;
            }
            ComPtr<CPolygonSearchRegion> ring(new CPolygonSearchRegion);
            if (!ring->Init(points, n, nullptr)) return 0;
            parts.push_back({std::move(ring), hole});
        }
        // Holes first: with them the visits below can stop early.
        std::stable_partition(parts.begin(), parts.end(), [](const CPolyPart& p) { return p.hole != 0; });
        parts_ = std::move(parts);
        bounds_ = extent;
        return 1;
    } catch (...) {
        return 0;
    }
}

int CPolygonShapeSearchRegion::GetBounds(DRect* bounds) {
    if (!bounds) return 0;
    *bounds = bounds_;
    return 1;
}

const RingEdgeIndex& CPolygonShapeSearchRegion::Edges() {
    std::call_once(edgesBuilt_, [this] {
        std::vector<const std::vector<CPointFloat64>*> rings;
        rings.reserve(parts_.size());
        for (const CPolyPart& part : parts_) rings.push_back(&part.region->Ring());
        edges_.Build(rings);
    });
    return edges_;
}

namespace {

enum : int { kInterior = 1, kBoundary = 2, kExterior = 4 };

// The fraction of p-q at which v lies, measured on the axis along which the
// segment is longer; v is taken to lie on the segment's line.
double FractionAlong(const CPointFloat64& p, const CPointFloat64& q, const CPointFloat64& v) {
    const double dx = q.x - p.x;
    const double dy = q.y - p.y;
    return std::fabs(dx) >= std::fabs(dy) ? (v.x - p.x) / dx : (v.y - p.y) / dy;
}

// Some part of the shape meets the ring's edge.
bool TouchesRing(const CPolygonSearchRegion& ring, IShape* shape) {
    const std::vector<CPointFloat64>& edge = ring.Ring();
    const int edgeCount = static_cast<int>(edge.size());
    const bool closed = shape->GetShapeType() == ShapeKind::Polygon;
    bool touches = false;
    EachShapePart(shape, [&](const CPointFloat64* points, int count) {
        if (count == 1)
            touches = CRingTest(CRingTest::kBoundaryInside).ContainsPoint(edge.data(), edgeCount, points[0]) &&
                      !CRingTest(0).ContainsPoint(edge.data(), edgeCount, points[0]);
        else if (count > 1)
            touches = PolylineHitsPolyline(points, count, closed, edge.data(), edgeCount, false, nullptr);
        return !touches;
    });
    return touches;
}

}  // namespace

int CPolygonShapeSearchRegion::ContainsPoint(const CPointFloat64& point) {
    try {
        return LocatePoint(point) != kExterior ? 1 : 0;
    } catch (...) {
        return 0;
    }
}

int CPolygonShapeSearchRegion::ContainsPointInterior(const CPointFloat64& point) {
    try {
        return LocatePoint(point) == kInterior ? 1 : 0;
    } catch (...) {
        return 0;
    }
}

bool CPolygonShapeSearchRegion::MeetsConnected(IShape* shape) const {
    int depth = 0;
    for (const CPolyPart& part : parts_) {
        if (!part.region->IntersectsShape(shape)) continue;
        // Meeting a ring without lying in it means crossing its edge or
        // surrounding it: either way the shape touches the polygon.
        if (!part.region->ContainsShape(shape)) return true;
        // Lying in a hole while touching its edge touches the boundary.
        if (part.hole && TouchesRing(*part.region, shape)) return true;
        depth += part.hole ? -1 : 1;
    }
    return depth > 0;
}

int CPolygonShapeSearchRegion::LocatePoint(const CPointFloat64& point) {
    // Each ring's winding number about the point, or its edge through it.
    struct Crossing {
        int ring;
        int crossing;
    };
    std::vector<Crossing> crossings;
    const DRect ray(point.x, point.y, std::numeric_limits<double>::infinity(), point.y);
    Edges().Query(ray, [&](const Edge& edge) {
        if (const int crossing = RingEdgeCrossing(edge.a(), edge.b(), point)) crossings.push_back({edge.ring, crossing});
    });
    std::sort(crossings.begin(), crossings.end(), [](const Crossing& x, const Crossing& y) { return x.ring < y.ring; });
    // A point is interior when more outer rings than holes hold it, edges
    // not counting; it is in the polygon when more outer rings than holes
    // hold it, outer edges counting and hole edges not (a hole's edge is
    // the polygon's).
    int interior = 0;
    int contained = 0;
    for (size_t first = 0; first < crossings.size();) {
        const int ring = crossings[first].ring;
        int winding = 0;
        bool onEdge = false;
        size_t next = first;
        for (; next < crossings.size() && crossings[next].ring == ring; ++next) {
            if (crossings[next].crossing == kOnRingEdge)
                onEdge = true;
            else
                winding += crossings[next].crossing;
        }
        first = next;
        const bool inside = !onEdge && winding != 0;
        if (parts_[static_cast<size_t>(ring)].hole) {
            interior -= (inside || onEdge) ? 1 : 0;
            contained -= inside ? 1 : 0;
        } else {
            interior += inside ? 1 : 0;
            contained += (inside || onEdge) ? 1 : 0;
        }
    }
    if (interior > 0) return kInterior;
    return contained > 0 ? kBoundary : kExterior;
}

bool CPolygonShapeSearchRegion::AlongEdge(const CPointFloat64& p, const CPointFloat64& q, double at,
                                          const std::vector<const Edge*>& near) {
    for (const Edge* edge : near) {
        const CPointFloat64& s = edge->a();
        const CPointFloat64& t = edge->b();
        if (s == t || OrientationIndex(s, t, p) != 0 || OrientationIndex(s, t, q) != 0) continue;
        const double fs = FractionAlong(p, q, s);
        const double ft = FractionAlong(p, q, t);
        if (std::min(fs, ft) <= at && at <= std::max(fs, ft)) return true;
    }
    return false;
}

int CPolygonShapeSearchRegion::LocatePolyline(const CPointFloat64* points, int count, bool closed, int stopAt) {
    if (count <= 0) return 0;
    if (count == 1) return LocatePoint(points[0]);
    int flags = 0;
    std::vector<double> cuts;
    std::vector<const Edge*> near;
    const int segments = closed ? count : count - 1;
    for (int i = 0; i < segments; ++i) {
        const CPointFloat64& p = points[i];
        const CPointFloat64& q = points[(i + 1) % count];
        if (p == q) {
            flags |= LocatePoint(p);
            if (flags & stopAt) return flags;
            continue;
        }
        DRect box;
        box.ExtendToPoint(p);
        box.ExtendToPoint(q);
        // Every ring vertex on the segment and every crossing with an edge
        // cuts it; between two cuts a piece lies wholly along an edge, in
        // the interior or in the exterior.
        near.clear();
        Edges().Query(box, [&](const Edge& edge) { near.push_back(&edge); });
        // A segment that is an edge (shared boundaries, a polygon against
        // itself) lies wholly on the boundary: no exact tests needed.
        if (std::any_of(near.begin(), near.end(), [&](const Edge* edge) {
                return (edge->a() == p && edge->b() == q) || (edge->a() == q && edge->b() == p);
            })) {
            flags |= kBoundary;
            if (flags & stopAt) return flags;
            continue;
        }
        cuts.assign({0.0, 1.0});
        for (const Edge* edge : near) {
            const CPointFloat64& s = edge->a();
            const CPointFloat64& t = edge->b();
            if (PointOnSegment(s, p, q)) cuts.push_back(FractionAlong(p, q, s));
            CPointFloat64 at;
            if (SegmentIntersection(p, q, s, t, &at)) cuts.push_back(std::clamp(FractionAlong(p, q, at), 0.0, 1.0));
        }
        std::sort(cuts.begin(), cuts.end());
        // The segment's ends, placed exactly when a piece needs them.
        int pAt = 0;
        int qAt = 0;
        for (size_t j = 0; j + 1 < cuts.size(); ++j) {
            const double a = cuts[j];
            const double b = cuts[j + 1];
            if (!(b > a)) continue;
            const double middle = 0.5 * (a + b);
            if (AlongEdge(p, q, middle, near)) {
                flags |= kBoundary;
            } else {
                // An end of the segment that ends the piece and lies off
                // every edge places the piece exactly; the rounded middle
                // of a piece a few units of rounding from an edge may fall
                // on its other side.
                int at = 0;
                if (a == 0.0 && (pAt = pAt ? pAt : LocatePoint(p)) != kBoundary) at |= pAt;
                if (b == 1.0 && (qAt = qAt ? qAt : LocatePoint(q)) != kBoundary) at |= qAt;
                flags |= at ? at : LocatePoint({p.x + middle * (q.x - p.x), p.y + middle * (q.y - p.y)});
            }
            if (flags & stopAt) return flags;
        }
    }
    return flags;
}

const std::vector<CPointFloat64>& CPolygonShapeSearchRegion::HolePoints() {
    std::call_once(holePointsFound_, [this] {
        std::vector<CPointFloat64> found;
        std::vector<double> xs;
        std::vector<std::pair<double, double>> spans;  // width, middle
        for (const CPolyPart& hole : parts_) {
            if (!hole.hole) continue;
            const std::vector<CPointFloat64>& ring = hole.region->Ring();
            DRect box;
            hole.region->GetBounds(&box);
            // A scan line halfway between the hole's two vertex heights
            // nearest its middle: it passes no vertex of the hole.
            const double middle = box.ymin + (box.ymax - box.ymin) / 2;
            double below = -std::numeric_limits<double>::infinity();
            double above = std::numeric_limits<double>::infinity();
            for (const CPointFloat64& p : ring) {
                if (p.y <= middle)
                    below = std::max(below, p.y);
                else
                    above = std::min(above, p.y);
            }
            if (!std::isfinite(below) || !std::isfinite(above)) continue;
            const double y = below + (above - below) / 2;
            // Where every ring crosses the line within the hole's box: the
            // spans between crossings lie wholly inside or outside each ring.
            xs.clear();
            Edges().Query(DRect(box.xmin, y, box.xmax, y), [&](const Edge& edge) {
                const CPointFloat64& a = edge.a();
                const CPointFloat64& b = edge.b();
                if ((a.y <= y) != (b.y <= y)) xs.push_back(a.x + (y - a.y) * (b.x - a.x) / (b.y - a.y));
            });
            std::sort(xs.begin(), xs.end());
            spans.clear();
            for (size_t i = 0; i + 1 < xs.size(); ++i)
                if (xs[i + 1] > xs[i]) spans.emplace_back(xs[i + 1] - xs[i], xs[i] + (xs[i + 1] - xs[i]) / 2);
            std::sort(spans.begin(), spans.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
            // The widest span inside the hole and outside the polygon.
            for (const auto& span : spans) {
                const CPointFloat64 p{span.second, y};
                if (hole.region->ContainsPointInterior(p) && LocatePoint(p) == kExterior) {
                    found.push_back(p);
                    break;
                }
            }
        }
        holePoints_ = std::move(found);
    });
    return holePoints_;
}

bool CPolygonShapeSearchRegion::HoldsPolygon(IShape* shape) {
    if (!EachShapePart(shape, [this](const CPointFloat64* points, int count) {
            return !(LocatePolyline(points, count, true, kExterior) & kExterior);
        }))
        return false;
    // The rings stay in the polygon. Then the shape's boundary nowhere
    // enters a hole's exterior farther than rounding, so the shape's
    // interior holds all of that exterior or none of it: it holds all of it
    // when it holds a point well inside. A shape that fills a hole, its
    // vertices off the hole's by rounding, holds that point.
    DRect extent;
    if (!shape->GetExtent(&extent)) return false;
    ComPtr<ISearchRegion> own;
    for (const CPointFloat64& inHole : HolePoints()) {
        if (!extent.ContainsPoint(inHole)) continue;
        if (!own && (!CreateShapeSearchRegion(shape, own.put()) || !own)) return false;
        if (own->ContainsPoint(inHole)) return false;
    }
    return true;
}

int CPolygonShapeSearchRegion::IntersectsShape(IShape* shape) {
    if (!shape) return 0;
    try {
        DRect extent;
        int points = 0;
        if (!shape->GetPointCount(&points) || points <= 0 || !shape->GetExtent(&extent) ||
            !RectsIntersect(extent, bounds_))
            return 0;
        switch (shape->GetShapeType()) {
            case ShapeKind::Point:
            case ShapeKind::MultiPoint:
                return AnyShapePoint(shape, [this](const CPointFloat64& p) { return ContainsPoint(p) != 0; }) ? 1 : 0;
            case ShapeKind::Line: {
                // The parts of a line are separate: any of them may meet.
                const int parts = shape->GetPartCount();
                if (parts < 2) return MeetsConnected(shape) ? 1 : 0;
                CSinglePartOfShape single;
                for (int part = 0; part < parts; ++part) {
                    single.SetFromPart(shape, part);
                    if (MeetsConnected(&single)) return 1;
                }
                return 0;
            }
            case ShapeKind::Polygon: return MeetsConnected(shape) ? 1 : 0;
            default: return 0;
        }
    } catch (...) {
        return 0;
    }
}

int CPolygonShapeSearchRegion::ContainsShape(IShape* shape) {
    if (!shape) return 0;
    try {
        DRect extent;
        int points = 0;
        if (!shape->GetPointCount(&points) || points <= 0 || !shape->GetExtent(&extent) ||
            !bounds_.ContainsRect(extent))
            return 0;
        switch (shape->GetShapeType()) {
            case ShapeKind::Point:
            case ShapeKind::MultiPoint:
                return AllShapePoints(shape, [this](const CPointFloat64& p) { return ContainsPointInterior(p) != 0; })
                           ? 1
                           : 0;
            case ShapeKind::Line: {
                // Nothing outside, and something in the interior: a line
                // along the boundary is not inside.
                int flags = 0;
                const bool read = EachShapePart(shape, [&](const CPointFloat64* line, int count) {
                    flags |= LocatePolyline(line, count, false, kExterior);
                    return !(flags & kExterior);
                });
                return (read && (flags & kInterior) != 0) ? 1 : 0;
            }
            case ShapeKind::Polygon: return HoldsPolygon(shape) ? 1 : 0;
            default: return 0;
        }
    } catch (...) {
        return 0;
    }
}

int CPolygonShapeSearchRegion::IntersectsRect(const DRect& rect) {
    if (rect.IsEmpty() || !RectsIntersect(rect, bounds_)) return 0;
    COnePartShape box(ShapeKind::Polygon);
    CPointFloat64 ring[5];
    rect.GetRingPoints(ring);
    box.SetPoints(ring, 5);
    return IntersectsShape(&box);
}

int CPolygonShapeSearchRegion::ContainsRect(const DRect& rect) {
    if (rect.IsEmpty() || !bounds_.ContainsRect(rect)) return 0;
    COnePartShape box(ShapeKind::Polygon);
    CPointFloat64 ring[5];
    rect.GetRingPoints(ring);
    box.SetPoints(ring, 5);
    return ContainsShape(&box);
}

}  // namespace korvel
