// Bitmaps: DIB sections, compatible bitmaps and monochrome patterns, all
// kept as device-independent rows padded to four bytes.
#ifndef KORVEL_PLATFORM_GDIL_BITMAP_H
#define KORVEL_PLATFORM_GDIL_BITMAP_H

#include "platform/gdil/GdiObject.h"
#include "platform/gdil/PixelBuffer.h"

#include <cstddef>
#include <cstdint>
#include <memory>

namespace korvel::gdil {

class Bitmap final : public GdiObject {
public:
    // A zero-filled bitmap of 1, 24 or 32 bits per pixel; null when the size
    // is not positive or the pixels would not fit in 2 GiB or in memory.
    static std::shared_ptr<Bitmap> Make(int width, int height, int bitsPerPixel, bool topDown);
    ~Bitmap() override;

    int Width() const { return width_; }
    int Height() const { return height_; }
    int BitsPerPixel() const { return bitsPerPixel_; }
    // Bytes per stored row (positive).
    ptrdiff_t RowBytes() const { return rowBytes_; }
    // The first stored row: the bottom one unless the bitmap is top-down.
    uint8_t* Bits() const { return bits_; }
    bool TopDown() const { return topDown_; }
    uint8_t* RowFromTop(int y) const {
        return bits_ + (topDown_ ? y : height_ - 1 - y) * rowBytes_;
    }
    // The pixels as a drawing target; empty unless 24 or 32 bits.
    PixelBuffer Pixels() const;

    // DIB sections answer GetObjectW with a DIBSECTION as well.
    void MarkDibSection() { dibSection_ = true; }
    bool IsDibSection() const { return dibSection_; }

    DWORD ObjectType() const override { return OBJ_BITMAP; }
    int Describe(int size, void* buffer) const override;

private:
    Bitmap() : GdiObject(ObjectKind::Bitmap) {}
    int width_ = 0;
    int height_ = 0;
    int bitsPerPixel_ = 0;
    ptrdiff_t rowBytes_ = 0;
    bool topDown_ = false;
    bool dibSection_ = false;
    uint8_t* bits_ = nullptr;
};

// Bytes per row of a DIB: rows are padded to four bytes.
constexpr int64_t DibRowBytes(int64_t width, int bitsPerPixel) { return ((width * bitsPerPixel + 31) / 32) * 4; }

}  // namespace korvel::gdil

#endif
