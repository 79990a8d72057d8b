/*
 * Reads road shapes from a record cursor into flat arrays and lays a uniform grid over their
 * segments, to find the roads nearest to a point without testing them all. roads_ is indexed by
 * record number and refers to a run in parts_, which in turn gives offsets into points_; along_
 * and behind_ run parallel to points_. cellStart_ and cellSegments_ hold the segments of each grid
 * cell. Build must return true before the queries are used. The spans handed out point into these
 * arrays and end with the next Build or Clear.
 */
#include "routing/route/CRoadIndex.h"

#include "datasources/IRecset.h"
#include "geometry/IShape.h"
#include "platform/comrt/ComPtr.h"

#include <algorithm>
#include <cmath>

namespace korvel {

namespace {

// The square of the distance from `p` to the segment ab.
double SquaredDistanceToSegment(const CPointFloat64& p, const CPointFloat64& a, const CPointFloat64& b) {
    const double dx = b.x - a.x, dy = b.y - a.y;
    const double ax = p.x - a.x, ay = p.y - a.y;
    const double length2 = dx * dx + dy * dy;
    const double dot = ax * dx + ay * dy;
    // `dot` tells where p projects on the line: at or before a, the distance is to a itself.
    // Testing length2 here also keeps a zero-length segment from the division below.
    if (length2 == 0 || dot <= 0) return ax * ax + ay * ay;
    if (dot >= length2) {
        const double bx = p.x - b.x, by = p.y - b.y;
        return bx * bx + by * by;
    }
    // Between the ends the distance is |cross| / length. For a = (0,0), b = (4,0), p = (1,3),
    // cross is 12 and length2 is 16, so the result is 144 / 16 = 9.
    const double cross = dx * ay - dy * ax;
    return cross * cross / length2;
}

}  // namespace

void CRoadIndex::Clear() { *this = CRoadIndex(); }

// Reads all roads first, then sizes the grid from their extent, then fills it. False means a null
// cursor or a record without a usable number; reading then stops before parts_ is closed and
// before any grid exists.
bool CRoadIndex::Build(IRecset* cursor) {
    Clear();
    if (!cursor) return false;
    for (int more = cursor->MoveFirst(); more; more = cursor->MoveNext()) {
        VARIANT id;
        VariantInit(&id);
        if (!cursor->GetFeatureID(&id)) return false;
        // Record numbers become positions in roads_, so only a non-negative VT_I4 is accepted.
        const int32_t record = id.vt == VT_I4 ? id.lVal : -1;
        VariantClear(&id);
        if (record < 0) return false;
        ComPtr<IShape> shape;
        // A record without a shape is skipped and doesn't fail the build; its number stays without
        // parts.
        if (!cursor->GetShape(shape.put(), 1) || !shape) continue;
        // Records may come in any order or with gaps: if record 5 comes first, six entries are
        // made and 0 to 4 stay empty.
        if (size_t(record) >= roads_.size()) roads_.resize(size_t(record) + 1);
        SRoad& road = roads_[size_t(record)];
        road.firstPart = uint32_t(parts_.size());
        // `chained` means that the parts form one unbroken line: each has at least two points and
        // starts exactly where the one before ended. It starts out true and any part that breaks
        // the rule clears it.
        road.chained = shape->GetPartCount() > 0;
        for (int part = 0; part < shape->GetPartCount(); ++part) {
            int count = 0;
            const CPointFloat64* p = shape->GetPartPoints(part);
            if (!p || !shape->GetPartPointCount(part, &count) || count <= 0) {
                road.chained = false;
                continue;
            }
            if (count < 2 || (part > 0 && !(points_.back() == p[0]))) road.chained = false;
            parts_.push_back(uint32_t(points_.size()));
            ++road.partCount;
            for (int i = 0; i < count; ++i) {
                // An inverted box marks a road without points yet, so the first point sets all
                // four sides.
                if (road.xmax < road.xmin) {
                    road.xmin = road.xmax = p[i].x;
                    road.ymin = road.ymax = p[i].y;
                }
                road.xmin = std::min(road.xmin, p[i].x);
                road.xmax = std::max(road.xmax, p[i].x);
                road.ymin = std::min(road.ymin, p[i].y);
                road.ymax = std::max(road.ymax, p[i].y);
                // along_ restarts at 0 for each road, not for each part, so the straight gap
                // between two parts counts as length. Points (0,0), (3,4), (3,10) give 0, 5, 11.
                const bool firstOfRoad = points_.size() == parts_[road.firstPart];
                const CPointFloat64 previous = firstOfRoad ? p[i] : points_.back();
                along_.push_back(firstOfRoad ? 0.0 : along_.back() + std::hypot(p[i].x - previous.x, p[i].y - previous.y));
                points_.push_back(p[i]);
            }
        }
        if (road.partCount == 0) road.chained = false;
        if (road.chained) {
            // Its points are the last ones stored.
            const CPointFloat64& first = points_[parts_[road.firstPart]];
            const CPointFloat64& last = points_.back();
            road.chained =
                std::isfinite(first.x) && std::isfinite(first.y) && std::isfinite(last.x) && std::isfinite(last.y);
        }
    }
    // Each road's parts end where the next stored part begins, the last
    // one here.
    parts_.push_back(uint32_t(points_.size()));
    // The distance to each road's last point, summed from that end.
    behind_.assign(points_.size(), 0.0);
    for (const SRoad& road : roads_) {
        if (road.partCount == 0) continue;
        const uint32_t first = parts_[road.firstPart], end = parts_[road.firstPart + road.partCount];
        // Starts at the last point but one and works back, leaving 0 at the last. The test
        // precedes the decrement, so a road that begins at offset 0 ends the loop correctly with
        // an unsigned index. Points (0,0), (3,4), (3,10) give 11, 6, 0.
        for (uint32_t i = end - 1; i-- > first;)
            behind_[i] = behind_[i + 1] + std::hypot(points_[i].x - points_[i + 1].x, points_[i].y - points_[i + 1].y);
    }

    // About four cells per segment over the extent of all boxes, so that a
    // cell holds few segments.
    double xmin = 0, ymin = 0, xmax = -1, ymax = -1;
    size_t boxes = 0, segments = 0;
    for (const SRoad& road : roads_) {
        if (!Indexed(road)) continue;
        if (boxes++ == 0) {
            xmin = road.xmin, xmax = road.xmax, ymin = road.ymin, ymax = road.ymax;
        }
        xmin = std::min(xmin, road.xmin), xmax = std::max(xmax, road.xmax);
        ymin = std::min(ymin, road.ymin), ymax = std::max(ymax, road.ymax);
        for (uint32_t part = road.firstPart; part < road.firstPart + road.partCount; ++part)
            segments += parts_[part + 1] - parts_[part] - 1;
    }
    // With nothing to index no grid is made; columns_ stays 0, which Nearest takes as its sign to
    // answer -1.
    if (boxes == 0) return true;
    const double side = std::max(xmax - xmin, ymax - ymin);
    // For 100 segments this gives sqrt(400) = 20 cells along the longer side. An extent of 1000 by
    // 500 then has cells of 50, in 21 columns and 11 rows; the extra one holds coordinates on the
    // far edge. Counting boxes too keeps the value positive when roads have single points only.
    const double perSide = std::max(1.0, std::floor(std::sqrt(4.0 * double(std::max(boxes, segments)))));
    cellSize_ = side > 0 ? side / perSide : 1.0;
    originX_ = xmin;
    originY_ = ymin;
    columns_ = std::max<int64_t>(1, int64_t((xmax - xmin) / cellSize_) + 1);
    rows_ = std::max<int64_t>(1, int64_t((ymax - ymin) / cellSize_) + 1);
    // Each segment is listed in every cell it may cross: cut into steps no
    // longer than a cell, each step's box padded against rounding.
    const size_t cellCount = size_t(columns_ * rows_);
    // One entry more than there are cells: counts are kept one place ahead, so the running sum
    // turns them into start offsets.
    std::vector<uint32_t> counts(cellCount + 1, 0);
    // Stops a segment from being listed twice in a cell that several of its steps touch. Point
    // positions are unique across roads, and adding 1 leaves 0 free to mean none.
    std::vector<uint32_t> lastSegment(cellCount, 0);  // the segment's end point + 1
    const double slack = Slack();
    auto eachCell = [&](const SRoad& road, auto&& visit) {
        for (uint32_t part = road.firstPart; part < road.firstPart + road.partCount; ++part) {
            for (uint32_t i = parts_[part] + 1; i < parts_[part + 1]; ++i) {
                const CPointFloat64& a = points_[i - 1];
                const CPointFloat64& b = points_[i];
                // Without the cuts, a long diagonal would be listed in every cell of its bounding
                // box. With cells of 50, a segment from (0,0) to (100,30) makes two steps, whose
                // boxes are 50 by 15.
                const double steps = std::ceil(std::max(std::fabs(b.x - a.x), std::fabs(b.y - a.y)) / cellSize_);
                const size_t count = size_t(std::max(1.0, steps));
                for (size_t k = 0; k < count; ++k) {
                    const double t0 = double(k) / double(count), t1 = double(k + 1) / double(count);
                    // The last step takes b itself, so rounding in the interpolation can't fall
                    // short of the end point.
                    const double x0 = a.x + t0 * (b.x - a.x), x1 = k + 1 == count ? b.x : a.x + t1 * (b.x - a.x);
                    const double y0 = a.y + t0 * (b.y - a.y), y1 = k + 1 == count ? b.y : a.y + t1 * (b.y - a.y);
                    for (int64_t y = CellY(std::min(y0, y1) - slack); y <= CellY(std::max(y0, y1) + slack); ++y) {
                        for (int64_t x = CellX(std::min(x0, x1) - slack); x <= CellX(std::max(x0, x1) + slack); ++x) {
                            const size_t cell = size_t(y * columns_ + x);
                            if (lastSegment[cell] == i + 1) continue;
                            lastSegment[cell] = i + 1;
                            visit(cell, i);
                        }
                    }
                }
            }
        }
    };
    for (const SRoad& road : roads_)
        if (Indexed(road)) eachCell(road, [&counts](size_t cell, uint32_t) { ++counts[cell + 1]; });
    // Cells with 2, 0 and 3 entries turn counts from 0, 2, 0, 3 into 0, 2, 2, 5: the third cell's
    // entries are 2 to 4, and the last value is the total.
    for (size_t i = 1; i < counts.size(); ++i) counts[i] += counts[i - 1];
    cellStart_ = counts;
    cellSegments_.assign(counts.back(), SCellSegment{});
    // The second pass must visit exactly what the first one counted. Marks left over would make it
    // skip a cell's last segment and leave a slot unfilled.
    std::fill(lastSegment.begin(), lastSegment.end(), 0);
    for (size_t r = 0; r < roads_.size(); ++r)
        if (Indexed(roads_[r]))
            eachCell(roads_[r], [&](size_t cell, uint32_t point) {
                // counts now serves as the write position of each cell, which is why cellStart_
                // took its copy beforehand.
                cellSegments_[counts[cell]++] = {int32_t(r), point};
            });
    return true;
}

// The first term covers rounding within a cell, the second the coarser rounding of large
// coordinates. Cells of 50 at origin (500000, 4000000) give 0.00005 + 0.0045 = 0.00455. Cell size
// and origin must be set before this is called.
double CRoadIndex::Slack() const { return 1e-6 * cellSize_ + 1e-9 * (std::fabs(originX_) + std::fabs(originY_)); }

bool CRoadIndex::Indexed(const SRoad& road) {
    // The comparison rejects roads without points and NaN boxes; the sum turns infinite or NaN if
    // a side is, so one test covers all four.
    return road.xmax >= road.xmin && std::isfinite(road.xmin + road.xmax + road.ymin + road.ymax);
}

namespace {

// The cell of a coordinate `steps` cells from the grid's origin, held within
// the grid; whole cells are counted before converting, so that no distance
// is too far for an integer.
int64_t CellOf(double steps, int64_t cells) {
    // Written as a negation so that NaN also goes to cell 0. With 21 cells, -2 gives 0, 3.7 gives
    // 3 and 25 gives 20.
    if (!(steps > 0)) return 0;
    if (steps >= double(cells - 1)) return cells - 1;
    return int64_t(steps);
}

}  // namespace

int64_t CRoadIndex::CellX(double x) const { return CellOf((x - originX_) / cellSize_, columns_); }

int64_t CRoadIndex::CellY(double y) const { return CellOf((y - originY_) / cellSize_, rows_); }

const CRoadIndex::SRoad* CRoadIndex::Find(int32_t record) const {
    // A number within range but without a shape still yields an entry, one with no parts, so
    // callers test partCount too.
    return record >= 0 && size_t(record) < roads_.size() ? &roads_[size_t(record)] : nullptr;
}

// Returns the distance to the nearest road within `radius`, or -1, and fills `records` with each
// road at exactly that distance. `records` is emptied first, so it is empty whenever -1 is
// returned. A negative or NaN radius finds nothing; an infinite one searches the whole grid.
double CRoadIndex::Nearest(const CPointFloat64& p, double radius, std::vector<int32_t>* records) {
    records->clear();
    if (columns_ == 0 || !(radius >= 0) || !std::isfinite(p.x) || !std::isfinite(p.y)) return -1;
    // Past the grid on any side: the edge cells hold every road out there.
    if (p.x + radius < originX_ || p.y + radius < originY_ || p.x - radius > originX_ + double(columns_) * cellSize_ ||
        p.y - radius > originY_ + double(rows_) * cellSize_)
        return -1;
    // The cells in rings outward from the one that holds the point, within
    // the radius, skipping any cell farther than the best so far (its edges
    // counted generously against rounding) and stopping at the first ring
    // that lies wholly farther. Roads tie when their distances are equal;
    // squares that differ in the last bits can have one root, so a square
    // is rooted whenever it is that close to the best.
    constexpr double kClose = 1 + 1e-14;
    const double radius2 = radius * radius;
    double best = -1, best2 = -1;
    auto visit = [&](int64_t x, int64_t y) {
        const size_t cell = size_t(y * columns_ + x);
        for (uint32_t i = cellStart_[cell]; i < cellStart_[cell + 1]; ++i) {
            const SCellSegment& entry = cellSegments_[i];
            const double d2 = SquaredDistanceToSegment(p, points_[entry.point - 1], points_[entry.point]);
            // Squares are compared first, to spare the root for segments that are clearly too far;
            // the exact decision is made on the roots below.
            if (d2 > radius2 * kClose || (best >= 0 && d2 > best2 * kClose)) continue;
            const double d = std::sqrt(d2);
            if (d > radius || (best >= 0 && d > best)) continue;
            if (best < 0 || d < best) {
                // A strictly nearer road makes the earlier ties void.
                records->clear();
                best = d;
                best2 = d2;
            } else {
                best2 = std::min(best2, d2);
                // A road can tie with itself, through two segments that share the nearest vertex
                // or one segment listed in several cells; it is recorded once. Different roads
                // that meet at the nearest point all stay.
                if (std::find(records->begin(), records->end(), entry.record) != records->end()) continue;
            }
            records->push_back(entry.record);
        }
    };
    const double slack = Slack();
    // All cells are clamped to the grid, so a point outside it but within the radius starts from
    // the closest edge cell.
    const int64_t cx = CellX(p.x), cy = CellY(p.y);
    const int64_t x0 = CellX(p.x - radius), x1 = CellX(p.x + radius);
    const int64_t y0 = CellY(p.y - radius), y1 = CellY(p.y + radius);
    auto near = [&](int64_t x, int64_t y) {
        if (best < 0) return true;
        const double left = originX_ + double(x) * cellSize_, bottom = originY_ + double(y) * cellSize_;
        // The larger of the gaps along x and y never exceeds the true distance to the cell, so a
        // cell with an equal or nearer road isn't skipped. With best = 15, a cell whose left edge
        // is 20 beyond the point is passed over. Equality counts as near, to keep ties.
        return std::max({left - slack - p.x, p.x - (left + cellSize_ + slack), bottom - slack - p.y,
                         p.y - (bottom + cellSize_ + slack), 0.0}) <= best;
    };
    visit(cx, cy);
    for (int64_t ring = 1; cx - ring >= x0 || cx + ring <= x1 || cy - ring >= y0 || cy + ring <= y1; ++ring) {
        // Every cell of a ring is at least ring - 1 cells from the point.
        if (best >= 0 && double(ring - 1) * cellSize_ - slack > best) break;
        for (int64_t y = std::max(cy - ring, y0); y <= std::min(cy + ring, y1); ++y) {
            // The top and bottom rows of a ring are walked in full, the rows between only at their
            // two side cells, so no cell is visited twice.
            if (y == cy - ring || y == cy + ring) {
                for (int64_t x = std::max(cx - ring, x0); x <= std::min(cx + ring, x1); ++x)
                    if (near(x, y)) visit(x, y);
                continue;
            }
            if (cx - ring >= x0 && near(cx - ring, y)) visit(cx - ring, y);
            if (cx + ring <= x1 && near(cx + ring, y)) visit(cx + ring, y);
        }
    }
    // Ties are met in ring order, so sorting makes the result independent of the grid's layout.
    std::sort(records->begin(), records->end());
    return best;
}

double CRoadIndex::Distance(int32_t record, const CPointFloat64& p) const {
    const SRoad* road = Find(record);
    if (!road) return -1;
    double best = -1;
    // Tests each segment of the one road without the grid. Starting at a part's second point
    // leaves out the gaps between parts; a road with only single-point parts has no segment and
    // gives -1.
    for (uint32_t part = road->firstPart; part < road->firstPart + road->partCount; ++part) {
        for (uint32_t i = parts_[part] + 1; i < parts_[part + 1]; ++i) {
            const double d = SquaredDistanceToSegment(p, points_[i - 1], points_[i]);
            if (best < 0 || d < best) best = d;
        }
    }
    return best < 0 ? -1 : std::sqrt(best);
}

std::span<const double> CRoadIndex::Along(int32_t record) const {
    const auto points = Points(record);
    if (points.empty()) return {};
    // The arrays are parallel, so the offset of the road's first point in points_ serves here too.
    return {along_.data() + (points.data() - points_.data()), points.size()};
}

std::span<const double> CRoadIndex::Behind(int32_t record) const {
    const auto points = Points(record);
    if (points.empty()) return {};
    return {behind_.data() + (points.data() - points_.data()), points.size()};
}

std::span<const CPointFloat64> CRoadIndex::Points(int32_t record) const {
    const SRoad* road = Find(record);
    if (!road || road->partCount == 0) return {};
    const uint32_t first = parts_[road->firstPart];
    // The parts of a road are stored in a row, so its points end where the next stored part
    // begins; for the last road that is the closing entry Build adds. Several parts come back as
    // one run, without marks between them.
    const uint32_t end = parts_[road->firstPart + road->partCount];
    return {points_.data() + first, end - first};
}

bool CRoadIndex::ChainEnds(int32_t record, CPointFloat64* first, CPointFloat64* last) const {
    const SRoad* road = Find(record);
    // A chained road has at least one part of two points, so front and back below exist. On false
    // both outputs stay untouched.
    if (!road || !road->chained) return false;
    const auto line = Points(record);
    *first = line.front();
    *last = line.back();
    return true;
}

}  // namespace korvel
