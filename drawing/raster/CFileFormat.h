// The raster readers: CFileFormat and RasterDrawRequest are public (format
// modules implement them, see korvel/rasterformat.h); the library's own
// readers are made by the creators below. Each creator answers false for a
// null argument and for a file its reader cannot open, and then leaves
// nothing behind; on success the caller owns the reader until it calls
// Close.
#ifndef KORVEL_DRAWING_RASTER_CFILEFORMAT_H
#define KORVEL_DRAWING_RASTER_CFILEFORMAT_H

#include <korvel/rasterformat.h>

#include <string>

namespace korvel {

// TIFF and BigTIFF with world files or GeoTIFF tags.
bool CreateTifFormat(const char16_t* path, CFileFormat** format);
// The same, with the reason when the file opens but its samples cannot be
// drawn (`reason` is left alone otherwise).
bool CreateTifFormatWithReason(const char16_t* path, CFileFormat** format, std::u16string* reason);
// JPEG with a ".jgw" world file.
bool CreateGeoJpegFormat(const char16_t* path, CFileFormat** format);
// JPEG 2000 (".jp2" files with a GeoJP2 box for their extent, and raw
// ".j2k"/".jpc" code streams). ECW files and "ecwp:" addresses cannot be
// read here and fail.
bool CreateEcwFormat(const char16_t* path, CFileFormat** format);

}  // namespace korvel

#endif
