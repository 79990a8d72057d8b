#include "drawing/pictures/PictureReaders.h"

#include "drawing/pictures/JpegDecoder.h"
#include "drawing/pictures/PictureShims.h"
#include "platform/kernel/FileSystem.h"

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

}  // namespace

PackedDib ReadPngPicture(std::u16string_view path) {
    PackedDib dib;
    if (!korvel_png_read_bgr(kernel::OsPath(path).c_str(), RowsOfNewDib, &dib)) return {};
    return dib;
}

PackedDib ReadJpegPicture(std::u16string_view path) {
    JpegDecoder decoder;
    int width = 0;
    int height = 0;
    if (!decoder.Open(path) || !decoder.Start(1, &width, &height)) return {};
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
