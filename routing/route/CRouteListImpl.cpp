#include "routing/route/CRouteListImpl.h"

#include "datasources/shape/OpenVectorDataSource.h"
#include "geometry/common/Exceptions.h"
#include "geometry/planar/Distances.h"
#include "geometry/planar/Measures.h"
#include "geometry/shape/CGenericShape.h"
#include "geometry/units/UnitsOfMeasure.h"
#include "routing/RoadFields.h"
#include "routing/builder/CRouteNetBuilder.h"

#include <algorithm>
#include <cmath>
#include <ctime>
#include <span>

namespace korvel {

namespace {

constexpr int32_t kUnitMetre = 9001;
constexpr int32_t kUnitDegree = 9102;  // lengths measured on the sphere

using Lock = std::lock_guard<std::recursive_mutex>;

double RoundHalfAway(double value) { return value < 0 ? -std::floor(-value + 0.5) : std::floor(value + 0.5); }

// Every point of a line, parts one after another.
std::vector<CPointFloat64> AllPoints(IShape* shape) {
    std::vector<CPointFloat64> points;
    const int parts = shape->GetPartCount();
    for (int part = 0; part < parts; ++part) {
        int count = 0;
        const CPointFloat64* p = shape->GetPartPoints(part);
        if (p && shape->GetPartPointCount(part, &count)) points.insert(points.end(), p, p + count);
    }
    return points;
}

// The position on the polyline nearest to `p` (the first segment wins
// ties) and its distance along the points; false for fewer than two points.
bool NearestAlong(std::span<const CPointFloat64> points, std::span<const double> along, const CPointFloat64& p,
                  CPointFloat64* nearest, double* position) {
    if (points.size() < 2) return false;
    double best = -1;
    for (size_t i = 1; i < points.size(); ++i) {
        const CPointFloat64 candidate = FootOnSegment(points[i - 1], points[i], p);
        const double dx = candidate.x - p.x, dy = candidate.y - p.y;
        const double d = dx * dx + dy * dy;  // squared
        if (best < 0 || d < best) {
            best = d;
            *nearest = candidate;
            *position = along[i - 1] + std::hypot(candidate.x - points[i - 1].x, candidate.y - points[i - 1].y);
        }
    }
    return true;
}

// How many of a road's points lie on the piece between one end and the
// distance `position` along it: its first points before that distance, or
// its last ones beyond it.
uint32_t PiecePointCount(std::span<const double> along, double position, bool fromFirst) {
    uint32_t count = 0;
    if (fromFirst) {
        while (count < along.size() && along[count] < position) ++count;
    } else {
        while (count < along.size() && along[along.size() - 1 - count] > position) ++count;
    }
    return count;
}

void PushDistinct(std::vector<CPointFloat64>* points, const CPointFloat64& p) {
    if (points->empty() || !(points->back() == p)) points->push_back(p);
}

// The piece's line: the road's first `count` points (its last ones, from
// the last, when `fromLast`), then `end`, without repeated points.
std::vector<CPointFloat64> PieceLine(std::span<const CPointFloat64> points, uint32_t count, bool fromLast,
                                     const CPointFloat64& end) {
    std::vector<CPointFloat64> line;
    if (fromLast) {
        for (size_t i = points.size(); i-- > points.size() - count;) PushDistinct(&line, points[i]);
    } else {
        for (size_t i = 0; i < count; ++i) PushDistinct(&line, points[i]);
    }
    PushDistinct(&line, end);
    return line;
}

ComPtr<IShape> OnePartLine(const std::vector<CPointFloat64>& points) {
    ComPtr<CGenericShape> line(new CGenericShape(ShapeKind::Line));
    line->AddPart();
    for (const CPointFloat64& p : points) line->AddPoint(p);
    return ComPtr<IShape>(line.get());
}

// A position found on a segment can miss the segment's end by a rounding
// step: such a position is that end.
bool AtPoint(const CPointFloat64& p, const CPointFloat64& q) {
    if (p == q) return true;
    const double tolerance = 1e-12 * std::max({1.0, std::fabs(q.x), std::fabs(q.y)});
    return std::fabs(p.x - q.x) <= tolerance && std::fabs(p.y - q.y) <= tolerance;
}

}  // namespace

int CompassDirection(double a) {
    if (a >= 22.5 && a <= 67.5) return Compass::NorthEast;
    if (a >= 67.5 && a <= 112.5) return Compass::North;
    if (a >= 112.5 && a <= 157.5) return Compass::NorthWest;
    if (a >= 157.5 && a <= 202.5) return Compass::West;
    if (a >= 202.5 && a <= 247.5) return Compass::SouthWest;
    if (a >= 247.5 && a <= 292.5) return Compass::South;
    if (a >= 292.5 && a <= 337.5) return Compass::SouthEast;
    return Compass::East;
}

namespace {

std::u16string Trim(std::u16string_view text) {
    size_t first = 0, last = text.size();
    while (first < last && (text[first] == u' ' || (text[first] >= u'\t' && text[first] <= u'\r'))) ++first;
    while (last > first && (text[last - 1] == u' ' || (text[last - 1] >= u'\t' && text[last - 1] <= u'\r'))) --last;
    return std::u16string(text.substr(first, last - first));
}

bool EqualNoCase(std::u16string_view a, std::u16string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char16_t x = a[i], y = b[i];
        if (x >= u'a' && x <= u'z') x = char16_t(x - 32);
        if (y >= u'a' && y <= u'z') y = char16_t(y - 32);
        if (x != y) return false;
    }
    return true;
}

}  // namespace

int CreateRouteList(const CRouteLoader& loader, IRouteList** list) {
    if (!list) return 0;
    *list = nullptr;
    if (!loader.Network()) return 0;
    ComPtr<CRouteListImpl> made(new CRouteListImpl());
    if (!made->Open(loader.RoadLayerPath(), loader.Password(), loader.Network())) return 0;
    *list = made.detach();
    return 1;
}

int CRouteListImpl::Open(std::u16string_view roadLayer, std::u16string_view password, IRouteNet* network) {
    Lock lock(lock_);
    ComPtr<IGeoDS> roads;
    if (!network || !OpenVectorDataSource(roadLayer, password, roads.put(), nullptr) || !roads) return 0;
    ComPtr<IRecset> cursor;
    if (roads->GetShapeKind() != ShapeKind::Line || !roads->GetAllRecords(cursor.put()) || !cursor) {
        roads->Close();
        return 0;
    }
    if (!index_.Build(cursor.get())) {
        index_.Clear();
        roads->Close();
        return 0;
    }
    roads_ = roads;
    cursor_ = cursor;
    network_ = ComPtr<IRouteNet>(network);
    return 1;
}

// Settings.
void CRouteListImpl::SetDistanceUnit(int32_t unit) { Lock lock(lock_); distanceUnit_ = unit; }
int32_t CRouteListImpl::GetDistanceUnit() { Lock lock(lock_); return distanceUnit_; }
void CRouteListImpl::SetMaxDistance(double distance) {
    Lock lock(lock_);
    if (distance > 0) maxDistance_ = distance;
}
double CRouteListImpl::GetMaxDistance() { Lock lock(lock_); return maxDistance_; }
void CRouteListImpl::SetRouteType(int32_t type) { Lock lock(lock_); routeType_ = type; }
int32_t CRouteListImpl::GetRouteType() { Lock lock(lock_); return routeType_; }
void CRouteListImpl::SetDate(int32_t weekday, int32_t hour, int32_t minute) {
    Lock lock(lock_);
    weekday_ = weekday;
    hour_ = hour;
    minute_ = minute;
}
void CRouteListImpl::SetTransportationMode(int32_t mode) { Lock lock(lock_); mode_ = mode; }
int32_t CRouteListImpl::GetTransportationMode() { Lock lock(lock_); return mode_; }
void CRouteListImpl::SetEnableRestrictions(int32_t enabled) { Lock lock(lock_); restrictionsEnabled_ = enabled; }
int32_t CRouteListImpl::GetEnableRestrictions() { Lock lock(lock_); return restrictionsEnabled_; }

double CRouteListImpl::ToDistanceUnit(double metres) const {
    return ConvertUnits(metres, kUnitMetre, distanceUnit_, nullptr);
}

bool CRouteListImpl::ReadRoad(int32_t record, IShape** shape, IShapeAttr** attributes) {
    if (!cursor_) return false;
    VARIANT id;
    VariantInit(&id);
    id.vt = VT_I4;
    id.lVal = record < 0 ? -record : record;
    if (!cursor_->MoveToFeature(&id)) return false;
    if (shape && (!cursor_->GetShape(shape, 1) || !*shape)) return false;
    if (attributes && (!cursor_->GetAttributes(attributes) || !*attributes)) return false;
    return true;
}

// The search.

bool CRouteListImpl::SnapToLinks(const CPointFloat64& point, bool start, std::vector<SSnap>* snaps) {
    snaps->clear();
    const double radius = ConvertUnits(maxDistance_, distanceUnit_, network_->GetMapUnit(), &point);
    if (index_.Nearest(point, radius, &near_) < 0 || near_.empty()) return false;
    // A point equally near several roads (roads drawn twice or overlapping,
    // roads crossing without a node, a node that other roads pass through)
    // may be on any of them: each is a place the route may start or end,
    // and the leg keeps the cheapest. Roads the network cannot travel
    // (closed roads, roads whose parts do not chain) have no edge and are
    // used only when no near road has one. Roads ending at the point come
    // first, so that of equally cheap routes one from the node wins. On
    // one node every road ending there is the same place, unless turn
    // checks tell the roads apart.
    bool turnsChecked = false;
    if (restrictionsEnabled_) {
        ComPtr<ITurnRestrictions> restrictions;
        turnsChecked = near_.size() > 1 && network_->GetTurnRestrictions(restrictions.put()) && restrictions;
    }
    size_t ending = 0;
    for (const int32_t candidate : near_) {
        if (candidate == INT32_MAX) return false;  // no link id
        const SLinkFacts facts = network_->GetLinkFacts(candidate + 1);
        if (facts.length <= 0 && !facts.oneWay) continue;
        SSnap snap;
        if (!SideOfSnap(point, candidate, facts, start, &snap)) continue;
        if (!snap.atNode) {
            snaps->push_back(snap);
            continue;
        }
        const bool sameNode = std::any_of(snaps->begin(), snaps->begin() + std::ptrdiff_t(ending),
                                          [&snap](const SSnap& other) { return other.node == snap.node; });
        if (sameNode && !turnsChecked) continue;
        snaps->insert(snaps->begin() + std::ptrdiff_t(ending++), snap);
    }
    if (!snaps->empty()) return true;
    const int32_t first = near_.front();
    SSnap snap;
    if (!SideOfSnap(point, first, network_->GetLinkFacts(first + 1), start, &snap)) return false;
    snaps->push_back(snap);
    return true;
}

bool CRouteListImpl::SideOfSnap(const CPointFloat64& point, int32_t record, const SLinkFacts& facts, bool start,
                                SSnap* snap) {
    snap->link = facts.storedId;
    snap->oneWay = facts.oneWay;
    const bool forward = snap->link > 0;
    const auto points = index_.Points(record);
    const auto along = index_.Along(record);
    snap->placed = NearestAlong(points, along, point, &snap->nearest, &snap->position);
    if (snap->placed) {
        for (const bool fromFirst : {false, true}) {
            snap->pieceCounts[fromFirst] = PiecePointCount(along, snap->position, fromFirst);
            snap->metres[fromFirst] = PieceMetres(*snap, fromFirst, snap->pieceCounts[fromFirst]);
        }
    }
    const bool placed = snap->placed;
    const CPointFloat64 nearest = snap->nearest;
    const double position = snap->position;
    CPointFloat64 first, last;
    const bool chained = index_.ChainEnds(record, &first, &last);
    // On one of the road's end nodes the search starts or ends right there,
    // whatever the road's direction. The edge runs from its head (side 1)
    // at the first point, or at the last point when the link is reversed.
    if (placed && chained && (AtPoint(nearest, first) || AtPoint(nearest, last))) {
        const bool atFirst = AtPoint(nearest, first);
        snap->sides[0] = atFirst == forward ? 1 : 0;
        snap->sideCount = 1;
        snap->atNode = true;
        snap->node = atFirst ? first : last;
        return true;
    }
    if (snap->oneWay) {
        // Travel runs from the edge's head to its tail whatever the sign:
        // the search leaves from the tail and arrives at the head.
        snap->sides[0] = start ? 0 : 1;
        snap->sideCount = 1;
        return true;
    }
    // A two-way road can be left (or reached) through either end; the end
    // nearer along the road comes first.
    int side;
    if (placed) {
        side = along.back() - position > position ? 1 : 0;
    } else {
        if (!chained) return false;
        const double toFirst = std::hypot(point.x - first.x, point.y - first.y);
        const double toLast = std::hypot(point.x - last.x, point.y - last.y);
        side = toFirst < toLast ? 1 : 0;
    }
    snap->sides[0] = side;
    snap->sides[1] = 1 - side;
    snap->sideCount = 2;
    return true;
}

double CRouteListImpl::PieceMetres(const SSnap& snap, bool fromFirst, uint32_t count) {
    const int32_t record = LinkIndexFromId(snap.link);
    const auto points = index_.Points(record);
    if (count == 0) return 0.0;
    const int32_t mapUnit = network_->GetMapUnit();
    if (mapUnit == kUnitDegree) {
        const std::vector<CPointFloat64> line = PieceLine(points, count, !fromFirst, snap.nearest);
        return line.size() < 2 ? 0.0 : LineLengthMetres(line, mapUnit);
    }
    // The length of the piece's line is the road's running sum from that
    // end to the piece's last road point, plus the step to the point, added
    // in the line's own order.
    const size_t last = fromFirst ? count - 1 : points.size() - count;
    const double walked = fromFirst ? index_.Along(record)[last] : index_.Behind(record)[last];
    const double length = walked + std::hypot(snap.nearest.x - points[last].x, snap.nearest.y - points[last].y);
    return ConvertUnits(length, mapUnit, kUnitMetre, nullptr);
}

int CRouteListImpl::BuildRoutePiece(const SSnap& snap, int32_t side, int32_t neighbour, SPiece* piece,
                                    CPointFloat64* snapped, double* metres) {
    const int32_t road = snap.link;
    CPointFloat64 rf, rl, nf, nl;
    if (!index_.ChainEnds(LinkIndexFromId(road), &rf, &rl) || !index_.ChainEnds(LinkIndexFromId(neighbour), &nf, &nl))
        return 0;
    bool joinAtFirst;
    // Side 1 is the edge's head: the first point, or the last point of a
    // reversed link. The side tells the ends apart where both would join:
    // on a ring, whose ends are one node, and on a road whose two ends are
    // both the neighbour's.
    if (rf == rl || (rf == nf && rl == nl) || (rf == nl && rl == nf)) joinAtFirst = (side == 1) == (road > 0);
    else if (rf == nf || rf == nl) joinAtFirst = true;
    else if (rl == nf || rl == nl) joinAtFirst = false;
    else return 0;
    const CPointFloat64 join = joinAtFirst ? rf : rl;
    if (!snap.placed) return 0;
    *snapped = snap.nearest;
    if (AtPoint(*snapped, rf)) *snapped = rf;
    else if (AtPoint(*snapped, rl)) *snapped = rl;
    if (*snapped == join) return 2;
    // On the road's other end: the whole road.
    if (*snapped == (joinAtFirst ? rl : rf)) return 3;
    *piece = {snap.pieceCounts[joinAtFirst], !joinAtFirst, *snapped};
    *metres = snap.metres[joinAtFirst];
    return 1;
}

SRouteItem& CRouteListImpl::AppendSegment(ComPtr<IShape> piece, int32_t link, double metres) {
    SRouteItem& item = segments_.emplace_back();
    item.piece = std::move(piece);
    item.linkIndex = LinkIndexFromId(link);
    item.distance = metres;
    uint16_t speed = network_->GetLinkSpeed(link);
    if (speed == 0) speed = 1;  // a stored 0 m/s is driven at the slowest speed
    item.time = int32_t(RoundHalfAway(std::trunc(metres) / speed));
    return item;
}

bool CRouteListImpl::Cheaper(double distance, int64_t time, const SWay& than) const {
    if (!than.reached) return true;
    if (routeType_ == 1) return time < than.time || (time == than.time && distance < than.distance);
    return distance < than.distance;
}

bool CRouteListImpl::FindRouteLeg(size_t stop) {
    const std::vector<SSnap>& ends = endSnaps_[stop];
    std::vector<SWay>& ways = ways_[stop];
    ways.assign(ends.size(), SWay{});
    bool found = false;
    const std::vector<SWay>& before = ways_[stop - 1];
    const std::vector<SSnap>& starts = startSnaps_[stop - 1];
    for (size_t place = 0; place < before.size(); ++place) {
        if (!before[place].reached) continue;
        // The place the stop before was reached at, as a leg's start: the
        // same road, or the same node where roads are not told apart.
        const SSnap* from = nullptr;
        if (stop == 1) {
            from = &starts[place];
        } else {
            const SSnap& reached = endSnaps_[stop - 1][place];
            for (const SSnap& s : starts)
                if (s.link == reached.link) {
                    from = &s;
                    break;
                }
            if (!from && reached.atNode)
                for (const SSnap& s : starts)
                    if (s.atNode && s.node == reached.node) {
                        from = &s;
                        break;
                    }
        }
        if (!from) continue;
        for (size_t to = 0; to < ends.size(); ++to) {
            const size_t firstSegment = segments_.size();
            if (!JoinSnaps(*from, ends[to])) {
                segments_.resize(firstSegment);
                continue;
            }
            const double distance = before[place].distance + legDistance_;
            const int64_t time = before[place].time + legTime_;
            SWay& way = ways[to];
            if (Cheaper(distance, time, way)) {
                found = true;
                way.reached = true;
                way.distance = distance;
                way.time = time;
                way.back = static_cast<int>(place);
                way.leg = {legStart_, legEnd_, legDistance_, legTime_};
                way.segments.assign(std::make_move_iterator(segments_.begin() + std::ptrdiff_t(firstSegment)),
                                    std::make_move_iterator(segments_.end()));
            }
            segments_.resize(firstSegment);
        }
    }
    legDistance_ = 0;
    legTime_ = 0;
    return found;
}

void CRouteListImpl::AppendSameRoadPiece(const SSnap& from, const SSnap& to) {
    const auto points = index_.Points(LinkIndexFromId(from.link));
    const auto along = index_.Along(LinkIndexFromId(from.link));
    const CPointFloat64 a = from.nearest, b = to.nearest;
    const double pa = from.position, pb = to.position;
    legStart_ = a;
    legEnd_ = b;
    const bool forward = pa <= pb;
    std::vector<CPointFloat64> line;
    PushDistinct(&line, forward ? a : b);
    const double low = std::min(pa, pb), high = std::max(pa, pb);
    for (size_t i = 0; i < points.size(); ++i)
        if (along[i] > low && along[i] < high) PushDistinct(&line, points[i]);
    PushDistinct(&line, forward ? b : a);
    if (line.size() < 2) line.push_back(line.back());
    const SRouteItem& item =
        AppendSegment(OnePartLine(line), from.link, LineLengthMetres(line, network_->GetMapUnit()));
    legDistance_ = item.distance;
    legTime_ = item.time;
}

bool CRouteListImpl::JoinSnaps(const SSnap& from, const SSnap& to) {
    legDistance_ = 0;
    legTime_ = 0;
    // On one road the leg is the piece between the points when that way is
    // allowed, unless the road is two-way and the way out through its nodes
    // and back in may be shorter.
    bool direct = false;
    if (from.link == to.link) {
        // Both snaps placed their points on this one road.
        if (!from.placed || !to.placed) return false;
        // Both at one point: a leg of no segments, as when both points lie
        // on the node where two roads join.
        if (AtPoint(from.nearest, to.nearest)) {
            legStart_ = from.nearest;
            legEnd_ = to.nearest;
            return true;
        }
        const double pa = from.position, pb = to.position;
        direct = !from.oneWay || (from.link > 0 ? pb > pa : pb < pa);
        // Leaving through one end and coming back through the other costs at
        // least the two pieces to those ends; only when they are shorter
        // than the piece between the points can a way out beat it.
        const double between = std::fabs(to.metres[1] - from.metres[1]);
        const double out = std::min(from.metres[1] + to.metres[0], from.metres[0] + to.metres[1]);
        const bool wayOut = direct && !from.oneWay && out < between;
        if (direct && !wayOut) {
            AppendSameRoadPiece(from, to);
            return true;
        }
    }

    if (weekday_ < 0 || hour_ < 0) {
        const std::time_t now = std::time(nullptr);
        std::tm local{};
        if (localtime_r(&now, &local)) {
            weekday_ = local.tm_wday;
            hour_ = local.tm_hour;
            minute_ = local.tm_min;
        } else {
            weekday_ = hour_ = minute_ = -1;
        }
    }
    SRouteOptions options;
    options.routeType = routeType_;
    options.transportationMode = mode_;
    options.weekday = weekday_;
    options.hour = hour_;
    options.minute = minute_;
    options.restrictionsEnabled = restrictionsEnabled_;
    // Every end the two snaps allow is tried in one search, each with what
    // the piece to it costs; the cheapest route wins.
    int64_t startCosts[2] = {-1, -1}, endCosts[2] = {-1, -1};
    for (int i = 0; i < from.sideCount; ++i) startCosts[from.sides[i]] = PieceCost(from, from.sides[i]);
    for (int i = 0; i < to.sideCount; ++i) endCosts[to.sides[i]] = PieceCost(to, to.sides[i]);
    int32_t startSide = 0, endSide = 0;
    ComPtr<IRouteRes> result;
    SLeg leg;
    const size_t firstSegment = segments_.size();
    if (!network_->FindRouteBetween(from.link, startCosts, to.link, endCosts, options, &startSide, &endSide,
                                    result.put()) ||
        !result || !BuildLeg(result.get(), from, startSide, to, endSide, &leg)) {
        if (!direct) return false;
        AppendSameRoadPiece(from, to);
        return true;
    }
    // The way out is kept only when it is the cheaper one (it may be longer:
    // a forbidden turn at a node can send it farther). A way that drives the
    // road itself whole is never cheaper, and its pieces, cut against the
    // road itself, do not measure it.
    if (direct) {
        const double metres = std::fabs(to.metres[1] - from.metres[1]);
        uint16_t speed = network_->GetLinkSpeed(from.link);
        if (speed == 0) speed = 1;
        const bool alongItself = std::any_of(arcs_.begin(), arcs_.end(),
                                             [&from](const auto& arc) { return arc.first == from.link; });
        const bool cheaper = routeType_ == 1 ? double(leg.time) < RoundHalfAway(std::trunc(metres) / speed)
                                             : leg.distance < metres;
        const bool around = !alongItself && cheaper;
        if (!around) {
            segments_.resize(firstSegment);
            AppendSameRoadPiece(from, to);
            return true;
        }
    }
    legStart_ = leg.start;
    legEnd_ = leg.end;
    legDistance_ = leg.distance;
    legTime_ = leg.time;
    return true;
}

int64_t CRouteListImpl::PieceCost(const SSnap& snap, int32_t side) {
    const int32_t link = snap.link;
    if (!snap.placed) return 0;
    // Side 1 is the edge's head: the first point, or the last point of a
    // reversed link.
    const double metres = snap.metres[(side == 1) == (link > 0) ? 1 : 0];
    if (routeType_ != 1) return int64_t(std::llround(metres * 10));
    uint16_t speed = network_->GetLinkSpeed(link);
    if (speed == 0) speed = 1;
    return int64_t(RoundHalfAway(std::trunc(metres) / speed));
}

bool CRouteListImpl::BuildLeg(IRouteRes* result, const SSnap& from, int32_t startSide, const SSnap& to,
                              int32_t endSide, SLeg* leg) {
    const int32_t startLink = from.link, endLink = to.link;
    const int n = result->GetArcCount();
    std::vector<std::pair<int32_t, int32_t>>& arcs = arcs_;
    arcs.clear();
    for (int i = 0; i < n; ++i) arcs.emplace_back(result->GetArcLinkId(i), result->GetArcLength(i));
    const auto arc = [&arcs](int i) { return arcs[size_t(i)].first; };
    int firstArc = 0, lastArc = n - 1;
    int32_t afterStart = n > 0 ? arc(0) : endLink;
    if (n > 0 && arc(0) == startLink) {
        firstArc = 1;
        afterStart = n < 2 || arc(1) == arc(0) ? endLink : arc(1);
    }
    int32_t beforeEnd = n > 0 ? arc(n - 1) : startLink;
    if (n > 0 && arc(n - 1) == endLink) {
        lastArc = n - 2;
        beforeEnd = n < 2 || arc(n - 2) == arc(n - 1) ? startLink : arc(n - 2);
    }
    SPiece startPiece, endPiece;
    double startMetres = 0, endMetres = 0;
    const int startKind = BuildRoutePiece(from, startSide, afterStart, &startPiece, &leg->start, &startMetres);
    const int endKind = BuildRoutePiece(to, endSide, beforeEnd, &endPiece, &leg->end, &endMetres);
    if (!startKind || !endKind) return false;
    // A point on the far end of its road travels the whole road: the path's
    // own arc when it begins (or ends) with that road, else a whole-road
    // segment in its place.
    const bool wholeStart = startKind == 3 && firstArc == 0;
    const bool wholeEnd = endKind == 3 && lastArc == n - 1;
    if (startKind == 3) firstArc = 0;
    if (endKind == 3) lastArc = n - 1;
    // A piece of no length (the point on the joining node) is left out.
    const bool keepStart = startMetres > 0, keepEnd = endMetres > 0;
    const size_t first = segments_.size();
    // The stored length, not cut to whole metres: sums stay exact.
    const auto whole = [&](int32_t link, int32_t decimetres) { AppendSegment(nullptr, link, decimetres * 0.1); };
    const auto piece = [&](int32_t link, double metres, const SPiece& made) {
        SRouteItem& item = AppendSegment(nullptr, link, metres);
        item.pieceCount = made.count;
        item.pieceFromLast = made.fromLast;
        item.pieceEnd = made.end;
    };
    if (keepStart) piece(startLink, startMetres, startPiece);
    if (wholeStart) whole(startLink, network_->GetLinkLength(startLink));
    for (int i = firstArc; i <= lastArc; ++i) {
        const int32_t link = arc(i);
        if ((keepStart && link == startLink) || (keepEnd && link == endLink)) continue;
        whole(link, arcs[size_t(i)].second);
    }
    if (wholeEnd) whole(endLink, network_->GetLinkLength(endLink));
    if (keepEnd) piece(endLink, endMetres, endPiece);
    for (size_t i = first; i < segments_.size(); ++i) {
        leg->distance += segments_[i].distance;
        leg->time += segments_[i].time;
    }
    return true;
}

void CRouteListImpl::ClearRouteUnlocked() {
    segments_.clear();
    streets_.clear();
    stops_.clear();
    legDistance_ = routeDistance_ = 0;
    legTime_ = routeTime_ = 0;
    legStart_ = legEnd_ = routeStart_ = routeEnd_ = CPointFloat64{};
    extent_.SetEmpty();
}

void CRouteListImpl::ClearRoute() {
    Lock lock(lock_);
    ClearRouteUnlocked();
}

int CRouteListImpl::FindRoute(const CPointFloat64& start, const CPointFloat64& end) {
    const CPointFloat64 points[2] = {start, end};
    return FindRouteThrough(points);
}

int CRouteListImpl::FindMultipointRoute(const std::vector<CPointFloat64>& points) { return FindRouteThrough(points); }

int CRouteListImpl::FindRouteThrough(std::span<const CPointFloat64> points) {
    Lock lock(lock_);
    ClearRouteUnlocked();
    try {
        if (points.size() < 2 || !roads_ || !cursor_ || !network_) return 0;
        // Every stop may lie on several roads alike. A stop between two legs
        // is one place for both (the route cannot leave it from another
        // road than it came by), so the route is the cheapest over the
        // places of all the stops together, not leg by leg: the cheapest
        // way to each place of each stop in turn, then back from the
        // cheapest place of the last stop.
        const size_t count = points.size();
        const auto addLeg = [&](const SLeg& leg, bool first) {
            if (first) routeStart_ = leg.start;
            routeEnd_ = leg.end;
            stops_.push_back(leg.end);
            routeDistance_ += leg.distance;
            routeTime_ += leg.time;
        };
        startSnaps_.assign(count, {});
        endSnaps_.assign(count, {});
        ways_.assign(count, {});
        for (size_t i = 0; i < count; ++i) {
            if (i + 1 < count && !SnapToLinks(points[i], true, &startSnaps_[i])) return Fail();
            if (i > 0 && !SnapToLinks(points[i], false, &endSnaps_[i])) return Fail();
        }
        // The common case: one place a stop, legs joined as they come.
        bool single = true;
        for (size_t i = 0; i < count; ++i)
            single = single && (i + 1 == count || startSnaps_[i].size() == 1) && (i == 0 || endSnaps_[i].size() == 1);
        if (single) {
            for (size_t i = 1; i < count; ++i) {
                if (!JoinSnaps(startSnaps_[i - 1].front(), endSnaps_[i].front())) return Fail();
                addLeg({legStart_, legEnd_, legDistance_, legTime_}, i == 1);
            }
            return 1;
        }
        ways_[0].assign(startSnaps_[0].size(), SWay{});
        for (SWay& way : ways_[0]) way.reached = true;
        for (size_t i = 1; i < count; ++i)
            if (!FindRouteLeg(i)) return Fail();
        int place = -1;
        for (size_t p = 0; p < ways_[count - 1].size(); ++p) {
            const SWay& way = ways_[count - 1][p];
            if (way.reached && (place < 0 || Cheaper(way.distance, way.time, ways_[count - 1][size_t(place)])))
                place = static_cast<int>(p);
        }
        std::vector<int> places(count, -1);
        for (size_t i = count - 1; i > 0; --i) {
            places[i] = place;
            place = ways_[i][size_t(place)].back;
        }
        for (size_t i = 1; i < count; ++i) {
            SWay& way = ways_[i][size_t(places[i])];
            segments_.insert(segments_.end(), std::make_move_iterator(way.segments.begin()),
                             std::make_move_iterator(way.segments.end()));
            addLeg(way.leg, i == 1);
        }
        ReleaseSearch();
        return 1;
    } catch (...) {
        return Fail();
    }
}

int CRouteListImpl::Fail() {
    ReleaseSearch();
    ClearRouteUnlocked();
    return 0;
}

void CRouteListImpl::ReleaseSearch() {
    // The pieces of the legs not taken go; the room stays for the next
    // search.
    for (std::vector<SWay>& ways : ways_)
        for (SWay& way : ways) way.segments.clear();
}

void CRouteListImpl::Close() {
    Lock lock(lock_);
    ClearRouteUnlocked();
    if (roads_) roads_->Close();
    roads_ = nullptr;
    cursor_ = nullptr;
    index_.Clear();
}

// Segments.

int CRouteListImpl::GetSegmentCount() {
    Lock lock(lock_);
    return int(segments_.size());
}

bool CRouteListImpl::SegmentShape(int segment, ComPtr<IShape>* shape) {
    if (!ValidSegment(segment)) return false;
    SRouteItem& item = segments_[size_t(segment)];
    if (!item.piece && item.pieceCount > 0) {
        const auto points = index_.Points(item.linkIndex);
        if (item.pieceCount > points.size()) return false;
        item.piece = OnePartLine(PieceLine(points, item.pieceCount, item.pieceFromLast, item.pieceEnd));
    }
    if (item.piece) {
        *shape = item.piece;
        return true;
    }
    if (!item.road && !ReadRoad(item.linkIndex, item.road.put(), nullptr)) return false;
    *shape = item.road;
    return true;
}

int CRouteListImpl::GetSegmentShape(int segment, IShape** shape) {
    Lock lock(lock_);
    ComPtr<IShape> found;
    if (!shape || !SegmentShape(segment, &found)) return 0;
    *shape = found.detach();
    return 1;
}

int32_t CRouteListImpl::GetSegmentId(int segment) {
    Lock lock(lock_);
    return ValidSegment(segment) ? segments_[size_t(segment)].linkIndex : -1;
}

double CRouteListImpl::GetSegmentDistance(int segment) {
    Lock lock(lock_);
    return ValidSegment(segment) ? ToDistanceUnit(segments_[size_t(segment)].distance) : -1;
}

int32_t CRouteListImpl::GetSegmentTime(int segment) {
    Lock lock(lock_);
    return ValidSegment(segment) ? segments_[size_t(segment)].time : -1;
}

bool CRouteListImpl::SegmentEnds(int segment, CPointFloat64* start, CPointFloat64* end) {
    if (!ValidSegment(segment)) return false;
    if (segments_.size() == 1) {
        *start = routeStart_;
        *end = routeEnd_;
        return true;
    }
    const int c = segment == 0 ? 1 : segment;
    ComPtr<IShape> previous, current;
    CPointFloat64 pf, pl, cf, cl;
    if (!SegmentShape(c - 1, &previous) || !SegmentShape(c, &current) || !GetChainEnds(previous.get(), &pf, &pl) ||
        !GetChainEnds(current.get(), &cf, &cl))
        return false;
    CPointFloat64 s, e;
    if ((pf == cf && pl == cl) || (pf == cl && pl == cf)) {
        s = cl;
        e = cf;
    } else if (pf == cf || pl == cf) {
        s = cf;
        e = cl;
    } else if (pf == cl || pl == cl) {
        s = cl;
        e = cf;
    } else {
        return false;
    }
    if (segment == 0) {
        *start = routeStart_;
        *end = s;
    } else {
        *start = s;
        *end = e;
    }
    return true;
}

int CRouteListImpl::GetSegmentEnds(int segment, CPointFloat64* start, CPointFloat64* end) {
    Lock lock(lock_);
    CPointFloat64 s, e;
    if (!start || !end || !SegmentEnds(segment, &s, &e)) return 0;
    *start = s;
    *end = e;
    return 1;
}

double CRouteListImpl::GetSegmentTurnAngle(int segment) {
    Lock lock(lock_);
    if (!ValidSegment(segment)) return -1;
    if (segment == 0 || segments_.size() == 1) return 0;
    SRouteItem& item = segments_[size_t(segment)];
    if (item.turnAngle != 999.0) return item.turnAngle;
    ComPtr<IShape> previous, current;
    if (!SegmentShape(segment - 1, &previous) || !SegmentShape(segment, &current)) return 999;
    const std::vector<CPointFloat64> p = AllPoints(previous.get()), c = AllPoints(current.get());
    if (p.size() < 2 || c.size() < 2) return 999;
    CPointFloat64 node, pn, cn;
    if (p.front() == c.front()) node = p.front(), pn = p[1], cn = c[1];
    else if (p.front() == c.back()) node = p.front(), pn = p[1], cn = c[c.size() - 2];
    else if (p.back() == c.front()) node = p.back(), pn = p[p.size() - 2], cn = c[1];
    else if (p.back() == c.back()) node = p.back(), pn = p[p.size() - 2], cn = c[c.size() - 2];
    else return 999;
    const double u = RoundHalfAway(TurnAngleDegrees(cn, node, pn));
    item.turnAngle = u >= 0 ? 180 - u : -180 - u;
    return item.turnAngle;
}

int32_t CRouteListImpl::GetSegmentDirection(int segment) {
    Lock lock(lock_);
    if (!ValidSegment(segment)) return -1;
    SRouteItem& item = segments_[size_t(segment)];
    if (item.direction >= 0) return item.direction;
    ComPtr<IShape> shape;
    CPointFloat64 start, end;
    if (!SegmentShape(segment, &shape) || !SegmentEnds(segment, &start, &end)) return -1;
    const std::vector<CPointFloat64> points = AllPoints(shape.get());
    if (points.size() < 2) return -1;
    const CPointFloat64 next = start == points.front() ? points[1] : points[points.size() - 2];
    const double reach = std::hypot(end.x - start.x, end.y - start.y);
    double a = TurnAngleDegrees(CPointFloat64{start.x + reach, start.y}, start, next);
    if (a < 0) a = 360 - std::fabs(a);
    item.direction = CompassDirection(a);
    return item.direction;
}

int CRouteListImpl::GetSegmentFieldValueByName(int segment, std::u16string_view name, VARIANT* value) {
    Lock lock(lock_);
    if (!roads_) return 0;
    const int field = FindRoadField(roads_->GetFieldDesc(), name);
    return field < 0 ? 0 : GetSegmentFieldValue(segment, field, value);
}

int CRouteListImpl::GetSegmentFieldValue(int segment, int field, VARIANT* value) {
    Lock lock(lock_);
    if (!value || !roads_ || !ValidSegment(segment) || field < 0 || field >= roads_->GetFieldCount()) return 0;
    ComPtr<IShapeAttr> attributes;
    if (!ReadRoad(segments_[size_t(segment)].linkIndex, nullptr, attributes.put())) return 0;
    return attributes->GetValue(field, value) ? 1 : 0;
}

// Streets.

std::u16string CRouteListImpl::SegmentKey(int segment, const std::vector<int>& fields) {
    ComPtr<IShapeAttr> attributes;
    if (!ReadRoad(segments_[size_t(segment)].linkIndex, nullptr, attributes.put())) throw CUserException();
    std::u16string key;
    for (int field : fields) {
        std::u16string text;
        if (!ReadFieldText(attributes.get(), field, &text)) throw CUserException();
        if (!text.empty()) key += u" " + text;
    }
    key = Trim(key);
    return key.empty() ? u"Unnamed" : key;
}

int CRouteListImpl::MergeSegments(std::u16string_view fieldList) {
    Lock lock(lock_);
    streets_.clear();
    if (!roads_ || !cursor_ || segments_.empty() || fieldList.empty()) return 0;
    try {
        std::vector<int> fields;
        size_t from = 0;
        while (true) {
            const size_t stop = fieldList.find(u';', from);
            const std::u16string name = Trim(fieldList.substr(from, stop == std::u16string_view::npos ? stop : stop - from));
            const int field = FindRoadField(roads_->GetFieldDesc(), name);
            if (field < 0) return 0;
            fields.push_back(field);
            if (stop == std::u16string_view::npos) break;
            from = stop + 1;
        }
        auto startStreet = [&](int j) {
            SStreetItem street;
            street.name = SegmentKey(j, fields);
            street.distance = segments_[size_t(j)].distance;
            street.time = segments_[size_t(j)].time;
            street.turnAngle = GetSegmentTurnAngle(j);
            street.direction = GetSegmentDirection(j);
            if (!SegmentEnds(j, &street.start, &street.end)) throw CUserException();
            street.firstSegment = street.lastSegment = j;
            return street;
        };
        std::vector<SStreetItem> streets;
        SStreetItem current = startStreet(0);
        for (int j = 1; j < int(segments_.size()); ++j) {
            CPointFloat64 start, end, previousStart, previousEnd;
            if (!SegmentEnds(j, &start, &end) || !SegmentEnds(j - 1, &previousStart, &previousEnd))
                throw CUserException();
            const std::u16string key = SegmentKey(j, fields);
            if (!EqualNoCase(key, current.name) || IsStopPoint(previousEnd)) {
                streets.push_back(current);
                current = startStreet(j);
            } else {
                current.distance += segments_[size_t(j)].distance;
                current.time += segments_[size_t(j)].time;
                current.end = end;
            }
            current.lastSegment = j;
        }
        streets.push_back(current);
        streets_ = std::move(streets);
        return 1;
    } catch (...) {
        streets_.clear();
        return 0;
    }
}

int CRouteListImpl::GetStreetCount() {
    Lock lock(lock_);
    return int(streets_.size());
}

int CRouteListImpl::GetStreetSegments(int street, int32_t* first, int32_t* last) {
    Lock lock(lock_);
    if (!ValidStreet(street) || !first || !last) return 0;
    *first = streets_[size_t(street)].firstSegment;
    *last = streets_[size_t(street)].lastSegment;
    return 1;
}

std::u16string CRouteListImpl::GetStreetName(int street) {
    Lock lock(lock_);
    return ValidStreet(street) ? streets_[size_t(street)].name : std::u16string();
}

double CRouteListImpl::GetStreetDistance(int street) {
    Lock lock(lock_);
    return ValidStreet(street) ? ToDistanceUnit(streets_[size_t(street)].distance) : -1;
}

double CRouteListImpl::GetStreetTurnAngle(int street) {
    Lock lock(lock_);
    return ValidStreet(street) ? streets_[size_t(street)].turnAngle : 0;
}

int32_t CRouteListImpl::GetStreetDirection(int street) {
    Lock lock(lock_);
    return ValidStreet(street) ? streets_[size_t(street)].direction : 0;
}

int32_t CRouteListImpl::GetStreetTime(int street) {
    Lock lock(lock_);
    return ValidStreet(street) ? streets_[size_t(street)].time : -1;
}

int CRouteListImpl::GetStreetEnds(int street, CPointFloat64* start, CPointFloat64* end) {
    Lock lock(lock_);
    if (!ValidStreet(street) || !start || !end) return 0;
    *start = streets_[size_t(street)].start;
    *end = streets_[size_t(street)].end;
    return 1;
}

int CRouteListImpl::GetStreetShape(int street, IShape** shape) {
    Lock lock(lock_);
    if (!ValidStreet(street) || !shape) return 0;
    ComPtr<CGenericShape> line(new CGenericShape(ShapeKind::Line));
    const SStreetItem& item = streets_[size_t(street)];
    for (int j = item.firstSegment; j <= item.lastSegment; ++j) {
        ComPtr<IShape> part;
        // A segment that cannot be read leaves its parts out.
        if (!SegmentShape(j, &part)) continue;
        for (int k = 0; k < part->GetPartCount(); ++k) {
            int count = 0;
            const CPointFloat64* points = part->GetPartPoints(k);
            if (!points || !part->GetPartPointCount(k, &count)) continue;
            line->AddPart();
            for (int i = 0; i < count; ++i) line->AddPoint(points[i]);
        }
    }
    *shape = line.detach();
    return 1;
}

// The whole route.

CPointFloat64 CRouteListImpl::GetStartPoint() {
    Lock lock(lock_);
    return routeStart_;
}

CPointFloat64 CRouteListImpl::GetEndPoint() {
    Lock lock(lock_);
    return routeEnd_;
}

int CRouteListImpl::GetRouteShape(std::vector<CPointFloat64>* points) {
    Lock lock(lock_);
    if (!points) return 0;
    points->clear();
    CPointFloat64 previous = routeStart_;
    for (int j = 0; j < int(segments_.size()); ++j) {
        ComPtr<IShape> shape;
        if (!SegmentShape(j, &shape) || shape->GetPartCount() < 1) {
            points->clear();
            return 0;
        }
        // The direction is decided once per segment: forward when it starts
        // where the route stands, else every part backwards, last part first.
        std::vector<std::vector<CPointFloat64>> parts;
        for (int k = 0; k < shape->GetPartCount(); ++k) {
            int count = 0;
            const CPointFloat64* p = shape->GetPartPoints(k);
            if (!p || !shape->GetPartPointCount(k, &count)) {
                points->clear();
                return 0;
            }
            parts.emplace_back(p, p + count);
        }
        const bool forward = !parts.front().empty() && parts.front().front() == previous;
        if (forward) {
            for (const auto& part : parts) points->insert(points->end(), part.begin(), part.end());
        } else {
            for (auto part = parts.rbegin(); part != parts.rend(); ++part)
                points->insert(points->end(), part->rbegin(), part->rend());
        }
        if (!points->empty()) previous = points->back();
    }
    return 1;
}

double CRouteListImpl::GetRouteDistance() {
    Lock lock(lock_);
    return ToDistanceUnit(routeDistance_);
}

int32_t CRouteListImpl::GetRouteTime() {
    Lock lock(lock_);
    return int32_t(std::min<int64_t>(routeTime_, INT32_MAX));
}

int CRouteListImpl::IsStopPoint(const CPointFloat64& point) {
    Lock lock(lock_);
    for (const CPointFloat64& stop : stops_)
        if (stop.x == point.x && stop.y == point.y) return 1;
    return 0;
}

// The data source.

int CRouteListImpl::SetCoordSys(ICoordSys* system) {
    Lock lock(lock_);
    return roads_ ? roads_->SetCoordSys(system) : 0;
}

ICoordSys* CRouteListImpl::GetCoordSys() {
    Lock lock(lock_);
    return roads_ ? roads_->GetCoordSys() : nullptr;
}

int CRouteListImpl::DoGetExtent(DRect* extent) {
    Lock lock(lock_);
    if (extent_.IsEmpty() && cursor_) {
        DRect box;
        box.ExtendToPoint(routeStart_);
        box.ExtendToPoint(routeEnd_);
        for (const CPointFloat64& stop : stops_) box.ExtendToPoint(stop);
        for (int j = 0; j < int(segments_.size()); ++j) {
            ComPtr<IShape> shape;
            DRect bounds;
            if (SegmentShape(j, &shape) && shape->GetExtent(&bounds)) box.Union(bounds);
        }
        const double dx = box.Width() * 0.05, dy = box.Height() * 0.05;
        extent_ = DRect(box.xmin - dx, box.ymax + dy, box.xmax + dx, box.ymin - dy);
    }
    *extent = extent_;
    return 1;
}

void CRouteListImpl::DoClose() { Close(); }

int CRouteListImpl::DoGetFieldCount() {
    Lock lock(lock_);
    return roads_ ? roads_->GetFieldCount() : 0;
}

int CRouteListImpl::DoGetFieldName(int index, IString* name) {
    Lock lock(lock_);
    return roads_ ? roads_->GetFieldName(index, name) : 0;
}

int CRouteListImpl::DoGetFieldType(int index) {
    Lock lock(lock_);
    return roads_ ? roads_->GetFieldType(index) : 0;
}

int CRouteListImpl::DoGetFieldWidth(int index) {
    Lock lock(lock_);
    return roads_ ? roads_->GetFieldWidth(index) : 0;
}

int CRouteListImpl::DoGetFieldDecimals(int index) {
    Lock lock(lock_);
    return roads_ ? roads_->GetFieldDecimals(index) : 0;
}

int CRouteListImpl::DoGetBounds(int record, DRect* bounds) {
    Lock lock(lock_);
    ComPtr<IShape> shape;
    return bounds && SegmentShape(record, &shape) && shape->GetExtent(bounds) ? 1 : 0;
}

int CRouteListImpl::DoGetFieldValue(int record, int field, CVirtualValue* value) {
    Lock lock(lock_);
    if (!roads_ || !ValidSegment(record)) return 0;
    ComPtr<IShapeAttr> attributes;
    if (!ReadRoad(segments_[size_t(record)].linkIndex, nullptr, attributes.put())) return 0;
    switch (roads_->GetFieldType(field)) {
        case FieldType::Char: {
            std::u16string text;
            if (!ReadFieldText(attributes.get(), field, &text)) return 0;
            value->text.SetText(text.c_str());
            return 1;
        }
        case FieldType::Integer:
            return attributes->GetInteger(field, &value->integer);
        case FieldType::Double:
            return attributes->GetDouble(field, &value->real);
        default: {
            VARIANT read;
            VariantInit(&read);
            if (!attributes->GetValue(field, &read)) return 0;
            value->value = Variant(read);
            VariantClear(&read);
            return 1;
        }
    }
}

int CRouteListImpl::DoGetFeatureID(int record, VARIANT* featureId) {
    Lock lock(lock_);
    if (!featureId || !ValidSegment(record)) return 0;
    VariantInit(featureId);
    featureId->vt = VT_I4;
    featureId->lVal = segments_[size_t(record)].linkIndex;
    return 1;
}

}  // namespace korvel
