// A view of 24- or 32-bit pixels (blue, green, red[, unused]) addressed
// from the top row down, whatever order the rows are stored in.
#ifndef KORVEL_PLATFORM_GDIL_PIXELBUFFER_H
#define KORVEL_PLATFORM_GDIL_PIXELBUFFER_H

#include <cstddef>
#include <cstdint>

namespace korvel::gdil {

struct PixelBuffer {
    uint8_t* top = nullptr;  // first byte of the top row
    ptrdiff_t stride = 0;    // from one row to the next one down; negative for bottom-up storage
    int width = 0;
    int height = 0;
    int bytesPerPixel = 0;  // 3 or 4

    bool Valid() const { return top && width > 0 && height > 0 && (bytesPerPixel == 3 || bytesPerPixel == 4); }
    uint8_t* Row(int y) const { return top + y * stride; }
    uint8_t* At(int x, int y) const { return Row(y) + x * bytesPerPixel; }
};

// A colour in pixel byte order packed as 0x00RRGGBB (little-endian bytes
// blue, green, red), as bitmaps store it.
using Bgr = uint32_t;

constexpr Bgr BgrFromColorref(uint32_t c) {
    return ((c & 0xFFu) << 16) | (c & 0xFF00u) | ((c >> 16) & 0xFFu);
}
constexpr uint32_t ColorrefFromBgr(Bgr c) {
    return ((c & 0xFFu) << 16) | (c & 0xFF00u) | ((c >> 16) & 0xFFu);
}

}  // namespace korvel::gdil

#endif
