// A read-only byte source over a file with a read-ahead window.
//
// The window holds up to `capacity` bytes starting at the first position
// read after it was last emptied; reads inside it cost a copy, others refill
// it from the file at the current position, and reads larger than the
// window bypass it. The underlying file is not owned: its creator closes it.
//
// Over a regular file the window is filled on demand: a refill takes the
// window's extent from the file's length but reads only the pages the
// caller asked for, and later reads inside the window bring in more as they
// reach it, page by page, or for a read well past the bytes held, only the
// blocks it needs. Records read here and
// there in a large file thus cost a page or two each instead of a whole
// window; once a reader has gone through a whole window, later windows are
// read whole until one is left after its first page. These fills read at the window's offsets without moving
// the underlying file's position. Bytes once brought in are
// served from memory, as with a window read at once; should the file have
// shrunk before the rest is brought in, the window ends where the file now
// ends.
#ifndef KORVEL_DATASOURCES_FILES_CCACHEDFILE_H
#define KORVEL_DATASOURCES_FILES_CCACHEDFILE_H

#include "datasources/files/CSysFile.h"
#include "geometry/IFile.h"

#include <cstdint>
#include <algorithm>
#include <memory>
#include <vector>

namespace korvel {

class CCachedFile : public IFile {
public:
    CCachedFile(CSysFile* file, int64_t capacity);
    ~CCachedFile() override = default;
    CCachedFile(const CCachedFile&) = delete;
    CCachedFile& operator=(const CCachedFile&) = delete;

    // A negative position, or one where the read would pass 2^63, raises
    // CArchiveException (bad format). Reading 0 bytes answers 0.
    uint32_t Read(void* buffer, uint32_t count) override;
    // Not supported: raises CNotSupportedException.
    void Write(const void* buffer, uint32_t count) override;
    // Origin 0 (begin) or 1 (current); others raise CNotSupportedException.
    // Moves only the position: the file is sought when data is read.
    int64_t Seek(int64_t offset, int origin) override;
    // Not supported: raises CNotSupportedException.
    void Flush() override;
    void Abort() override;
    void Close() override;
    void SetLength(int32_t length) override;
    // Reads straight from the file at the file's own position.
    uint32_t RawRead(void* buffer, uint32_t count) override;

    // The window as [start, end], end inclusive; end is -1 when empty.
    [[nodiscard]] int64_t WindowStart() const { return windowStart_; }
    [[nodiscard]] int64_t WindowEnd() const { return windowEnd_; }

protected:
    // How a refill brings in the window. Filling on demand reads the file
    // directly at the window's offsets, bypassing RawRead; a variant whose
    // raw reads transform the bytes (deciphering) must fill the whole window
    // with one raw read, since only that read knows what it can deliver.
    enum class FillPolicy { onDemand, wholeWindow };
    CCachedFile(CSysFile* file, int64_t capacity, FillPolicy policy);

    CSysFile* file_;

private:
    void EmptyWindow() {
        windowStart_ = 0;
        windowEnd_ = -1;
        heldEnd_ = 0;
        usedEnd_ = 0;
        if (blocksUsed_) {
            std::fill(blocks_.begin(), blocks_.end(), false);
            blocksUsed_ = false;
        }
    }
    void TakePositionFromFile();
    // Sets the window at the position and copies up to `count` bytes out.
    uint32_t Refill(void* buffer, uint32_t count);
    // Reads on from the held bytes of the window so that they reach `last`.
    void BringIn(int64_t last);
    // Brings in the blocks of [first, last] not yet held, past the held
    // bytes; false when the file ends before them.
    bool BringInBlocks(int64_t first, int64_t last);
    uint32_t CopyOut(void* buffer, uint32_t count);

    int64_t capacity_;
    std::unique_ptr<uint8_t[]> window_;
    int64_t windowStart_ = 0;
    int64_t windowEnd_ = -1;
    // The bytes [windowStart_, heldEnd_) of the window are in the buffer.
    int64_t heldEnd_ = 0;
    FillPolicy policy_;
    // The file's length when last taken; -1 before. A window is set by it
    // and the length is taken again only when the window would pass it.
    int64_t lengthSeen_ = -1;
    // Set once a reader has come back for more of a window filled on
    // demand: reads are dense enough for whole windows to pay.
    bool readsAhead_ = false;
    // Blocks of the window past its held bytes brought in on their own.
    std::vector<bool> blocks_;
    bool blocksUsed_ = false;
    // The end of the bytes of this window handed out so far.
    int64_t usedEnd_ = 0;
    bool positionKnown_ = false;
    int64_t position_ = 0;
};

}  // namespace korvel

#endif
