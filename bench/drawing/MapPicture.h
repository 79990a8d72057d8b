// A deterministic map-like picture: land-use polygons, roads, and a
// half-transparent layer blended over them, as renders produce.
#ifndef KORVEL_BENCH_DRAWING_MAPPICTURE_H
#define KORVEL_BENCH_DRAWING_MAPPICTURE_H

#include "drawing/image/MapImage.h"

#include <string>

namespace korvel::bench {

// Draws into a new image of the size; false when it cannot be created.
bool DrawMapPicture(MapImage& image, int width, int height);

// The image as a binary PPM file (for command-line peers).
bool WritePpm(MapImage& image, const std::string& path);

}  // namespace korvel::bench

#endif
