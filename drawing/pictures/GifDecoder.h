// The GIF reader of picture markers and fills: the first image of a GIF87a
// or GIF89a file as a packed DIB of 1, 4 or 8 bits per pixel (2, 16 or 256
// colours by the size of the image's colour table). Interlaced images and
// local colour tables are read; extensions (transparency and animation
// among them) are skipped. All state is per call, so pictures may be
// decoded on several threads at once.
//
// A file that is not a GIF, has no colour table, runs out of data before
// the image is complete or holds a code the decoder has not defined yet
// gives no picture. Decoding stops once every pixel of the image is set,
// whatever follows. An end code ends the image also before its last pixel:
// the pixels it never reached keep the index of the screen's background
// colour, or the transparent index when a graphic control extension before
// the image sets one.
#ifndef KORVEL_DRAWING_PICTURES_GIFDECODER_H
#define KORVEL_DRAWING_PICTURES_GIFDECODER_H

#include "drawing/pictures/PackedDib.h"

#include <string_view>

namespace korvel {

PackedDib DecodeGif(const uint8_t* data, size_t size);
PackedDib DecodeGifFile(std::u16string_view path);

}  // namespace korvel

#endif
