// The file under every binary reader and writer of the system's own formats:
// an operating-system file opened by the framework's open flags, with the
// name kept exactly as given (not resolved to a full path).
//
// Failures raise CFileException carrying errno and the file name, except
// Open, which reports into the exception object it is given.
#ifndef KORVEL_DATASOURCES_FILES_CSYSFILE_H
#define KORVEL_DATASOURCES_FILES_CSYSFILE_H

#include "geometry/common/Exceptions.h"
#include "platform/kernel/FileSystem.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace korvel {

// The exception for a file refused for what it is or for its size:
// "<name>: <reason>." (the reason as "is a pipe", "is larger than 4096
// bytes").
CFileException RefusedFileException(std::u16string_view name, int osError, std::u16string_view reason);
// RefusedFileException for a file larger than `mostBytes`, which its format
// cannot hold.
CFileException TooLargeFileException(std::u16string_view name, int64_t mostBytes);
// The exception for a failure kernel::OpenRegularFile or ReadRegularFile
// reported on `name`.
CFileException FileExceptionFrom(const kernel::FileError& why, std::u16string_view name);

class CSysFile {
public:
    // Open flags. The access mode is in the low two bits; the share bits
    // (0x70) are accepted but cannot be enforced here, so writers that must
    // not disturb readers write a sibling and rename it into place.
    enum OpenFlags : uint32_t {
        modeRead = 0x0000,
        modeWrite = 0x0001,
        modeReadWrite = 0x0002,
        shareExclusive = 0x0010,
        shareDenyWrite = 0x0020,
        shareDenyRead = 0x0030,
        shareDenyNone = 0x0040,
        modeNoInherit = 0x0080,
        modeCreate = 0x1000,
        modeNoTruncate = 0x2000,
        osNoBuffer = 0x10000,
        osWriteThrough = 0x20000,
        osRandomAccess = 0x40000,
        osSequentialScan = 0x80000,
    };
    enum SeekOrigin : int { begin = 0, current = 1, end = 2 };

    CSysFile() = default;
    // Closes the file, ignoring errors.
    ~CSysFile();
    CSysFile(const CSysFile&) = delete;
    CSysFile& operator=(const CSysFile&) = delete;

    // Opens (or with modeCreate creates, truncating unless modeNoTruncate)
    // the file. On failure answers false and, when `error` is given, stores
    // the errno value, its cause and the file name there. Opening an open
    // file closes it first.
    bool Open(std::u16string_view name, uint32_t flags, CFileException* error = nullptr);
    // Writes and reads through a duplicate of an open descriptor (one that
    // kernel::ReplaceFileWith hands out), named `name` in its errors; the
    // descriptor itself stays the caller's. False (errno) when it cannot be
    // duplicated.
    bool OpenDescriptor(int descriptor, std::u16string_view name);
    [[nodiscard]] bool IsOpen() const { return fd_ >= 0; }

    // Reads up to `count` bytes; fewer only at the end of the file.
    uint32_t Read(void* buffer, uint32_t count);
    // Reads up to `count` bytes at `offset` (fewer only at the end of the
    // file) and leaves the file's position where it was.
    uint32_t ReadAt(int64_t offset, void* buffer, uint32_t count);
    void Write(const void* buffer, uint32_t count);
    int64_t Seek(int64_t offset, int origin);
    [[nodiscard]] int64_t GetPosition() const;
    [[nodiscard]] int64_t GetLength() const;
    // The length of a regular file; nothing for pipes, devices and other
    // files whose size does not bound what a read brings.
    [[nodiscard]] std::optional<int64_t> GetRegularFileLength() const;
    void SetLength(int64_t length);
    void Flush();
    // Raises when the system reports an error on closing (the file is closed
    // all the same).
    void Close();
    // Closes without raising.
    void Abort() noexcept;

    [[nodiscard]] const std::u16string& GetFilePath() const { return name_; }
    void SetFilePath(std::u16string_view name) { name_ = name; }

private:
    [[noreturn]] void RaiseError(int osError) const;

    int fd_ = -1;
    std::u16string name_;
};

// Runs `write` over a CSysFile on a duplicate of `descriptor` (one that
// kernel::ReplaceFileWith hands out), named `name` in its errors, and closes
// it: true when both succeeded. A file exception becomes false with its
// errno, so that the replacement reports why (a full disk, a file-size
// limit, a pipe whose reader left); other exceptions pass.
bool WriteThroughDescriptor(int descriptor, std::u16string_view name, const std::function<bool(CSysFile&)>& write);

// The last-write time of a path; nothing when it cannot be examined.
bool GetLastWriteTime(std::u16string_view path, std::chrono::system_clock::time_point* time);
bool SetLastWriteTime(std::u16string_view path, std::chrono::system_clock::time_point time);

}  // namespace korvel

#endif
