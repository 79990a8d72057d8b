// The data files the data-source benchmarks share: a work folder
// ($KORVEL_BENCH_DIR, default /tmp/korvel-bench), a copy of the largest real
// shapefile of the test-data cache ($KORVEL_TEST_DATA, default
// ~/.cache/korvel-test-data), and a synthetic file of a million points.
#ifndef KORVEL_BENCH_DATASOURCES_BENCHFILES_H
#define KORVEL_BENCH_DATASOURCES_BENCHFILES_H

#include <filesystem>
#include <string>

namespace korvel::bench {

std::filesystem::path WorkFolder();

// The largest real shapefile, copied into the work folder as
// `prefix` + its name, so that each benchmark builds its own index beside
// it. Empty when the cache holds none.
std::string LargestRealFile(const std::string& prefix);

// The test-data cache ($KORVEL_TEST_DATA, default ~/.cache/korvel-test-data).
std::filesystem::path TestDataFolder();

// A million uniformly spread points with one integer field "ID", made once
// in the work folder as `stem`.shp.
std::string SyntheticPointsFile(const std::string& stem);

}  // namespace korvel::bench

#endif
