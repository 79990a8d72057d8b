#include "platform/gdil/Raster.h"

#include "platform/gdil/Gdi.h"

#include <agg_conv_dash.h>
#include <agg_conv_stroke.h>
#include <agg_conv_transform.h>
#include <agg_gamma_functions.h>
#include <agg_rasterizer_scanline_aa.h>
#include <agg_scanline_bin.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace korvel::gdil {

Painter::Painter(const PixelBuffer& target, const ClipBox& clip, int mixMode) : target_(target), mixMode_(mixMode) {
    clip_.left = std::max(clip.left, 0);
    clip_.top = std::max(clip.top, 0);
    clip_.right = std::min(clip.right, target.width);
    clip_.bottom = std::min(clip.bottom, target.height);
    if (!target.Valid()) clip_ = ClipBox{};
    // Mix modes 1..16 are the truth tables of (pen, destination): bit
    // (2 * pen + destination) of mode - 1 gives the result bit.
    int table = (mixMode >= 1 && mixMode <= 16) ? mixMode - 1 : 12;
    for (int i = 0; i < 4; ++i) masks_[i] = (table >> i) & 1 ? 0xFF : 0x00;
}

void Painter::Mix(uint8_t* pixel, Bgr colour) const {
    for (int i = 0; i < 3; ++i) {
        uint8_t p = static_cast<uint8_t>(colour >> (8 * i));
        uint8_t d = pixel[i];
        pixel[i] = static_cast<uint8_t>((~p & ~d & masks_[0]) | (~p & d & masks_[1]) | (p & ~d & masks_[2]) |
                                        (p & d & masks_[3]));
    }
}

namespace {

// Puts one colour on `length` pixels from (x, y). Four-byte pixels keep
// their fourth byte, as a GDI bitmap's unused byte stays what it was; the
// word at a time loop is what makes background fills and large polygon
// interiors cheap.
void CopySolidSpan(const PixelBuffer& target, int x, int y, int length, Bgr colour) {
    uint8_t* pixel = target.At(x, y);
    if (target.bytesPerPixel == 4) {
        for (int i = 0; i < length; ++i, pixel += 4) {
            uint32_t word;
            std::memcpy(&word, pixel, 4);
            word = (word & 0xFF000000u) | colour;
            std::memcpy(pixel, &word, 4);
        }
        return;
    }
    const uint8_t blue = static_cast<uint8_t>(colour), green = static_cast<uint8_t>(colour >> 8),
                  red = static_cast<uint8_t>(colour >> 16);
    if (length >= 16) {
        // Eight pixels at a time from a ready-made run of them.
        uint8_t eight[24];
        for (int i = 0; i < 8; ++i) {
            eight[3 * i] = blue;
            eight[3 * i + 1] = green;
            eight[3 * i + 2] = red;
        }
        for (; length >= 8; length -= 8, pixel += 24) std::memcpy(pixel, eight, 24);
    }
    for (int i = 0; i < length; ++i, pixel += 3) {
        pixel[0] = blue;
        pixel[1] = green;
        pixel[2] = red;
    }
}

}  // namespace

void Painter::Span(int x, int y, int length, const Paint& paint) {
    if (y < clip_.top || y >= clip_.bottom) return;
    int x0 = std::max(x, clip_.left);
    int x1 = std::min(x + length, clip_.right);
    if (x1 <= x0 || mixMode_ == R2_NOP) return;
    if (paint.IsSolid() && mixMode_ == R2_COPYPEN) {
        CopySolidSpan(target_, x0, y, x1 - x0, paint.SolidColour() & 0xFFFFFFu);
        return;
    }
    uint8_t* pixel = target_.At(x0, y);
    if (paint.IsSolid()) {
        for (int i = x0; i < x1; ++i, pixel += target_.bytesPerPixel) Mix(pixel, paint.SolidColour());
        return;
    }
    // Walk the tile row alongside the span instead of dividing per pixel.
    const uint32_t* tile = paint.TileRow(y);
    int width = paint.TileWidth();
    int tx = x0 % width;
    for (int i = x0; i < x1; ++i, pixel += target_.bytesPerPixel) {
        uint32_t entry = tile[tx];
        if (entry != Paint::kSkip) Mix(pixel, entry);
        if (++tx == width) tx = 0;
    }
}

void Painter::Pixel(int x, int y, Bgr colour) {
    if (!clip_.Contains(x, y)) return;
    uint8_t* pixel = target_.At(x, y);
    if (mixMode_ == R2_COPYPEN) {
        pixel[0] = static_cast<uint8_t>(colour);
        pixel[1] = static_cast<uint8_t>(colour >> 8);
        pixel[2] = static_cast<uint8_t>(colour >> 16);
        return;
    }
    Mix(pixel, colour);
}

namespace {

// Feeds an Outline to AGG as a vertex source.
class OutlineSource {
public:
    // Fills close every part; strokes follow each part's own flag.
    OutlineSource(const Outline& outline, bool closeAll) : outline_(outline), closeAll_(closeAll) {}

    void rewind(unsigned) {
        part_ = 0;
        index_ = outline_.Parts() ? outline_.PartBegin(0) : 0;
        endPending_ = false;
    }

    unsigned vertex(double* x, double* y) {
        // Commands without a point still leave defined coordinates.
        *x = 0;
        *y = 0;
        for (;;) {
            if (part_ >= outline_.Parts()) return agg::path_cmd_stop;
            size_t begin = outline_.PartBegin(part_);
            size_t end = outline_.PartEnd(part_);
            if (index_ < end) {
                const DPoint& p = outline_.Point(index_);
                *x = p.x;
                *y = p.y;
                unsigned cmd = index_ == begin ? agg::path_cmd_move_to : agg::path_cmd_line_to;
                ++index_;
                endPending_ = true;
                return cmd;
            }
            bool closed = closeAll_ || outline_.PartClosed(part_);
            bool pending = endPending_;
            ++part_;
            index_ = part_ < outline_.Parts() ? outline_.PartBegin(part_) : 0;
            endPending_ = false;
            if (pending && closed) return static_cast<unsigned>(agg::path_cmd_end_poly) | static_cast<unsigned>(agg::path_flags_close);
        }
    }

private:
    const Outline& outline_;
    bool closeAll_;
    size_t part_ = 0;
    size_t index_ = 0;
    bool endPending_ = false;
};

using Rasterizer = agg::rasterizer_scanline_aa<agg::rasterizer_sl_clip_dbl>;

template <class Source>
void Render(Source& source, agg::filling_rule_e rule, Painter& painter, const Paint& paint) {
    const ClipBox& clip = painter.Clip();
    if (clip.Empty()) return;
    Rasterizer rasterizer;
    // Aliased: a pixel is in when at least half of it is covered.
    rasterizer.gamma(agg::gamma_threshold(0.5));
    rasterizer.filling_rule(rule);
    rasterizer.clip_box(clip.left, clip.top, clip.right, clip.bottom);
    // Pixels cut exactly in half (the ends of strokes through pixel
    // centres) go to the side of smaller coordinates: the figure is nudged
    // up and left by a fraction no edge on the pixel grid notices.
    agg::trans_affine nudge = agg::trans_affine_translation(-1.0 / 64, -1.0 / 64);
    agg::conv_transform<Source> nudged(source, nudge);
    rasterizer.add_path(nudged);
    if (!rasterizer.rewind_scanlines()) return;
    agg::scanline_bin scanline;
    scanline.reset(rasterizer.min_x(), rasterizer.max_x());
    while (rasterizer.sweep_scanline(scanline)) {
        int y = scanline.y();
        auto span = scanline.begin();
        for (unsigned n = scanline.num_spans(); n > 0; --n, ++span) {
            int length = span->len < 0 ? -span->len : span->len;
            painter.Span(span->x, y, length, paint);
        }
    }
}

}  // namespace

void FillOutline(const Outline& outline, Painter& painter, const Paint& paint) {
    OutlineSource source(outline, true);
    Render(source, agg::fill_even_odd, painter, paint);
}

void StrokeOutline(const Outline& outline, const StrokeStyle& style, Painter& painter, const Paint& paint) {
    OutlineSource source(outline, false);
    double width = style.width > 0 ? style.width : 1;
    agg::line_cap_e cap = style.cap == StrokeStyle::Cap::Round    ? agg::round_cap
                          : style.cap == StrokeStyle::Cap::Square ? agg::square_cap
                                                                  : agg::butt_cap;
    agg::line_join_e join = style.join == StrokeStyle::Join::Round   ? agg::round_join
                            : style.join == StrokeStyle::Join::Bevel ? agg::bevel_join
                                                                     : agg::miter_join;
    // Overlapping pieces of one stroke must not cancel out: non-zero rule.
    if (style.dashes.size() < 2) {
        agg::conv_stroke<OutlineSource> stroke(source);
        stroke.width(width);
        stroke.line_cap(cap);
        stroke.line_join(join);
        stroke.miter_limit(10.0);
        Render(stroke, agg::fill_non_zero, painter, paint);
        return;
    }
    agg::conv_dash<OutlineSource> dash(source);
    // The caps grow every dash by half the width at each end; take that
    // from the dash and give it to the gap so the period stays.
    double capGrowth = style.cap == StrokeStyle::Cap::Flat ? 0.0 : width;
    for (size_t i = 0; i + 1 < style.dashes.size(); i += 2) {
        double on = style.dashes[i];
        double off = style.dashes[i + 1];
        double drawn = std::max(on - capGrowth, 0.01);
        dash.add_dash(drawn, on + off - drawn);
    }
    agg::conv_stroke<agg::conv_dash<OutlineSource>> stroke(dash);
    stroke.width(width);
    stroke.line_cap(cap);
    stroke.line_join(join);
    stroke.miter_limit(10.0);
    Render(stroke, agg::fill_non_zero, painter, paint);
}

namespace {

// Whether the pattern is "on" at a pixel position.
bool PatternOn(const std::vector<int>& pattern, int64_t total, int64_t position) {
    int64_t at = position % total;
    for (size_t i = 0; i < pattern.size(); ++i) {
        if (at < pattern[i]) return (i & 1) == 0;
        at -= pattern[i];
    }
    return true;
}

// Liang-Barsky: the parameter range of the segment inside the box.
bool ClipParameters(double x0, double y0, double dx, double dy, double left, double top, double right,
                    double bottom, double* t0, double* t1) {
    double p[4] = {-dx, dx, -dy, dy};
    double q[4] = {x0 - left, right - x0, y0 - top, bottom - y0};
    *t0 = 0;
    *t1 = 1;
    for (int i = 0; i < 4; ++i) {
        if (p[i] == 0) {
            if (q[i] < 0) return false;
            continue;
        }
        double t = q[i] / p[i];
        if (p[i] < 0)
            *t0 = std::max(*t0, t);
        else
            *t1 = std::min(*t1, t);
    }
    return *t0 <= *t1;
}

}  // namespace

void CosmeticSegment(Painter& painter, int64_t x0, int64_t y0, int64_t x1, int64_t y1, CosmeticStyle& style) {
    int64_t dx = x1 - x0;
    int64_t dy = y1 - y0;
    int64_t adx = dx < 0 ? -dx : dx;
    int64_t ady = dy < 0 ? -dy : dy;
    int64_t steps = std::max(adx, ady);
    if (steps == 0) return;
    const ClipBox& clip = painter.Clip();
    int64_t startPosition = style.position;
    style.position += steps;
    if (clip.Empty()) return;

    bool xMajor = adx >= ady;
    int64_t major = xMajor ? adx : ady;
    int64_t minor = xMajor ? ady : adx;
    int sMajor = (xMajor ? dx : dy) < 0 ? -1 : 1;
    int sMinor = (xMajor ? dy : dx) < 0 ? -1 : 1;

    // Only the steps that can reach the clip box are walked. The range is
    // found in floating point with a margin and checked per pixel. A
    // segment with both ends in the box (most of a dense outline's short
    // segments) lies wholly inside it and needs neither.
    const bool inside = clip.Contains(x0, y0) && clip.Contains(x1, y1);
    int64_t kFirst = 0;
    int64_t kLast = steps - 1;
    if (!inside) {
        double t0, t1;
        if (!ClipParameters(static_cast<double>(x0), static_cast<double>(y0), static_cast<double>(dx),
                            static_cast<double>(dy), clip.left - 2.0, clip.top - 2.0, clip.right + 2.0,
                            clip.bottom + 2.0, &t0, &t1))
            return;
        kFirst = std::max<int64_t>(0, static_cast<int64_t>(std::floor(t0 * steps)) - 2);
        kLast = std::min<int64_t>(steps - 1, static_cast<int64_t>(std::ceil(t1 * steps)) + 2);
        if (kFirst > kLast) return;
    }

    // Pixel k lies k steps along the major axis and
    // floor((2 k minor + major) / (2 major)) along the minor one: the exact
    // line rounded, halves away from the start. The first offset is computed
    // in 128 bits (int32 ends give products up to 2^65), then stepped.
    const std::vector<int>* pattern = style.pattern && !style.pattern->empty() ? style.pattern : nullptr;
    int64_t total = 0;
    if (pattern)
        for (int run : *pattern) total += run;
    if (total <= 0) pattern = nullptr;

    int64_t twoMajor = 2 * major;
    // From the start the offset is 0 and the remainder `major`.
    int64_t offset = 0;
    int64_t remainder = major;
    if (kFirst > 0) {
        __int128 numerator = static_cast<__int128>(2) * kFirst * minor + major;
        offset = static_cast<int64_t>(numerator / twoMajor);
        remainder = static_cast<int64_t>(numerator % twoMajor);
    }
    int64_t majorStart = xMajor ? x0 : y0;
    int64_t minorStart = xMajor ? y0 : x0;
    for (int64_t k = kFirst; k <= kLast; ++k) {
        int64_t a = majorStart + sMajor * k;
        int64_t b = minorStart + sMinor * offset;
        int64_t px = xMajor ? a : b;
        int64_t py = xMajor ? b : a;
        if (inside || clip.Contains(px, py)) {
            bool on = !pattern || PatternOn(*pattern, total, startPosition + k);
            if (on)
                painter.Pixel(static_cast<int>(px), static_cast<int>(py), style.colour);
            else if (style.opaqueGaps)
                painter.Pixel(static_cast<int>(px), static_cast<int>(py), style.gapColour);
        }
        remainder += 2 * minor;
        if (remainder >= twoMajor) {
            remainder -= twoMajor;
            ++offset;
        }
    }
}

}  // namespace korvel::gdil
