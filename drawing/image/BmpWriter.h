// BMP output: packed DIBs written as files.
#ifndef KORVEL_DRAWING_IMAGE_BMPWRITER_H
#define KORVEL_DRAWING_IMAGE_BMPWRITER_H

#include "drawing/image/ImagePixels.h"

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace korvel {

// A packed 24-bit DIB (info header, no colour table, bottom-up rows) of the
// image; a 32-bit image loses its fourth bytes. Empty when memory runs out.
std::vector<uint8_t> PackedDib24(const ImagePixels& pixels);

// Writes a packed DIB of `size` bytes (a 40-byte info header, its colour
// table and rows) as a BMP file, recomputing the image size unless the DIB
// is run-length encoded. A DIB with another header, one shorter than its
// header says, or a failed write leaves no file and answers 0.
int SaveDibFile(std::u16string_view path, const uint8_t* dib, size_t size);

}  // namespace korvel

#endif
