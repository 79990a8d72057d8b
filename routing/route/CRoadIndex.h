// The road layer's lines held in memory for the life of an opened route
// list: every record's points (its parts one after another), where its parts
// start, its chained end points, and a grid over the roads' boxes that finds
// the roads near a point without reading the layer again.
#ifndef KORVEL_ROUTING_ROUTE_CROADINDEX_H
#define KORVEL_ROUTING_ROUTE_CROADINDEX_H

#include "geometry/CPointFloat64.h"

#include <cstdint>
#include <span>
#include <utility>
#include <vector>

namespace korvel {

struct IRecset;

class CRoadIndex {
public:
    // Reads every record of the cursor; false when a record cannot be read.
    bool Build(IRecset* cursor);
    void Clear();

    // The records whose lines come nearest to `p`, not farther than
    // `radius`: all those at that one shortest distance, in record order.
    // Answers the distance, -1 when no line comes that near.
    double Nearest(const CPointFloat64& p, double radius, std::vector<int32_t>* records);
    // The shortest distance from `p` to the record's segments; -1 for a
    // record without a line.
    [[nodiscard]] double Distance(int32_t record, const CPointFloat64& p) const;
    // Every point of the record, parts one after another; empty when none.
    [[nodiscard]] std::span<const CPointFloat64> Points(int32_t record) const;
    // The distance along those points from the first to each, summed from
    // the first point.
    [[nodiscard]] std::span<const double> Along(int32_t record) const;
    // The distance along those points from each to the last, summed from
    // the last point.
    [[nodiscard]] std::span<const double> Behind(int32_t record) const;
    // The first and last point of a line whose parts chain (each starts
    // where the previous one ended); false otherwise.
    bool ChainEnds(int32_t record, CPointFloat64* first, CPointFloat64* last) const;

private:
    struct SRoad {
        uint32_t firstPart = 0;  // into parts_
        uint32_t partCount = 0;
        double xmin = 0, ymin = 0, xmax = -1, ymax = -1;
        bool chained = false;
    };
    [[nodiscard]] const SRoad* Find(int32_t record) const;
    // A margin that covers rounding in placing coordinates in cells.
    [[nodiscard]] double Slack() const;
    // Whether the road has a finite box, and so is in the grid.
    [[nodiscard]] static bool Indexed(const SRoad& road);
    [[nodiscard]] int64_t CellX(double x) const;
    [[nodiscard]] int64_t CellY(double y) const;

    std::vector<CPointFloat64> points_;
    std::vector<double> along_;   // by point, from its road's first point
    std::vector<double> behind_;  // by point, to its road's last point
    std::vector<uint32_t> parts_;  // first point of each part, then one past the last
    std::vector<SRoad> roads_;     // by record number
    // The grid: columns_ x rows_ cells over the roads' extent, each a range
    // of cellSegments_: the segments that may cross the cell.
    double originX_ = 0, originY_ = 0, cellSize_ = 1;
    int64_t columns_ = 0, rows_ = 0;
    std::vector<uint32_t> cellStart_;
    struct SCellSegment {
        int32_t record;
        uint32_t point;  // the segment's end in points_
    };
    std::vector<SCellSegment> cellSegments_;
};

}  // namespace korvel

#endif
