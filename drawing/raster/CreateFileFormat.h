// The body every creator in CFileFormat.h shares.
#ifndef KORVEL_DRAWING_RASTER_CREATEFILEFORMAT_H
#define KORVEL_DRAWING_RASTER_CREATEFILEFORMAT_H

#include <korvel/rasterformat.h>

#include "drawing/raster/RasterRefusal.h"

#include <new>
#include <string>

namespace korvel {

// A new Reader opened on `path` into *format. False, with nothing left
// behind and *format untouched, for a null argument, when memory runs out
// or when Reader::Open refuses the file; then `refusal`, when given, holds
// why: the reader's own reason when its Open gives one, else
// RasterFileRefusal. Reader's Close deletes it.
template <class Reader>
bool CreateFileFormat(const char16_t* path, CFileFormat** format, std::u16string* refusal = nullptr) {
    if (!path || !format) return false;
    auto* reader = new (std::nothrow) Reader();
    if (!reader) return false;
    std::u16string why;
    bool opened = false;
    if constexpr (requires { reader->Open(path, &why); })
        opened = reader->Open(path, &why);
    else
        opened = reader->Open(path);
    if (!opened) {
        reader->Close();
        if (refusal) *refusal = why.empty() ? RasterFileRefusal(path) : why;
        return false;
    }
    *format = reader;
    return true;
}

}  // namespace korvel

#endif
