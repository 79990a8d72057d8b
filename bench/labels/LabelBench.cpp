// Point labelling cost: milliseconds per 1,000 requested labels at 1k, 10k
// and 100k random points on a 1024 x 1024 image, with the share placed.
// "PlaceAndDraw" measures each text with Liberation Sans at 12 pixels,
// places it and draws what was placed (what a render adds for labels);
// "Solver" times placement alone on the same boxes, for regressions.
// run_peers.sh runs Mapnik and MapServer on the same points beside it.
#include "drawing/CDrawDC.h"
#include "drawing/image/MapImage.h"
#include "drawing/screen/CShape32scr.h"
#include "drawing/text/CTrueFont.h"
#include "geometry/IShape.h"
#include "labels/CLabeler.h"
#include "labels/SLABEL.h"
#include "labels/placer/CLPlacer.h"
#include "labels/solver/CPointLabelRect.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

namespace korvel {
namespace {

// Serves both as the side of the image and as the modulus for coordinates, so every point falls on
// a pixel from 0 to 1023.
constexpr int kImage = 1024;

// The same points and names as run_peers.sh writes for the peers: a
// linear congruential sequence anyone can reproduce.
struct Feature {
    int x, y;
    std::u16string name;
};

// The seed is fixed, so a smaller set is the beginning of a larger one. The image does not grow
// with n, which makes the larger sets denser and not merely longer.
std::vector<Feature> Points(int n) {
    std::vector<Feature> out;
    uint64_t state = 12345;
    auto next = [&]() {
        // Unsigned overflow wraps at 2^64, which is the modulus of the generator.
        state = (state * 6364136223846793005ULL + 1442695040888963407ULL);
        // The low bits of such a generator repeat after short periods, so the lowest 33 are
        // dropped before the remainder is taken.
        return static_cast<int>((state >> 33) % kImage);
    };
    for (int i = 0; i < n; ++i) {
        // Declarators are evaluated from left to right, so x takes the first number and y the
        // second. Two calls to next() as function arguments would have no fixed order.
        const int x = next(), y = next();
        // Names run P0, P1, P2 and so on, all ASCII, so copying char by char into UTF-16 below is
        // exact.
        std::string name = std::string(1, 'P').append(std::to_string(i));
        out.push_back({x, y, std::u16string(name.begin(), name.end())});
    }
    return out;
}

void PlaceAndDraw(benchmark::State& state) {
    const auto features = Points(static_cast<int>(state.range(0)));
    MapImage image;
    image.Create(kImage, kImage);
    CDrawDC surface;
    surface.AttachImage(&image);
    CTrueFont* font = new CTrueFont();
    font->AddRef();
    font->LogFont().lfHeight = 12;
    const wchar_t* face = L"Liberation Sans";
    // Copied unit by unit because wchar_t and char16_t are distinct types, and wchar_t is 32 bits
    // wide on Linux.
    for (int i = 0; face[i]; ++i) font->LogFont().lfFaceName[i] = static_cast<char16_t>(face[i]);
    CShape32scr* shape = new CShape32scr();
    shape->AddRef();
    int placed = 0;
    for (auto _ : state) {
        // A new labeler for each iteration, so that every round starts from the same state.
        CLabeler labeler;
        labeler.Init(RECT{0, 0, kImage, kImage}, 512);
        labeler.SetAvoidMarkers(0);
        labeler.BeginLayer(ShapeKind::Point, 1, 256);
        font->Attach(&surface);
        for (const Feature& f : features) {
            const SIZE box = font->GetTextSize(&surface, f.name);
            // One shape is refilled for all features: its old parts are dropped, the kind is set
            // again, and a part of a single point is added under the index BeginPart returns.
            shape->ResetParts();
            shape->SetKind(ShapeKind::Point);
            const POINT p{f.x, f.y};
            shape->SetPart(shape->BeginPart(), &p, 1);
            labeler.AddLabel(shape, f.name.c_str(), &box, font, 0, 0, nullptr);
        }
        // The font is attached only while texts are measured and comes off the surface before the
        // labels are drawn.
        font->Detach(&surface);
        ILabelArray* labels = nullptr;
        labeler.EndLayer(&labels);
        labels->Draw(&surface);
        // Restarts in each round, so the share reported below is that of the last round and not a
        // sum over iterations.
        placed = 0;
        for (int i = 0; i < labels->GetCount(); ++i) placed += labels->GetAt(i)->visible;
        labels->Release();
    }
    // The rate flag divides by the time of one iteration in seconds, and the inversion turns that
    // into time per unit. For 10,000 features taking 50 ms, 0.01 / 0.05 = 0.2, inverted 5 ms per
    // 1,000.
    state.counters["ms_per_1000"] = benchmark::Counter(
        static_cast<double>(features.size()) / 1e6, benchmark::Counter::kIsIterationInvariantRate |
                                                                    benchmark::Counter::kInvert);
    state.counters["placed_share"] = static_cast<double>(placed) / static_cast<double>(features.size());
    // KORVEL_LABEL_PNG=folder keeps the last render of each size to look at.
    if (const char* folder = std::getenv("KORVEL_LABEL_PNG")) {
        // The feature count in the name keeps the sizes in separate files. Saving comes after the
        // loop and is not timed.
        const std::string path = std::string(folder) + "/labels" + std::to_string(features.size()) + ".png";
        image.SetFormat(mcPNG);
        image.SaveToFile(std::u16string(path.begin(), path.end()));
    }
    shape->Release();
    font->Release();
}

void Solver(benchmark::State& state) {
    const auto features = Points(static_cast<int>(state.range(0)));
    CPointLabelRect generator;
    generator.SetGap(1);
    int placed = 0;
    for (auto _ : state) {
        CLPlacer placer;
        placer.Init();
        placed = 0;
        size_t i = 0;
        while (i < features.size()) {
            placer.Reset(256);
            // k limits a batch to 256 while i runs on across batches: 1,000 features make three
            // full batches and one of 232.
            for (int k = 0; k < 256 && i < features.size(); ++k, ++i) {
                CPointLabelResult candidates;
                // The 8 passed to Make matches the three array lengths and the count given to
                // AddLabel; change them together.
                const SIZE box{7 * static_cast<int>(features[i].name.size()), 12};
                generator.Make({features[i].x, features[i].y}, box, {0, 0}, 8, &candidates);
                RECT rects[8];
                POINT anchors[8];
                int values[8];
                candidates.CopyRects(rects);
                candidates.CopyAnchors(anchors);
                candidates.CopyValues(values);
                placer.AddLabel(static_cast<int>(i), rects, anchors, values, 8);
            }
            // Taken after the batch is added, so only the obstacles that Solve itself adds count
            // as placed labels.
            const size_t before = placer.GetObstacleCount();
            placer.Solve();
            placed += static_cast<int>(placer.GetObstacleCount() - before);
        }
    }
    state.counters["ms_per_1000"] = benchmark::Counter(
        static_cast<double>(features.size()) / 1e6, benchmark::Counter::kIsIterationInvariantRate |
                                                                    benchmark::Counter::kInvert);
    state.counters["placed_share"] = static_cast<double>(placed) / static_cast<double>(features.size());
}

BENCHMARK(PlaceAndDraw)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(Solver)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace korvel

// This file has its own main, so it builds into a separate executable from WkbBench.cpp.
BENCHMARK_MAIN();
