#include "drawing/agg/MyAgg2D.h"

#include "drawing/agg/ThinStroke.h"

#include <agg_arc.h>
#include <agg_conv_dash.h>
#include <agg_conv_stroke.h>
#include <agg_conv_transform.h>
#include <agg_ellipse.h>
#include <agg_path_storage.h>
#include <agg_pixfmt_rgb.h>
#include <agg_rasterizer_scanline_aa.h>
#include <agg_renderer_base.h>
#include <agg_renderer_scanline.h>
#include <agg_rendering_buffer.h>
#include <agg_scanline_p.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <type_traits>
#include <vector>

namespace korvel {

namespace {

// Blue, green, red and a fourth byte that is left as it is: the map image's
// 32-bit layout. Fully covered pixels of an opaque colour, the insides of
// every fill and the middle of every thick stroke, are stored a word at a
// time; partly covered ones blend exactly as AGG blends them.
class PixelFormat : public agg::pixfmt_bgrx32 {
public:
    using Base = agg::pixfmt_bgrx32;
    explicit PixelFormat(agg::rendering_buffer& buffer) : Base(buffer) {}

    void blend_hline(int x, int y, unsigned length, const color_type& c, agg::int8u cover) {
        if (!c.is_opaque() || cover != agg::cover_full) {
            Base::blend_hline(x, y, length, c, cover);
            return;
        }
        uint8_t* pixel = row_ptr(y) + static_cast<ptrdiff_t>(x) * 4;
        const uint32_t word = Word(c);
        for (unsigned i = 0; i < length; ++i, pixel += 4) Put(pixel, word);
    }

    void blend_solid_hspan(int x, int y, unsigned length, const color_type& c, const agg::int8u* covers) {
        if (!c.is_opaque()) {
            Base::blend_solid_hspan(x, y, length, c, covers);
            return;
        }
        uint8_t* pixel = row_ptr(y) + static_cast<ptrdiff_t>(x) * 4;
        const uint32_t word = Word(c);
        for (unsigned i = 0; i < length; ++i, pixel += 4) {
            if (covers[i] == agg::cover_full)
                Put(pixel, word);
            else
                blender_type::blend_pix(pixel, c.r, c.g, c.b, c.a, covers[i]);
        }
    }

private:
    static uint32_t Word(const color_type& c) {
        return uint32_t{c.b} | (uint32_t{c.g} << 8) | (uint32_t{c.r} << 16);
    }
    static void Put(uint8_t* pixel, uint32_t word) {
        uint32_t old;
        std::memcpy(&old, pixel, 4);
        old = (old & 0xFF000000u) | word;
        std::memcpy(pixel, &old, 4);
    }
};
using BaseRenderer = agg::renderer_base<PixelFormat>;
using SolidRenderer = agg::renderer_scanline_aa_solid<BaseRenderer>;
// Rings of x, y pairs read where they lie, as a vertex source: each ring
// a move_to and line_tos, ended and closed when the rings are closed;
// rings without points are passed over, as addRing passes them. Rings
// flagged in `backwards` are read from their last point to their first.
class RingSource {
    static constexpr unsigned kEndClosed =
        static_cast<unsigned>(agg::path_cmd_end_poly) | static_cast<unsigned>(agg::path_flags_close);

public:
    RingSource(const double* xy, const int* counts, int rings, bool closed, const uint8_t* backwards = nullptr)
        : xy_(xy), counts_(counts), rings_(rings), closed_(closed), backwards_(backwards) {}

    // The rings' thin stroke, in their own order.
    ThinStroke Thin(const agg::trans_affine& matrix, double width, double step, ThinStroke::Scratch& scratch) const {
        return ThinStroke(xy_, counts_, rings_, closed_, matrix, width, step, scratch);
    }

    void rewind(unsigned) {
        start_ = xy_;
        ring_ = 0;
        index_ = 0;
    }

    unsigned vertex(double* x, double* y) {
        while (ring_ < rings_) {
            const int count = counts_[ring_];
            if (index_ < count) {
                const int at = backwards_ && backwards_[ring_] ? count - 1 - index_ : index_;
                *x = start_[2 * at];
                *y = start_[2 * at + 1];
                return index_++ == 0 ? agg::path_cmd_move_to : agg::path_cmd_line_to;
            }
            const bool hadPoints = count > 0;
            if (hadPoints) start_ += 2 * count;
            ++ring_;
            index_ = 0;
            if (closed_ && hadPoints) {
                // Commands without a point still hand one to the rasteriser.
                *x = *y = 0.0;
                return kEndClosed;
            }
        }
        *x = *y = 0.0;
        return agg::path_cmd_stop;
    }

private:
    const double* xy_;
    const int* counts_;
    int rings_;
    bool closed_;
    const uint8_t* backwards_;
    const double* start_ = nullptr;
    int ring_ = 0;
    int index_ = 0;
};

// The rasteriser turns a cell's signed area into coverage by an arithmetic
// shift before taking the magnitude: rounded down for edges wound one way
// and up for the other, so a ring wound clockwise on the screen (y down)
// came out a level darker at every edge pixel than the same ring wound
// the other way. Whether a ring is wound so, from twice its signed area.
bool RoundsUp(const double* xy, int count) {
    if (count < 3) return false;
    double twice = 0;
    // About the first point: the products stay small beside far-off
    // device coordinates.
    const double ox = xy[0], oy = xy[1];
    for (int i = 1; i + 1 < count; ++i)
        twice += (xy[2 * i] - ox) * (xy[2 * i + 3] - oy) - (xy[2 * i + 2] - ox) * (xy[2 * i + 1] - oy);
    return twice > 0;
}

// A stroke's path without the vertices closer than kStrokeStep to the one
// before them (a part's last vertex always stays): a wiggle that small
// does not show in a stroke's coverage, while the stroker's joins cost
// time at every vertex, and a coast seen from afar has several a pixel.
constexpr double kStrokeStep = 0.125;

template <class Source>
class ThinnedStroke {
public:
    explicit ThinnedStroke(Source& source) : source_(source) {}

    void rewind(unsigned path) {
        source_.rewind(path);
        steps_.Start(0, 0);
        queued_ = false;
    }

    unsigned vertex(double* x, double* y) {
        if (queued_) {
            queued_ = false;
            *x = queuedX_;
            *y = queuedY_;
            return queuedCommand_;
        }
        for (;;) {
            const unsigned command = source_.vertex(x, y);
            if (agg::is_line_to(command)) {
                if (!steps_.Keep(*x, *y)) continue;
                return command;
            }
            double heldX = 0, heldY = 0;
            if (steps_.Held(&heldX, &heldY)) {
                // The part ends: its last vertex first, then the command.
                queued_ = true;
                queuedCommand_ = command;
                queuedX_ = *x;
                queuedY_ = *y;
                *x = heldX;
                *y = heldY;
                return agg::path_cmd_line_to;
            }
            if (agg::is_move_to(command)) steps_.Start(*x, *y);
            return command;
        }
    }

private:
    Source& source_;
    StrokeSteps steps_{kStrokeStep};
    bool queued_ = false;
    unsigned queuedCommand_ = agg::path_cmd_stop;
    double queuedX_ = 0, queuedY_ = 0;
};

agg::rgba8 Opaque(uint32_t colour) {
    return agg::rgba8(colour & 0xFF, (colour >> 8) & 0xFF, (colour >> 16) & 0xFF, 255);
}

// The rasteriser works in 24.8 fixed point; coordinates far outside the
// buffer are clipped before they get there, and this margin keeps the
// strokes of figures that end just outside the clip intact.
constexpr double kClipMargin = 4;
constexpr double kThinLine = 2;

}  // namespace

struct MyAgg2D::Engine {
    agg::rendering_buffer buffer;
    PixelFormat pixels{buffer};
    BaseRenderer base{pixels};
    SolidRenderer solid{base};
    // Clipped in double precision: device points anywhere in int32 (a
    // shape far outside a deep zoom) stay clear of the fixed-point range.
    agg::rasterizer_scanline_aa<agg::rasterizer_sl_clip_dbl> rasterizer;
    // A filled figure's stroke, swept alongside its fill (see RenderPair).
    agg::rasterizer_scanline_aa<agg::rasterizer_sl_clip_dbl> strokeRasterizer;
    // Packed: a run of full cover stays one span, which the pixel format
    // fills a word at a time.
    agg::scanline_p8 scanline;
    agg::scanline_p8 strokeScanline;
    agg::path_storage path;
    // Which rings a fill reads backwards.
    std::vector<uint8_t> backwards;
    ThinStroke::Scratch thin;
    bool attached = false;
    // The clip asked for, before the buffer bounds are applied.
    bool hasClip = false;
    int clipLeft = 0, clipTop = 0, clipRight = 0, clipBottom = 0;

    void ApplyClip() {
        if (!attached) return;
        int left = 0, top = 0, right = static_cast<int>(buffer.width()), bottom = static_cast<int>(buffer.height());
        if (hasClip) {
            left = std::max(left, clipLeft);
            top = std::max(top, clipTop);
            right = std::min(right, clipRight);
            bottom = std::min(bottom, clipBottom);
        }
        // An empty box makes renderer_base refuse every pixel.
        base.clip_box(left, top, right - 1, bottom - 1);
        rasterizer.clip_box(left - kClipMargin, top - kClipMargin, right + kClipMargin, bottom + kClipMargin);
        strokeRasterizer.clip_box(left - kClipMargin, top - kClipMargin, right + kClipMargin, bottom + kClipMargin);
    }

    // A vertex source, or a figure that hands its outline to the
    // rasteriser itself.
    template <class Rasterizer, class Source>
    static void Add(Rasterizer& to, Source& source) {
        if constexpr (requires { source.AddTo(to); })
            source.AddTo(to);
        else
            to.add_path(source);
    }

    template <class Source>
    void Render(Source& source, agg::filling_rule_e rule, uint32_t colour) {
        rasterizer.reset();
        rasterizer.filling_rule(rule);
        Add(rasterizer, source);
        solid.color(Opaque(colour));
        agg::render_scanlines(rasterizer, scanline, solid);
    }

    // A fill and then its stroke, row by row: each row of the stroke is
    // drawn right after the same row of the fill, while the pixels the two
    // share along the edges are still in the cache. Rows do not touch one
    // another, so every pixel sees the fill and then the stroke, as when
    // the two are drawn one after the other.
    template <class FillPath, class StrokePath>
    void RenderPair(FillPath& fill, agg::filling_rule_e fillRule, uint32_t fillColour, StrokePath& stroke,
                    agg::filling_rule_e strokeRule, uint32_t strokeColour) {
        rasterizer.reset();
        rasterizer.filling_rule(fillRule);
        Add(rasterizer, fill);
        strokeRasterizer.reset();
        strokeRasterizer.filling_rule(strokeRule);
        Add(strokeRasterizer, stroke);
        const agg::rgba8 fillRgba = Opaque(fillColour);
        const agg::rgba8 strokeRgba = Opaque(strokeColour);
        bool filled = rasterizer.rewind_scanlines();
        bool stroked = strokeRasterizer.rewind_scanlines();
        if (filled) {
            scanline.reset(rasterizer.min_x(), rasterizer.max_x());
            filled = rasterizer.sweep_scanline(scanline);
        }
        if (stroked) {
            strokeScanline.reset(strokeRasterizer.min_x(), strokeRasterizer.max_x());
            stroked = strokeRasterizer.sweep_scanline(strokeScanline);
        }
        while (filled || stroked) {
            if (filled && (!stroked || scanline.y() <= strokeScanline.y())) {
                agg::render_scanline_aa_solid(scanline, base, fillRgba);
                filled = rasterizer.sweep_scanline(scanline);
            } else {
                agg::render_scanline_aa_solid(strokeScanline, base, strokeRgba);
                stroked = strokeRasterizer.sweep_scanline(strokeScanline);
            }
        }
    }
};

MyAgg2D::MyAgg2D() : m_engine(std::make_unique<Engine>()) { buildDashes(); }

MyAgg2D::~MyAgg2D() = default;

void MyAgg2D::attach(uint8_t* buffer, unsigned width, unsigned height, int stride) {
    if (!buffer || width == 0 || height == 0) {
        detach();
        return;
    }
    m_engine->buffer.attach(buffer, width, height, stride);
    m_engine->pixels.attach(m_engine->buffer);
    m_engine->base.attach(m_engine->pixels);
    m_engine->attached = true;
    m_engine->hasClip = false;
    m_engine->ApplyClip();
    // A new image starts without a fill, as a new canvas does.
    noFill();
}

void MyAgg2D::detach() {
    m_engine->buffer.attach(nullptr, 0, 0, 0);
    m_engine->attached = false;
}

bool MyAgg2D::attached() const { return m_engine->attached; }

void MyAgg2D::lineColor(uint32_t colour) {
    m_lineColour = colour & 0xFFFFFF;
    m_line = true;
}

void MyAgg2D::noLine() { m_line = false; }

void MyAgg2D::fillColor(uint32_t colour) {
    m_fillColour = colour & 0xFFFFFF;
    m_fill = true;
}

void MyAgg2D::noFill() { m_fill = false; }

void MyAgg2D::lineWidth(double width) {
    m_lineWidth = width;
    buildDashes();
}

void MyAgg2D::setLineStyle(int style) {
    m_lineStyle = style;
    buildDashes();
}

void MyAgg2D::buildDashes() {
    const double u = std::max(m_lineWidth, 1.0);
    switch (m_lineStyle) {
        case 2: m_dashes = {2 * u, 2 * u}; break;
        case 3: m_dashes = {1, 2 * u}; break;
        case 4: m_dashes = {2 * u, 2 * u, 1, 2 * u}; break;
        case 5: m_dashes = {2 * u, 2 * u, 1, 2 * u, 1, 2 * u}; break;
        default: m_dashes.clear(); break;
    }
}

void MyAgg2D::affine(const Affine& m) {
    // Points go through the current transform first, then through m.
    const Affine a = m_user;
    m_user.sx = a.sx * m.sx + a.shy * m.shx;
    m_user.shx = a.shx * m.sx + a.sy * m.shx;
    m_user.tx = a.tx * m.sx + a.ty * m.shx + m.tx;
    m_user.shy = a.sx * m.shy + a.shy * m.sy;
    m_user.sy = a.shx * m.shy + a.sy * m.sy;
    m_user.ty = a.tx * m.shy + a.ty * m.sy + m.ty;
}

void MyAgg2D::translate(double dx, double dy) { affine(Affine{1, 0, 0, 1, dx, dy}); }

void MyAgg2D::rotate(double radians) {
    const double c = std::cos(radians);
    const double s = std::sin(radians);
    affine(Affine{c, s, -s, c, 0, 0});
}

void MyAgg2D::resetTransformations() { m_user = Affine{}; }

void MyAgg2D::viewportOffset(double dx, double dy) {
    m_offsetX = dx;
    m_offsetY = dy;
}

void MyAgg2D::pixelShift(double fill, double stroke) {
    m_fillShift = fill;
    m_strokeShift = stroke;
}

void MyAgg2D::clipBox(int left, int top, int right, int bottom) {
    m_engine->hasClip = true;
    m_engine->clipLeft = left;
    m_engine->clipTop = top;
    m_engine->clipRight = right;
    m_engine->clipBottom = bottom;
    m_engine->ApplyClip();
}

void MyAgg2D::resetClip() {
    m_engine->hasClip = false;
    m_engine->ApplyClip();
}

void MyAgg2D::resetPath() { m_engine->path.remove_all(); }

void MyAgg2D::moveTo(double x, double y) { m_engine->path.move_to(x, y); }

void MyAgg2D::lineTo(double x, double y) { m_engine->path.line_to(x, y); }

void MyAgg2D::closePolygon() { m_engine->path.close_polygon(); }

void MyAgg2D::addRing(const double* xy, int count, bool closed) {
    if (!xy || count < 1) return;
    agg::path_storage& path = m_engine->path;
    path.move_to(xy[0], xy[1]);
    for (int i = 1; i < count; ++i) path.line_to(xy[2 * i], xy[2 * i + 1]);
    if (closed) path.close_polygon();
}

template <class Source, class FillSource>
void MyAgg2D::drawSource(Source& source, FillSource& fillSource, DrawPathFlag flag) {
    Engine& e = *m_engine;
    using Transformed = agg::conv_transform<Source>;
    agg::trans_affine matrix(m_user.sx, m_user.shy, m_user.shx, m_user.sy, m_user.tx + m_offsetX + m_fillShift,
                             m_user.ty + m_offsetY + m_fillShift);

    const bool fill = (flag == FillOnly || flag == FillAndStroke) ? m_fill : flag == FillWithLineColor;
    // Even-odd, as the aliased surface fills: self-crossing rings and
    // holes wound either way come out alike on both surfaces.
    agg::conv_transform<FillSource> filled(fillSource, matrix);
    const uint32_t fillColour = flag == FillWithLineColor ? m_lineColour : m_fillColour;

    const bool stroke = (flag == StrokeOnly || flag == FillAndStroke) && m_line && m_lineStyle != 0 && m_lineWidth > 0;
    if (!stroke) {
        if (fill) e.Render(filled, agg::fill_even_odd, fillColour);
        return;
    }
    agg::trans_affine strokeMatrix = matrix;
    strokeMatrix.tx += m_strokeShift - m_fillShift;
    strokeMatrix.ty += m_strokeShift - m_fillShift;
    Transformed transformed(source, strokeMatrix);
    // Stroke outlines overlap themselves at joins; they are filled
    // non-zero so the overlaps stay painted.
    const auto render = [&](auto& stroker) {
        if (fill)
            e.RenderPair(filled, agg::fill_even_odd, fillColour, stroker, agg::fill_non_zero, m_lineColour);
        else
            e.Render(stroker, agg::fill_non_zero, m_lineColour);
    };
    // Round joins cost an arc at every vertex; up to two pixels wide a
    // bevel lies within a fifth of a pixel of the arc, which coverage
    // cannot show, and dense outlines have a vertex every pixel or so.
    const agg::line_join_e join = m_lineWidth <= kThinLine ? agg::bevel_join : agg::round_join;
    if constexpr (std::is_same_v<Source, RingSource>) {
        if (m_dashes.empty() && m_lineWidth <= kThinLine) {
            ThinStroke thin = source.Thin(strokeMatrix, m_lineWidth, kStrokeStep, m_engine->thin);
            render(thin);
            return;
        }
    }
    ThinnedStroke<Transformed> thinned(transformed);
    if (m_dashes.empty()) {
        agg::conv_stroke<ThinnedStroke<Transformed>> stroker(thinned);
        stroker.width(m_lineWidth);
        stroker.line_cap(agg::round_cap);
        stroker.line_join(join);
        render(stroker);
        return;
    }
    // Dashes end flat so that on and off runs keep the lengths of the
    // list: round ends would grow every dash by a line width.
    agg::conv_dash<ThinnedStroke<Transformed>> dasher(thinned);
    for (size_t i = 0; i + 1 < m_dashes.size(); i += 2) dasher.add_dash(m_dashes[i], m_dashes[i + 1]);
    agg::conv_stroke<agg::conv_dash<ThinnedStroke<Transformed>>> stroker(dasher);
    stroker.width(m_lineWidth);
    stroker.line_cap(agg::butt_cap);
    stroker.line_join(join);
    render(stroker);
}

void MyAgg2D::drawPath(DrawPathFlag flag) {
    if (!m_engine->attached || m_engine->path.total_vertices() == 0) return;
    drawSource(m_engine->path, m_engine->path, flag);
}

void MyAgg2D::drawRings(const double* xy, const int* counts, int rings, bool closed, DrawPathFlag flag) {
    if (!m_engine->attached || !xy || !counts || rings < 1) return;
    int total = 0;
    for (int i = 0; i < rings; ++i) total += std::max(counts[i], 0);
    if (total == 0) return;
    RingSource source(xy, counts, rings, closed);
    const bool fill = (flag == FillOnly || flag == FillAndStroke) ? m_fill : flag == FillWithLineColor;
    if (!closed || !fill) {
        drawSource(source, source, flag);
        return;
    }
    // Filled, every ring wound the way that rounds down, so that coverage
    // does not hang on how the data winds its rings; strokes keep the
    // order (dashes start where the ring does).
    std::vector<uint8_t>& backwards = m_engine->backwards;
    backwards.assign(static_cast<size_t>(rings), 0);
    bool any = false;
    for (int i = 0, at = 0; i < rings; at += std::max(counts[i], 0), ++i) {
        backwards[static_cast<size_t>(i)] = RoundsUp(xy + 2 * at, counts[i]);
        any = any || backwards[static_cast<size_t>(i)];
    }
    if (!any) {
        drawSource(source, source, flag);
        return;
    }
    RingSource fillSource(xy, counts, rings, closed, backwards.data());
    drawSource(source, fillSource, flag);
}

void MyAgg2D::polyline(const double* xy, int count) {
    resetPath();
    drawRings(xy, &count, 1, false, StrokeOnly);
}

void MyAgg2D::polygon(const double* xy, int count) {
    resetPath();
    drawRings(xy, &count, 1, true, FillAndStroke);
}

void MyAgg2D::ellipse(double cx, double cy, double rx, double ry) {
    resetPath();
    agg::ellipse figure(cx, cy, rx, ry);
    m_engine->path.concat_path(figure);
    drawPath(FillAndStroke);
}

void MyAgg2D::rectangle(double x1, double y1, double x2, double y2) {
    resetPath();
    agg::path_storage& path = m_engine->path;
    path.move_to(x1, y1);
    path.line_to(x2, y1);
    path.line_to(x2, y2);
    path.line_to(x1, y2);
    path.close_polygon();
    drawPath(FillAndStroke);
}

void MyAgg2D::pie(double cx, double cy, double rx, double ry, double start, double sweep) {
    constexpr double kRadiansPerDegree = 0.017453292519943295;
    resetPath();
    if (std::fabs(sweep) >= 360.0) {
        agg::ellipse figure(cx, cy, rx, ry);
        m_engine->path.concat_path(figure);
    } else {
        const double a1 = start * kRadiansPerDegree;
        const double a2 = (start + sweep) * kRadiansPerDegree;
        agg::arc arc(cx, cy, rx, ry, a1, a2, sweep >= 0);
        m_engine->path.concat_path(arc);
        m_engine->path.line_to(cx, cy);
        m_engine->path.close_polygon();
    }
    drawPath(FillAndStroke);
}

}  // namespace korvel
