// Owns one libjpeg decompressor over an open file (see PictureShims.h).
#ifndef KORVEL_DRAWING_PICTURES_JPEGDECODER_H
#define KORVEL_DRAWING_PICTURES_JPEGDECODER_H

#include "drawing/pictures/PictureShims.h"
#include "platform/kernel/FileSystem.h"

#include <cstdint>
#include <limits>
#include <memory>
#include <string_view>

namespace korvel {

class JpegDecoder {
public:
    JpegDecoder() = default;
    // False when the file does not open or has no JPEG header. Only a
    // regular file of at most `mostBytes` is opened; `why`, when given,
    // tells why another was refused.
    bool Open(std::u16string_view path, int64_t mostBytes = std::numeric_limits<int64_t>::max(),
              kernel::FileError* why = nullptr);
    void Close() { decoder_.reset(); }
    bool IsOpen() const { return decoder_ != nullptr; }

    int Width() const { return width_; }
    int Height() const { return height_; }
    // 1 for grey-scale files, else 3 (rows are blue, green, red).
    int Components() const { return components_; }

    // Decoding from the start of the file at 1/denominator (1, 2, 4, 8) of
    // the size; the output size goes to the arguments.
    bool Start(int denominator, int* width, int* height);
    // The next row of width x components bytes.
    bool ReadRow(unsigned char* row) { return decoder_ && korvel_jpeg_read_row(decoder_.get(), row); }

private:
    struct Closer {
        void operator()(korvel_jpeg_decoder* decoder) const { korvel_jpeg_close(decoder); }
    };
    std::unique_ptr<korvel_jpeg_decoder, Closer> decoder_;
    int width_ = 0;
    int height_ = 0;
    int components_ = 0;
};

}  // namespace korvel

#endif
