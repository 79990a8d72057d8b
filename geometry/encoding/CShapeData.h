// A byte array read as a file, for shapefile records held in memory.
#ifndef KORVEL_GEOMETRY_ENCODING_CSHAPEDATA_H
#define KORVEL_GEOMETRY_ENCODING_CSHAPEDATA_H

#include "geometry/IFile.h"

#include <cstddef>
#include <cstdint>

namespace korvel {

// Reads copy and advance; a read that would pass the end throws the user
// exception and reads nothing. The bytes are borrowed. Writing and flushing
// do nothing; Seek answers 0 and does not move.
class CShapeData final : public IFile {
public:
    CShapeData(const uint8_t* data, size_t size) : data_(data), size_(size) {}

    uint32_t Read(void* buffer, uint32_t count) override;
    void Write(const void*, uint32_t) override {}
    int64_t Seek(int64_t, int) override { return 0; }
    void Flush() override {}
    void Abort() override {}
    void Close() override {}
    void SetLength(int32_t) override {}
    uint32_t RawRead(void* buffer, uint32_t count) override { return Read(buffer, count); }

private:
    const uint8_t* data_;
    size_t size_;
    size_t position_ = 0;
};

}  // namespace korvel

#endif
