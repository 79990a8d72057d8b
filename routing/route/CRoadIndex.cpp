#include "routing/route/CRoadIndex.h"

#include "datasources/IRecset.h"
#include "geometry/IShape.h"
#include "platform/comrt/ComPtr.h"

#include <algorithm>
#include <cmath>

namespace korvel {

void CRoadIndex::Clear() { *this = CRoadIndex(); }

bool CRoadIndex::Build(IRecset* cursor) {
    Clear();
    if (!cursor) return false;
    for (int more = cursor->MoveFirst(); more; more = cursor->MoveNext()) {
        VARIANT id;
        VariantInit(&id);
        if (!cursor->GetFeatureID(&id)) return false;
        const int32_t record = id.vt == VT_I4 ? id.lVal : -1;
        VariantClear(&id);
        if (record < 0) return false;
        ComPtr<IShape> shape;
        if (!cursor->GetShape(shape.put(), 1) || !shape) continue;
        if (size_t(record) >= roads_.size()) roads_.resize(size_t(record) + 1);
        SRoad& road = roads_[size_t(record)];
        road.firstPart = uint32_t(parts_.size());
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
                if (road.xmax < road.xmin) {
                    road.xmin = road.xmax = p[i].x;
                    road.ymin = road.ymax = p[i].y;
                }
                road.xmin = std::min(road.xmin, p[i].x);
                road.xmax = std::max(road.xmax, p[i].x);
                road.ymin = std::min(road.ymin, p[i].y);
                road.ymax = std::max(road.ymax, p[i].y);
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
        for (uint32_t i = end - 1; i-- > first;)
            behind_[i] = behind_[i + 1] + std::hypot(points_[i].x - points_[i + 1].x, points_[i].y - points_[i + 1].y);
    }
    seen_.assign(roads_.size(), 0);

    // About one segment per cell over the extent of all boxes.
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
    if (boxes == 0) return true;
    const double side = std::max(xmax - xmin, ymax - ymin);
    const double perSide = std::max(1.0, std::floor(std::sqrt(double(std::max(boxes, segments)))));
    cellSize_ = side > 0 ? side / perSide : 1.0;
    originX_ = xmin;
    originY_ = ymin;
    columns_ = std::max<int64_t>(1, int64_t((xmax - xmin) / cellSize_) + 1);
    rows_ = std::max<int64_t>(1, int64_t((ymax - ymin) / cellSize_) + 1);
    // A road is listed in every cell one of its segments' boxes meets, once.
    const size_t cellCount = size_t(columns_ * rows_);
    std::vector<uint32_t> counts(cellCount + 1, 0);
    std::vector<int32_t> lastRoad(cellCount, -1);
    auto eachCell = [&](int32_t record, auto&& visit) {
        const SRoad& road = roads_[size_t(record)];
        for (uint32_t part = road.firstPart; part < road.firstPart + road.partCount; ++part) {
            for (uint32_t i = parts_[part] + 1; i < parts_[part + 1]; ++i) {
                const CPointFloat64& a = points_[i - 1];
                const CPointFloat64& b = points_[i];
                for (int64_t y = CellY(std::min(a.y, b.y)); y <= CellY(std::max(a.y, b.y)); ++y) {
                    for (int64_t x = CellX(std::min(a.x, b.x)); x <= CellX(std::max(a.x, b.x)); ++x) {
                        const size_t cell = size_t(y * columns_ + x);
                        if (lastRoad[cell] == record) continue;
                        lastRoad[cell] = record;
                        visit(cell);
                    }
                }
            }
        }
    };
    for (size_t r = 0; r < roads_.size(); ++r)
        if (Indexed(roads_[r])) eachCell(int32_t(r), [&counts](size_t cell) { ++counts[cell + 1]; });
    for (size_t i = 1; i < counts.size(); ++i) counts[i] += counts[i - 1];
    cellStart_ = counts;
    cellRoads_.assign(counts.back(), 0);
    std::fill(lastRoad.begin(), lastRoad.end(), -1);
    for (size_t r = 0; r < roads_.size(); ++r)
        if (Indexed(roads_[r])) eachCell(int32_t(r), [&](size_t cell) { cellRoads_[counts[cell]++] = int32_t(r); });
    return true;
}

bool CRoadIndex::Indexed(const SRoad& road) {
    return road.xmax >= road.xmin && std::isfinite(road.xmin + road.xmax + road.ymin + road.ymax);
}

int64_t CRoadIndex::CellX(double x) const {
    return std::clamp<int64_t>(int64_t(std::floor((x - originX_) / cellSize_)), 0, columns_ - 1);
}

int64_t CRoadIndex::CellY(double y) const {
    return std::clamp<int64_t>(int64_t(std::floor((y - originY_) / cellSize_)), 0, rows_ - 1);
}

const CRoadIndex::SRoad* CRoadIndex::Find(int32_t record) const {
    return record >= 0 && size_t(record) < roads_.size() ? &roads_[size_t(record)] : nullptr;
}

double CRoadIndex::Nearest(const CPointFloat64& p, double radius, std::vector<int32_t>* records) {
    records->clear();
    if (columns_ == 0 || !(radius >= 0) || !std::isfinite(p.x) || !std::isfinite(p.y)) return -1;
    // Past the grid on any side: the edge cells hold every road out there.
    if (p.x + radius < originX_ || p.y + radius < originY_ || p.x - radius > originX_ + double(columns_) * cellSize_ ||
        p.y - radius > originY_ + double(rows_) * cellSize_)
        return -1;
    if (++query_ == 0) {
        std::fill(seen_.begin(), seen_.end(), 0);
        query_ = 1;
    }
    // Every road whose box comes within the radius, starting with the cell
    // that holds the point so that the best distance falls early; a road
    // whose box is farther than the best so far is not measured. A line is
    // no nearer than its box; the margin keeps a road whose distance rounds
    // below its box's in play.
    double best = -1;
    auto visit = [&](int64_t x, int64_t y) {
        const size_t cell = size_t(y * columns_ + x);
        for (uint32_t i = cellStart_[cell]; i < cellStart_[cell + 1]; ++i) {
            const int32_t record = cellRoads_[i];
            if (seen_[size_t(record)] == query_) continue;
            seen_[size_t(record)] = query_;
            const SRoad& road = roads_[size_t(record)];
            // No nearer than the box on either axis.
            const double boxDistance =
                std::max({road.xmin - p.x, p.x - road.xmax, road.ymin - p.y, p.y - road.ymax, 0.0});
            if (boxDistance > radius || (best >= 0 && boxDistance * (1 - 1e-9) - 1e-9 > best)) continue;
            const double d = Distance(record, p);
            if (d < 0 || d > radius || (best >= 0 && d > best)) continue;
            if (best < 0 || d < best) records->clear();
            best = d;
            records->push_back(record);
        }
    };
    // Then the other cells within the radius, but none that lies farther
    // than the best so far (its edges counted generously against rounding).
    const int64_t cx = CellX(p.x), cy = CellY(p.y);
    visit(cx, cy);
    const double slack = 1e-6 * cellSize_ + 1e-9 * (std::fabs(originX_) + std::fabs(originY_));
    for (int64_t y = CellY(p.y - radius); y <= CellY(p.y + radius); ++y) {
        for (int64_t x = CellX(p.x - radius); x <= CellX(p.x + radius); ++x) {
            if (x == cx && y == cy) continue;
            const double left = originX_ + double(x) * cellSize_, bottom = originY_ + double(y) * cellSize_;
            const double cellDistance = std::max({left - slack - p.x, p.x - (left + cellSize_ + slack),
                                                  bottom - slack - p.y, p.y - (bottom + cellSize_ + slack), 0.0});
            if (best >= 0 && cellDistance > best) continue;
            visit(x, y);
        }
    }
    std::sort(records->begin(), records->end());
    return best;
}

namespace {

// The square of the distance from `p` to the segment ab.
double SquaredDistanceToSegment(const CPointFloat64& p, const CPointFloat64& a, const CPointFloat64& b) {
    const double dx = b.x - a.x, dy = b.y - a.y;
    const double ax = p.x - a.x, ay = p.y - a.y;
    const double length2 = dx * dx + dy * dy;
    const double dot = ax * dx + ay * dy;
    if (length2 == 0 || dot <= 0) return ax * ax + ay * ay;
    if (dot >= length2) {
        const double bx = p.x - b.x, by = p.y - b.y;
        return bx * bx + by * by;
    }
    const double cross = dx * ay - dy * ax;
    return cross * cross / length2;
}

}  // namespace

double CRoadIndex::Distance(int32_t record, const CPointFloat64& p) const {
    const SRoad* road = Find(record);
    if (!road) return -1;
    double best = -1;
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
    const uint32_t end = parts_[road->firstPart + road->partCount];
    return {points_.data() + first, end - first};
}

bool CRoadIndex::ChainEnds(int32_t record, CPointFloat64* first, CPointFloat64* last) const {
    const SRoad* road = Find(record);
    if (!road || !road->chained) return false;
    const auto line = Points(record);
    *first = line.front();
    *last = line.back();
    return true;
}

}  // namespace korvel
