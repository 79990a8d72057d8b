#include "drawing/pictures/PictureReaders.h"

#include "drawing/pictures/JpegDecoder.h"
#include "drawing/pictures/PictureShims.h"
#include "platform/kernel/FileSystem.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

namespace korvel {

namespace {

unsigned char* RowsOfNewDib(void* context, int width, int height, ptrdiff_t* stride) {
    auto* dib = static_cast<PackedDib*>(context);
    try {
        *dib = DibFromBits(width, height, 24);
    } catch (...) {
        dib->clear();
    }
    if (dib->empty()) return nullptr;
    // Bottom-up: the first row read is the last one stored.
    ptrdiff_t rowBytes = static_cast<ptrdiff_t>(DibRowBytes(width, 24));
    *stride = -rowBytes;
    return DibBitsPointer(*dib) + rowBytes * (height - 1);
}

uint32_t Big32(const unsigned char* p) {
    return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | p[3];
}

// Deflate turns no byte into more than 1032 (a 258-byte match in two bits).
constexpr uint64_t kMostInflation = 1032;

// False when the file's image data, inflated as far as deflate can, could
// not hold the rows its header declares: such a file cannot be decoded,
// and trying allocates and fills the whole declared image first. True when
// the file is too short or odd to tell; libpng then judges it.
bool PngDataCanFill(const std::string& file) {
    const auto* data = reinterpret_cast<const unsigned char*>(file.data());
    const size_t size = file.size();
    if (size < 33 || std::memcmp(data + 12, "IHDR", 4) != 0) return true;
    const uint64_t width = Big32(data + 16);
    const uint64_t height = Big32(data + 20);
    const int depth = data[24];
    const int type = data[25];
    const int channels = type == 2 ? 3 : type == 4 ? 2 : type == 6 ? 4 : 1;
    const uint64_t rows = height * ((width * static_cast<uint64_t>(channels) * static_cast<uint64_t>(depth) + 7) / 8);
    uint64_t compressed = 0;
    for (size_t at = 8; at + 8 <= size;) {
        const uint64_t length = Big32(data + at);
        if (std::memcmp(data + at + 4, "IDAT", 4) == 0) compressed += std::min<uint64_t>(length, size - at - 8);
        if (std::memcmp(data + at + 4, "IEND", 4) == 0) break;
        at += 12 + static_cast<size_t>(std::min<uint64_t>(length, size));
    }
    return rows <= compressed * kMostInflation + (1u << 20);
}

}  // namespace

PackedDib ReadPngPicture(std::u16string_view path) {
    std::optional<std::string> file = ReadPictureFileBytes(path);
    if (!file || file->empty() || !PngDataCanFill(*file)) return {};
    // Decoded from the bytes already read: the path is not opened again.
    std::FILE* stream = fmemopen(file->data(), file->size(), "rb");
    if (!stream) return {};
    PackedDib dib;
    if (!korvel_png_read_bgr(stream, RowsOfNewDib, &dib)) return {};
    return dib;
}

PackedDib ReadJpegPicture(std::u16string_view path) {
    JpegDecoder decoder;
    int width = 0;
    int height = 0;
    if (!decoder.Open(path, kMostPictureFileBytes) || !decoder.Start(1, &width, &height)) return {};
    ptrdiff_t stride = 0;
    PackedDib dib;
    unsigned char* top = RowsOfNewDib(&dib, width, height, &stride);
    if (!top) return {};
    const int components = decoder.Components();
    std::vector<unsigned char> grey(components == 1 ? static_cast<size_t>(width) : 0);
    for (int y = 0; y < height; ++y) {
        unsigned char* row = top + stride * y;
        if (components == 1) {
            if (!decoder.ReadRow(grey.data())) return {};
            for (int x = 0; x < width; ++x) row[x * 3] = row[x * 3 + 1] = row[x * 3 + 2] = grey[static_cast<size_t>(x)];
        } else if (!decoder.ReadRow(row)) {
            return {};
        }
    }
    return dib;
}

}  // namespace korvel
