// File services over UTF-16 paths. Paths are handed to the operating system
// as UTF-8; "\" is an ordinary name character here, only the path helpers
// of the geometry layer treat it as a separator.
//
// Functions that can fail return false (or an empty result) and leave the
// reason in errno.
#ifndef KORVEL_PLATFORM_KERNEL_FILESYSTEM_H
#define KORVEL_PLATFORM_KERNEL_FILESYSTEM_H

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace korvel::kernel {

// The bytes the operating system receives for a path.
std::string OsPath(std::u16string_view path);

struct FileStatus {
    bool isDirectory = false;
    bool isSymbolicLink = false;
    int64_t size = 0;  // full 64-bit length in bytes
    std::chrono::system_clock::time_point modified;
};

// True when something exists at the path (a dangling link counts as absent).
bool PathExists(std::u16string_view path);

// Follows links. Nothing when the path cannot be examined.
std::optional<FileStatus> GetFileStatus(std::u16string_view path);

// Size in bytes, -1 when the path cannot be examined.
int64_t GetFileSize(std::u16string_view path);

// The whole content of a regular file, however large; nothing when it
// cannot be read (errno says why). Readers of the library go through
// ReadRegularFile with the most their format can hold.
std::optional<std::string> ReadFileBytes(std::u16string_view path);

// Why a file could not be written or read: the errno value and a sentence
// that names the path and the reason ("/data/out.png: is a folder").
struct FileError {
    int code = 0;
    std::u16string text;
};

// Opens a regular file for reading and answers its descriptor (the caller
// closes it), or -1 with the reason. Whatever the path names is examined
// before it is opened and opened without waiting, so a pipe without a
// writer, a device or a folder is refused at once and never read.
int OpenRegularFile(std::u16string_view path, FileError* error = nullptr);

// What a file of this mode (st_mode) is, when it is no regular file, as
// the reasons above say it: "is a folder", "is a pipe", "is a character
// device", ...
std::u16string_view NonRegularFileKind(unsigned mode);

// The reason given for a file larger than a reader takes: "is larger than
// <mostBytes> bytes".
std::u16string FileTooLargeReason(int64_t mostBytes);

// OpenRegularFile as a stream for reading, which the caller closes; null
// with the reason, also for a file larger than `mostBytes`. For libraries
// that read through stdio.
std::FILE* OpenRegularFileStream(std::u16string_view path, FileError* error = nullptr,
                                 int64_t mostBytes = std::numeric_limits<int64_t>::max());

// Whether the path names a regular file that can be opened for reading, as
// OpenRegularFile finds it; false with the reason. For libraries that open
// a path themselves (and would wait on a pipe in their open).
bool IsReadableRegularFile(std::u16string_view path, FileError* error = nullptr);

// The whole content of a regular file of at most `maximumBytes` bytes;
// nothing, with the reason, for anything else (a pipe, a device such as
// /dev/zero, a link to one, a larger file).
std::optional<std::string> ReadRegularFile(std::u16string_view path, int64_t maximumBytes, FileError* error = nullptr);

// A new empty file with a unique hidden name beside `path` (beside the file
// a link at `path` names), open for writing. Its descriptor is locked for as
// long as it stays open, which tells the clean-up in ReplaceFileWith that
// the file is in use. Empty path and -1 on failure (errno says why).
struct TemporaryFile {
    std::u16string path;
    int descriptor = -1;
};
TemporaryFile CreateTemporarySibling(std::u16string_view path);

// The one way the library replaces a single file (a set of files goes
// through FileSet). `write` puts the whole content into the descriptor it
// is given (without closing it) and answers true once it is complete. What
// happens depends on what `path` names:
// - a regular file, or nothing: the content goes to a temporary sibling
//   that is renamed over the path only when it is complete and on the disk;
//   it takes the old file's permissions;
// - a link: it is followed (through every link) and the file it finally
//   names is replaced by these rules; the link stays a link, and a dangling
//   link gets its target made;
// - a pipe or a character device: written straight through, without a
//   temporary file; a pipe that nobody reads is refused;
// - a folder, a block device or a socket: refused.
// Nothing that is not a regular file is ever unlinked or renamed over.
// When `write` fails or throws, or anything is refused, a replaced file is
// left exactly as it was, no temporary file remains, and false comes back
// with the reason in `error` and errno (an exception is passed on).
// Temporary siblings of the same target that an earlier, killed writer
// left (not in use, and older than the moment between making and locking
// one) are removed first.
bool ReplaceFileWith(std::u16string_view path, const std::function<bool(int descriptor)>& write,
                     FileError* error = nullptr);

// Files that replace their targets together, as the members of one
// shapefile set do. Each member is written to a temporary sibling of what
// its path names, and Commit puts every member in place or none: when
// anything fails, each target is left exactly as it was and no temporary
// file remains. Targets follow the rules of ReplaceFileWith (links are
// followed; a folder, a block device or a socket is refused as soon as the
// member is added). Pipes and character devices get their bytes last, once
// every regular file is in place; a set with a pipe that nobody reads fails
// before anything changes, but what a pipe has read cannot be taken back.
// An uncommitted set is abandoned when it is destroyed.
class FileSet {
public:
    FileSet() = default;
    ~FileSet();
    FileSet(const FileSet&) = delete;
    FileSet& operator=(const FileSet&) = delete;

    // Starts the member at `path` and answers the temporary file its content
    // goes to; the descriptor stays the set's (it holds the temporary's lock
    // and must not be closed). Empty path and -1, with the reason, when the
    // target is refused or no temporary can be made.
    TemporaryFile Add(std::u16string_view path, FileError* error = nullptr);
    // A member whose whole content is given.
    bool AddContent(std::u16string_view path, std::string_view content, FileError* error = nullptr);
    // The regular file at `path` itself goes with the set; nothing there or a
    // folder is left alone. Anything else (a link, a pipe, a device) is
    // refused with EINVAL and stays.
    bool AddRemoval(std::u16string_view path, FileError* error = nullptr);

    // Puts every member in place; false with the reason (and errno) when any
    // of them cannot be, and then no target has changed. The set is empty
    // afterwards, whatever the outcome.
    bool Commit(FileError* error = nullptr);
    // Removes the temporaries; no target changes.
    void Abandon();

private:
    struct Member {
        std::string named;        // the path as given
        TemporaryFile temporary;  // none for a removal
    };
    std::vector<Member> members_;
};

// Writes all `size` bytes to a descriptor, resuming after interruptions and
// partial writes. False with errno on failure.
bool WriteAllBytes(int descriptor, const void* data, size_t size);

// Writes the whole content by ReplaceFileWith.
bool WriteFileReplacing(std::u16string_view path, std::string_view content, FileError* error = nullptr);

// Removes a file the library made (a stale index, its own temporary file)
// only when `path` itself is a regular file: never a link, a folder, a pipe
// or a device. True when one was removed; false with errno otherwise
// (ENOENT when nothing is there).
bool RemoveRegularFile(std::u16string_view path);

// The path of the existing entry whose name equals the last component of
// `path` without regard to letter case, in the same folder; an exact match
// wins, otherwise the first such name in byte order. Empty when there is
// none. Lets "ROADS.SHP" be found beside "roads.dbf".
std::u16string FindFileNoCase(std::u16string_view path);

}  // namespace korvel::kernel

#endif
