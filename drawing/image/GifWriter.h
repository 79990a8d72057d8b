// GIF89a output of a map image: the quantised image with a full 256-entry
// global colour table, a graphic control extension and our own LZW coder.
#ifndef KORVEL_DRAWING_IMAGE_GIFWRITER_H
#define KORVEL_DRAWING_IMAGE_GIFWRITER_H

#include "drawing/image/ImagePixels.h"
#include "drawing/image/IWriteImageData.h"

#include <cstdint>

namespace korvel {

struct GifState {
    int32_t transparentColour = -1;  // COLORREF, -1 for none
    int transparentIndex = -1;
};

// Rows go out from the top, or in the four interlace passes. Images wider
// or taller than 65535 pixels cannot be written. The image's pixels are
// left as they were. 1 on success, 0 on failure.
int WriteGif(ImagePixels& pixels, GifState& state, bool interlaced, IWriteImageData* out);

}  // namespace korvel

#endif
