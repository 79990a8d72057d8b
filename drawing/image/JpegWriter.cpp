/*
 * Checks a bitmap and its options, then hands them to the C shim, which pulls rows through a
 * callback and pushes encoded bytes into the sink. Everything happens within the one call, so the
 * pixels, passed by pointer, need only outlive it.
 */
#include "drawing/image/JpegWriter.h"

#include "drawing/image/PictureLimits.h"
#include "drawing/image/SinkCallbacks.h"

namespace korvel {

namespace {

// Called from C code, hence noexcept: no exception may unwind through libjpeg's frames.
const unsigned char* RowFromTop(void* context, int y) noexcept {
    return static_cast<const ImagePixels*>(context)->RowFromTop(y);
}

}  // namespace

int WriteJpeg(const ImagePixels& pixels, const JpegOptions& options, IWriteImageData* out) {
    if (!pixels.Valid() || !out) return 0;
    // JPEG cannot describe larger images.
    if (pixels.width > kLargestJpegSide || pixels.height > kLargestJpegSide) return 0;
    korvel_jpeg_params params{};
    params.width = pixels.width;
    params.height = pixels.height;
    params.bytes_per_pixel = pixels.BytesPerPixel();
    params.quality = options.quality < 1 || options.quality > 100 ? 85 : options.quality;
    params.smoothing = options.smoothing < 0 || options.smoothing > 100 ? 0 : options.smoothing;
    params.density = options.resolution;
    params.rows = RowFromTop;
    params.row_context = const_cast<ImagePixels*>(&pixels);
    params.output = SinkOutput(out);
    // Only the shim needs this text; the caller learns of a failure by the 0 alone.
    char message[200];
    return korvel_jpeg_write(&params, message, sizeof message);
}

}  // namespace korvel
