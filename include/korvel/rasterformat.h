// Raster format modules: how a module adds a raster format to the library.
//
// A module is a shared object named "ef" + a file extension without its dot
// + ".so" ("efxyz.so" for ".xyz" files; the name is matched without regard
// to case) in the folder of libkorvel.so. It exports
//
//     extern "C" bool OpenFormat(const char16_t* path, CFileFormat** format);
//
// which answers true when it opened the file (a NUL-terminated UTF-16 path)
// and stored a reader in *format. The library loads every such module once,
// at the first raster file that needs one, and keeps it loaded until it is
// itself unloaded; readers must be closed before that.
//
// A reader implements CFileFormat with exactly these four virtual
// operations in this order and nothing else virtual (compiled with the
// Itanium C++ ABI, as g++ and clang do on Linux). The library calls Close
// exactly once, after which the reader must have freed itself.
//
// Drawing: the request carries the device context of the render's surface.
// A reader paints into it with the library's exported drawing functions
// (SetDIBitsToDevice, StretchDIBits and the context functions of
// korvel/hostdc.h); the map image pointer is for the library's own readers
// and is opaque to modules.
#ifndef KORVEL_RASTERFORMAT_H
#define KORVEL_RASTERFORMAT_H

#include <korvel/hostdc.h>

#include <cstddef>
#include <cstdint>

namespace korvel {
class MapImage;
}

// One draw of a world window into a rectangle of the device context.
// Little-endian, 72 bytes, laid out for 64-bit pointers.
struct RasterDrawRequest {
    HDC hdc;                     // the drawing surface's context, or null
    korvel::MapImage* image;     // the render's map image, or null (opaque)
    double ymax;                 // the world window: top,
    double xmin;                 //   left,
    double xmax;                 //   right,
    double ymin;                 //   bottom
    int32_t left;                // the device rectangle the window fills
    int32_t top;
    int32_t right;
    int32_t bottom;
    uint8_t transparent;         // 1: leave pixels outside the image alone
    uint8_t reserved[3];
    uint32_t backColor;          // COLORREF 0x00BBGGRR of the map background
};

static_assert(offsetof(RasterDrawRequest, ymax) == 16, "request layout");
static_assert(offsetof(RasterDrawRequest, left) == 48, "request layout");
static_assert(offsetof(RasterDrawRequest, transparent) == 64, "request layout");
static_assert(offsetof(RasterDrawRequest, backColor) == 68, "request layout");
static_assert(sizeof(RasterDrawRequest) == 72, "request layout");

class CFileFormat {
public:
    // The world extent as ymax, xmin, xmax, ymin; false when unknown.
    virtual bool GetExtent(double* extent) = 0;
    // Draws the request's window; true when something was drawn.
    virtual bool Draw(RasterDrawRequest* request) = 0;
    // The colour (0x00BBGGRR) at a world point; -1 outside the image.
    virtual int32_t GetPixelColor(double x, double y) = 0;
    // Releases everything; the reader is gone afterwards.
    virtual void Close() = 0;

protected:
    ~CFileFormat() = default;
};

using OpenFormatFunction = bool (*)(const char16_t* path, CFileFormat** format);

#endif
