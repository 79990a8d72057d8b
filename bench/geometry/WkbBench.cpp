// WKB parsing and writing: ours beside GEOS's reader and writer on the same
// bytes.
#include "BenchShapes.h"

#include "geometry/encoding/WkbReader.h"
#include "geometry/encoding/WkbWriter.h"

#include <benchmark/benchmark.h>

namespace korvel::bench {
namespace {

// Adds up the sizes of the stored WKB. All four benchmarks divide by this same total, so the write
// rates also rest on the stored bytes and not on the length of what each writer produced.
size_t TotalBytes(const ShapeSet& set) {
    size_t bytes = 0;
    for (const auto& w : set.wkb) bytes += w.size();
    return bytes;
}

void BM_WkbParse_Korvel(benchmark::State& state) {
    const ShapeSet& set = Countries();
    for (auto _ : state) {
        for (const auto& wkb : set.wkb) {
            CShapeImpl* shape = nullptr;
            ParseWkbShape(wkb.data(), wkb.size(), &shape);
            benchmark::DoNotOptimize(shape);
            // Each parse hands over a reference, given back here within the timed loop. The cost
            // of releasing a shape is thus part of the parse figure, as destroying the geometry is
            // for GEOS.
            shape->Release();
        }
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(TotalBytes(set)));
}

void BM_WkbParse_Geos(benchmark::State& state) {
    const ShapeSet& set = Countries();
    auto& geos = SharedGeos();
    // One reader serves every iteration, so its creation and destruction stay outside the timing.
    GEOSWKBReader* reader = GEOSWKBReader_create_r(geos.handle());
    for (auto _ : state) {
        for (const auto& wkb : set.wkb) {
            GEOSGeometry* g = GEOSWKBReader_read_r(geos.handle(), reader, wkb.data(), wkb.size());
            benchmark::DoNotOptimize(g);
            GEOSGeom_destroy_r(geos.handle(), g);
        }
    }
    GEOSWKBReader_destroy_r(geos.handle(), reader);
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(TotalBytes(set)));
}

void BM_WkbWrite_Korvel(benchmark::State& state) {
    const ShapeSet& set = Countries();
    // Lives outside the loop so that its capacity can be reused from shape to shape; the GEOS
    // writer returns a new block for each geometry instead.
    std::vector<uint8_t> buffer;
    for (auto _ : state) {
        for (const auto& shape : set.shapes) {
            ShapeToWkbBuffer(shape.get(), buffer);
            benchmark::DoNotOptimize(buffer.data());
        }
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(TotalBytes(set)));
}

void BM_WkbWrite_Geos(benchmark::State& state) {
    const ShapeSet& set = Countries();
    auto& geos = SharedGeos();
    GEOSWKBWriter* writer = GEOSWKBWriter_create_r(geos.handle());
    // Byte order 1 is little-endian, and output dimension 2 on the next line limits the
    // coordinates to x and y. Both change the bytes written, so they must be set before the first
    // write.
    GEOSWKBWriter_setByteOrder_r(geos.handle(), writer, 1);
    GEOSWKBWriter_setOutputDimension_r(geos.handle(), writer, 2);
    for (auto _ : state) {
        for (const auto& g : set.geos) {
            size_t size = 0;
            unsigned char* bytes = GEOSWKBWriter_write_r(geos.handle(), writer, g.get(), &size);
            benchmark::DoNotOptimize(bytes);
            // The block was allocated by GEOS and must go back through its own free function.
            GEOSFree_r(geos.handle(), bytes);
        }
    }
    GEOSWKBWriter_destroy_r(geos.handle(), writer);
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(TotalBytes(set)));
}

BENCHMARK(BM_WkbParse_Korvel);
BENCHMARK(BM_WkbParse_Geos);
BENCHMARK(BM_WkbWrite_Korvel);
BENCHMARK(BM_WkbWrite_Geos);

}  // namespace
}  // namespace korvel::bench

// Supplies main for the executable. Benchmarks register during static initialisation, so those of
// MeasuresBench.cpp, which defines no main, also run from here when linked in.
BENCHMARK_MAIN();
