// Aliased polygon fills and strokes on a 1024 x 768 map bitmap.
#include "drawing/image/MapImage.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <vector>

namespace {

using korvel::MapImage;

// All polygons lie end to end in points; counts says how many vertices belong to each, so a reader
// steps its pointer on by the count after every shape.
struct Shapes {
    std::vector<POINT> points;
    std::vector<INT> counts;
};

// Star-shaped polygons of 6 to 40 vertices and radius 5 to 80 pixels.
const Shapes& Polygons() {
    // Built once on first use from a fixed seed, so every benchmark in the run draws identical
    // shapes.
    static Shapes shapes = [] {
        Shapes s;
        std::mt19937 random(99);
        for (int i = 0; i < 1000; ++i) {
            int n = 6 + static_cast<int>(random() % 35);
            int cx = static_cast<int>(random() % 1024), cy = static_cast<int>(random() % 768);
            double r = 5 + random() % 76;
            for (int k = 0; k < n; ++k) {
                double a = 6.283185307 * k / n;
                // The radius varies from half of r up to just under r: with r = 80, a draw of 0
                // gives 40 and a draw of 999 gives 79.96.
                double rr = r * (0.5 + 0.5 * (random() % 1000) / 1000.0);
                s.points.push_back(POINT{cx + static_cast<LONG>(rr * std::cos(a)), cy + static_cast<LONG>(rr * std::sin(a))});
            }
            s.counts.push_back(n);
        }
        return s;
    }();
    return shapes;
}

// The caller keeps ownership of pen and brush. They are deselected before returning because GDI
// does not delete an object that is still selected into a DC, and the callers delete theirs right
// afterwards.
void Fill(benchmark::State& state, int bitsPerPixel, HGDIOBJ pen, HGDIOBJ brush, bool asLines) {
    MapImage image(bitsPerPixel);
    image.Create(1024, 768);
    HDC dc = image.GetDC();
    HGDIOBJ oldPen = SelectObject(dc, pen);
    HGDIOBJ oldBrush = SelectObject(dc, brush);
    const Shapes& shapes = Polygons();
    for (auto _ : state) {
        const POINT* p = shapes.points.data();
        for (INT n : shapes.counts) {
            // Polyline leaves the figure open and ignores the brush; Polygon adds the closing edge
            // and fills.
            if (asLines)
                Polyline(dc, p, n);
            else
                Polygon(dc, p, n);
            p += n;
        }
    }
    SelectObject(dc, oldPen);
    SelectObject(dc, oldBrush);
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(shapes.counts.size()));
}

void BM_FillSolid(benchmark::State& state) {
    // A COLORREF holds red in its low byte, so this is red 0xCC, green 0x99, blue 0x33.
    HBRUSH brush = CreateSolidBrush(0x3399CC);
    Fill(state, static_cast<int>(state.range(0)), GetStockObject(NULL_PEN), brush, false);
    DeleteObject(brush);
}

void BM_FillSolidWithOutline(benchmark::State& state) {
    HBRUSH brush = CreateSolidBrush(0x3399CC);
    Fill(state, static_cast<int>(state.range(0)), GetStockObject(BLACK_PEN), brush, false);
    DeleteObject(brush);
}

void BM_FillHatched(benchmark::State& state) {
    HBRUSH brush = CreateHatchBrush(HS_DIAGCROSS, 0x3399CC);
    Fill(state, static_cast<int>(state.range(0)), GetStockObject(NULL_PEN), brush, false);
    DeleteObject(brush);
}

void BM_WideLines(benchmark::State& state) {
    HPEN pen = CreatePen(PS_SOLID, 4, 0x2040C0);
    Fill(state, static_cast<int>(state.range(0)), pen, GetStockObject(NULL_BRUSH), true);
    DeleteObject(pen);
}

void BM_DashedLines(benchmark::State& state) {
    // GDI pens from CreatePen dash only at width 1 or less; a wider one comes out solid.
    HPEN pen = CreatePen(PS_DASH, 1, 0x2040C0);
    Fill(state, static_cast<int>(state.range(0)), pen, GetStockObject(NULL_BRUSH), true);
    DeleteObject(pen);
}

// Arg is the bit depth, which reaches the image through state.range(0).
BENCHMARK(BM_FillSolid)->Arg(24)->Arg(32)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FillSolidWithOutline)->Arg(24)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FillHatched)->Arg(24)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WideLines)->Arg(24)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DashedLines)->Arg(24)->Unit(benchmark::kMillisecond);

}  // namespace
