// Renders the built-in bitmap markers into a C++ source file at build time:
// 141 designs (styles 100-240) in the sizes 12, 16, 20, 24 and 32, as
// premultiplied blue-green-red-alpha pixels, rows from the top.
//
// Every design is drawn on a 32-unit grid and scaled, antialiased, to each
// size. The set has four families, each with its own rule so that the
// markers read as one collection: pins and flags in twelve colours,
// geometric shapes in six, and pictograms on three kinds of badge.
//
// Usage: korvel_marker_generator OUTPUT.cpp
#include "resources/markers/MarkerPixels.h"

#include <agg_basics.h>
#include <agg_conv_stroke.h>
#include <agg_conv_transform.h>
#include <agg_ellipse.h>
#include <agg_path_storage.h>
#include <agg_pixfmt_rgba.h>
#include <agg_rasterizer_scanline_aa.h>
#include <agg_renderer_base.h>
#include <agg_renderer_scanline.h>
#include <agg_rounded_rect.h>
#include <agg_scanline_u.h>
#include <agg_trans_affine.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <initializer_list>
#include <vector>

namespace {

struct Colour {
    uint8_t r, g, b;
    Colour Darker() const { return {uint8_t(r * 0.55), uint8_t(g * 0.55), uint8_t(b * 0.55)}; }
};

constexpr Colour kWhite{255, 255, 255};
constexpr Colour kInk{40, 40, 48};

// Twelve hues for pins and flags; the shapes use six of them.
constexpr Colour kPalette[12] = {
    {215, 38, 61},  {244, 109, 30}, {242, 177, 52}, {140, 190, 50},  {46, 139, 87},  {23, 150, 150},
    {41, 150, 220}, {40, 80, 190},  {100, 60, 180}, {160, 50, 160},  {230, 80, 150}, {140, 90, 50},
};
constexpr int kShapeHues[6] = {0, 1, 2, 4, 7, 9};

struct Pt {
    double x, y;
};

class Canvas {
public:
    explicit Canvas(int size)
        : m_size(size),
          m_pixels(static_cast<size_t>(size) * size * 4, 0),
          m_buffer(m_pixels.data(), size, size, size * 4),
          m_format(m_buffer),
          m_base(m_format),
          m_solid(m_base),
          m_scale(agg::trans_affine_scaling(size / 32.0)) {}

    void Polygon(std::initializer_list<Pt> points, Colour c) {
        agg::path_storage path = MakePath(points, true);
        Fill(path, c);
    }
    void Polyline(std::initializer_list<Pt> points, double width, Colour c, bool closed = false) {
        agg::path_storage path = MakePath(points, closed);
        agg::conv_stroke<agg::path_storage> stroke(path);
        stroke.width(width);
        stroke.line_cap(agg::round_cap);
        stroke.line_join(agg::round_join);
        Fill(stroke, c);
    }
    void Circle(double x, double y, double r, Colour c) {
        agg::ellipse e(x, y, r, r, 64);
        Fill(e, c);
    }
    void Ring(double x, double y, double r, double width, Colour c) {
        agg::ellipse e(x, y, r, r, 64);
        agg::conv_stroke<agg::ellipse> stroke(e);
        stroke.width(width);
        Fill(stroke, c);
    }
    void Box(double x1, double y1, double x2, double y2, double radius, Colour c) {
        agg::rounded_rect box(x1, y1, x2, y2, radius);
        box.normalize_radius();
        Fill(box, c);
    }
    // A filled figure with an outline of the given width in `edge`.
    template <typename Source>
    void Outlined(Source& source, Colour fill, Colour edge, double width) {
        agg::conv_stroke<Source> stroke(source);
        stroke.width(width);
        stroke.line_join(agg::round_join);
        Fill(stroke, edge);
        Fill(source, fill);
    }
    void OutlinedPolygon(std::initializer_list<Pt> points, Colour fill, Colour edge, double width = 2.0) {
        agg::path_storage path = MakePath(points, true);
        Outlined(path, fill, edge, width);
    }
    void OutlinedPath(agg::path_storage& path, Colour fill, Colour edge, double width = 2.0) {
        Outlined(path, fill, edge, width);
    }
    void OutlinedCircle(double x, double y, double r, Colour fill, Colour edge, double width = 2.0) {
        agg::ellipse e(x, y, r, r, 64);
        Outlined(e, fill, edge, width);
    }
    void OutlinedBox(double x1, double y1, double x2, double y2, double radius, Colour fill, Colour edge,
                     double width = 2.0) {
        agg::rounded_rect box(x1, y1, x2, y2, radius);
        box.normalize_radius();
        Outlined(box, fill, edge, width);
    }

    const std::vector<uint8_t>& Pixels() const { return m_pixels; }

    static agg::path_storage MakePath(std::initializer_list<Pt> points, bool closed) {
        agg::path_storage path;
        bool first = true;
        for (const Pt& p : points) {
            if (first)
                path.move_to(p.x, p.y);
            else
                path.line_to(p.x, p.y);
            first = false;
        }
        if (closed) path.close_polygon();
        return path;
    }

private:
    template <typename Source>
    void Fill(Source& source, Colour c) {
        agg::conv_transform<Source> scaled(source, m_scale);
        m_rasterizer.reset();
        m_rasterizer.add_path(scaled);
        m_solid.color(agg::rgba8(c.r, c.g, c.b, 255));
        agg::render_scanlines(m_rasterizer, m_scanline, m_solid);
    }

    int m_size;
    std::vector<uint8_t> m_pixels;
    agg::rendering_buffer m_buffer;
    agg::pixfmt_bgra32 m_format;  // premultiplied, as the blits expect
    agg::renderer_base<agg::pixfmt_bgra32> m_base;
    agg::renderer_scanline_aa_solid<agg::renderer_base<agg::pixfmt_bgra32>> m_solid;
    agg::rasterizer_scanline_aa<> m_rasterizer;
    agg::scanline_u8 m_scanline;
    agg::trans_affine m_scale;
};

using Design = std::function<void(Canvas&)>;

// Regular polygon points on the grid's centre.
agg::path_storage RegularPolygon(int corners, double radius, double turn, double inner = 0) {
    agg::path_storage path;
    int steps = inner > 0 ? corners * 2 : corners;
    for (int i = 0; i < steps; ++i) {
        double r = (inner > 0 && i % 2) ? inner : radius;
        double a = turn + i * 2 * agg::pi / steps;
        double x = 16 + r * std::sin(a);
        double y = 16.5 - r * std::cos(a);
        if (i == 0)
            path.move_to(x, y);
        else
            path.line_to(x, y);
    }
    path.close_polygon();
    return path;
}

// Pictograms: drawn in `ink` on a background of colour `back`, which they
// also use to cut openings. They fill roughly the box 8..24.
using Glyph = std::function<void(Canvas&, Colour ink, Colour back)>;

std::vector<std::pair<Glyph, Colour>> Pictograms() {
    const Colour transport{40, 90, 190}, health{205, 40, 50}, food{230, 120, 20}, nature{40, 140, 70},
        info{30, 120, 200}, hazard{220, 160, 0}, lodging{110, 70, 170}, services{90, 100, 110},
        water{20, 140, 200}, culture{150, 80, 40};
    std::vector<std::pair<Glyph, Colour>> glyphs = {
        // House.
        {[](Canvas& c, Colour ink, Colour back) {
             c.Polygon({{16, 7.5}, {25, 15.5}, {22.5, 15.5}, {22.5, 24}, {9.5, 24}, {9.5, 15.5}, {7, 15.5}}, ink);
             c.Polygon({{14, 24}, {14, 18.5}, {18, 18.5}, {18, 24}}, back);
         },
         services},
        // Aeroplane.
        {[](Canvas& c, Colour ink, Colour) {
             c.Polygon({{16, 6.5}, {17.5, 9}, {17.5, 14}, {25.5, 18.5}, {25.5, 20.5}, {17.5, 18}, {17.2, 22.5},
                        {20, 24.5}, {20, 25.5}, {16, 24.5}, {12, 25.5}, {12, 24.5}, {14.8, 22.5}, {14.5, 18},
                        {6.5, 20.5}, {6.5, 18.5}, {14.5, 14}, {14.5, 9}},
                       ink);
         },
         transport},
        // Car.
        {[](Canvas& c, Colour ink, Colour back) {
             c.Polygon({{7.5, 16.5}, {10.5, 10.5}, {21.5, 10.5}, {24.5, 16.5}, {24.5, 22}, {7.5, 22}}, ink);
             c.Polygon({{11, 15.5}, {12.5, 12.3}, {19.5, 12.3}, {21, 15.5}}, back);
             c.Circle(11.5, 22.5, 2.7, ink);
             c.Circle(20.5, 22.5, 2.7, ink);
         },
         transport},
        // Anchor.
        {[](Canvas& c, Colour ink, Colour) {
             c.Ring(16, 8.5, 2, 1.6, ink);
             c.Polyline({{16, 10.5}, {16, 24.5}}, 2.2, ink);
             c.Polyline({{12, 13}, {20, 13}}, 2.2, ink);
             c.Polyline({{8.5, 18}, {10, 21.5}, {13, 23.8}, {16, 24.5}, {19, 23.8}, {22, 21.5}, {23.5, 18}}, 2.2,
                        ink);
         },
         water},
        // Fuel pump.
        {[](Canvas& c, Colour ink, Colour back) {
             c.Box(9, 8, 19, 25, 1.2, ink);
             c.Box(11, 10, 17, 15, 0.5, back);
             c.Polyline({{19, 11}, {22.5, 13.5}, {22.5, 21.5}, {20.5, 21.5}, {20.5, 18}}, 1.6, ink);
         },
         services},
        // Medical cross.
        {[](Canvas& c, Colour ink, Colour) {
             c.Polygon({{13.5, 7.5}, {18.5, 7.5}, {18.5, 13.5}, {24.5, 13.5}, {24.5, 18.5}, {18.5, 18.5}, {18.5, 24.5},
                        {13.5, 24.5}, {13.5, 18.5}, {7.5, 18.5}, {7.5, 13.5}, {13.5, 13.5}},
                       ink);
         },
         health},
        // Information.
        {[](Canvas& c, Colour ink, Colour) {
             c.Circle(16, 9.5, 2.3, ink);
             c.Polygon({{12.5, 13.5}, {18, 13.5}, {18, 22.5}, {20, 22.5}, {20, 24.5}, {12, 24.5}, {12, 22.5},
                        {14, 22.5}, {14, 15.5}, {12.5, 15.5}},
                       ink);
         },
         info},
        // Parking.
        {[](Canvas& c, Colour ink, Colour) {
             c.Polyline({{12.5, 24.5}, {12.5, 8}, {18, 8}, {21, 9.5}, {22, 12}, {21, 14.5}, {18, 16}, {12.5, 16}},
                        3.2, ink);
         },
         transport},
        // Fork and knife.
        {[](Canvas& c, Colour ink, Colour) {
             c.Polyline({{11.5, 13}, {11.5, 24.5}}, 2, ink);
             c.Polyline({{8.5, 7.5}, {8.5, 12}, {10, 13.5}, {13, 13.5}, {14.5, 12}, {14.5, 7.5}}, 1.5, ink);
             c.Polyline({{11.5, 7.5}, {11.5, 12}}, 1.3, ink);
             c.Polygon({{20.5, 7}, {23.5, 9.5}, {23.5, 16.5}, {21.5, 17}, {21.5, 24.5}, {19.5, 24.5}, {19.5, 8}}, ink);
         },
         food},
        // Bed.
        {[](Canvas& c, Colour ink, Colour) {
             c.Box(7, 9.5, 9.5, 24, 0.5, ink);
             c.Box(7, 18, 25, 21.5, 0.5, ink);
             c.Box(22.5, 18, 25, 24, 0.5, ink);
             c.Circle(12.5, 15.5, 2.3, ink);
             c.Box(15.5, 13.5, 25, 17.2, 1.5, ink);
         },
         lodging},
        // Tree.
        {[](Canvas& c, Colour ink, Colour) {
             c.Polygon({{16, 6.5}, {22, 14}, {19.5, 14}, {24, 20.5}, {8, 20.5}, {12.5, 14}, {10, 14}}, ink);
             c.Box(14.5, 20, 17.5, 25.5, 0.3, ink);
         },
         nature},
        // Mountain.
        {[](Canvas& c, Colour ink, Colour back) {
             c.Polygon({{6.5, 24}, {13.5, 10}, {17, 16}, {19.5, 12.5}, {25.5, 24}}, ink);
             c.Polygon({{11.4, 14.2}, {13.5, 10}, {15.6, 14.2}, {14.5, 15}, {13.5, 14}, {12.5, 15}}, back);
         },
         nature},
        // Tent.
        {[](Canvas& c, Colour ink, Colour back) {
             c.Polygon({{6.5, 24}, {16, 8}, {25.5, 24}}, ink);
             c.Polygon({{13, 24}, {16, 17}, {19, 24}}, back);
             c.Polyline({{14, 6.5}, {16, 9}, {18, 6.5}}, 1.4, ink);
         },
         nature},
        // Place of worship.
        {[](Canvas& c, Colour ink, Colour back) {
             c.Polyline({{16, 5.5}, {16, 11}}, 1.6, ink);
             c.Polyline({{13.8, 7.5}, {18.2, 7.5}}, 1.6, ink);
             c.Polygon({{16, 10.5}, {21, 15}, {21, 25}, {11, 25}, {11, 15}}, ink);
             c.Polygon({{14.5, 25}, {14.5, 20}, {16, 18.5}, {17.5, 20}, {17.5, 25}}, back);
         },
         culture},
        // Warning.
        {[](Canvas& c, Colour ink, Colour) {
             c.Polygon({{14, 7}, {18, 7}, {17.2, 19}, {14.8, 19}}, ink);
             c.Circle(16, 22.8, 2.1, ink);
         },
         hazard},
        // Star.
        {[](Canvas& c, Colour ink, Colour) {
             agg::path_storage star = RegularPolygon(5, 9.5, 0, 4);
             c.OutlinedPath(star, ink, ink, 0.5);
         },
         culture},
        // Heart.
        {[](Canvas& c, Colour ink, Colour) {
             c.Circle(12.3, 12.8, 4.3, ink);
             c.Circle(19.7, 12.8, 4.3, ink);
             c.Polygon({{8.3, 14.5}, {16, 24.5}, {23.7, 14.5}, {16, 12}}, ink);
         },
         health},
        // Water drop.
        {[](Canvas& c, Colour ink, Colour) {
             c.Circle(16, 19, 5.8, ink);
             c.Polygon({{10.6, 17}, {16, 6.5}, {21.4, 17}}, ink);
         },
         water},
        // Lightning.
        {[](Canvas& c, Colour ink, Colour) {
             c.Polygon({{18.5, 6}, {10, 17.5}, {15.5, 17.5}, {13, 26}, {22, 13.5}, {16.5, 13.5}}, ink);
         },
         hazard},
        // Envelope.
        {[](Canvas& c, Colour ink, Colour back) {
             c.Box(7, 10, 25, 22.5, 1, ink);
             c.Polyline({{8, 11.5}, {16, 17.5}, {24, 11.5}}, 1.5, back);
         },
         services},
        // Camera.
        {[](Canvas& c, Colour ink, Colour back) {
             c.Box(7, 11, 25, 23.5, 1.5, ink);
             c.Box(12, 8.5, 18, 12, 0.8, ink);
             c.Circle(16, 17.3, 4.2, back);
             c.Circle(16, 17.3, 2.5, ink);
         },
         culture},
        // Shopping bag.
        {[](Canvas& c, Colour ink, Colour) {
             c.Polygon({{8.5, 13}, {23.5, 13}, {24.5, 25}, {7.5, 25}}, ink);
             c.Polyline({{12.5, 15}, {12.5, 10.5}, {14, 8}, {16, 7.3}, {18, 8}, {19.5, 10.5}, {19.5, 15}}, 1.6, ink);
         },
         food},
        // Cup.
        {[](Canvas& c, Colour ink, Colour) {
             c.Polygon({{7.5, 13}, {21, 13}, {20, 22}, {18, 24}, {10.5, 24}, {8.5, 22}}, ink);
             c.Ring(21.5, 16.5, 2.6, 1.6, ink);
             c.Polyline({{11.5, 7}, {12.5, 8.5}, {11.5, 10.5}}, 1.2, ink);
             c.Polyline({{16, 7}, {17, 8.5}, {16, 10.5}}, 1.2, ink);
         },
         food},
    };
    return glyphs;
}

std::vector<Design> Designs() {
    std::vector<Design> designs;
    // Pins: a teardrop with a white eye, in twelve colours.
    for (const Colour& hue : kPalette)
        designs.push_back([hue](Canvas& c) {
            agg::path_storage pin;
            pin.move_to(16, 30.5);
            pin.line_to(8.2, 17);
            pin.arc_to(9, 9, 0, true, true, 23.8, 17);
            pin.close_polygon();
            c.OutlinedPath(pin, hue, hue.Darker(), 2);
            c.Circle(16, 12, 3.8, kWhite);
        });
    // Flags: a swallow-tailed flag on a dark pole, in twelve colours.
    for (const Colour& hue : kPalette)
        designs.push_back([hue](Canvas& c) {
            c.Polyline({{8.5, 3.5}, {8.5, 29}}, 2.4, kInk);
            c.Box(5.5, 28, 11.5, 30.5, 1, kInk);
            c.OutlinedPolygon({{9.5, 4.5}, {27.5, 4.5}, {22.5, 10.5}, {27.5, 16.5}, {9.5, 16.5}}, hue, hue.Darker(),
                              1.6);
        });
    // Shapes: eight outlines in six colours.
    for (int hueIndex : kShapeHues) {
        Colour hue = kPalette[hueIndex];
        Colour edge = hue.Darker();
        designs.push_back([=](Canvas& c) { c.OutlinedCircle(16, 16, 12.5, hue, edge); });
        designs.push_back([=](Canvas& c) { c.OutlinedBox(4.5, 4.5, 27.5, 27.5, 1.5, hue, edge); });
        designs.push_back([=](Canvas& c) { c.OutlinedPolygon({{16, 3.5}, {29, 27}, {3, 27}}, hue, edge); });
        designs.push_back([=](Canvas& c) { c.OutlinedPolygon({{16, 2.5}, {29.5, 16}, {16, 29.5}, {2.5, 16}}, hue, edge); });
        designs.push_back([=](Canvas& c) {
            agg::path_storage p = RegularPolygon(5, 13.5, 0);
            c.OutlinedPath(p, hue, edge);
        });
        designs.push_back([=](Canvas& c) {
            agg::path_storage p = RegularPolygon(6, 13.5, agg::pi / 6);
            c.OutlinedPath(p, hue, edge);
        });
        designs.push_back([=](Canvas& c) {
            agg::path_storage p = RegularPolygon(5, 14.5, 0, 6.2);
            c.OutlinedPath(p, hue, edge);
        });
        designs.push_back([=](Canvas& c) { c.OutlinedPolygon({{3, 5}, {29, 5}, {16, 28.5}}, hue, edge); });
    }
    // Pictograms on three badges: white on a coloured disc, white on a
    // coloured rounded square, coloured on a white disc with a coloured rim.
    for (const auto& [glyph, hue] : Pictograms()) {
        Glyph g = glyph;
        Colour h = hue;
        designs.push_back([g, h](Canvas& c) {
            c.OutlinedCircle(16, 16, 14, h, h.Darker(), 2);
            g(c, kWhite, h);
        });
        designs.push_back([g, h](Canvas& c) {
            c.OutlinedBox(2.5, 2.5, 29.5, 29.5, 5, h, h.Darker(), 2);
            g(c, kWhite, h);
        });
        designs.push_back([g, h](Canvas& c) {
            c.OutlinedCircle(16, 16, 13.5, kWhite, h, 3);
            g(c, h, kWhite);
        });
    }
    return designs;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUTPUT.cpp\n", argv[0]);
        return 2;
    }
    std::vector<Design> designs = Designs();
    if (designs.size() != static_cast<size_t>(korvel::kMarkerStyleCount)) {
        std::fprintf(stderr, "%zu marker designs, expected %d\n", designs.size(), korvel::kMarkerStyleCount);
        return 1;
    }
    std::FILE* out = std::fopen(argv[1], "w");
    if (!out) {
        std::perror(argv[1]);
        return 1;
    }
    std::fprintf(out,
                 "// DO NOT EDIT. THIS FILE IS GENERATED BY korvel_marker_generator.\n"
                 "#include \"resources/markers/MarkerPixels.h\"\n\nnamespace korvel {\n\n"
                 "const uint32_t kMarkerPixels[kMarkerStyleCount * kMarkerPixelsPerStyle] = {\n");
    for (const Design& design : designs) {
        for (int size : korvel::kMarkerSizes) {
            Canvas canvas(size);
            design(canvas);
            const std::vector<uint8_t>& p = canvas.Pixels();
            int column = 0;
            for (size_t i = 0; i < p.size(); i += 4) {
                uint32_t v = p[i] | (p[i + 1] << 8) | (p[i + 2] << 16) | (static_cast<uint32_t>(p[i + 3]) << 24);
                if (v == 0)
                    column += std::fprintf(out, "0,");
                else
                    column += std::fprintf(out, "0x%x,", v);
                if (column > 100) {
                    std::fputc('\n', out);
                    column = 0;
                }
            }
            std::fputc('\n', out);
        }
    }
    std::fprintf(out, "};\n\n}  // namespace korvel\n");
    return std::fclose(out) == 0 ? 0 : 1;
}
