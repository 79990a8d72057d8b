// PNG output of a map image: an 8-bit palette image with optional
// transparency and resolution.
#ifndef KORVEL_DRAWING_IMAGE_PNGWRITER_H
#define KORVEL_DRAWING_IMAGE_PNGWRITER_H

#include "drawing/image/ImagePixels.h"
#include "drawing/image/IWriteImageData.h"

#include <cstddef>
#include <cstdint>

namespace korvel {

// What the palette encoders carry from the image into the file.
struct PaletteEncoderState {
    int32_t transparentColour = -1;  // COLORREF, -1 for none
    int transparentIndex = -1;       // palette index of that colour once quantised
    double opacity = 1.0;
    int resolution = -1;  // dots per inch, -1 for none

    // Opacities outside 0..1 are refused and leave the old value.
    void SetOpacity(double value) {
        if (value >= 0.0 && value <= 1.0) opacity = value;
    }
};

// Image data of at most this many bytes (a row is its width plus one) is
// compressed in one piece; larger images are compressed as they are
// written, which needs no second copy of the image.
constexpr size_t kPngWholeImageBytes = size_t{16} << 20;

// Quantises and writes. With a transparent colour and an opacity below 1,
// every palette entry gets alpha opacity * 255 (255 when the opacity is 0)
// and the transparent entry alpha 0. A resolution above 0 is written as
// pHYs when `writeResolution` is set. The image's pixels are left as they
// were. 1 on success, 0 on failure. `wholeImageBytes` moves the limit
// above (0: always as written).
int WritePng(ImagePixels& pixels, PaletteEncoderState& state, bool interlaced, bool writeResolution,
             IWriteImageData* out, size_t wholeImageBytes = kPngWholeImageBytes);

}  // namespace korvel

#endif
