// PNG and JPEG files as 24-bit packed DIBs without a colour table.
#ifndef KORVEL_DRAWING_PICTURES_PICTUREREADERS_H
#define KORVEL_DRAWING_PICTURES_PICTUREREADERS_H

#include "drawing/pictures/PackedDib.h"

#include <string_view>

namespace korvel {

// Transparent parts are composited over the file's background colour, or
// over white when it names none. Empty when the file cannot be read, and
// at once, before anything is allocated for it, when its image data is too
// short for the size its header declares.
PackedDib ReadPngPicture(std::u16string_view path);
// Grey-scale files become grey 24-bit pixels. Empty on any error.
PackedDib ReadJpegPicture(std::u16string_view path);

}  // namespace korvel

#endif
