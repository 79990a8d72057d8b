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

int PartIsHole(int ringType, int partCount, const CPointFloat64* points, int count) {
    switch (ringType) {
        case RingType::Hole: return 1;
        case RingType::Outer: return 0;
        default: return partCount > 1 && RingLowestPointOrientation(points, count, nullptr) == 1 ? 1 : 0;
    }
}

int RingInteriorSide(const CPointFloat64* points, int count, int hole) {
    // Without the closing point, when the ring repeats its first.
    if (count > 1 && points[count - 1] == points[0]) --count;
    if (count < 3) return 0;
    int lowest = 0;
    for (int i = 1; i < count; ++i) {
        const CPointFloat64& p = points[i];
        const CPointFloat64& best = points[lowest];
        if (p.y < best.y || (p.y == best.y && p.x > best.x)) lowest = i;
    }
    // The turn at the lowest vertex, between its nearest distinct neighbours,
    // decided exactly: a needle's neighbours lie a few units of rounding
    // apart, and a rounded determinant judges it at random.
    const CPointFloat64& at = points[lowest];
    int before = lowest;
    int after = lowest;
    for (int step = 1; step < count && points[before] == at; ++step) before = (lowest - step + count) % count;
    for (int step = 1; step < count && points[after] == at; ++step) after = (lowest + step) % count;
    const int turn = OrientationIndex(points[before], at, points[after]);
    if (turn == 0) return 0;
    // An outer ring running counter-clockwise has the interior on its left;
    // a hole has the polygon on its other side.
    return (turn > 0) != (hole != 0) ? 1 : -1;
}

int NearEdgeCrossing(const CPointFloat64& a, const CPointFloat64& b, const CNearPoint& near) {
    const double dx = near.toward.x - near.at.x;
    const double dy = near.toward.y - near.at.y;
    // The sign of v.y minus the near point's y: the move towards `toward`
    // decides a tie, then the move off to the side (whose y is side · dx).
    auto compareY = [&](const CPointFloat64& v) {
        if (v.y != near.at.y) return v.y < near.at.y ? -1 : 1;
        if (dy != 0) return dy > 0 ? -1 : 1;
        const double off = near.side * dx;
        return off > 0 ? -1 : off < 0 ? 1 : 0;
    };
    const int ya = compareY(a);
    const int yb = compareY(b);
    if (ya == 0 && yb == 0) {
        // A horizontal edge on the line of a point moved along that line.
        auto compareX = [&](double x) {
            if (x != near.at.x) return x < near.at.x ? -1 : 1;
            return dx > 0 ? -1 : dx < 0 ? 1 : 0;
        };
        const int xa = compareX(a.x);
        const int xb = compareX(b.x);
        return (xa <= 0 && xb >= 0) || (xb <= 0 && xa >= 0) ? kOnRingEdge : 0;
    }
    // Half-open in y as RingEdgeCrossing; a moved point is no vertex.
    const bool aBelow = ya <= 0;
    if (aBelow == (yb <= 0)) return 0;
    // The side of a-b: the point's own, else that of the direction it moves
    // in (the cross product of a-b with the move is the side of `toward`
    // when `at` lies on the line), else that of the move off to the side,
    // whose cross product with a-b is the dot product of a-b and the move.
    int side = OrientationIndex(a, b, near.at);
    if (side == 0) side = OrientationIndex(a, b, near.toward);
    if (side == 0 && near.side != 0) {
        const double dot = (b.x - a.x) * dx + (b.y - a.y) * dy;
        side = dot > 0 ? near.side : dot < 0 ? -near.side : 0;
    }
    if (side == 0) return kOnRingEdge;
    if (aBelow) return side > 0 ? 1 : 0;
    return side < 0 ? -1 : 0;
}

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
            const int hole = PartIsHole(polygon->GetPartRingType(part), count, points, n);
            ComPtr<CPolygonSearchRegion> ring(new CPolygonSearchRegion);
            if (!ring->Init(points, n, nullptr)) return 0;
            const std::vector<CPointFloat64>& closed = ring->Ring();
            const int side = RingInteriorSide(closed.data(), static_cast<int>(closed.size()), hole);
            parts.push_back({std::move(ring), hole, side});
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
// Sides of a piece of a segment, seen along the segment.
enum : int { kLeftOfPiece = 1, kRightOfPiece = 2 };

// The fraction of p-q at which v lies, measured on the axis along which the
// segment is longer; v is taken to lie on the segment's line.
double FractionAlong(const CPointFloat64& p, const CPointFloat64& q, const CPointFloat64& v) {
    const double dx = q.x - p.x;
    const double dy = q.y - p.y;
    return std::fabs(dx) >= std::fabs(dy) ? (v.x - p.x) / dx : (v.y - p.y) / dy;
}

// (t − s) × (x − s), its products subtracted without cancellation.
double AccurateCross(const CPointFloat64& s, const CPointFloat64& t, const CPointFloat64& x) {
    const double a = t.x - s.x;
    const double b = x.y - s.y;
    const double c = t.y - s.y;
    const double d = x.x - s.x;
    const double cd = c * d;
    return std::fma(a, b, -cd) + std::fma(-c, d, cd);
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

template <class EdgeCrossing>
void CPolygonShapeSearchRegion::Windings(const CPointFloat64& at, EdgeCrossing&& crossingOf,
                                         std::vector<RingWinding>& windings) {
    struct Crossing {
        int ring;
        int crossing;
    };
    std::vector<Crossing> crossings;
    const DRect ray(at.x, at.y, std::numeric_limits<double>::infinity(), at.y);
    Edges().Query(ray, [&](const Edge& edge) {
        if (const int crossing = crossingOf(edge.a(), edge.b())) crossings.push_back({edge.ring, crossing});
    });
    std::sort(crossings.begin(), crossings.end(), [](const Crossing& x, const Crossing& y) { return x.ring < y.ring; });
    windings.clear();
    for (const Crossing& crossing : crossings) {
        if (windings.empty() || windings.back().ring != crossing.ring) windings.push_back({crossing.ring, 0, false});
        if (crossing.crossing == kOnRingEdge)
            windings.back().onEdge = true;
        else
            windings.back().winding += crossing.crossing;
    }
}

int CPolygonShapeSearchRegion::Classify(const std::vector<RingWinding>& windings) const {
    // A point is interior when more outer rings than holes hold it, edges
    // not counting; it is in the polygon when more outer rings than holes
    // hold it, outer edges counting and hole edges not (a hole's edge is
    // the polygon's).
    int interior = 0;
    int contained = 0;
    for (const RingWinding& ring : windings) {
        const bool inside = !ring.onEdge && ring.winding != 0;
        if (parts_[static_cast<size_t>(ring.ring)].hole) {
            interior -= (inside || ring.onEdge) ? 1 : 0;
            contained -= inside ? 1 : 0;
        } else {
            interior += inside ? 1 : 0;
            contained += (inside || ring.onEdge) ? 1 : 0;
        }
    }
    if (interior > 0) return kInterior;
    return contained > 0 ? kBoundary : kExterior;
}

int CPolygonShapeSearchRegion::LocatePoint(const CPointFloat64& point) {
    std::vector<RingWinding> windings;
    Windings(point, [&](const CPointFloat64& a, const CPointFloat64& b) { return RingEdgeCrossing(a, b, point); },
             windings);
    return Classify(windings);
}

void CPolygonShapeSearchRegion::WindingsNear(const CNearPoint& near, std::vector<RingWinding>& windings) {
    Windings(near.at, [&](const CPointFloat64& a, const CPointFloat64& b) { return NearEdgeCrossing(a, b, near); },
             windings);
}

int CPolygonShapeSearchRegion::LocateNear(const CNearPoint& near) {
    std::vector<RingWinding> windings;
    WindingsNear(near, windings);
    return Classify(windings);
}

int CPolygonShapeSearchRegion::InteriorSidesOf(const Edge& edge, const CPointFloat64& p, const CPointFloat64& q) const {
    const int side = parts_[static_cast<size_t>(edge.ring)].interiorSide;
    if (side == 0) return 0;
    // Seen along p-q, an edge that runs the other way has its sides swapped.
    const CPointFloat64& s = edge.a();
    const CPointFloat64& t = edge.b();
    const bool sameWay = (t.x - s.x) * (q.x - p.x) + (t.y - s.y) * (q.y - p.y) > 0;
    return (side > 0) == sameWay ? kLeftOfPiece : kRightOfPiece;
}

bool CPolygonShapeSearchRegion::AlongEdge(const CPointFloat64& p, const CPointFloat64& q, double at,
                                          const std::vector<const Edge*>& near, int* sides) const {
    bool along = false;
    *sides = 0;
    for (const Edge* edge : near) {
        const CPointFloat64& s = edge->a();
        const CPointFloat64& t = edge->b();
        if (s == t || OrientationIndex(s, t, p) != 0 || OrientationIndex(s, t, q) != 0) continue;
        const double fs = FractionAlong(p, q, s);
        const double ft = FractionAlong(p, q, t);
        if (std::min(fs, ft) <= at && at <= std::max(fs, ft)) {
            along = true;
            *sides |= InteriorSidesOf(*edge, p, q);
        }
    }
    return along;
}

int CPolygonShapeSearchRegion::LocatePolyline(const CPointFloat64* points, int count, bool closed, int stopAt,
                                              int interiorSide) {
    if (count <= 0) return 0;
    if (count == 1) return LocatePoint(points[0]);
    const int testedSides = interiorSide > 0 ? kLeftOfPiece : interiorSide < 0 ? kRightOfPiece : 0;
    int flags = 0;
    // Where a segment is cut: at a point given exactly (an end of the
    // segment, or a ring vertex on it), or where it crosses an edge.
    struct Cut {
        double at;
        const CPointFloat64* exact;
        const Edge* crossed;
    };
    std::vector<Cut> cuts;
    std::vector<const Edge*> near;
    std::vector<RingWinding> windings;
    const int segments = closed ? count : count - 1;
    for (int i = 0; i < segments; ++i) {
        const CPointFloat64& p = points[i];
        const CPointFloat64& q = points[(i + 1) % count];
        if (p == q) {
            flags |= LocatePoint(p);
            if (flags & stopAt) return flags;
            continue;
        }
        // A piece of p-q from `from` towards `toward` that runs along edges
        // whose polygon lies on `sides` of it: exterior when the tested
        // polygon's interior lies beside it on a side the edges leave to
        // the exterior. Shared edges, and holes that islands fill, have the
        // interior on both sides; a point just off the piece settles it.
        auto besideAlong = [&](const CPointFloat64& from, const CPointFloat64& toward, bool forward, int sides) {
            if (testedSides == 0 || (sides & testedSides)) return 0;
            return LocateNear({from, toward, forward ? interiorSide : -interiorSide}) == kExterior ? kExterior : 0;
        };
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
        int sides = 0;
        bool isEdge = false;
        for (const Edge* edge : near) {
            if ((edge->a() == p && edge->b() == q) || (edge->a() == q && edge->b() == p)) {
                isEdge = true;
                sides |= InteriorSidesOf(*edge, p, q);
            }
        }
        if (isEdge) {
            flags |= kBoundary | besideAlong(p, q, true, sides);
            if (flags & stopAt) return flags;
            continue;
        }
        cuts.assign({{0.0, &p, nullptr}, {1.0, &q, nullptr}});
        for (const Edge* edge : near) {
            const CPointFloat64& s = edge->a();
            const CPointFloat64& t = edge->b();
            const bool startOn = PointOnSegment(s, p, q);
            if (startOn) cuts.push_back({FractionAlong(p, q, s), &s, nullptr});
            // Where an end of either lies on the other, that end is where
            // they meet (the edge's end is the next edge's start): a rounded
            // crossing there would only hide the exact cut.
            if (startOn || PointOnSegment(t, p, q) || PointOnSegment(p, s, t) || PointOnSegment(q, s, t)) continue;
            const int pSide = OrientationIndex(s, t, p);
            const int qSide = OrientationIndex(s, t, q);
            if (pSide == 0 || pSide != -qSide || OrientationIndex(p, q, s) != -OrientationIndex(p, q, t)) continue;
            // The fraction from the two ends' distances to the edge's line:
            // an edge nearly parallel to the segment crosses it at a point
            // whose rounded coordinates may lie far along from the true one.
            const double dp = AccurateCross(s, t, p);
            const double dq = AccurateCross(s, t, q);
            cuts.push_back({std::clamp(dp / (dp - dq), 0.0, 1.0), nullptr, edge});
        }
        // Exact points first among equal fractions, so pieces start there.
        std::sort(cuts.begin(), cuts.end(), [](const Cut& x, const Cut& y) {
            return x.at < y.at || (x.at == y.at && x.exact != nullptr && y.exact == nullptr);
        });
        // Pieces off the edges are placed from the last exact cut before
        // them, never by a rounded point: by the rings' windings about a
        // point just past that cut, changed by one for each edge crossed
        // since (a crossing's place along the segment is rounded, but which
        // side of the cut it lies on, and which way the edge runs, are
        // decided exactly). Only a piece past a run along an edge without an
        // exact end is placed by its middle.
        size_t base = cuts.size();
        bool counted = false;
        bool alongSinceBase = false;
        size_t applied = 0;
        auto crossedAfterBase = [&](const Edge& edge) {
            const int side = OrientationIndex(edge.a(), edge.b(), *cuts[base].exact);
            return side != 0 && side == -OrientationIndex(edge.a(), edge.b(), q);
        };
        auto cross = [&](const Edge& edge) {
            // Towards q the point passes to q's side of the edge: onto its
            // left it enters the ring's winding once more.
            const int change = OrientationIndex(edge.a(), edge.b(), q);
            auto found = std::find_if(windings.begin(), windings.end(),
                                      [&](const RingWinding& w) { return w.ring == edge.ring; });
            if (found == windings.end())
                windings.push_back({edge.ring, change, false});
            else
                found->winding += change;
        };
        for (size_t j = 0; j + 1 < cuts.size(); ++j) {
            const Cut& a = cuts[j];
            const Cut& b = cuts[j + 1];
            if (a.exact && *a.exact != q) {
                base = j;
                counted = false;
                alongSinceBase = false;
            }
            if (!(b.at > a.at)) continue;
            const double middle = 0.5 * (a.at + b.at);
            if (AlongEdge(p, q, middle, near, &sides)) {
                flags |= kBoundary;
                if (a.exact && *a.exact != q)
                    flags |= besideAlong(*a.exact, q, true, sides);
                else if (b.exact && *b.exact != p)
                    flags |= besideAlong(*b.exact, p, false, sides);
                alongSinceBase = true;
            } else if (base < cuts.size() && !alongSinceBase) {
                if (!counted) {
                    WindingsNear({*cuts[base].exact, q}, windings);
                    // Crossings sorted just before the cut that lie past it.
                    for (size_t k = base; k-- > 0 && cuts[k].at >= cuts[base].at - 1e-9;)
                        if (cuts[k].crossed && crossedAfterBase(*cuts[k].crossed)) cross(*cuts[k].crossed);
                    applied = base;
                    counted = true;
                }
                while (applied < j) {
                    ++applied;
                    if (cuts[applied].crossed && crossedAfterBase(*cuts[applied].crossed)) cross(*cuts[applied].crossed);
                }
                flags |= Classify(windings);
            } else {
                flags |= LocatePoint({p.x + middle * (q.x - p.x), p.y + middle * (q.y - p.y)});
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
    std::vector<CPointFloat64> scratch;
    for (int part = 0, parts = shape->GetPartCount(); part < parts; ++part) {
        const CPointFloat64* points = nullptr;
        int count = 0;
        if (!ReadPartPoints(shape, part, scratch, &points, &count)) return false;
        // Where the ring runs along the polygon's boundary, the side its
        // interior lies on must not be the polygon's exterior: a polygon in
        // a gap that two parts close off has all its edges on theirs.
        const int side = RingInteriorSide(points, count, PartIsHole(shape->GetPartRingType(part), parts, points, count));
        if (LocatePolyline(points, count, true, kExterior, side) & kExterior) return false;
    }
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
