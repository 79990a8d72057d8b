#include "datasources/files/CCachedFile.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <optional>

namespace korvel {

namespace {
constexpr int64_t kMaxOffset = std::numeric_limits<int64_t>::max();
// The unit in which a window filled on demand is brought in.
constexpr int64_t kPage = 4096;
// The unit in which a read far past the held bytes of a window is brought
// in on its own, leaving the bytes in between unread.
constexpr int64_t kBlock = 512;
}  // namespace

CCachedFile::CCachedFile(CSysFile* file, int64_t capacity) : CCachedFile(file, capacity, FillPolicy::onDemand) {}

CCachedFile::CCachedFile(CSysFile* file, int64_t capacity, FillPolicy policy)
    : file_(file), capacity_(capacity > 0 ? capacity : 1), policy_(policy) {}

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
        // A record further on in the window, read here and there: only its
        // blocks, not everything up to it.
        if (last >= heldEnd_ && !readsAhead_ && position_ >= heldEnd_ + kPage && policy_ == FillPolicy::onDemand &&
            BringInBlocks(position_, last))
            return CopyOut(buffer, count);
        if (last >= heldEnd_) BringIn(last);
        // Not held after all when the file has shrunk since the refill; the
        // refill below then reads what the file has now.
        if (last < heldEnd_) return CopyOut(buffer, count);
    }
    if (static_cast<int64_t>(count) <= capacity_) return Refill(buffer, count);
    file_->Seek(position_, CSysFile::begin);
    const uint32_t got = RawRead(buffer, count);
    position_ += got;
    return got;
}

uint32_t CCachedFile::Refill(void* buffer, uint32_t count) {
    // Whole windows pay once a reader has gone through a window to its
    // end, and stop paying when one is left after a page's worth.
    if (windowEnd_ >= 0 && usedEnd_ > windowEnd_) readsAhead_ = true;
    if (readsAhead_ && windowEnd_ >= 0 && usedEnd_ - windowStart_ <= kPage) readsAhead_ = false;
    EmptyWindow();
    if (!window_) window_ = std::make_unique<uint8_t[]>(static_cast<size_t>(capacity_));
    int64_t want = capacity_;
    if (position_ > kMaxOffset - want) want = kMaxOffset - position_;
    if (policy_ == FillPolicy::onDemand && position_ + want > lengthSeen_) {
        // The window would reach past the end as last seen: look again, the
        // file may have grown.
        const std::optional<int64_t> length = file_->GetRegularFileLength();
        // Pipes and devices have no length to set the window by.
        if (!length) policy_ = FillPolicy::wholeWindow;
        lengthSeen_ = length.value_or(-1);
    }
    if (policy_ == FillPolicy::onDemand) {
        if (lengthSeen_ <= position_) return 0;
        want = std::min(want, lengthSeen_ - position_);
        windowStart_ = heldEnd_ = position_;
        windowEnd_ = position_ + want - 1;
        BringIn(position_ + count - 1);
        const int64_t got = heldEnd_ - windowStart_;
        if (got == 0) {
            EmptyWindow();
            return 0;
        }
        return CopyOut(buffer, static_cast<uint32_t>(std::min<int64_t>(count, got)));
    }
    file_->Seek(position_, CSysFile::begin);
    const uint32_t got = RawRead(window_.get(), static_cast<uint32_t>(want));
    if (got == 0) return 0;
    windowStart_ = position_;
    windowEnd_ = position_ + got - 1;
    heldEnd_ = windowEnd_ + 1;
    return CopyOut(buffer, std::min(count, got));
}

void CCachedFile::BringIn(int64_t last) {
    // windowEnd_ < kMaxOffset, so the sum below cannot overflow.
    const int64_t limit = windowEnd_ + 1;
    int64_t target = limit;
    if (!readsAhead_) {
        // Whole pages up to the read, as the next read may well be far
        // away.
        target = last + 1;
        const int64_t partial = target % kPage;
        if (target >= limit) {
            target = limit;
        } else if (partial != 0) {
            target = limit - target < kPage - partial ? limit : target + (kPage - partial);
        }
    }
    const auto want = static_cast<uint32_t>(target - heldEnd_);
    const uint32_t got = file_->ReadAt(heldEnd_, window_.get() + (heldEnd_ - windowStart_), want);
    heldEnd_ += got;
    if (got < want) {
        // The file has shrunk since its length was taken.
        windowEnd_ = heldEnd_ - 1;
        lengthSeen_ = -1;
    }
}

bool CCachedFile::BringInBlocks(int64_t first, int64_t last) {
    const size_t firstBlock = static_cast<size_t>((first - windowStart_) / kBlock);
    const size_t lastBlock = static_cast<size_t>((last - windowStart_) / kBlock);
    if (blocks_.size() <= lastBlock) blocks_.resize(static_cast<size_t>(capacity_ / kBlock) + 1, false);
    for (size_t block = firstBlock; block <= lastBlock;) {
        if (blocks_[block]) {
            ++block;
            continue;
        }
        size_t end = block;
        while (end < lastBlock && !blocks_[end + 1]) ++end;
        const int64_t from = windowStart_ + static_cast<int64_t>(block) * kBlock;
        const int64_t to = std::min(windowStart_ + static_cast<int64_t>(end + 1) * kBlock, windowEnd_ + 1);
        const auto want = static_cast<uint32_t>(to - from);
        if (file_->ReadAt(from, window_.get() + (from - windowStart_), want) < want) return false;  // shrunk: refill
        for (size_t b = block; b <= end; ++b) blocks_[b] = true;
        blocksUsed_ = true;
        block = end + 1;
    }
    return true;
}

uint32_t CCachedFile::CopyOut(void* buffer, uint32_t count) {
    std::memcpy(buffer, window_.get() + (position_ - windowStart_), count);
    position_ += count;
    usedEnd_ = std::max(usedEnd_, position_);
    return count;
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
    lengthSeen_ = -1;
    file_->SetLength(static_cast<int64_t>(length));
}

uint32_t CCachedFile::RawRead(void* buffer, uint32_t count) { return file_->Read(buffer, count); }

}  // namespace korvel
