// A read-only byte source: the cached file readers of the data sources and
// the byte-array reader of the ShapeData blob implement it. It lives here,
// below the data sources, because shapes read their own records from it.
#ifndef KORVEL_GEOMETRY_IFILE_H
#define KORVEL_GEOMETRY_IFILE_H

#include <cstdint>

namespace korvel {

struct IFile {
    // Reads from the current position and advances it; answers the bytes
    // read, fewer than asked at the end of the data.
    virtual uint32_t Read(void* buffer, uint32_t count) = 0;
    virtual void Write(const void* buffer, uint32_t count) = 0;
    // origin 0 is the beginning, 1 the current position; answers the new
    // position.
    virtual int64_t Seek(int64_t offset, int origin) = 0;
    virtual void Flush() = 0;
    // Does not close or delete the underlying file.
    virtual ~IFile() = default;
    virtual void Abort() = 0;
    virtual void Close() = 0;
    virtual void SetLength(int32_t length) = 0;
    // Reads straight from the underlying file at its own position.
    virtual uint32_t RawRead(void* buffer, uint32_t count) = 0;
};

}  // namespace korvel

#endif
