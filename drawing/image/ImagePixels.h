// The pixels of a map image as encoders read them: rows of blue, green,
// red (and an unused fourth byte at 32 bits), stored bottom-up and padded
// to four bytes.
#ifndef KORVEL_DRAWING_IMAGE_IMAGEPIXELS_H
#define KORVEL_DRAWING_IMAGE_IMAGEPIXELS_H

#include <cstddef>
#include <cstdint>

namespace korvel {

struct ImagePixels {
    uint8_t* bits = nullptr;  // the first stored row: the bottom one
    int width = 0;
    int height = 0;
    int bitsPerPixel = 0;  // 24 or 32

    bool Valid() const {
        return bits && width > 0 && height > 0 && (bitsPerPixel == 24 || bitsPerPixel == 32);
    }
    int BytesPerPixel() const { return bitsPerPixel / 8; }
    ptrdiff_t RowBytes() const {
        return static_cast<ptrdiff_t>(((static_cast<int64_t>(width) * bitsPerPixel + 31) / 32) * 4);
    }
    uint8_t* StoredRow(int row) const { return bits + row * RowBytes(); }
    uint8_t* RowFromTop(int y) const { return StoredRow(height - 1 - y); }
};

}  // namespace korvel

#endif
