// Why a raster reader refused a file, in the texts the file openers share,
// for the Map's FileError.
#ifndef KORVEL_DRAWING_RASTER_RASTERREFUSAL_H
#define KORVEL_DRAWING_RASTER_RASTERREFUSAL_H

#include "platform/kernel/FileSystem.h"

#include <string>
#include <string_view>

namespace korvel {

// "<path> was not found." when nothing is at the path (in any letter case),
// else "<path> has a bad format.". An "ecwp:" address is never missing.
std::u16string RasterFileRefusal(std::u16string_view path);

// Sets `refusal`, when given, to the reason a file opener gave for a file
// it refused for what it is or for its size ("<path>: is a pipe."); other
// failures (nothing there) leave it as it was. True when it was such a
// refusal.
bool KeepFileRefusal(const kernel::FileError& why, std::u16string* refusal);

// Sets `refusal`, when given, to "<worldFile> has a bad format.".
void RefuseForWorldFile(std::u16string_view worldFile, std::u16string* refusal);

}  // namespace korvel

#endif
