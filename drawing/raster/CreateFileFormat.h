// The body every creator in CFileFormat.h shares.
#ifndef KORVEL_DRAWING_RASTER_CREATEFILEFORMAT_H
#define KORVEL_DRAWING_RASTER_CREATEFILEFORMAT_H

#include <korvel/rasterformat.h>

#include <new>

namespace korvel {

// A new Reader opened on `path` into *format. False, with nothing left
// behind and *format untouched, for a null argument, when memory runs out
// or when Reader::Open refuses the file. Reader's Close deletes it. Further
// arguments go to Reader::Open after the path.
template <class Reader, class... Extra>
bool CreateFileFormat(const char16_t* path, CFileFormat** format, Extra... extra) {
    if (!path || !format) return false;
    auto* reader = new (std::nothrow) Reader();
    if (!reader) return false;
    if (!reader->Open(path, extra...)) {
        reader->Close();
        return false;
    }
    *format = reader;
    return true;
}

}  // namespace korvel

#endif
