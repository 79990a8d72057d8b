/*
 * Passes an encoder's bytes to a buffered stream and remembers a failure, after which further
 * writes are refused. SaveImageFile runs the encoder on such a stream and needs both the encoder
 * and Finish to succeed.
 */
#include "drawing/image/CImageFile.h"

#include "platform/kernel/FileSystem.h"

#include <cerrno>
#include <unistd.h>

namespace korvel {

CImageFile::CImageFile(int descriptor) {
    // fclose closes its descriptor too, so the stream gets a duplicate.
    const int own = descriptor >= 0 ? dup(descriptor) : -1;
    if (own >= 0) file_ = fdopen(own, "wb");
    if (!file_) {
        if (own >= 0) close(own);
        failed_ = true;
    }
}

CImageFile::~CImageFile() {
    if (file_) std::fclose(file_);
}

bool CImageFile::Write(const void* bytes, uint32_t count) {
    if (!file_ || failed_) return false;
    if (count > 0 && std::fwrite(bytes, 1, count, file_) != count) failed_ = true;
    return !failed_;
}

int CImageFile::Flush() {
    if (!file_ || failed_) return 0;
    if (std::fflush(file_) != 0) failed_ = true;
    return failed_ ? 0 : 1;
}

bool CImageFile::Finish() {
    if (!file_) return false;
    std::FILE* file = file_;
    // Cleared before closing, so the destructor cannot close the stream a second time.
    file_ = nullptr;
    const int saved = errno;
    // Buffered bytes may be written only now, so a full disk can first show up here.
    const bool closed = std::fclose(file) == 0;
    if (closed && !failed_) errno = saved;
    return closed && !failed_;
}

int SaveImageFile(std::u16string_view path, const std::function<int(IWriteImageData*)>& encode) {
    return kernel::ReplaceFileWith(path,
                                   [&encode](int descriptor) {
                                       CImageFile file(descriptor);
                                       return encode(&file) != 0 && file.Finish();
                                   })
               ? 1
               : 0;
}

}  // namespace korvel
