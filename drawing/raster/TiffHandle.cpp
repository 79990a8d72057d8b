/*
 * Opens TIFFs from disk or memory with their messages silenced, and reads their GeoTIFF placement.
 * Both open functions first register the GeoTIFF tags, then pass libtiff a short-lived set of
 * options carrying the silent handlers. For memory, a small cursor object stands in for the file
 * and is freed by the close callback.
 */
#include "drawing/raster/TiffHandle.h"

#include "platform/kernel/FileSystem.h"

#include <geotiff/geotiff.h>
#include <geotiff/geovalues.h>
#include <geotiff/xtiffio.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>
#include <unistd.h>

namespace korvel {

namespace {

// Returning 1 tells libtiff that the message is dealt with, so it does not go on to the
// process-wide handler.
int Quiet(TIFF*, void*, const char*, const char*, va_list) { return 1; }

// libtiff copies the handlers into the handle as it opens, so the options can be freed when the
// opening function returns.
struct TiffOptions {
    TIFFOpenOptions* options;
    TiffOptions() : options(TIFFOpenOptionsAlloc()) {
        TIFFOpenOptionsSetErrorHandlerExtR(options, Quiet, nullptr);
        TIFFOpenOptionsSetWarningHandlerExtR(options, Quiet, nullptr);
    }
    ~TiffOptions() { TIFFOpenOptionsFree(options); }
};

// Has to run before a handle is opened, because libtiff adds the extra tags while it sets up a
// directory.
void RegisterGeoTiffTags() {
    static std::once_flag once;
    std::call_once(once, [] { XTIFFInitialize(); });
}

struct MemoryFile {
    const uint8_t* data;
    toff_t size;
    toff_t at = 0;
};

tmsize_t MemoryRead(thandle_t h, void* buffer, tmsize_t count) {
    auto* file = static_cast<MemoryFile*>(h);
    // A seek may go past the end, where the unsigned subtraction below would wrap to a huge count.
    // Near the end the read is short: 20 bytes asked for at position 90 of 100 give 10.
    if (count <= 0 || file->at >= file->size) return 0;
    const toff_t n = std::min<toff_t>(static_cast<toff_t>(count), file->size - file->at);
    std::memcpy(buffer, file->data + file->at, n);
    file->at += n;
    return static_cast<tmsize_t>(n);
}
tmsize_t MemoryWrite(thandle_t, void*, tmsize_t) { return 0; }
toff_t MemorySeek(thandle_t h, toff_t offset, int whence) {
    auto* file = static_cast<MemoryFile*>(h);
    toff_t base = whence == SEEK_CUR ? file->at : whence == SEEK_END ? file->size : 0;
    file->at = base + offset;
    return file->at;
}
int MemoryClose(thandle_t h) {
    delete static_cast<MemoryFile*>(h);
    return 0;
}
toff_t MemorySize(thandle_t h) { return static_cast<MemoryFile*>(h)->size; }
// Reports that mapping is unavailable, so libtiff goes through MemoryRead.
int NoMap(thandle_t, void**, toff_t*) { return 0; }
void NoUnmap(thandle_t, void*, toff_t) {}

}  // namespace

TiffHandle OpenQuietTiff(std::u16string_view path, kernel::FileError* why) {
    RegisterGeoTiffTags();
    const int fd = kernel::OpenRegularFile(path, why);
    if (fd < 0) return TiffHandle();
    TiffOptions options;
    // The handle closes the descriptor; a file libtiff refuses leaves it ours.
    TIFF* tif = TIFFFdOpenExt(fd, kernel::OsPath(path).c_str(), "rbu", options.options);
    if (!tif) close(fd);
    return TiffHandle(tif);
}

TiffHandle OpenQuietTiffInMemory(const uint8_t* data, size_t size) {
    RegisterGeoTiffTags();
    TiffOptions options;
    auto* file = new MemoryFile{data, size};
    TIFF* tif = TIFFClientOpenExt("memory", "rm", file, MemoryRead, MemoryWrite, MemorySeek, MemoryClose, MemorySize,
                                  NoMap, NoUnmap, options.options);
    // A failed open does not call the close procedure: the client handle
    // is still ours. An open handle closes it through MemoryClose.
    if (!tif) delete file;
    return TiffHandle(tif);
}

bool ReadGeoTiffTags(TIFF* tif, Georeference* georeference) {
    uint16_t tieCount = 0;
    uint16_t scaleCount = 0;
    double* tiepoints = nullptr;
    double* scale = nullptr;
    // A tiepoint is six numbers, the raster position I, J, K and then the world position X, Y, Z.
    // The arrays belong to libtiff and must not be freed here.
    if (!TIFFGetField(tif, TIFFTAG_GEOTIEPOINTS, &tieCount, &tiepoints) || tieCount < 6 || !tiepoints) return false;
    if (!TIFFGetField(tif, TIFFTAG_GEOPIXELSCALE, &scaleCount, &scale) || scaleCount < 2 || !scale) return false;
    // Filled in apart from the caller's object, which therefore keeps its values when a tag is
    // missing.
    Georeference read;
    read.xCell = std::fabs(scale[0]);
    read.yCell = std::fabs(scale[1]);
    // Steps back from the tiepoint to pixel (0, 0): raster (10, 20) at world (500, 900) with a
    // scale of 2 gives origin (480, 940).
    read.xOrigin = tiepoints[3] - scale[0] * tiepoints[0];
    read.yOrigin = tiepoints[4] + scale[1] * tiepoints[1];
    if (GTIF* keys = GTIFNew(tif)) {
        unsigned short rasterType = 0;
        // With cells of 2, a pixel-centre origin of (480, 940) becomes the corner (479, 941),
        // which the sampling code expects.
        if (GTIFKeyGetSHORT(keys, GTRasterTypeGeoKey, &rasterType, 0, 1) == 1 && rasterType == RasterPixelIsPoint) {
            read.xOrigin -= read.xCell / 2;
            read.yOrigin += read.yCell / 2;
        }
        GTIFFree(keys);
    }
    *georeference = read;
    return true;
}

}  // namespace korvel
