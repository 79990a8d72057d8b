/*
 * Creates bitmaps, describes them and copies their pixels out as DIB rows. The creating functions
 * check their arguments, let Bitmap::Make allocate zeroed rows and register the object for a
 * handle; GetDIBits later finds the object again by that handle. Rows may be stored from the top
 * or from the bottom, so code that thinks in top-down coordinates goes through RowFromTop or
 * Pixels instead of indexing the bits directly.
 */
#include "platform/gdil/Bitmap.h"

#include "platform/gdil/SourceImage.h"

#include <cstdlib>
#include <cstring>
#include <new>

namespace korvel::gdil {

std::shared_ptr<Bitmap> Bitmap::Make(int width, int height, int bitsPerPixel, bool topDown) {
    if (width <= 0 || height <= 0) return nullptr;
    if (bitsPerPixel != 1 && bitsPerPixel != 24 && bitsPerPixel != 32) return nullptr;
    // Rows are padded to four bytes: 5 pixels of 24 bits take 15 bytes and are stored in 16.
    int64_t rowBytes = DibRowBytes(width, bitsPerPixel);
    // Sizes are carried in 32-bit header fields; refuse what they cannot
    // hold (tested by division: the product of two large sides does not fit
    // 64 bits either).
    if (rowBytes > INT32_MAX / height) return nullptr;
    int64_t total = rowBytes * height;
    void* bits = std::calloc(static_cast<size_t>(total), 1);
    if (!bits) return nullptr;
    std::shared_ptr<Bitmap> bitmap(new (std::nothrow) Bitmap);
    if (!bitmap) {
        std::free(bits);
        return nullptr;
    }
    bitmap->width_ = width;
    bitmap->height_ = height;
    bitmap->bitsPerPixel_ = bitsPerPixel;
    bitmap->rowBytes_ = static_cast<ptrdiff_t>(rowBytes);
    bitmap->topDown_ = topDown;
    // From here the destructor frees the pixels; until this line a failure has to free them by
    // hand.
    bitmap->bits_ = static_cast<uint8_t*>(bits);
    return bitmap;
}

Bitmap::~Bitmap() { std::free(bits_); }

PixelBuffer Bitmap::Pixels() const {
    PixelBuffer buffer;
    if (bitsPerPixel_ != 24 && bitsPerPixel_ != 32) return buffer;
    buffer.top = RowFromTop(0);
    // A bottom-up bitmap is walked backwards. With 3 rows of 8 bytes, top points at bits + 16 and
    // the stride is -8, so adding the stride still moves one row down the picture.
    buffer.stride = topDown_ ? rowBytes_ : -rowBytes_;
    buffer.width = width_;
    buffer.height = height_;
    buffer.bytesPerPixel = bitsPerPixel_ / 8;
    return buffer;
}

// Returns the number of bytes written, or 0 when the buffer cannot hold even a BITMAP. A DIB
// section given room for a BITMAP but not for a DIBSECTION fills in just the BITMAP.
int Bitmap::Describe(int size, void* buffer) const {
    bool asSection = dibSection_ && size >= static_cast<int>(sizeof(DIBSECTION));
    int needed = asSection ? sizeof(DIBSECTION) : sizeof(BITMAP);
    // A null buffer asks for the size needed, so this comes before the size check and ignores
    // `size`.
    if (!buffer) return dibSection_ ? sizeof(DIBSECTION) : sizeof(BITMAP);
    if (size < static_cast<int>(sizeof(BITMAP))) return 0;
    BITMAP bm{};
    bm.bmWidth = width_;
    bm.bmHeight = height_;
    bm.bmWidthBytes = static_cast<LONG>(rowBytes_);
    bm.bmPlanes = 1;
    bm.bmBitsPixel = static_cast<WORD>(bitsPerPixel_);
    // The pixel address is given out for DIB sections only; other bitmaps report null.
    bm.bmBits = dibSection_ ? bits_ : nullptr;
    if (!asSection) {
        std::memcpy(buffer, &bm, sizeof bm);
        return needed;
    }
    DIBSECTION section{};
    section.dsBm = bm;
    section.dsBmih.biSize = sizeof(BITMAPINFOHEADER);
    section.dsBmih.biWidth = width_;
    // The sign carries the row order: negative means top-down.
    section.dsBmih.biHeight = topDown_ ? -height_ : height_;
    section.dsBmih.biPlanes = 1;
    section.dsBmih.biBitCount = static_cast<WORD>(bitsPerPixel_);
    section.dsBmih.biCompression = BI_RGB;
    section.dsBmih.biSizeImage = static_cast<DWORD>(rowBytes_ * height_);
    std::memcpy(buffer, &section, sizeof section);
    return needed;
}

}  // namespace korvel::gdil

using korvel::gdil::Bitmap;
using korvel::gdil::DibRowBytes;
using korvel::gdil::HandleTable;
using korvel::gdil::ObjectKind;
using korvel::gdil::SourceImage;

HBITMAP CreateBitmap(int width, int height, UINT planes, UINT bitsPerPixel, const void* bits) {
    if (planes != 1) return nullptr;
    // Make also refuses sizes that are not positive and unsupported depths, so the row arithmetic
    // below works on checked values.
    auto bitmap = Bitmap::Make(width, height, static_cast<int>(bitsPerPixel), false);
    if (!bitmap) return nullptr;
    if (bits) {
        // Device-dependent rows come top-down, padded to 16 bits.
        int64_t sourceRow = ((static_cast<int64_t>(width) * bitsPerPixel + 15) / 16) * 2;
        // Only the bytes that hold pixels are copied, because the two paddings differ. For 3
        // pixels of 24 bits, 9 bytes are used, source rows are 10 bytes apart and stored rows 12.
        int64_t used = (static_cast<int64_t>(width) * bitsPerPixel + 7) / 8;
        const uint8_t* source = static_cast<const uint8_t*>(bits);
        for (int y = 0; y < height; ++y)
            std::memcpy(bitmap->RowFromTop(y), source + y * sourceRow, static_cast<size_t>(used));
    }
    return korvel::gdil::Register<HBITMAP>(bitmap);
}

HBITMAP CreateDIBSection(HDC hdc, const BITMAPINFO* info, UINT usage, void** bits, void* section, DWORD offset) {
    // Cleared first, so the caller finds null after any failure below.
    if (bits) *bits = nullptr;
    if (!info || usage != DIB_RGB_COLORS || section) return nullptr;
    // The context only matters for palette colours, which are not offered.
    if (hdc && !HandleTable::Find(hdc)) return nullptr;
    const BITMAPINFOHEADER& header = info->bmiHeader;
    if (header.biSize < sizeof(BITMAPINFOHEADER) || header.biPlanes != 1 || header.biCompression != BI_RGB)
        return nullptr;
    if (header.biBitCount != 24 && header.biBitCount != 32) return nullptr;
    // This height has no positive counterpart in 32 bits, so negating it below would overflow.
    if (header.biHeight == INT32_MIN) return nullptr;
    bool topDown = header.biHeight < 0;
    auto bitmap = Bitmap::Make(header.biWidth, topDown ? -header.biHeight : header.biHeight, header.biBitCount, topDown);
    if (!bitmap) return nullptr;
    bitmap->MarkDibSection();
    // The caller draws straight into the bitmap's own memory; the pointer is good only while the
    // bitmap exists.
    if (bits) *bits = bitmap->Bits();
    return korvel::gdil::Register<HBITMAP>(bitmap);
}

int GetDIBits(HDC hdc, HBITMAP hbitmap, UINT startScan, UINT lines, void* bits, BITMAPINFO* info, UINT usage) {
    if (!info || usage != DIB_RGB_COLORS || !HandleTable::Find(hdc)) return 0;
    auto bitmap = HandleTable::FindAs<Bitmap>(hbitmap, ObjectKind::Bitmap);
    if (!bitmap) return 0;
    BITMAPINFOHEADER& header = info->bmiHeader;
    if (header.biSize < sizeof(BITMAPINFOHEADER)) return 0;
    if (!bits && header.biBitCount == 0) {
        DWORD size = header.biSize;
        // Only the basic header is cleared. The caller's biSize is put back, since it may announce
        // a larger header.
        std::memset(&header, 0, sizeof header);
        header.biSize = size;
        header.biBitCount = static_cast<WORD>(bitmap->BitsPerPixel());
    }
    if (header.biBitCount != 24 && header.biBitCount != 32) return 0;
    if (header.biCompression != BI_RGB) return 0;
    int width = bitmap->Width();
    int height = bitmap->Height();
    int64_t rowBytes = DibRowBytes(width, header.biBitCount);
    // The requested row order has to be read before biHeight is overwritten with the bitmap's own
    // height.
    bool topDownTarget = header.biHeight < 0;
    header.biWidth = width;
    header.biHeight = topDownTarget ? -height : height;
    header.biPlanes = 1;
    header.biSizeImage = static_cast<DWORD>(rowBytes * height);
    // Without a buffer the call just fills in the header, and 1 signals success.
    if (!bits) return 1;

    // Scan numbers count from the bottom row of the bitmap.
    if (startScan >= static_cast<UINT>(height)) return 0;
    // Comparing with the scans that remain avoids overflow in startScan + lines. With height 10,
    // start 8 and 5 lines, last is 10 and two scans are copied.
    UINT last = lines > static_cast<UINT>(height) - startScan ? static_cast<UINT>(height) : startScan + lines;
    // Monochrome bitmaps are read with 0 bits as black and 1 bits as white.
    SourceImage source = SourceImage::FromBitmap(*bitmap, 0x000000, 0xFFFFFF);
    uint8_t* out = static_cast<uint8_t*>(bits);
    int bytes = header.biBitCount / 8;
    for (UINT scan = startScan; scan < last; ++scan) {
        // With height 10, start 2 and 3 lines, the scans read rows 7, 6 and 5 from the top. A
        // bottom-up target stores them as rows 0, 1 and 2, a top-down one as rows 2, 1 and 0.
        int sourceY = height - 1 - static_cast<int>(scan);
        // Bottom-up targets store scan `startScan` first; top-down ones
        // store rows from the top, so the band is placed by its top row.
        int64_t targetRow = topDownTarget ? sourceY - (height - static_cast<int>(last)) : scan - startScan;
        uint8_t* row = out + targetRow * rowBytes;
        for (int x = 0; x < width; ++x) {
            korvel::gdil::Bgr c = source.Pixel(x, sourceY);
            row[x * bytes] = static_cast<uint8_t>(c);
            row[x * bytes + 1] = static_cast<uint8_t>(c >> 8);
            row[x * bytes + 2] = static_cast<uint8_t>(c >> 16);
            // The unused fourth byte is written as 0 and not taken from the bitmap.
            if (bytes == 4) row[x * bytes + 3] = 0;
        }
    }
    return static_cast<int>(last - startScan);
}
