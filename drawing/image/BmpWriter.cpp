/*
 * Builds packed 24-bit DIBs from images and writes packed DIBs as BMP files. SaveDibFile checks
 * the block against its own header, then sends a 14-byte file header, the info header and the rest
 * of the block through SaveImageFile. It also takes DIBs with colour tables or run-length rows,
 * which PackedDib24 does not make.
 */
#include "drawing/image/BmpWriter.h"

#include "drawing/image/CImageFile.h"
#include "platform/gdil/Gdi.h"

#include <cstring>
#include <new>

namespace korvel {

namespace {

constexpr DWORD kRle8 = 1;
constexpr DWORD kRle4 = 2;

// Lowest byte first whatever the machine's byte order: 0x0136 in four bytes is 36 01 00 00.
void PutLittle(uint8_t* at, uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) at[i] = static_cast<uint8_t>(value >> (8 * i));
}

}  // namespace

std::vector<uint8_t> PackedDib24(const ImagePixels& pixels) {
    std::vector<uint8_t> dib;
    if (!pixels.Valid()) return dib;
    // Rows are padded to four bytes: width 5 has 15 bytes of pixels and takes 16.
    int64_t rowBytes = ((static_cast<int64_t>(pixels.width) * 24 + 31) / 32) * 4;
    int64_t imageBytes = rowBytes * pixels.height;
    try {
        // The zero fill also sets the padding bytes, which the row loop leaves alone.
        dib.assign(sizeof(BITMAPINFOHEADER) + static_cast<size_t>(imageBytes), 0);
    } catch (const std::bad_alloc&) {
        return {};
    }
    BITMAPINFOHEADER header{};
    header.biSize = sizeof(BITMAPINFOHEADER);
    header.biWidth = pixels.width;
    header.biHeight = pixels.height;
    header.biPlanes = 1;
    header.biBitCount = 24;
    header.biCompression = BI_RGB;
    header.biSizeImage = static_cast<DWORD>(imageBytes);
    std::memcpy(dib.data(), &header, sizeof header);
    uint8_t* rows = dib.data() + sizeof header;
    int step = pixels.BytesPerPixel();
    for (int r = 0; r < pixels.height; ++r) {
        const uint8_t* source = pixels.StoredRow(r);
        uint8_t* target = rows + r * rowBytes;
        if (step == 3) {
            std::memcpy(target, source, static_cast<size_t>(pixels.width) * 3);
            continue;
        }
        for (int x = 0; x < pixels.width; ++x) std::memcpy(target + x * 3, source + x * step, 3);
    }
    return dib;
}

int SaveDibFile(std::u16string_view path, const uint8_t* dib, size_t size) {
    if (!dib || size < sizeof(BITMAPINFOHEADER)) return 0;
    BITMAPINFOHEADER header;
    // The copy avoids an unaligned read and lets biSizeImage change without touching the caller's
    // block.
    std::memcpy(&header, dib, sizeof header);
    if (header.biSize != sizeof(BITMAPINFOHEADER)) return 0;

    uint32_t colours = header.biClrUsed;
    // A zero biClrUsed means the full table for the depth: 4 bits give 16 entries, 64 bytes.
    if (colours == 0) colours = header.biBitCount == 1 ? 2 : header.biBitCount == 4 ? 16 : header.biBitCount == 8 ? 256 : 0;
    uint64_t tableBytes = static_cast<uint64_t>(colours) * 4;
    bool runLength = header.biCompression == kRle8 || header.biCompression == kRle4;
    if (!runLength) {
        // A negative height marks top-down rows; widening before the negation keeps the lowest
        // int32 from overflowing.
        int64_t height = header.biHeight < 0 ? -static_cast<int64_t>(header.biHeight) : header.biHeight;
        uint64_t image = static_cast<uint64_t>(((static_cast<int64_t>(header.biBitCount) * header.biWidth + 31) / 32) *
                                               4 * height);
        if (image > UINT32_MAX) return 0;
        header.biSizeImage = static_cast<DWORD>(image);
    }
    // Everything the headers promise must be in the block.
    uint64_t payload = tableBytes + header.biSizeImage;
    if (sizeof header + payload > size) return 0;
    uint64_t offset = 14 + sizeof header + tableBytes;
    // This limit also guarantees that the payload fits the 32-bit count passed to Write.
    if (offset + header.biSizeImage > UINT32_MAX) return 0;

    // Bytes 2-5 hold the file size and 10-13 the offset of the rows, 14 + 40 = 54 without a colour
    // table. The reserved bytes between them stay zero.
    uint8_t fileHeader[14] = {'B', 'M'};
    PutLittle(fileHeader + 2, static_cast<uint32_t>(offset + header.biSizeImage), 4);
    PutLittle(fileHeader + 10, static_cast<uint32_t>(offset), 4);
    return SaveImageFile(path, [&](IWriteImageData* file) {
        return file->Write(fileHeader, sizeof fileHeader) && file->Write(&header, sizeof header) &&
               file->Write(dib + sizeof header, static_cast<uint32_t>(payload));
    });
}

}  // namespace korvel
