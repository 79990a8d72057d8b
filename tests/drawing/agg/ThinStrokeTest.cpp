// Thin solid strokes on the canvas against AGG's own stroker drawing the
// same rings: dense wiggly lines and rings at the widths that take the thin
// path, measured by their coverage, and the figures without joins, which
// must come out byte for byte as AGG draws them.
#include "drawing/agg/MyAgg2D.h"

#include <agg_conv_stroke.h>
#include <agg_path_storage.h>
#include <agg_pixfmt_rgb.h>
#include <agg_rasterizer_scanline_aa.h>
#include <agg_renderer_base.h>
#include <agg_renderer_scanline.h>
#include <agg_rendering_buffer.h>
#include <agg_scanline_p.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <random>
#include <vector>

namespace {

using korvel::MyAgg2D;

constexpr int kWidth = 160;
constexpr int kHeight = 120;

// Black ink on white: the coverage of each pixel, 0-255.
std::vector<int> Coverage(const std::vector<uint8_t>& pixels) {
    std::vector<int> ink(pixels.size() / 4);
    for (size_t i = 0; i < ink.size(); ++i) ink[i] = 255 - pixels[4 * i];
    return ink;
}

std::vector<int> OnCanvas(const std::vector<double>& xy, bool closed, double width) {
    std::vector<uint8_t> pixels(kWidth * kHeight * 4, 255);
    MyAgg2D canvas;
    canvas.attach(pixels.data(), kWidth, kHeight, kWidth * 4);
    canvas.lineColor(0);
    canvas.lineWidth(width);
    const int count = static_cast<int>(xy.size() / 2);
    canvas.drawRings(xy.data(), &count, 1, closed, MyAgg2D::StrokeOnly);
    return Coverage(pixels);
}

// AGG's stroker, non-zero, round caps, with the join asked for.
std::vector<int> ByAgg(const std::vector<double>& xy, bool closed, double width, agg::line_join_e join,
                       agg::inner_join_e inner) {
    std::vector<uint8_t> pixels(kWidth * kHeight * 4, 255);
    agg::rendering_buffer buffer(pixels.data(), kWidth, kHeight, kWidth * 4);
    agg::pixfmt_bgrx32 format(buffer);
    agg::renderer_base<agg::pixfmt_bgrx32> base(format);
    agg::renderer_scanline_aa_solid<agg::renderer_base<agg::pixfmt_bgrx32>> solid(base);
    agg::rasterizer_scanline_aa<agg::rasterizer_sl_clip_dbl> rasterizer;
    agg::scanline_p8 scanline;
    agg::path_storage path;
    path.move_to(xy[0], xy[1]);
    for (size_t i = 2; i + 1 < xy.size(); i += 2) path.line_to(xy[i], xy[i + 1]);
    if (closed) path.close_polygon();
    agg::conv_stroke<agg::path_storage> stroke(path);
    stroke.width(width);
    stroke.line_cap(agg::round_cap);
    stroke.line_join(join);
    stroke.inner_join(inner);
    rasterizer.filling_rule(agg::fill_non_zero);
    rasterizer.add_path(stroke);
    solid.color(agg::rgba8(0, 0, 0, 255));
    agg::render_scanlines(rasterizer, scanline, solid);
    return Coverage(pixels);
}

struct Difference {
    long ink = 0;      // the reference's
    long offBy = 0;    // summed over pixels
    int most = 0;      // at one pixel
};

Difference Compare(const std::vector<int>& drawn, const std::vector<int>& reference) {
    Difference d;
    for (size_t i = 0; i < drawn.size(); ++i) {
        d.ink += reference[i];
        d.offBy += std::abs(drawn[i] - reference[i]);
        d.most = std::max(d.most, std::abs(drawn[i] - reference[i]));
    }
    return d;
}

// A line that wiggles as a coast seen from afar does: steps of `step`
// pixels on average, turning at random by up to `turn` radians.
std::vector<double> Wiggly(std::mt19937& random, int points, double step, double turn) {
    std::uniform_real_distribution<double> unit(0, 1);
    std::vector<double> xy{20 + unit(random) * 20, 20 + unit(random) * 20};
    double heading = unit(random) * 6.283185307179586;
    for (int i = 1; i < points; ++i) {
        heading += (2 * unit(random) - 1) * turn;
        const double length = std::max(0.13, step * (0.25 + 1.5 * unit(random)));
        double x = xy[xy.size() - 2] + length * std::cos(heading);
        double y = xy[xy.size() - 1] + length * std::sin(heading);
        // Turned back inside the image.
        if (x < 8 || x > kWidth - 8 || y < 8 || y > kHeight - 8) {
            heading += 3.141592653589793;
            x = xy[xy.size() - 2] + length * std::cos(heading);
            y = xy[xy.size() - 1] + length * std::sin(heading);
        }
        xy.push_back(x);
        xy.push_back(y);
    }
    return xy;
}

// Where the canvas joins thin strokes with fewer points than AGG (one where
// the edges meet, for a gentle turn), the ink stays at least as close to
// the round join's as AGG's bevels come, and each pixel within a quarter
// of full coverage of AGG's bevelled stroke.
TEST(ThinStroke, DenseLinesCoverAsAggsStroker) {
    std::mt19937 random(52);
    struct Case {
        double width, step, turn;
        bool closed;
        const char* why;
    };
    const Case cases[] = {
        {1, 1.0, 0.6, false, "a coast from afar: a vertex a pixel, gentle turns"},
        {1, 0.4, 1.5, false, "sharp wiggles, several vertices a pixel"},
        {1, 2.0, 0.2, true, "a smooth ring"},
        {0.5, 0.8, 0.9, false, "hairline"},
        {1.5, 1.0, 1.0, true, "a ring at one and a half pixels"},
        {2, 1.5, 0.8, false, "the widest thin line"},
    };
    for (const Case& c : cases)
        for (int trial = 0; trial < 6; ++trial) {
            const std::vector<double> xy = Wiggly(random, 400, c.step, c.turn);
            const std::vector<int> drawn = OnCanvas(xy, c.closed, c.width);
            const std::vector<int> bevel = ByAgg(xy, c.closed, c.width, agg::bevel_join, agg::inner_miter);
            const std::vector<int> round = ByAgg(xy, c.closed, c.width, agg::round_join, agg::inner_round);
            const Difference fromBevel = Compare(drawn, bevel);
            EXPECT_LE(fromBevel.most, 64) << c.why << ", trial " << trial;
            EXPECT_LE(fromBevel.offBy, fromBevel.ink / 40) << c.why << ", trial " << trial;
            long ours = 0, bevels = 0, rounds = 0;
            for (size_t i = 0; i < drawn.size(); ++i) {
                ours += drawn[i];
                bevels += bevel[i];
                rounds += round[i];
            }
            EXPECT_LE(std::abs(ours - rounds), std::abs(bevels - rounds) + rounds / 200)
                << c.why << ", trial " << trial << ": ink " << ours << ", AGG's bevels " << bevels << ", round "
                << rounds;
        }
}

// Curls of segments shorter than the line is wide, where the points that
// stand for inner bevels would lie beyond the segments: each pixel stays
// within a quarter of full coverage of AGG's stroke, the ink within 2.5%.
TEST(ThinStroke, CurlsOfShortSegments) {
    for (double width : {1.0, 1.5, 2.0})
        for (double radius : {0.5, 0.8, 1.2, 2.0})
            for (double segment : {0.13, 0.2, 0.3}) {
                std::vector<double> xy;
                const double turn = segment / radius;
                for (int i = 0; i < 80; ++i) {
                    xy.push_back(50.3 + radius * std::cos(i * turn) + i * 0.05);
                    xy.push_back(40.6 + radius * std::sin(i * turn));
                }
                const Difference d = Compare(OnCanvas(xy, false, width),
                                             ByAgg(xy, false, width, agg::bevel_join, agg::inner_miter));
                EXPECT_LE(d.most, 64) << width << " wide, radius " << radius << ", segments of " << segment;
                EXPECT_LE(d.offBy, d.ink / 40) << width << " wide, radius " << radius << ", segments of " << segment;
            }
}

// Figures without a join come out byte for byte as AGG strokes them; a
// vertex closer than an eighth of a pixel to the one before goes first.
TEST(ThinStroke, FiguresWithoutJoinsAsAggDrawsThem) {
    struct Case {
        std::vector<double> xy;
        bool closed;
        std::vector<double> aggs;  // what AGG is given: empty, nothing drawn
        const char* why;
    };
    const Case cases[] = {
        {{40.3, 50.7}, false, {}, "one point"},
        {{40.3, 50.7, 40.3, 50.7}, false, {}, "a point twice"},
        {{40.3, 50.7, 40.3, 50.7, 40.3, 50.7}, true, {}, "a ring of one point"},
        {{20.25, 30.5, 120.75, 70.125}, false, {20.25, 30.5, 120.75, 70.125}, "a segment"},
        {{20.25, 30.5, 120.75, 70.125}, true, {20.25, 30.5, 120.75, 70.125}, "a ring of two points, stroked open"},
        {{20.25, 30.5, 70.5, 30.5, 140.75, 30.5}, false, {20.25, 30.5, 70.5, 30.5, 140.75, 30.5}, "collinear"},
        {{20.25, 30.5, 20.3, 30.55, 100.5, 90.25}, false, {20.25, 30.5, 100.5, 90.25}, "a step too short"},
        {{20.25, 30.5, 100.5, 30.5, 100.55, 30.5}, false, {20.25, 30.5, 100.5, 30.5, 100.55, 30.5},
         "the last vertex stays, however close"},
    };
    for (const Case& c : cases)
        for (double width : {0.5, 1.0, 2.0}) {
            std::vector<int> expected(kWidth * kHeight, 0);
            if (!c.aggs.empty()) expected = ByAgg(c.aggs, false, width, agg::bevel_join, agg::inner_miter);
            EXPECT_EQ(OnCanvas(c.xy, c.closed, width), expected) << c.why << ", width " << width;
        }
}

}  // namespace
