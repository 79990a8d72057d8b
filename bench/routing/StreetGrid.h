// The synthetic street grid of the routing benchmarks: SIZE x SIZE nodes
// about 100 m apart, each moved by up to 0.3 m, and a road between every
// two neighbours, rows first.
#ifndef KORVEL_BENCH_ROUTING_STREETGRID_H
#define KORVEL_BENCH_ROUTING_STREETGRID_H

#include "geometry/CPointFloat64.h"

#include <cstddef>
#include <random>
#include <utility>
#include <vector>

namespace korvel::bench {

struct SStreetGrid {
    std::vector<CPointFloat64> points;
    std::vector<std::pair<size_t, size_t>> roads;  // indexes into points
};

inline SStreetGrid MakeStreetGrid(int size, std::mt19937& random) {
    std::uniform_real_distribution<double> jitter(-0.3, 0.3);
    SStreetGrid grid;
    grid.points.resize(size_t(size) * size);
    for (int j = 0; j < size; ++j)
        for (int i = 0; i < size; ++i)
            grid.points[size_t(j) * size + i] = {i * 100.0 + jitter(random), j * 100.0 + jitter(random)};
    for (int j = 0; j < size; ++j)
        for (int i = 0; i + 1 < size; ++i) grid.roads.emplace_back(size_t(j) * size + i, size_t(j) * size + i + 1);
    for (int j = 0; j + 1 < size; ++j)
        for (int i = 0; i < size; ++i) grid.roads.emplace_back(size_t(j) * size + i, size_t(j + 1) * size + i);
    return grid;
}

}  // namespace korvel::bench

#endif
