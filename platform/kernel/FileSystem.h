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
#include <functional>
#include <optional>
#include <string>
#include <string_view>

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

// The whole content of a file; nothing when it cannot be read.
std::optional<std::string> ReadFileBytes(std::u16string_view path);

// Removes a file or a link (never a directory).
bool RemoveFile(std::u16string_view path);

// Moves `from` onto `to`, replacing `to` in one step when both lie on the
// same file system.
bool RenameOver(std::u16string_view from, std::u16string_view to);

// Creates an empty file with a unique name in the folder of `path` and
// returns its path; empty on failure. Writers fill it and then RenameOver
// the real name, so readers never see a half-written file.
std::u16string CreateTemporarySibling(std::u16string_view path);

// Writes the whole content through a temporary sibling and renames it over
// `path`. On failure the old file is untouched and the sibling removed.
bool WriteFileReplacing(std::u16string_view path, std::string_view content);

// Replaces the file at `path` in one step: `write` fills a new temporary
// file beside it (it is given that file's path) and answers true once the
// file is complete; only then is it renamed over `path`, taking the old
// file's permissions. A link is followed and the file it names replaced.
// When the writer fails or throws, the folder refuses the temporary file,
// or `path` names something other than a regular file (a folder, a device),
// `path` is left exactly as it was and the temporary file is removed; an
// exception from the writer is passed on.
bool ReplaceFileWith(std::u16string_view path, const std::function<bool(std::u16string_view temporary)>& write);

// Removes the file at `path` only when it is a regular file (not a link, a
// folder or a device). True when one was removed.
bool RemoveRegularFile(std::u16string_view path);

// The path of the existing entry whose name equals the last component of
// `path` without regard to letter case, in the same folder; an exact match
// wins, otherwise the first such name in byte order. Empty when there is
// none. Lets "ROADS.SHP" be found beside "roads.dbf".
std::u16string FindFileNoCase(std::u16string_view path);

}  // namespace korvel::kernel

#endif
