/*
 * Turns a DIB header with its bits, or a Bitmap, into a SourceImage that Pixel can read from the
 * top row down. ReadLayout checks the header and works out the sizes; BitsOffset and FromDib both
 * build on it, so they agree on which headers are accepted and where the rows begin. FromDib
 * copies the colour table but not the pixels, so the caller's bits must outlive the image. Row
 * order is expressed by the start pointer and the sign of the stride.
 */
#include "platform/gdil/SourceImage.h"

#include <cstring>

namespace korvel::gdil {

namespace {

struct DibLayout {
    int width = 0;
    int height = 0;  // negative: top-down
    int bitsPerPixel = 0;
    int tableEntries = 0;
    int entryBytes = 4;
    size_t headerBytes = 0;
};

bool ReadLayout(const BITMAPINFO* info, DibLayout* layout) {
    if (!info) return false;
    DWORD headerSize;
    // The leading size field tells the two header kinds apart, so it is read before any other
    // field.
    std::memcpy(&headerSize, info, sizeof headerSize);
    if (headerSize == sizeof(BITMAPCOREHEADER)) {
        BITMAPCOREHEADER core;
        std::memcpy(&core, info, sizeof core);
        layout->width = core.bcWidth;
        layout->height = core.bcHeight;
        layout->bitsPerPixel = core.bcBitCount;
        layout->entryBytes = 3;
        layout->headerBytes = sizeof core;
        // A core header has no colour count, so the table is taken as full: 8 bits give 256
        // entries of 3 bytes.
        layout->tableEntries = core.bcBitCount <= 8 ? 1 << core.bcBitCount : 0;
    } else if (headerSize >= sizeof(BITMAPINFOHEADER) && headerSize <= 1024) {
        const BITMAPINFOHEADER& header = info->bmiHeader;
        if (header.biCompression != BI_RGB) return false;
        layout->width = header.biWidth;
        layout->height = header.biHeight;
        layout->bitsPerPixel = header.biBitCount;
        layout->headerBytes = headerSize;
        if (header.biBitCount <= 8) {
            // The entry count is capped by the depth: at 4 bits a biClrUsed of 10 gives 10
            // entries, while 0 or 100 gives 16. At 8 bits the cap is 256, the size of the table
            // FromDib fills.
            int full = 1 << header.biBitCount;
            layout->tableEntries = header.biClrUsed == 0 || header.biClrUsed > static_cast<DWORD>(full)
                                       ? full
                                       : static_cast<int>(header.biClrUsed);
        }
    } else {
        return false;
    }
    int bpp = layout->bitsPerPixel;
    if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 24 && bpp != 32) return false;
    // Guard the row arithmetic; no picture this large reaches a blit.
    if (layout->width <= 0 || layout->width > (1 << 24)) return false;
    // Bounding the negative side as well keeps the sign change in FromDib from overflowing.
    if (layout->height == 0 || layout->height > (1 << 24) || layout->height < -(1 << 24)) return false;
    return true;
}

}  // namespace

// A 40-byte header at 8 bits with biClrUsed 0 gives 40 + 256 * 4 = 1064.
size_t SourceImage::BitsOffset(const BITMAPINFO* info) {
    DibLayout layout;
    if (!ReadLayout(info, &layout)) return 0;
    return layout.headerBytes + static_cast<size_t>(layout.tableEntries) * layout.entryBytes;
}

bool SourceImage::FromDib(const BITMAPINFO* info, const void* bits, SourceImage* out, int rows) {
    DibLayout layout;
    if (!ReadLayout(info, &layout)) return false;
    const uint8_t* base = reinterpret_cast<const uint8_t*>(info);
    const uint8_t* table = base + layout.headerBytes;
    if (!bits) bits = table + static_cast<size_t>(layout.tableEntries) * layout.entryBytes;

    SourceImage image;
    image.width_ = layout.width;
    image.height_ = layout.height < 0 ? -layout.height : layout.height;
    // This must come before the start pointer is computed: for a bottom-up band of 20 rows the top
    // row is stored row 19, whatever height the header states.
    if (rows > 0 && rows < image.height_) image.height_ = rows;
    image.bitsPerPixel_ = layout.bitsPerPixel;
    for (int i = 0; i < layout.tableEntries; ++i) {
        const uint8_t* entry = table + static_cast<size_t>(i) * layout.entryBytes;
        // The first byte lands in the low bits, the same packing Pixel builds for 24 and 32 bits.
        // The fourth byte of a 4-byte entry is ignored.
        image.table_[i] = entry[0] | (entry[1] << 8) | (entry[2] << 16);
    }
    ptrdiff_t rowBytes = static_cast<ptrdiff_t>(DibRowBytes(image.width_, image.bitsPerPixel_));
    const uint8_t* first = static_cast<const uint8_t*>(bits);
    if (layout.height < 0) {
        image.top_ = first;
        image.stride_ = rowBytes;
    } else {
        // Bottom-up rows are walked backwards from the last one stored. With 3 rows of 8 bytes,
        // top_ is at offset 16 and the stride of -8 leads to 8 and then 0.
        image.top_ = first + (image.height_ - 1) * rowBytes;
        image.stride_ = -rowBytes;
    }
    *out = image;
    return true;
}

SourceImage SourceImage::FromBitmap(const Bitmap& bitmap, Bgr colour0, Bgr colour1) {
    SourceImage image;
    image.width_ = bitmap.Width();
    image.height_ = bitmap.Height();
    image.bitsPerPixel_ = bitmap.BitsPerPixel();
    image.top_ = bitmap.RowFromTop(0);
    // The sign has to match the storage order, since Pixel adds y strides to the top row.
    image.stride_ = bitmap.TopDown() ? bitmap.RowBytes() : -bitmap.RowBytes();
    image.table_[0] = colour0;
    image.table_[1] = colour1;
    return image;
}

}  // namespace korvel::gdil
