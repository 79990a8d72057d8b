/*
 * Turns a read at an arbitrary byte offset of an enciphered file into block-aligned reads and
 * hands out plain bytes. RawRead serves a request in up to three parts, a partial first block, a
 * run of whole blocks and a partial last block. The single-block parts go through the two member
 * buffers, while the run is deciphered in the caller's memory.
 */
#include "datasources/files/CEncCachedFile.h"

#include "geometry/common/Exceptions.h"

#include <cstring>

namespace korvel {

namespace {
constexpr int64_t kBlock = static_cast<int64_t>(Crypt::kBlockSize);
[[noreturn]] void DataCorrupted() { ThrowGenericError(u"Data corrupted."); }
}  // namespace

CEncCachedFile::CEncCachedFile(CSysFile* file, int64_t capacity, std::u16string_view password)
    : CCachedFile(file, capacity, FillPolicy::wholeWindow) {
    // The 0 asks for a deciphering context only, as nothing is written here.
    crypt_.SetKey(password, 0);
}

uint32_t CEncCachedFile::RawRead(void* buffer, uint32_t count) {
    auto* out = static_cast<uint8_t*>(buffer);
    const int64_t start = file_->GetPosition();
    uint32_t delivered = 0;

    // A head that starts inside a block: decipher that block and take its
    // tail.
    const int64_t aligned = start - start % kBlock;
    // With 16-byte blocks, a read of 40 bytes at 37 deciphers the block at 32, skips 5 bytes and
    // delivers 11; the whole-block step then takes 16 and the tail 13.
    if (start != aligned && count > 0) {
        file_->Seek(aligned, CSysFile::begin);
        std::memset(cipherBlock_, 0, sizeof cipherBlock_);
        if (file_->Read(cipherBlock_, Crypt::kBlockSize) == 0) return 0;
        if (!crypt_.DecryptBlock(cipherBlock_, Crypt::kBlockSize, plainBlock_)) DataCorrupted();
        const int64_t skip = start - aligned;
        delivered = static_cast<uint32_t>(std::min<int64_t>(count, kBlock - skip));
        std::memcpy(out, plainBlock_ + skip, delivered);
    }

    // Whole blocks straight into the caller's buffer.
    const uint32_t remaining = count - delivered;
    if (remaining >= Crypt::kBlockSize) {
        file_->Seek(start + delivered, CSysFile::begin);
        const uint32_t want = remaining - remaining % Crypt::kBlockSize;
        const uint32_t got = file_->Read(out + delivered, want);
        const uint32_t whole = got - got % Crypt::kBlockSize;
        // Input and output are the same memory, which the cipher accepts when both start at the
        // same address. Only complete blocks count as delivered.
        if (whole > 0 && !crypt_.DecryptBlocks(out + delivered, whole, out + delivered)) DataCorrupted();
        delivered += whole;
        // A short read ends the call.
        if (got < want) return delivered;
    }

    // A tail shorter than a block.
    const uint32_t rest = count - delivered;
    if (rest > 0) {
        file_->Seek(start + delivered, CSysFile::begin);
        std::memset(cipherBlock_, 0, sizeof cipherBlock_);
        if (file_->Read(cipherBlock_, Crypt::kBlockSize) == 0) return delivered;
        if (!crypt_.DecryptBlock(cipherBlock_, Crypt::kBlockSize, plainBlock_)) DataCorrupted();
        std::memcpy(out + delivered, plainBlock_, rest);
        delivered += rest;
    }
    return delivered;
}

}  // namespace korvel
