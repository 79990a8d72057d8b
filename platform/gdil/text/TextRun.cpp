/*
 * Turns UTF-16 text into positioned glyphs and blends them onto a pixel buffer. LayoutRun looks up
 * each code point and adds up the advances, and RunWidth makes the same walk for the total alone.
 * DrawRun takes a finished run and paints in a fixed order: the opaque background, the glyph
 * images, then underline and strike-out on top. TextToDevice maps glyph origins and rectangle
 * corners alike, so the lines and the background turn with the text.
 */
#include "platform/gdil/text/TextRun.h"

#include "platform/gdil/Gdi.h"

#include <algorithm>
#include <cmath>

namespace korvel::gdil {

namespace {

// Calls `visit` with each code point; an unpaired surrogate is U+FFFD.
template <class Visit>
void ForEachCodePoint(std::u16string_view text, Visit&& visit) {
    for (size_t i = 0; i < text.size(); ++i) {
        char32_t c = text[i];
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
            // Each half of the pair carries ten bits: D83D DE00 gives 0x10000 + 0xF400 + 0x200 =
            // U+1F600. The extra increment steps over the low half, which would otherwise be
            // visited as an unpaired surrogate.
            c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            c = 0xFFFD;
        }
        visit(c);
    }
}

// Pen positions are summed in 64 bits and saturate here, so a very long run stops at the int
// limits instead of wrapping to a negative position.
int ClampedSum(int64_t sum) { return static_cast<int>(std::clamp<int64_t>(sum, INT32_MIN, INT32_MAX)); }

// The mix rounded to nearest, in unsigned arithmetic: the division by a
// constant then needs no sign correction, which matters per inked pixel.
uint8_t Blend(uint8_t target, uint8_t colour, unsigned coverage) {
    // Adding 127 before dividing rounds to nearest: target 200, colour 0 and coverage 128 give
    // (25400 + 127) / 255 = 100. Coverage 0 returns the target and 255 the colour exactly.
    unsigned mixed = (target * (255u - coverage) + colour * coverage + 127u) / 255u;
    return static_cast<uint8_t>(mixed);
}

void BlendImage(const PixelBuffer& target, const ClipBox& clip, int64_t x0, int64_t y0, const GlyphImage& image,
                Bgr colour) {
    // The image's box is cut to the clip in 64 bits, because the origin may lie far outside the
    // int range. The casts to int further down hold only because the coordinates then lie within
    // the clip.
    int64_t left = std::max<int64_t>(x0, clip.left);
    int64_t top = std::max<int64_t>(y0, clip.top);
    int64_t right = std::min<int64_t>(x0 + image.width, clip.right);
    int64_t bottom = std::min<int64_t>(y0 + image.height, clip.bottom);
    if (left >= right || top >= bottom) return;
    const uint8_t blue = static_cast<uint8_t>(colour);
    const uint8_t green = static_cast<uint8_t>(colour >> 8);
    const uint8_t red = static_cast<uint8_t>(colour >> 16);
    const int channels = image.channels;
    // Sizes held in locals: every pixel store could otherwise alias them
    // and force reloads in the innermost loop, which runs for every inked
    // pixel of every label.
    const ptrdiff_t step = target.bytesPerPixel;
    const size_t sourceWidth = static_cast<size_t>(image.width);
    const int64_t count = right - left;
    for (int64_t y = top; y < bottom; ++y) {
        // Skips the rows and columns the clip cut off. With a width of 10, three channels, two
        // rows and four columns cut, reading starts at (2 * 10 + 4) * 3 = 72.
        const uint8_t* source =
            image.coverage.data() + (static_cast<size_t>(y - y0) * sourceWidth + static_cast<size_t>(left - x0)) * channels;
        uint8_t* pixel = target.At(static_cast<int>(left), static_cast<int>(y));
        if (channels == 1) {
            for (int64_t i = 0; i < count; ++i, pixel += step) {
                unsigned a = source[i];
                // The two ends of the coverage range give what Blend would, without its
                // arithmetic.
                if (a == 0) continue;
                if (a == 255) {
                    pixel[0] = blue;
                    pixel[1] = green;
                    pixel[2] = red;
                } else {
                    pixel[0] = Blend(pixel[0], blue, a);
                    pixel[1] = Blend(pixel[1], green, a);
                    pixel[2] = Blend(pixel[2], red, a);
                }
            }
        } else {
            // Subpixels run red, green, blue from left to right.
            for (int64_t i = 0; i < count; ++i, source += channels, pixel += step) {
                pixel[0] = Blend(pixel[0], blue, source[2]);
                pixel[1] = Blend(pixel[1], green, source[1]);
                pixel[2] = Blend(pixel[2], red, source[0]);
            }
        }
    }
}

// Fills a text-space rectangle.
void FillTextRect(Painter& painter, const RunPlacement& placement, double left, double top, double right,
                  double bottom, Bgr colour) {
    // A run of zero width has no background or lines to paint.
    if (right <= left || bottom <= top) return;
    Outline outline;
    outline.Begin(true);
    const double corners[4][2] = {{left, top}, {right, top}, {right, bottom}, {left, bottom}};
    for (const auto& corner : corners) {
        // The corners are turned one by one and filled as a closed outline, since at a slant the
        // rectangle no longer follows pixel rows.
        DPoint p = TextToDevice(placement, corner[0], corner[1]);
        outline.Add(p.x, p.y);
    }
    FillOutline(outline, painter, Paint::Solid(colour));
}

int64_t RoundToPixel(double v) {
    // Halves go upwards on both sides of zero (2.5 to 3, -2.5 to -2), so glyphs keep their spacing
    // across the origin. The clamp comes before the cast because converting an out-of-range double
    // is undefined.
    double r = std::floor(v + 0.5);
    return static_cast<int64_t>(std::clamp(r, -4.0e15, 4.0e15));
}

}  // namespace

void LayoutRun(SizedFont& font, std::u16string_view text, TextRun* run) {
    run->glyphs.clear();
    run->glyphs.reserve(text.size());
    int64_t pen = 0;
    ForEachCodePoint(text, [&](char32_t c) {
        GlyphRef glyph = font.Lookup(c);
        // Stores the font Lookup returned, which may be a fallback face: an index means nothing
        // without its own face.
        run->glyphs.push_back(PlacedGlyph{glyph.font, glyph.index, ClampedSum(pen)});
        pen += glyph.advance;
    });
    run->width = ClampedSum(pen);
}

int RunWidth(SizedFont& font, std::u16string_view text) {
    int64_t pen = 0;
    ForEachCodePoint(text, [&](char32_t c) { pen += font.Lookup(c).advance; });
    return ClampedSum(pen);
}

DPoint TextToDevice(const RunPlacement& placement, double x, double y) {
    // Unturned text skips the sine and cosine, so whole-pixel positions stay exact.
    if (placement.angleTenths == 0) return DPoint{placement.reference.x + x, placement.reference.y + y};
    double a = placement.angleTenths * (3.14159265358979323846 / 1800.0);
    double c = std::cos(a);
    // At 900 tenths the cosine is 0 and the sine 1, so text-space (10, 0) lands 10 pixels above
    // the reference point.
    double s = std::sin(a);
    // Counter-clockwise on a screen whose y grows downwards.
    return DPoint{placement.reference.x + x * c + y * s, placement.reference.y - x * s + y * c};
}

void DrawRun(const PixelBuffer& target, const ClipBox& clip, SizedFont& font, const TextRun& run,
             const RunPlacement& placement, const RunStyle& style) {
    if (!target.Valid() || clip.Empty()) return;
    const LineMetrics& metrics = font.Metrics();
    Painter painter(target, clip, R2_COPYPEN);
    const double start = placement.startX;
    const double baseline = placement.baselineY;
    if (style.opaque)
        FillTextRect(painter, placement, start, baseline - metrics.ascent, start + run.width,
                     baseline + metrics.descent, style.background);

    for (const PlacedGlyph& glyph : run.glyphs) {
        // The image is valid only until the next Render call, so it is blended before the loop
        // moves on.
        const GlyphImage* image = glyph.font->Render(glyph.index, placement.angleTenths, style.mode);
        if (!image || image->width <= 0 || image->height <= 0) continue;
        DPoint origin = TextToDevice(placement, start + glyph.pen, baseline);
        // Each origin is rounded from its own pen position, so rounding errors do not build up
        // along a slanted line. The image's top counts upwards from the origin and is therefore
        // subtracted.
        BlendImage(target, painter.Clip(), RoundToPixel(origin.x) + image->left, RoundToPixel(origin.y) - image->top,
                   *image, style.colour);
    }

    if (style.underline)
        FillTextRect(painter, placement, start, baseline + metrics.underlinePosition, start + run.width,
                     baseline + metrics.underlinePosition + metrics.underlineThickness, style.colour);
    if (style.strikeOut)
        FillTextRect(painter, placement, start, baseline - metrics.strikeoutPosition, start + run.width,
                     baseline - metrics.strikeoutPosition + metrics.strikeoutThickness, style.colour);
}

}  // namespace korvel::gdil
