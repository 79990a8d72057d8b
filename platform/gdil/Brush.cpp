/*
 * Creates brush objects and gives them out as HBRUSH handles. The Create functions check their
 * arguments, read any source image through SourceImage into a flat array ordered row by row, then
 * pass it to a Brush factory and register the result. The factories store what they are given
 * without checking it, so hatch range and tile size must be settled before they are called.
 */
#include "platform/gdil/Brush.h"

#include "platform/gdil/Bitmap.h"
#include "platform/gdil/SourceImage.h"

#include <cstring>
#include <new>

namespace korvel::gdil {

namespace {
// Larger tiles are refused: nothing draws with patterns beyond icon size,
// and a tile is copied per brush.
constexpr int64_t kMaxTilePixels = 1 << 22;
}  // namespace

// The constructor is private, so std::make_shared could not reach it; that is why the factories
// use new.
std::shared_ptr<Brush> Brush::Solid(COLORREF colour) {
    std::shared_ptr<Brush> brush(new Brush);
    brush->style_ = BS_SOLID;
    // Keeps the low 24 bits only: 0x02123456 is stored as 0x00123456.
    brush->colour_ = colour & 0xFFFFFF;
    return brush;
}

std::shared_ptr<Brush> Brush::Null() {
    std::shared_ptr<Brush> brush(new Brush);
    brush->style_ = BS_NULL;
    return brush;
}

std::shared_ptr<Brush> Brush::Hatched(int hatch, COLORREF colour) {
    std::shared_ptr<Brush> brush(new Brush);
    brush->style_ = BS_HATCHED;
    brush->hatch_ = hatch;
    brush->colour_ = colour & 0xFFFFFF;
    return brush;
}

// `bits` must hold width * height entries. DeviceContext::BrushPaint recognises a monochrome
// pattern by this vector being non-empty, as colour bitmaps also use BS_PATTERN.
std::shared_ptr<Brush> Brush::MonochromePattern(int width, int height, std::vector<uint8_t> bits) {
    std::shared_ptr<Brush> brush(new Brush);
    brush->style_ = BS_PATTERN;
    brush->tileWidth_ = width;
    brush->tileHeight_ = height;
    brush->monoBits_ = std::move(bits);
    return brush;
}

std::shared_ptr<Brush> Brush::ColourPattern(int width, int height, std::vector<Bgr> colours, UINT style) {
    std::shared_ptr<Brush> brush(new Brush);
    brush->style_ = style;
    brush->tileWidth_ = width;
    brush->tileHeight_ = height;
    brush->colours_ = std::move(colours);
    return brush;
}

bool Brush::HatchCovers(int hatch, int x, int y) {
    // Masking with 7 keeps the tiling right for negative coordinates too.
    bool horizontal = (y & 7) == 0;
    bool vertical = (x & 7) == 0;
    // The difference is constant along this diagonal: (9, 1) gives 8, and 8 & 7 is 0, so the pixel
    // is drawn.
    bool forward = ((x - y) & 7) == 0;   // "\": down to the right
    bool backward = ((x + y) & 7) == 0;  // "/": up to the right
    switch (hatch) {
        case HS_HORIZONTAL: return horizontal;
        case HS_VERTICAL: return vertical;
        case HS_FDIAGONAL: return forward;
        case HS_BDIAGONAL: return backward;
        case HS_CROSS: return horizontal || vertical;
        case HS_DIAGCROSS: return forward || backward;
        default: return false;
    }
}

// A null buffer asks for the size needed. A buffer that is too small gets 0 back and is not
// written to.
int Brush::Describe(int size, void* buffer) const {
    if (!buffer) return sizeof(LOGBRUSH);
    if (size < static_cast<int>(sizeof(LOGBRUSH))) return 0;
    LOGBRUSH brush{};
    brush.lbStyle = style_;
    // For a DIB pattern this field carries the colour table usage, and DIB_RGB_COLORS is the one
    // usage CreateDIBPatternBrushPt accepts.
    brush.lbColor = style_ == BS_DIBPATTERN ? DIB_RGB_COLORS : colour_;
    brush.lbHatch = style_ == BS_HATCHED ? static_cast<ULONG_PTR>(hatch_) : 0;
    std::memcpy(buffer, &brush, sizeof brush);
    return sizeof brush;
}

}  // namespace korvel::gdil

using korvel::gdil::Bgr;
using korvel::gdil::Bitmap;
using korvel::gdil::Brush;
using korvel::gdil::HandleTable;
using korvel::gdil::ObjectKind;
using korvel::gdil::SourceImage;

HBRUSH CreateSolidBrush(COLORREF color) { return korvel::gdil::Register<HBRUSH>(Brush::Solid(color)); }

HBRUSH CreateHatchBrush(int hatch, COLORREF color) {
    if (hatch < HS_HORIZONTAL || hatch > HS_DIAGCROSS) return nullptr;
    return korvel::gdil::Register<HBRUSH>(Brush::Hatched(hatch, color));
}

HBRUSH CreatePatternBrush(HBITMAP hbitmap) {
    auto bitmap = HandleTable::FindAs<Bitmap>(hbitmap, ObjectKind::Bitmap);
    if (!bitmap) return nullptr;
    int width = bitmap->Width();
    int height = bitmap->Height();
    // Widening before the multiplication matters: 65536 by 65536 would wrap to 0 in 32 bits and
    // pass. A tile of 2048 by 2048 is exactly at the limit and is accepted.
    if (static_cast<int64_t>(width) * height > korvel::gdil::kMaxTilePixels) return nullptr;
    size_t count = static_cast<size_t>(width) * height;
    if (bitmap->BitsPerPixel() == 1) {
        // The colours of a monochrome pattern are the DC's text and
        // background colours at the time of drawing.
        std::vector<uint8_t> bits(count);
        SourceImage source = SourceImage::FromBitmap(*bitmap, 0, 1);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) bits[static_cast<size_t>(y) * width + x] = source.Pixel(x, y) ? 1 : 0;
        return korvel::gdil::Register<HBRUSH>(Brush::MonochromePattern(width, height, std::move(bits)));
    }
    // Pixel (x, y) goes to y * width + x, so in a tile 8 wide (3, 2) lands at 19. BrushPaint hands
    // the array on in the same order.
    std::vector<Bgr> colours(count);
    SourceImage source = SourceImage::FromBitmap(*bitmap, 0, 0xFFFFFF);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) colours[static_cast<size_t>(y) * width + x] = source.Pixel(x, y);
    return korvel::gdil::Register<HBRUSH>(Brush::ColourPattern(width, height, std::move(colours), BS_PATTERN));
}

HBRUSH CreateDIBPatternBrushPt(const void* packedDib, UINT usage) {
    if (!packedDib || usage != DIB_RGB_COLORS) return nullptr;
    SourceImage source;
    // A packed DIB has its pixels right behind the header and colour table, so there is no
    // separate pixel pointer to pass.
    if (!SourceImage::FromDib(static_cast<const BITMAPINFO*>(packedDib), nullptr, &source)) return nullptr;
    int width = source.Width();
    int height = source.Height();
    if (static_cast<int64_t>(width) * height > korvel::gdil::kMaxTilePixels) return nullptr;
    std::vector<Bgr> colours(static_cast<size_t>(width) * height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) colours[static_cast<size_t>(y) * width + x] = source.Pixel(x, y);
    return korvel::gdil::Register<HBRUSH>(Brush::ColourPattern(width, height, std::move(colours), BS_DIBPATTERN));
}
