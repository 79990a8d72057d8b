// libtiff handles that report nothing: each handle gets error and warning
// handlers of its own that drop the messages, so other users of libtiff in
// the process (GDAL among them) keep their handlers. The GeoTIFF tags are
// registered with libtiff once per process.
#ifndef KORVEL_DRAWING_RASTER_TIFFHANDLE_H
#define KORVEL_DRAWING_RASTER_TIFFHANDLE_H

#include "drawing/raster/WorldFile.h"
#include "platform/kernel/FileSystem.h"

#include <tiffio.h>

#include <cstddef>

#include <memory>
#include <string_view>

namespace korvel {

struct TiffCloser {
    void operator()(TIFF* tif) const { TIFFClose(tif); }
};
using TiffHandle = std::unique_ptr<TIFF, TiffCloser>;

// Opens a file for reading (libtiff's "rb" plus "u": no memory mapping).
// Only a regular file is opened; `why`, when given, tells why another was
// refused.
TiffHandle OpenQuietTiff(std::u16string_view path, kernel::FileError* why = nullptr);
// Reads a TIFF held in memory; the bytes must outlive the handle.
TiffHandle OpenQuietTiffInMemory(const uint8_t* data, size_t size);

// The georeferencing of the current directory's GeoTIFF tags: the first
// tiepoint with the pixel scale (x origin = X - Sx * I, y origin = Y + Sy *
// J, cells |Sx| and |Sy|), moved by half a cell up and left when the raster
// type says the tiepoint is a pixel's centre. False without both tags.
bool ReadGeoTiffTags(TIFF* tif, Georeference* georeference);

}  // namespace korvel

#endif
