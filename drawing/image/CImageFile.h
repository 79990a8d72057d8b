// The file an image encoder writes through IWriteImageData. The bytes go to
// a hidden sibling that replaces the real file only on Commit(): a failed
// encoding leaves no partial file and leaves a file of the same name that
// was there before untouched.
#ifndef KORVEL_DRAWING_IMAGE_CIMAGEFILE_H
#define KORVEL_DRAWING_IMAGE_CIMAGEFILE_H

#include "drawing/image/IWriteImageData.h"

#include <cstdio>
#include <string>
#include <string_view>

namespace korvel {

class CImageFile final : public IWriteImageData {
public:
    // IsOpen() tells whether the folder could take a new file.
    explicit CImageFile(std::u16string_view path);
    ~CImageFile() override;
    CImageFile(const CImageFile&) = delete;
    CImageFile& operator=(const CImageFile&) = delete;

    bool IsOpen() const { return file_ != nullptr; }
    bool Write(const void* bytes, uint32_t count) override;
    int Flush() override;
    // Puts the written file in place under its name; false (and no new
    // file) when a write had failed or the file could not be completed.
    bool Commit();

private:
    void Discard();

    std::u16string path_;
    std::u16string temporary_;
    std::FILE* file_ = nullptr;
    bool failed_ = false;
};

}  // namespace korvel

#endif
