// Read access to the pixels a blit or a pattern brush takes from: packed
// DIBs of 1, 4, 8 bits through their colour table, 24 and 32 bits directly,
// and bitmap objects.
#ifndef KORVEL_PLATFORM_GDIL_SOURCEIMAGE_H
#define KORVEL_PLATFORM_GDIL_SOURCEIMAGE_H

#include "platform/gdil/Bitmap.h"
#include "platform/gdil/Gdi.h"
#include "platform/gdil/PixelBuffer.h"

#include <array>
#include <cstddef>
#include <cstdint>

namespace korvel::gdil {

class SourceImage {
public:
    // A DIB described by an info header (40 bytes or longer, BI_RGB) or a
    // 12-byte core header. `bits` may be null: the rows then follow the
    // colour table. `rows`, when positive, says the bits hold only that
    // many rows (a band of the DIB). False for depths and compressions it
    // cannot read.
    static bool FromDib(const BITMAPINFO* info, const void* bits, SourceImage* out, int rows = 0);
    // A bitmap object; a monochrome one shows its 0 bits in `colour0` and
    // its 1 bits in `colour1`.
    static SourceImage FromBitmap(const Bitmap& bitmap, Bgr colour0, Bgr colour1);

    // Bytes from the start of a packed DIB to its rows; 0 for a header
    // FromDib would refuse.
    static size_t BitsOffset(const BITMAPINFO* info);

    int Width() const { return width_; }
    int Height() const { return height_; }
    int BitsPerPixel() const { return bitsPerPixel_; }
    bool TopDown() const { return stride_ > 0; }

    // The colour of a pixel addressed from the top row.
    Bgr Pixel(int x, int y) const {
        const uint8_t* row = top_ + y * stride_;
        switch (bitsPerPixel_) {
            case 1: return table_[(row[x >> 3] >> (7 - (x & 7))) & 1];
            case 4: return table_[(row[x >> 1] >> ((x & 1) ? 0 : 4)) & 0xF];
            case 8: return table_[row[x]];
            case 24: return row[x * 3] | (row[x * 3 + 1] << 8) | (row[x * 3 + 2] << 16);
            default: return row[x * 4] | (row[x * 4 + 1] << 8) | (row[x * 4 + 2] << 16);
        }
    }
    // The fourth byte of a 32-bit pixel; 255 for other depths.
    uint8_t Alpha(int x, int y) const { return bitsPerPixel_ == 32 ? top_[y * stride_ + x * 4 + 3] : 255; }

private:
    const uint8_t* top_ = nullptr;
    ptrdiff_t stride_ = 0;
    int width_ = 0;
    int height_ = 0;
    int bitsPerPixel_ = 0;
    // Indices beyond the table read as black.
    std::array<Bgr, 256> table_{};
};

}  // namespace korvel::gdil

#endif
