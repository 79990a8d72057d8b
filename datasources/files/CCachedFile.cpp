#include "datasources/files/CCachedFile.h"

#include <cstring>
#include <limits>

namespace korvel {

namespace {
constexpr int64_t kMaxOffset = std::numeric_limits<int64_t>::max();
}

CCachedFile::CCachedFile(CSysFile* file, int64_t capacity) : file_(file), capacity_(capacity > 0 ? capacity : 1) {}

void CCachedFile::TakePositionFromFile() {
    if (positionKnown_) return;
    position_ = file_->GetPosition();
    positionKnown_ = true;
}

uint32_t CCachedFile::Read(void* buffer, uint32_t count) {
    TakePositionFromFile();
    if (count == 0) return 0;
    if (position_ < 0 || position_ > kMaxOffset - static_cast<int64_t>(count))
        throw CArchiveException(CArchiveException::badFormat);
    const int64_t last = position_ + count - 1;
    if (windowEnd_ >= 0 && position_ >= windowStart_ && last <= windowEnd_) {
        std::memcpy(buffer, window_.get() + (position_ - windowStart_), count);
        position_ += count;
        return count;
    }
    file_->Seek(position_, CSysFile::begin);
    if (static_cast<int64_t>(count) <= capacity_) {
        EmptyWindow();
        if (!window_) window_ = std::make_unique<uint8_t[]>(static_cast<size_t>(capacity_));
        int64_t want = capacity_;
        if (position_ > kMaxOffset - want) want = kMaxOffset - position_;
        const uint32_t got = RawRead(window_.get(), static_cast<uint32_t>(want));
        if (got == 0) return 0;
        windowStart_ = position_;
        windowEnd_ = position_ + got - 1;
        const uint32_t copied = std::min(count, got);
        std::memcpy(buffer, window_.get(), copied);
        position_ += copied;
        return copied;
    }
    const uint32_t got = RawRead(buffer, count);
    position_ += got;
    return got;
}

void CCachedFile::Write(const void*, uint32_t) { throw CNotSupportedException(); }

int64_t CCachedFile::Seek(int64_t offset, int origin) {
    TakePositionFromFile();
    switch (origin) {
        case CSysFile::begin: position_ = offset; break;
        case CSysFile::current:
            // A position past the 64-bit range is no position at all.
            if (__builtin_add_overflow(position_, offset, &position_)) throw CArchiveException(CArchiveException::badFormat);
            break;
        default: throw CNotSupportedException();
    }
    return position_;
}

void CCachedFile::Flush() { throw CNotSupportedException(); }

void CCachedFile::Abort() {
    EmptyWindow();
    file_->Abort();
}

void CCachedFile::Close() {
    EmptyWindow();
    file_->Close();
}

void CCachedFile::SetLength(int32_t length) {
    EmptyWindow();
    file_->SetLength(static_cast<int64_t>(length));
}

uint32_t CCachedFile::RawRead(void* buffer, uint32_t count) { return file_->Read(buffer, count); }

}  // namespace korvel
