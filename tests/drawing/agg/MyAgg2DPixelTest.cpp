// The canvas puts on the pixels exactly what AGG's own bgrx32 pixel format
// and unpacked scanline put there for the same path and colour: full
// coverage, partial coverage, the fourth byte and the clip.
#include "drawing/agg/MyAgg2D.h"

#include <agg_conv_stroke.h>
#include <agg_path_storage.h>
#include <agg_pixfmt_rgb.h>
#include <agg_rasterizer_scanline_aa.h>
#include <agg_renderer_base.h>
#include <agg_renderer_scanline.h>
#include <agg_rendering_buffer.h>
#include <agg_scanline_u.h>

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

namespace {

using korvel::MyAgg2D;

constexpr int kWidth = 97;
constexpr int kHeight = 61;

struct Figure {
    std::vector<std::vector<double>> rings;  // x, y pairs, closed
    uint32_t fill;                           // 0x00BBGGRR
    uint32_t line;
    double lineWidth;  // 0: fill only
};

agg::rgba8 Colour(uint32_t c) { return agg::rgba8(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF, 255); }

// What AGG itself makes of the figure, with the canvas's rules: even-odd
// fills, non-zero strokes with round caps, bevel joins up to two pixels and
// round ones beyond, the rasteriser's clip four pixels outside the box.
void Reference(std::vector<uint8_t>& pixels, const Figure& f, int left, int top, int right, int bottom) {
    agg::rendering_buffer buffer(pixels.data(), kWidth, kHeight, kWidth * 4);
    agg::pixfmt_bgrx32 format(buffer);
    agg::renderer_base<agg::pixfmt_bgrx32> base(format);
    base.clip_box(left, top, right - 1, bottom - 1);
    agg::renderer_scanline_aa_solid<agg::renderer_base<agg::pixfmt_bgrx32>> solid(base);
    agg::rasterizer_scanline_aa<agg::rasterizer_sl_clip_dbl> rasterizer;
    rasterizer.clip_box(left - 4, top - 4, right + 4, bottom + 4);
    agg::scanline_u8 scanline;
    agg::path_storage path;
    for (const auto& ring : f.rings) {
        path.move_to(ring[0], ring[1]);
        for (size_t i = 2; i + 1 < ring.size(); i += 2) path.line_to(ring[i], ring[i + 1]);
        path.close_polygon();
    }
    rasterizer.filling_rule(agg::fill_even_odd);
    rasterizer.add_path(path);
    solid.color(Colour(f.fill));
    agg::render_scanlines(rasterizer, scanline, solid);
    if (f.lineWidth <= 0) return;
    agg::conv_stroke<agg::path_storage> stroke(path);
    stroke.width(f.lineWidth);
    stroke.line_cap(agg::round_cap);
    stroke.line_join(f.lineWidth <= 2 ? agg::bevel_join : agg::round_join);
    rasterizer.reset();
    rasterizer.filling_rule(agg::fill_non_zero);
    rasterizer.add_path(stroke);
    solid.color(Colour(f.line));
    agg::render_scanlines(rasterizer, scanline, solid);
}

void OnCanvas(std::vector<uint8_t>& pixels, const Figure& f, int left, int top, int right, int bottom) {
    MyAgg2D canvas;
    canvas.attach(pixels.data(), kWidth, kHeight, kWidth * 4);
    canvas.clipBox(left, top, right, bottom);
    canvas.fillColor(f.fill);
    if (f.lineWidth > 0) {
        canvas.lineColor(f.line);
        canvas.lineWidth(f.lineWidth);
    } else {
        canvas.noLine();
    }
    canvas.resetPath();
    for (const auto& ring : f.rings) canvas.addRing(ring.data(), static_cast<int>(ring.size() / 2), true);
    canvas.drawPath(f.lineWidth > 0 ? MyAgg2D::FillAndStroke : MyAgg2D::FillOnly);
}

TEST(MyAgg2DPixels, SameBytesAsAggsOwnPixelFormat) {
    std::mt19937 random(2028);
    auto coordinate = [&](int extent) { return std::uniform_real_distribution<double>(-20, extent + 20)(random); };
    struct Case {
        int rings;
        int points;
        double lineWidth;
        int left, top, right, bottom;
        const char* why;
    };
    const Case cases[] = {
        {1, 4, 0, 0, 0, kWidth, kHeight, "a large fill: long runs of full coverage"},
        {3, 9, 0, 0, 0, kWidth, kHeight, "crossing rings, even-odd"},
        {2, 7, 1.5, 0, 0, kWidth, kHeight, "thin outline, bevel joins"},
        {2, 7, 6, 0, 0, kWidth, kHeight, "thick outline: full-coverage middles"},
        {2, 12, 3, 13, 7, 71, 44, "clipped inside the image"},
    };
    for (const Case& c : cases)
        for (int trial = 0; trial < 8; ++trial) {
            Figure f;
            for (int r = 0; r < c.rings; ++r) {
                std::vector<double> ring;
                for (int i = 0; i < c.points; ++i) {
                    ring.push_back(coordinate(kWidth));
                    ring.push_back(coordinate(kHeight));
                }
                f.rings.push_back(ring);
            }
            f.fill = random() & 0xFFFFFF;
            f.line = random() & 0xFFFFFF;
            f.lineWidth = c.lineWidth;
            // Whatever was there before, the fourth byte included.
            std::vector<uint8_t> expected(kWidth * kHeight * 4);
            for (uint8_t& b : expected) b = static_cast<uint8_t>(random());
            std::vector<uint8_t> drawn = expected;
            Reference(expected, f, c.left, c.top, c.right, c.bottom);
            OnCanvas(drawn, f, c.left, c.top, c.right, c.bottom);
            size_t differ = 0;
            for (size_t i = 0; i < drawn.size(); ++i)
                if (drawn[i] != expected[i] && differ++ < 3)
                    ADD_FAILURE() << c.why << ", trial " << trial << ": byte " << i % 4 << " of pixel ("
                                  << i / 4 % kWidth << ", " << i / 4 / kWidth << ") is " << int{drawn[i]}
                                  << ", AGG gives " << int{expected[i]};
            EXPECT_EQ(differ, 0u) << c.why << ", trial " << trial;
        }
}

// The rasteriser rounds a cell's coverage down for edges wound one way and
// up for the other: drawn as AGG draws it, a ring wound clockwise on the
// screen (y down) comes out a level darker at edge pixels than the same
// ring wound the other way. Filled rings on the canvas cover alike either
// way, as AGG covers the counter-clockwise one.
TEST(MyAgg2DPixels, RingsCoverAlikeWhicheverWayTheyAreWound) {
    std::mt19937 random(7);
    constexpr int kPoints = 40;
    for (int trial = 0; trial < 8; ++trial) {
        // Counter-clockwise on the screen: angles growing, y down.
        std::vector<double> counter, clockwise;
        const double cx = kWidth / 2.0 + std::uniform_real_distribution<double>(-5, 5)(random);
        const double cy = kHeight / 2.0 + std::uniform_real_distribution<double>(-5, 5)(random);
        for (int i = 0; i < kPoints; ++i) {
            const double a = i * 2 * 3.14159265358979 / kPoints;
            const double r = std::uniform_real_distribution<double>(10, 28)(random);
            counter.push_back(cx + r * std::cos(a));
            counter.push_back(cy - r * std::sin(a));
        }
        for (int i = kPoints - 1; i >= 0; --i) {
            clockwise.push_back(counter[2 * i]);
            clockwise.push_back(counter[2 * i + 1]);
        }
        const uint32_t colour = random() & 0xFFFFFF;
        std::vector<uint8_t> background(kWidth * kHeight * 4);
        for (uint8_t& b : background) b = static_cast<uint8_t>(random());
        std::vector<uint8_t> aggCounter = background, aggClockwise = background;
        Reference(aggCounter, Figure{{counter}, colour, 0, 0}, 0, 0, kWidth, kHeight);
        Reference(aggClockwise, Figure{{clockwise}, colour, 0, 0}, 0, 0, kWidth, kHeight);
        EXPECT_NE(aggCounter, aggClockwise) << "trial " << trial << ": AGG rounds the windings apart";
        for (const std::vector<double>* ring : {&counter, &clockwise}) {
            std::vector<uint8_t> drawn = background;
            MyAgg2D canvas;
            canvas.attach(drawn.data(), kWidth, kHeight, kWidth * 4);
            canvas.fillColor(colour);
            canvas.noLine();
            const int count = kPoints;
            canvas.drawRings(ring->data(), &count, 1, true, MyAgg2D::FillOnly);
            EXPECT_EQ(drawn, aggCounter) << "trial " << trial << (ring == &counter ? ", counter-clockwise" : ", clockwise");
        }
    }
}

}  // namespace
