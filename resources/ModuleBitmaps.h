// The module's bitmaps, loaded as new bitmaps the caller deletes
// (DeleteObject):
// - ids 1000-1704: the built-in markers, id 5 (style - 100) + 1000 + size
//   index for styles 100-240 and the sizes 12, 16, 20, 24, 32; 32 bits per
//   pixel, premultiplied, with per-pixel alpha;
// - "LGRAYFILL", "GRAYFILL", "DGRAYFILL": the 8 x 8 monochrome grey fill
//   patterns (0 bits black, 1 bits white).
// Null for any other id or name.
#ifndef KORVEL_RESOURCES_MODULEBITMAPS_H
#define KORVEL_RESOURCES_MODULEBITMAPS_H

#include "platform/gdil/Gdi.h"

#include <cstdint>
#include <string_view>

namespace korvel {

HBITMAP LoadModuleBitmap(uint32_t id);
HBITMAP LoadModuleBitmap(std::u16string_view name);

}  // namespace korvel

#endif
