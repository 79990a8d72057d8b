// Aliased rasterising in device space: area fills (even-odd), wide strokes
// with caps, joins and dashes, and one-pixel styled lines, all written
// through a painter that applies the mix mode and the clip.
//
// Area coordinates put pixel (x, y) on the square [x, x + 1) x [y, y + 1);
// a pixel is painted when at least half of it is covered. Stroke paths run
// through pixel centres, so callers add 0.5 to integer device points.
#ifndef KORVEL_PLATFORM_GDIL_RASTER_H
#define KORVEL_PLATFORM_GDIL_RASTER_H

#include "platform/gdil/PixelBuffer.h"

#include <cstdint>
#include <vector>

namespace korvel::gdil {

struct ClipBox {
    int left = 0;
    int top = 0;
    int right = 0;  // exclusive
    int bottom = 0;  // exclusive
    bool Empty() const { return right <= left || bottom <= top; }
    bool Contains(int64_t x, int64_t y) const { return x >= left && x < right && y >= top && y < bottom; }
};

// What a figure puts on each pixel: one colour, or a tile repeating from
// the device origin whose kSkip entries leave the pixel alone.
class Paint {
public:
    static constexpr uint32_t kSkip = 0xFF000000u;

    static Paint Solid(Bgr colour) {
        Paint p;
        p.solid_ = true;
        p.colour_ = colour;
        return p;
    }
    static Paint Tile(int width, int height, std::vector<uint32_t> entries) {
        Paint p;
        p.width_ = width;
        p.height_ = height;
        p.entries_ = std::move(entries);
        return p;
    }

    bool IsSolid() const { return solid_; }
    Bgr SolidColour() const { return colour_; }
    int TileWidth() const { return width_; }
    // The tile row that device row y uses (tiles only).
    const uint32_t* TileRow(int y) const {
        int ty = y % height_;
        if (ty < 0) ty += height_;
        return entries_.data() + static_cast<size_t>(ty) * width_;
    }
    uint32_t At(int x, int y) const {
        if (solid_) return colour_;
        int tx = x % width_;
        int ty = y % height_;
        if (tx < 0) tx += width_;
        if (ty < 0) ty += height_;
        return entries_[static_cast<size_t>(ty) * width_ + tx];
    }

private:
    bool solid_ = false;
    Bgr colour_ = 0;
    int width_ = 1;
    int height_ = 1;
    std::vector<uint32_t> entries_;
};

// Writes pixels into a buffer within a clip box with one of the sixteen
// mix modes; only the first three bytes of a pixel are ever written.
class Painter {
public:
    Painter(const PixelBuffer& target, const ClipBox& clip, int mixMode);

    const ClipBox& Clip() const { return clip_; }
    // Pixels x .. x + length - 1 of row y.
    void Span(int x, int y, int length, const Paint& paint);
    void Pixel(int x, int y, Bgr colour);

private:
    void Mix(uint8_t* pixel, Bgr colour) const;

    PixelBuffer target_;
    ClipBox clip_;
    int mixMode_;
    uint8_t masks_[4];  // result bytes for (pen 0, dest 0), (0, 1), (1, 0), (1, 1)
};

struct DPoint {
    double x;
    double y;
};

// Rings or open runs of device points.
class Outline {
public:
    void Begin(bool closed) {
        starts_.push_back(points_.size());
        closed_.push_back(closed);
    }
    void Add(double x, double y) { points_.push_back(DPoint{x, y}); }
    void Clear() {
        points_.clear();
        starts_.clear();
        closed_.clear();
    }

    size_t Parts() const { return starts_.size(); }
    size_t PartBegin(size_t i) const { return starts_[i]; }
    size_t PartEnd(size_t i) const { return i + 1 < starts_.size() ? starts_[i + 1] : points_.size(); }
    bool PartClosed(size_t i) const { return closed_[i]; }
    const DPoint& Point(size_t i) const { return points_[i]; }
    // Moves every point.
    void Offset(double dx, double dy) {
        for (DPoint& p : points_) {
            p.x += dx;
            p.y += dy;
        }
    }

private:
    std::vector<DPoint> points_;
    std::vector<size_t> starts_;
    std::vector<bool> closed_;
};

// Fills all parts of the outline as closed rings with the even-odd rule.
void FillOutline(const Outline& outline, Painter& painter, const Paint& paint);

struct StrokeStyle {
    double width = 1;
    enum class Cap { Round, Square, Flat } cap = Cap::Round;
    enum class Join { Round, Bevel, Miter } join = Join::Round;
    // Runs as they appear on screen, caps included; empty for solid.
    std::vector<double> dashes;
};

// Strokes every part of the outline; closed parts get a join where they
// close, open parts get caps.
void StrokeOutline(const Outline& outline, const StrokeStyle& style, Painter& painter, const Paint& paint);

// The state of a one-pixel line's dash pattern, carried from segment to
// segment so the pattern runs on across vertices.
struct CosmeticStyle {
    const std::vector<int>* pattern = nullptr;  // pixel runs on, off, ...; null or empty: solid
    int64_t position = 0;                       // pixels drawn so far
    Bgr colour = 0;
    bool opaqueGaps = false;  // gaps take gapColour, else stay untouched
    Bgr gapColour = 0;
};

// A one-pixel line from (x0, y0) towards (x1, y1), the last pixel left out.
void CosmeticSegment(Painter& painter, int64_t x0, int64_t y0, int64_t x1, int64_t y1, CosmeticStyle& style);

}  // namespace korvel::gdil

#endif
