/*
 * Wraps a POSIX descriptor in blocking calls that either finish the whole request, stop at end of
 * file or throw with the errno and the stored name. Open and OpenDescriptor first drop a
 * descriptor already held, and the other operations work on fd_, where -1 means closed. Read,
 * Write and Seek share the kernel's file position, which ReadAt leaves alone. Close reports a
 * failure while Abort, also used by the destructor, swallows it. The free functions build
 * exceptions for refused files, run a writer over a duplicated descriptor and get or set
 * modification times.
 */
#include "datasources/files/CSysFile.h"

#include "platform/kernel/FileSystem.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace korvel {

CFileException RefusedFileException(std::u16string_view name, int osError, std::u16string_view reason) {
    return CFileException(CFileException::OsErrorToException(osError), osError, name,
                          std::u16string(name) + u": " + std::u16string(reason) + u".");
}

CFileException TooLargeFileException(std::u16string_view name, int64_t mostBytes) {
    return RefusedFileException(name, EFBIG, kernel::FileTooLargeReason(mostBytes));
}

CFileException FileExceptionFrom(const kernel::FileError& why, std::u16string_view name) {
    // A file refused for what it is or for its size has no cause text of
    // its own; the other failures keep theirs ("... was not found.").
    if (why.code == EISDIR || why.code == EINVAL || why.code == EFBIG) {
        const std::u16string prefix = std::u16string(name) + u": ";
        std::u16string_view reason = why.text;
        // The reason may already begin with the name, and RefusedFileException adds it again:
        // "a.dat: is a pipe" is cut to "is a pipe" and comes out as "a.dat: is a pipe.".
        if (reason.starts_with(prefix)) reason.remove_prefix(prefix.size());
        return RefusedFileException(name, why.code, reason);
    }
    return CFileException::FromOsError(why.code, name);
}

CSysFile::~CSysFile() { Abort(); }

bool CSysFile::Open(std::u16string_view name, uint32_t flags, CFileException* error) {
    Abort();
    name_ = name;
    int access = O_RDONLY;
    // Both low bits set (3) falls to the default and opens read-only, and `reading` below agrees.
    switch (flags & 3u) {
        case modeWrite: access = O_WRONLY; break;
        case modeReadWrite: access = O_RDWR; break;
        default: break;
    }
    int osFlags = access;
    if (flags & modeNoInherit) osFlags |= O_CLOEXEC;
    if (flags & modeCreate) {
        osFlags |= O_CREAT;
        if (!(flags & modeNoTruncate)) osFlags |= O_TRUNC;
    }
    if (flags & osWriteThrough) osFlags |= O_DSYNC;
    // Nothing waits in open (a pipe without a writer would hold it for
    // ever) and reading is for regular files only: a pipe or a device
    // would be read without end.
    const bool reading = (flags & 3u) != modeWrite;
    const std::string path = kernel::OsPath(name);
    int fd;
    do {
        fd = ::open(path.c_str(), osFlags | O_NONBLOCK | O_NOCTTY, 0666);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        // errno is saved before anything else runs, since a later call such as close may overwrite
        // it.
        const int osError = errno;
        if (error) *error = CFileException::FromOsError(osError, name_);
        return false;
    }
    struct stat st {};
    if (fstat(fd, &st) != 0) {
        const int osError = errno;
        ::close(fd);
        if (error) *error = CFileException::FromOsError(osError, name_);
        return false;
    }
    // Directories are refused in every mode, other non-regular files only when the mode includes
    // reading, so a pipe or device can still be opened write-only. The check uses the open
    // descriptor rather than the path, so it judges the very file that will be used.
    if (S_ISDIR(st.st_mode) || (reading && !S_ISREG(st.st_mode))) {
        ::close(fd);
        if (error)
            *error = RefusedFileException(name_, S_ISDIR(st.st_mode) ? EISDIR : EINVAL,
                                          kernel::NonRegularFileKind(st.st_mode));
        return false;
    }
    // O_NONBLOCK was wanted only for the open itself. Left on, a write to a full pipe would fail
    // with EAGAIN, which Write raises as an error instead of waiting.
    if (fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0) {
        const int osError = errno;
        ::close(fd);
        if (error) *error = CFileException::FromOsError(osError, name_);
        return false;
    }
    // The access hints are advisory, so their results are ignored.
    if (flags & osRandomAccess) posix_fadvise(fd, 0, 0, POSIX_FADV_RANDOM);
    if (flags & osSequentialScan) posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
    fd_ = fd;
    return true;
}

bool CSysFile::OpenDescriptor(int descriptor, std::u16string_view name) {
    Abort();
    name_ = name;
    // The duplicate shares its file position with the caller's descriptor, so reads and writes
    // here move that one too. Closing this object closes only the duplicate.
    fd_ = descriptor >= 0 ? fcntl(descriptor, F_DUPFD_CLOEXEC, 0) : -1;
    // No system call ran for a negative descriptor, so errno is set by hand for callers that
    // report it.
    if (descriptor < 0) errno = EBADF;
    return fd_ >= 0;
}

void CSysFile::RaiseError(int osError) const { throw CFileException::FromOsError(osError, name_); }

uint32_t CSysFile::Read(void* buffer, uint32_t count) {
    if (fd_ < 0) RaiseError(EBADF);
    auto* out = static_cast<uint8_t*>(buffer);
    uint32_t done = 0;
    // One read may return less than asked or be interrupted by a signal, so the loop goes on until
    // the count is met or a read brings 0 bytes, the end of the file.
    while (done < count) {
        const ssize_t got = ::read(fd_, out + done, count - done);
        if (got < 0) {
            if (errno == EINTR) continue;
            RaiseError(errno);
        }
        if (got == 0) break;
        done += static_cast<uint32_t>(got);
    }
    return done;
}

uint32_t CSysFile::ReadAt(int64_t offset, void* buffer, uint32_t count) {
    if (fd_ < 0) RaiseError(EBADF);
    if (offset < 0) RaiseError(EINVAL);
    auto* out = static_cast<uint8_t*>(buffer);
    uint32_t done = 0;
    while (done < count) {
        // pread takes its own offset, advanced by what has already arrived, so the shared position
        // stays put.
        const ssize_t got = ::pread(fd_, out + done, count - done, static_cast<off_t>(offset + done));
        if (got < 0) {
            if (errno == EINTR) continue;
            RaiseError(errno);
        }
        if (got == 0) break;
        done += static_cast<uint32_t>(got);
    }
    return done;
}

void CSysFile::Write(const void* buffer, uint32_t count) {
    if (fd_ < 0) RaiseError(EBADF);
    const auto* in = static_cast<const uint8_t*>(buffer);
    uint32_t done = 0;
    while (done < count) {
        // A write may take only part of the data; the next pass continues after the bytes
        // accepted. If a later pass throws, the earlier bytes are already in the file.
        const ssize_t put = ::write(fd_, in + done, count - done);
        if (put < 0) {
            if (errno == EINTR) continue;
            RaiseError(errno);
        }
        done += static_cast<uint32_t>(put);
    }
}

int64_t CSysFile::Seek(int64_t offset, int origin) {
    if (fd_ < 0) RaiseError(EBADF);
    // An origin other than begin or current counts from the end.
    const int whence = origin == begin ? SEEK_SET : origin == current ? SEEK_CUR : SEEK_END;
    const off_t at = ::lseek(fd_, static_cast<off_t>(offset), whence);
    if (at < 0) RaiseError(errno);
    return at;
}

int64_t CSysFile::GetPosition() const {
    if (fd_ < 0) RaiseError(EBADF);
    const off_t at = ::lseek(fd_, 0, SEEK_CUR);
    if (at < 0) RaiseError(errno);
    return at;
}

int64_t CSysFile::GetLength() const {
    if (fd_ < 0) RaiseError(EBADF);
    struct stat st {};
    if (fstat(fd_, &st) != 0) RaiseError(errno);
    return st.st_size;
}

std::optional<int64_t> CSysFile::GetRegularFileLength() const {
    if (fd_ < 0) RaiseError(EBADF);
    struct stat st {};
    if (fstat(fd_, &st) != 0) RaiseError(errno);
    if (!S_ISREG(st.st_mode)) return std::nullopt;
    return static_cast<int64_t>(st.st_size);
}

void CSysFile::SetLength(int64_t length) {
    if (fd_ < 0) RaiseError(EBADF);
    if (length < 0) RaiseError(EINVAL);
    if (ftruncate(fd_, static_cast<off_t>(length)) != 0) RaiseError(errno);
}

void CSysFile::Flush() {
    if (fd_ < 0) RaiseError(EBADF);
    // fsync answers EINVAL for descriptors that cannot be synchronised, such as pipes; that is not
    // treated as a failure.
    if (fsync(fd_) != 0 && errno != EINVAL) RaiseError(errno);
}

void CSysFile::Close() {
    if (fd_ < 0) return;
    const int fd = fd_;
    // fd_ is cleared before closing so that the object is closed even if RaiseError throws.
    // Otherwise the destructor would close the same number again, by then perhaps another file's.
    fd_ = -1;
    if (::close(fd) != 0 && errno != EINTR) RaiseError(errno);
}

void CSysFile::Abort() noexcept {
    if (fd_ < 0) return;
    ::close(fd_);
    fd_ = -1;
}

bool WriteThroughDescriptor(int descriptor, std::u16string_view name, const std::function<bool(CSysFile&)>& write) {
    CSysFile file;
    try {
        if (!file.OpenDescriptor(descriptor, name)) return false;
        if (!write(file)) {
            // Abort closes the duplicate and may change errno, so the callback's reason is kept
            // across it.
            const int saved = errno;
            file.Abort();
            errno = saved;
            return false;
        }
        // Closing inside the try turns a write error reported only at close into a false result.
        file.Close();
        return true;
    } catch (const CFileException& e) {
        file.Abort();
        // A caller reading errno after false needs a nonzero cause, so EIO stands in when the
        // exception carries none.
        errno = e.OsError() > 0 ? e.OsError() : EIO;
        return false;
    }
}

bool GetLastWriteTime(std::u16string_view path, std::chrono::system_clock::time_point* time) {
    const auto status = kernel::GetFileStatus(path);
    // On failure `*time` is left untouched.
    if (!status) return false;
    *time = status->modified;
    return true;
}

bool SetLastWriteTime(std::u16string_view path, std::chrono::system_clock::time_point time) {
    const auto since = std::chrono::duration_cast<std::chrono::nanoseconds>(time.time_since_epoch()).count();
    struct timespec times[2];
    times[0].tv_sec = 0;
    // UTIME_OMIT leaves the access time unchanged.
    times[0].tv_nsec = UTIME_OMIT;
    times[1].tv_sec = static_cast<time_t>(since / 1000000000);
    times[1].tv_nsec = static_cast<long>(since % 1000000000);
    // Division rounds toward zero, but tv_nsec must lie in 0 to 999999999. For 1.5 s before the
    // epoch, -1 s and -500000000 ns become -2 s and 500000000 ns.
    if (times[1].tv_nsec < 0) {
        times[1].tv_nsec += 1000000000;
        times[1].tv_sec -= 1;
    }
    return utimensat(AT_FDCWD, kernel::OsPath(path).c_str(), times, 0) == 0;
}

}  // namespace korvel
