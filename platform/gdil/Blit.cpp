// Copies between bitmaps and from DIBs: plain, alpha-blended and with a
// colour key. Stretching samples the source pixel under each target pixel
// centre. The fourth byte of a 32-bit target is never written.
#include "platform/gdil/DeviceContext.h"
#include "platform/gdil/SourceImage.h"

#include <algorithm>
#include <vector>

using korvel::gdil::Bgr;
using korvel::gdil::BgrFromColorref;
using korvel::gdil::Bitmap;
using korvel::gdil::ClipBox;
using korvel::gdil::DeviceContext;
using korvel::gdil::FindDc;
using korvel::gdil::PixelBuffer;
using korvel::gdil::SourceImage;

namespace {

// Where target pixels first .. first + count - 1 of a run of `target`
// pixels sample a run of `source` pixels starting at `origin`; -1 when
// that falls outside int32.
std::vector<int> SampleMap(int64_t first, int count, int target, int source, int origin) {
    std::vector<int> map(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        int64_t at = origin + (2 * (first + i) + 1) * source / (2 * static_cast<int64_t>(target));
        map[static_cast<size_t>(i)] = at < 0 || at > INT32_MAX ? -1 : static_cast<int>(at);
    }
    return map;
}

// Calls `put(target pixel, source x, source y)` for every target pixel of
// the rectangle inside the clip whose source pixel lies in the source
// image; source y counts from the top.
template <class Put>
void ForEachPixel(const PixelBuffer& target, const ClipBox& clip, int x, int y, int width, int height,
                  const SourceImage& source, int sourceX, int sourceTop, int sourceWidth, int sourceHeight, Put put) {
    int x0 = std::max<int64_t>(x, clip.left);
    int y0 = std::max<int64_t>(y, clip.top);
    int x1 = static_cast<int>(std::min<int64_t>(static_cast<int64_t>(x) + width, clip.right));
    int y1 = static_cast<int>(std::min<int64_t>(static_cast<int64_t>(y) + height, clip.bottom));
    if (x1 <= x0 || y1 <= y0) return;
    // Only the clipped part is mapped: the rectangle itself may be huge.
    std::vector<int> columns = SampleMap(static_cast<int64_t>(x0) - x, x1 - x0, width, sourceWidth, sourceX);
    std::vector<int> rows = SampleMap(static_cast<int64_t>(y0) - y, y1 - y0, height, sourceHeight, sourceTop);
    for (int ty = y0; ty < y1; ++ty) {
        int sy = rows[static_cast<size_t>(ty - y0)];
        if (sy < 0 || sy >= source.Height()) continue;
        uint8_t* pixel = target.At(x0, ty);
        for (int tx = x0; tx < x1; ++tx, pixel += target.bytesPerPixel) {
            int sx = columns[static_cast<size_t>(tx - x0)];
            if (sx >= 0 && sx < source.Width()) put(pixel, sx, sy);
        }
    }
}

void Store(uint8_t* pixel, Bgr c) {
    pixel[0] = static_cast<uint8_t>(c);
    pixel[1] = static_cast<uint8_t>(c >> 8);
    pixel[2] = static_cast<uint8_t>(c >> 16);
}

// A source read from a DC's bitmap. When that bitmap is also the target,
// the pixels are copied first so overlapping copies read what was there.
struct DcSource {
    SourceImage image;
    std::shared_ptr<Bitmap> copy;
    bool valid = false;
};

DcSource ReadSource(const DeviceContext& source, const DeviceContext& target) {
    DcSource result;
    std::shared_ptr<Bitmap> bitmap = source.State().bitmap;
    if (!bitmap) return result;
    // A monochrome source shows 0 bits in the target's text colour and 1
    // bits in its background colour.
    Bgr colour0 = BgrFromColorref(target.State().textColor);
    Bgr colour1 = BgrFromColorref(target.State().bkColor);
    if (bitmap == target.State().bitmap) {
        result.copy = Bitmap::Make(bitmap->Width(), bitmap->Height(), bitmap->BitsPerPixel(), bitmap->TopDown());
        if (!result.copy) return result;
        std::copy_n(bitmap->Bits(), bitmap->RowBytes() * bitmap->Height(), result.copy->Bits());
        bitmap = result.copy;
    }
    result.image = SourceImage::FromBitmap(*bitmap, colour0, colour1);
    result.valid = true;
    return result;
}

bool InsideSource(const SourceImage& image, int x, int y, int width, int height) {
    return x >= 0 && y >= 0 && static_cast<int64_t>(x) + width <= image.Width() &&
           static_cast<int64_t>(y) + height <= image.Height();
}

uint8_t Scale255(int value, int factor) { return static_cast<uint8_t>((value * factor + 127) / 255); }

}  // namespace

BOOL BitBlt(HDC htarget, int x, int y, int width, int height, HDC hsource, int sourceX, int sourceY, DWORD rop) {
    auto target = FindDc(htarget);
    auto source = FindDc(hsource);
    if (!target || !source || rop != SRCCOPY || width < 0 || height < 0) return 0;
    PixelBuffer pixels = target->Target();
    if (!pixels.Valid()) return 0;
    DcSource from = ReadSource(*source, *target);
    if (!from.valid) return 0;
    POINT to = target->BlitOrigin(x, y);
    POINT at = source->BlitOrigin(sourceX, sourceY);
    ForEachPixel(pixels, target->EffectiveClip(), to.x, to.y, width, height, from.image, at.x, at.y, width, height,
                 [&](uint8_t* pixel, int sx, int sy) { Store(pixel, from.image.Pixel(sx, sy)); });
    return 1;
}

int StretchDIBits(HDC hdc, int x, int y, int width, int height, int sourceX, int sourceY, int sourceWidth,
                  int sourceHeight, const void* bits, const BITMAPINFO* info, UINT usage, DWORD rop) {
    auto dc = FindDc(hdc);
    if (!dc || !bits || usage != DIB_RGB_COLORS || rop != SRCCOPY) return 0;
    if (width <= 0 || height <= 0 || sourceWidth <= 0 || sourceHeight <= 0) return 0;
    PixelBuffer pixels = dc->Target();
    SourceImage image;
    if (!pixels.Valid() || !SourceImage::FromDib(info, bits, &image)) return 0;
    // The source rectangle of a bottom-up DIB is measured from its bottom row.
    int64_t top = image.TopDown() ? sourceY : static_cast<int64_t>(image.Height()) - sourceY - sourceHeight;
    if (top < INT32_MIN || top > INT32_MAX) return 0;
    POINT to = dc->BlitOrigin(x, y);
    ForEachPixel(pixels, dc->EffectiveClip(), to.x, to.y, width, height, image, sourceX, static_cast<int>(top),
                 sourceWidth, sourceHeight,
                 [&](uint8_t* pixel, int sx, int sy) { Store(pixel, image.Pixel(sx, sy)); });
    return height;
}

int SetDIBitsToDevice(HDC hdc, int x, int y, DWORD width, DWORD height, int sourceX, int sourceY, UINT startScan,
                      UINT lines, const void* bits, const BITMAPINFO* info, UINT usage) {
    auto dc = FindDc(hdc);
    if (!dc || !bits || usage != DIB_RGB_COLORS || lines == 0) return 0;
    if (width == 0 || height == 0 || width > INT32_MAX || height > INT32_MAX || lines > INT32_MAX) return 0;
    PixelBuffer pixels = dc->Target();
    SourceImage band;
    if (!pixels.Valid() || !SourceImage::FromDib(info, bits, &band, static_cast<int>(lines))) return 0;
    int w = static_cast<int>(width);
    int h = static_cast<int>(height);
    // `bits` holds scans startScan .. startScan + lines - 1. For a bottom-up
    // DIB scans and sourceY count from the bottom row, so the target's top
    // row shows scan sourceY + height - 1; for a top-down one they count
    // from the top.
    int64_t bandTop;
    if (band.TopDown())
        bandTop = static_cast<int64_t>(sourceY) - startScan;
    else
        bandTop = static_cast<int64_t>(startScan) + band.Height() - (static_cast<int64_t>(sourceY) + h);
    if (bandTop < INT32_MIN || bandTop > INT32_MAX) return 0;
    POINT to = dc->BlitOrigin(x, y);
    ForEachPixel(pixels, dc->EffectiveClip(), to.x, to.y, w, h, band, sourceX, static_cast<int>(bandTop), w, h,
                 [&](uint8_t* pixel, int sx, int sy) { Store(pixel, band.Pixel(sx, sy)); });
    return static_cast<int>(lines);
}

BOOL AlphaBlend(HDC htarget, int x, int y, int width, int height, HDC hsource, int sourceX, int sourceY,
                int sourceWidth, int sourceHeight, BLENDFUNCTION blend) {
    auto target = FindDc(htarget);
    auto source = FindDc(hsource);
    if (!target || !source) return 0;
    if (blend.BlendOp != AC_SRC_OVER || blend.BlendFlags != 0 || (blend.AlphaFormat & ~AC_SRC_ALPHA) != 0) return 0;
    if (width <= 0 || height <= 0 || sourceWidth <= 0 || sourceHeight <= 0) return 0;
    PixelBuffer pixels = target->Target();
    if (!pixels.Valid()) return 0;
    DcSource from = ReadSource(*source, *target);
    if (!from.valid) return 0;
    POINT at = source->BlitOrigin(sourceX, sourceY);
    if (!InsideSource(from.image, at.x, at.y, sourceWidth, sourceHeight)) return 0;
    bool perPixel = blend.AlphaFormat == AC_SRC_ALPHA;
    if (perPixel && from.image.BitsPerPixel() != 32) return 0;
    int constant = blend.SourceConstantAlpha;
    POINT to = target->BlitOrigin(x, y);
    const SourceImage& image = from.image;
    if (perPixel) {
        // Premultiplied source: scale it by the constant alpha, then
        // source + destination * (1 - source alpha).
        ForEachPixel(pixels, target->EffectiveClip(), to.x, to.y, width, height, image, at.x, at.y, sourceWidth,
                     sourceHeight, [&](uint8_t* pixel, int sx, int sy) {
                         Bgr c = image.Pixel(sx, sy);
                         int alpha = Scale255(image.Alpha(sx, sy), constant);
                         for (int i = 0; i < 3; ++i) {
                             int s = Scale255(static_cast<uint8_t>(c >> (8 * i)), constant);
                             int v = s + (pixel[i] * (255 - alpha) + 127) / 255;
                             pixel[i] = static_cast<uint8_t>(v > 255 ? 255 : v);
                         }
                     });
    } else {
        ForEachPixel(pixels, target->EffectiveClip(), to.x, to.y, width, height, image, at.x, at.y, sourceWidth,
                     sourceHeight, [&](uint8_t* pixel, int sx, int sy) {
                         Bgr c = image.Pixel(sx, sy);
                         for (int i = 0; i < 3; ++i) {
                             int s = static_cast<uint8_t>(c >> (8 * i));
                             pixel[i] = static_cast<uint8_t>((s * constant + pixel[i] * (255 - constant) + 127) / 255);
                         }
                     });
    }
    return 1;
}

BOOL TransparentBlt(HDC htarget, int x, int y, int width, int height, HDC hsource, int sourceX, int sourceY,
                    int sourceWidth, int sourceHeight, UINT transparentColor) {
    auto target = FindDc(htarget);
    auto source = FindDc(hsource);
    if (!target || !source) return 0;
    if (width <= 0 || height <= 0 || sourceWidth <= 0 || sourceHeight <= 0) return 0;
    PixelBuffer pixels = target->Target();
    if (!pixels.Valid()) return 0;
    DcSource from = ReadSource(*source, *target);
    if (!from.valid) return 0;
    POINT at = source->BlitOrigin(sourceX, sourceY);
    if (!InsideSource(from.image, at.x, at.y, sourceWidth, sourceHeight)) return 0;
    Bgr key = BgrFromColorref(transparentColor & 0xFFFFFF);
    POINT to = target->BlitOrigin(x, y);
    const SourceImage& image = from.image;
    ForEachPixel(pixels, target->EffectiveClip(), to.x, to.y, width, height, image, at.x, at.y, sourceWidth,
                 sourceHeight, [&](uint8_t* pixel, int sx, int sy) {
                     Bgr c = image.Pixel(sx, sy);
                     if (c != key) Store(pixel, c);
                 });
    return 1;
}
