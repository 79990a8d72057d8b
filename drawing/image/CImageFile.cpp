#include "drawing/image/CImageFile.h"

#include "platform/kernel/FileSystem.h"

namespace korvel {

CImageFile::CImageFile(std::u16string_view path) : path_(path) {
    if (path.empty()) return;
    temporary_ = kernel::CreateTemporarySibling(path);
    if (temporary_.empty()) return;
    file_ = std::fopen(kernel::OsPath(temporary_).c_str(), "wb");
    if (!file_) Discard();
}

CImageFile::~CImageFile() { Discard(); }

void CImageFile::Discard() {
    if (file_) std::fclose(file_);
    file_ = nullptr;
    if (!temporary_.empty()) kernel::RemoveFile(temporary_);
    temporary_.clear();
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

bool CImageFile::Commit() {
    if (!file_) return false;
    bool closed = std::fclose(file_) == 0;
    file_ = nullptr;
    if (closed && !failed_ && kernel::RenameOver(temporary_, path_)) {
        temporary_.clear();
        return true;
    }
    Discard();
    return false;
}

}  // namespace korvel
