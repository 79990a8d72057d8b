// The file an image encoder writes through IWriteImageData: a buffered
// writer over a descriptor that kernel::ReplaceFileWith hands out, so that
// the picture reaches a regular file only once complete and goes straight
// into a pipe or a device. SaveImageFile does both steps.
#ifndef KORVEL_DRAWING_IMAGE_CIMAGEFILE_H
#define KORVEL_DRAWING_IMAGE_CIMAGEFILE_H

#include "drawing/image/IWriteImageData.h"

#include <cstdio>
#include <functional>
#include <string_view>

namespace korvel {

class CImageFile final : public IWriteImageData {
public:
    // Writes to a duplicate of `descriptor`, which stays the caller's.
    explicit CImageFile(int descriptor);
    ~CImageFile() override;
    CImageFile(const CImageFile&) = delete;
    CImageFile& operator=(const CImageFile&) = delete;

    bool Write(const void* bytes, uint32_t count) override;
    int Flush() override;
    // Hands the buffered bytes on; false when any write had failed.
    bool Finish();

private:
    std::FILE* file_ = nullptr;
    bool failed_ = false;
};

// Writes the picture `encode` makes (1 on success) to `path` by the rules
// of kernel::ReplaceFileWith. 1 when the whole picture was written.
int SaveImageFile(std::u16string_view path, const std::function<int(IWriteImageData*)>& encode);

}  // namespace korvel

#endif
