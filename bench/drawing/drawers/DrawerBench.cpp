// 100,000 map features through the drawers onto a 1024 x 768 map image,
// beside Cairo drawing the same paths on an image surface of the same size,
// aliased (the 24-bit surface) and antialiased (the 32-bit one): roads as
// polylines (thin, and cased in two passes) and buildings and parcels as
// filled, outlined polygons.
#include "drawing/CDrawDC.h"
#include "drawing/agg/CAggDC.h"
#include "drawing/drawers/CArcDrawer.h"
#include "drawing/drawers/CPolygonDrawer.h"
#include "drawing/image/MapImage.h"
#include "drawing/screen/CScreenShapes.h"
#include "drawing/screen/CShape32scr.h"

#include <benchmark/benchmark.h>
#include <cairo.h>

#include <cmath>
#include <memory>
#include <random>
#include <vector>

namespace {

using namespace korvel;

constexpr int kWidth = 1024;
constexpr int kHeight = 768;
constexpr int kFeatures = 100000;

// Vertices of every path in one run, with the length of each path in counts; the drawing loops
// move p forward by n to reach the next one.
struct Paths {
    std::vector<POINT> points;
    std::vector<int> counts;
};

// Roads: random walks of 4 to 40 vertices, 3 to 25 pixels apart, turning
// gently, as streets look at a city scale.
const Paths& Roads() {
    static Paths paths = [] {
        Paths p;
        std::mt19937 random(7);
        std::uniform_real_distribution<double> unit(0, 1);
        for (int i = 0; i < kFeatures; ++i) {
            int n = 4 + static_cast<int>(random() % 37);
            // Roads start inside the image but may walk out of it, so clipping is part of the
            // measured work.
            double x = unit(random) * kWidth, y = unit(random) * kHeight;
            double heading = unit(random) * 6.283185307;
            for (int k = 0; k < n; ++k) {
                // Only the stored point is truncated to whole pixels; x and y keep their
                // fractions, so the error does not build up along the road.
                p.points.push_back(POINT{static_cast<LONG>(x), static_cast<LONG>(y)});
                double step = 3 + unit(random) * 22;
                // Turns by at most 0.4 radians, about 23 degrees, per vertex.
                heading += (unit(random) - 0.5) * 0.8;
                x += step * std::cos(heading);
                y += step * std::sin(heading);
            }
            p.counts.push_back(n);
        }
        return p;
    }();
    return paths;
}

// Buildings and parcels: closed rings of 4 to 12 corners, 3 to 40 pixels
// across, some rectangular, some irregular.
const Paths& Parcels() {
    static Paths paths = [] {
        Paths p;
        std::mt19937 random(11);
        std::uniform_real_distribution<double> unit(0, 1);
        for (int i = 0; i < kFeatures; ++i) {
            double cx = unit(random) * kWidth, cy = unit(random) * kHeight;
            double r = 3 + unit(random) * 20;
            // A third of the rings have 4 corners outright; the rest draw 4 to 12, so some of
            // those have 4 as well.
            int n = random() % 3 == 0 ? 4 : 4 + static_cast<int>(random() % 9);
            double turn = unit(random) * 3.14159;
            for (int k = 0; k < n; ++k) {
                double a = turn + 6.283185307 * k / n;
                // Four corners at one radius and 90 degrees apart form a turned square; other
                // rings get a radius of 0.6 r to r per corner.
                double rr = n == 4 ? r : r * (0.6 + 0.4 * unit(random));
                p.points.push_back(
                    POINT{static_cast<LONG>(cx + rr * std::cos(a)), static_cast<LONG>(cy + rr * std::sin(a))});
            }
            // Repeats the ring's first corner, which is n places back from the end, to close it. A
            // ring of 4 corners is thus stored as 5 points, and the count includes the repeat.
            p.points.push_back(p.points[p.points.size() - static_cast<size_t>(n)]);
            p.counts.push_back(n + 1);
        }
        return p;
    }();
    return paths;
}

// The map image and the surface a render would use.
struct Surface {
    // The image is declared first and so outlives the DC that it is attached to.
    MapImage image;
    std::unique_ptr<CDrawDC> dc;
    // Antialiased drawing pairs a 32-bit image with CAggDC; aliased drawing pairs a 24-bit one
    // with the plain CDrawDC.
    explicit Surface(bool antialiased)
        : image(antialiased ? 32 : 24),
          dc(antialiased ? std::unique_ptr<CDrawDC>(new CAggDC) : std::make_unique<CDrawDC>()) {
        image.Create(kWidth, kHeight);
        dc->AttachImage(&image);
    }
};

// Draws every road directly, and for styles with several passes also queues it, so that the
// remaining passes are drawn after all roads have had their first. Inner lines then cover the
// casings where roads cross.
void Roads_Drawers(benchmark::State& state, int style, int width, bool antialiased) {
    Surface surface(antialiased);
    CDrawDC& dc = *surface.dc;
    auto* drawer = new CArcDrawer(style);
    drawer->AddRef();
    drawer->SetSize(width, width);
    drawer->SetLineColor(0x404040);
    // Colours are 0xBBGGRR: this is red FF, green D0, blue 60, close to the 1, 0.8, 0.4 given to
    // Cairo.
    drawer->SetInnerColor(0x60D0FF);
    const Paths& roads = Roads();
    CShape32scr shape;
    // The shape lives on the stack and ends with the scope, so this reference has no matching
    // release.
    shape.AddRef();
    for (auto _ : state) {
        // A new queue per iteration, so no shapes carry over from the one before.
        CScreenShapes deferred;
        drawer->GetDCInit()->Attach(&dc);
        const POINT* p = roads.points.data();
        for (int n : roads.counts) {
            drawer->DrawPolyline(&dc, p, n);
            if (drawer->GetPassCount() > 1) {
                // The one shape object is refilled for each road, so its earlier parts are dropped
                // first.
                shape.ResetParts();
                shape.SetKind(1);
                shape.SetPart(shape.BeginPart(), p, n);
                deferred.Add(&shape, drawer);
            }
            p += n;
        }
        drawer->GetDCInit()->Detach(&dc);
        // Runs once the loop over the roads is complete, which is what puts the queued passes on
        // top.
        deferred.Draw(&dc);
    }
    drawer->Release();
    state.SetItemsProcessed(state.iterations() * kFeatures);
}

void Parcels_Drawers(benchmark::State& state, bool antialiased) {
    Surface surface(antialiased);
    CDrawDC& dc = *surface.dc;
    auto* drawer = new CPolygonDrawer(mcSolidFill);
    drawer->AddRef();
    drawer->SetSize(1, 1);
    drawer->SetFillColor(0xB0C8E0);
    drawer->SetLineColor(0x505050);
    const Paths& parcels = Parcels();
    for (auto _ : state) {
        // Attached once for all 100,000 parcels, so the set-up cost is spread thinly over them.
        drawer->GetDCInit()->Attach(&dc);
        const POINT* p = parcels.points.data();
        for (int n : parcels.counts) {
            drawer->DrawPolygon(&dc, p, n);
            p += n;
        }
        drawer->GetDCInit()->Detach(&dc);
    }
    drawer->Release();
    state.SetItemsProcessed(state.iterations() * kFeatures);
}

// cr is created from surface, so the two members must stay in this order. RGB24 stores 32 bits per
// pixel with the top 8 unused, in aliased and antialiased runs alike.
struct CairoImage {
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, kWidth, kHeight);
    cairo_t* cr = cairo_create(surface);
    explicit CairoImage(bool antialiased) {
        cairo_set_antialias(cr, antialiased ? CAIRO_ANTIALIAS_DEFAULT : CAIRO_ANTIALIAS_NONE);
        // White is painted only here, outside the timing; later iterations draw over the earlier
        // ones.
        cairo_set_source_rgb(cr, 1, 1, 1);
        cairo_paint(cr);
        cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
        cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
        cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
    }
    ~CairoImage() {
        cairo_destroy(cr);
        cairo_surface_destroy(surface);
    }
    // Pixel centres, as the aliased drawers place their lines.
    void Path(const POINT* p, int n) {
        // Needs at least one point. Coordinate 10 becomes 10.5, so a vertical line of width 1
        // covers exactly pixel column 10 instead of half of two columns.
        cairo_move_to(cr, p[0].x + 0.5, p[0].y + 0.5);
        for (int k = 1; k < n; ++k) cairo_line_to(cr, p[k].x + 0.5, p[k].y + 0.5);
    }
};

void Roads_Cairo(benchmark::State& state, int width, bool cased, bool antialiased) {
    CairoImage image(antialiased);
    const Paths& roads = Roads();
    for (auto _ : state) {
        // The same passes: every casing, then every inner line.
        for (int pass = 0; pass < (cased ? 2 : 1); ++pass) {
            if (pass == 0) {
                cairo_set_source_rgb(image.cr, 0.25, 0.25, 0.25);
                cairo_set_line_width(image.cr, width);
            } else {
                cairo_set_source_rgb(image.cr, 1, 0.8, 0.4);
                // A 5 pixel casing under a 3 pixel inner line leaves 1 pixel showing on each side.
                cairo_set_line_width(image.cr, width - 2);
            }
            const POINT* p = roads.points.data();
            for (int n : roads.counts) {
                image.Path(p, n);
                // Stroking also clears the path, so the next road starts empty.
                cairo_stroke(image.cr);
                p += n;
            }
        }
        // Completes any pending drawing within the timed iteration.
        cairo_surface_flush(image.surface);
    }
    state.SetItemsProcessed(state.iterations() * kFeatures);
}

void Parcels_Cairo(benchmark::State& state, bool antialiased) {
    CairoImage image(antialiased);
    cairo_set_line_width(image.cr, 1);
    const Paths& parcels = Parcels();
    for (auto _ : state) {
        const POINT* p = parcels.points.data();
        for (int n : parcels.counts) {
            image.Path(p, n);
            // The ring already ends on its first point; closing it makes the stroke join there
            // rather than end in two caps.
            cairo_close_path(image.cr);
            cairo_set_source_rgb(image.cr, 0.88, 0.78, 0.69);
            // Keeps the path so that the outline can be stroked without building it again.
            cairo_fill_preserve(image.cr);
            cairo_set_source_rgb(image.cr, 0.31, 0.31, 0.31);
            cairo_stroke(image.cr);
            p += n;
        }
        cairo_surface_flush(image.surface);
    }
    state.SetItemsProcessed(state.iterations() * kFeatures);
}

// Each drawer run is followed by its Cairo counterpart. The trailing arguments differ: style,
// width, antialiased for the drawers, but width, cased, antialiased for Cairo.
BENCHMARK_CAPTURE(Roads_Drawers, Solid1, mcSolidLine, 1, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Roads_Cairo, Solid1, 1, false, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Roads_Drawers, Road5, mcRoad, 5, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Roads_Cairo, Road5, 5, true, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Parcels_Drawers, Aliased, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Parcels_Cairo, Aliased, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Roads_Drawers, Solid1Antialiased, mcSolidLine, 1, true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Roads_Cairo, Solid1Antialiased, 1, false, true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Roads_Drawers, Road5Antialiased, mcRoad, 5, true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Roads_Cairo, Road5Antialiased, 5, true, true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Parcels_Drawers, Antialiased, true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Parcels_Cairo, Antialiased, true)->Unit(benchmark::kMillisecond);

}  // namespace

// Defines main, so it may appear only once in a program; benchmarks in other linked files register
// themselves during static initialisation and run from here too.
BENCHMARK_MAIN();
