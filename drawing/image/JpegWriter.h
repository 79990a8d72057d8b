// JPEG output of a map image (baseline JFIF through libjpeg).
#ifndef KORVEL_DRAWING_IMAGE_JPEGWRITER_H
#define KORVEL_DRAWING_IMAGE_JPEGWRITER_H

#include "drawing/image/ImagePixels.h"
#include "drawing/image/IWriteImageData.h"

namespace korvel {

struct JpegOptions {
    int quality = 80;     // outside 1..100 means 85
    int smoothing = 0;    // outside 0..100 means 0
    int resolution = -1;  // dots per inch written into JFIF when > 0
};

// 1 on success, 0 on any failure (nothing is thrown).
int WriteJpeg(const ImagePixels& pixels, const JpegOptions& options, IWriteImageData* out);

}  // namespace korvel

#endif
