// The memory sink behind ICMap.Image: encoded bytes collect here and leave
// as a byte-array VARIANT.
#ifndef KORVEL_DRAWING_IMAGE_CIMAGEMEMFILE_H
#define KORVEL_DRAWING_IMAGE_CIMAGEMEMFILE_H

#include "drawing/image/IWriteImageData.h"

#include <korvel/automation.h>

#include <cstdint>
#include <vector>

namespace korvel {

class MapImage;

class CImageMemFile final : public IWriteImageData {
public:
    bool Write(const void* bytes, uint32_t count) override;
    int Flush() override { return 1; }

    const uint8_t* Data() const { return bytes_.data(); }
    size_t Length() const { return bytes_.size(); }

    // Encodes the image in its format into memory and hands the bytes out
    // as VT_ARRAY | VT_UI1. 0 (and an empty VARIANT) when the encoding
    // fails or gives no bytes, or the array cannot be made.
    static int ToVariant(MapImage& image, VARIANT* out);

private:
    std::vector<uint8_t> bytes_;
};

}  // namespace korvel

#endif
