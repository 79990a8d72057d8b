// A read-only byte source over a file with a read-ahead window.
//
// The window holds up to `capacity` bytes starting at the first position
// read after it was last emptied; reads inside it cost a copy, others refill
// it from the file at the current position, and reads larger than the
// window bypass it. The underlying file is not owned: its creator closes it.
#ifndef KORVEL_DATASOURCES_FILES_CCACHEDFILE_H
#define KORVEL_DATASOURCES_FILES_CCACHEDFILE_H

#include "datasources/files/CSysFile.h"
#include "geometry/IFile.h"

#include <cstdint>
#include <memory>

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
    CSysFile* file_;

private:
    void EmptyWindow() {
        windowStart_ = 0;
        windowEnd_ = -1;
    }
    void TakePositionFromFile();

    int64_t capacity_;
    std::unique_ptr<uint8_t[]> window_;
    int64_t windowStart_ = 0;
    int64_t windowEnd_ = -1;
    bool positionKnown_ = false;
    int64_t position_ = 0;
};

}  // namespace korvel

#endif
