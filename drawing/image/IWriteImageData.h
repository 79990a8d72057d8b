// Where an encoder puts its bytes: a file or memory.
#ifndef KORVEL_DRAWING_IMAGE_IWRITEIMAGEDATA_H
#define KORVEL_DRAWING_IMAGE_IWRITEIMAGEDATA_H

#include <cstdint>

namespace korvel {

class IWriteImageData {
public:
    // False when the bytes could not all be taken; the encoder then fails.
    virtual bool Write(const void* bytes, uint32_t count) = 0;
    // 1 when everything written so far has reached its destination.
    virtual int Flush() = 0;
    virtual ~IWriteImageData() = default;
};

}  // namespace korvel

#endif
