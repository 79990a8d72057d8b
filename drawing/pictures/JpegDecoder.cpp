/*
 * Opens a JPEG file through the library shim and starts its decoding; Open must succeed before
 * Start can.
 */
#include "drawing/pictures/JpegDecoder.h"

#include "platform/kernel/FileSystem.h"

namespace korvel {

bool JpegDecoder::Open(std::u16string_view path, int64_t mostBytes, kernel::FileError* why) {
    // The previous decoder is dropped first, so Start answers false if the new file cannot be
    // opened.
    decoder_.reset();
    std::FILE* file = kernel::OpenRegularFileStream(path, why, mostBytes);
    if (!file) return false;
    decoder_.reset(korvel_jpeg_open(file));
    if (!decoder_) return false;
    korvel_jpeg_info(decoder_.get(), &width_, &height_, &components_);
    return width_ > 0 && height_ > 0;
}

bool JpegDecoder::Start(int denominator, int* width, int* height) {
    return decoder_ && korvel_jpeg_start(decoder_.get(), denominator, width, height);
}

}  // namespace korvel
