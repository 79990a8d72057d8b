/*
 * Answers questions about paths and opens files for reading, converting each UTF-16 path for the
 * system calls. Reading goes through OpenRegularFile, which refuses folders, pipes and devices,
 * while GetFileStatus and PathExists accept whatever the path names. Failure is an empty,
 * negative, null or false result.
 */
#include "platform/kernel/FileSystem.h"

#include "platform/comrt/WideString.h"
#include "platform/kernel/DirectoryReader.h"
#include "platform/kernel/SystemError.h"

#include <cerrno>
#include <fcntl.h>
#include <limits>
#include <sys/stat.h>
#include <unistd.h>

namespace korvel::kernel {

namespace {

std::chrono::system_clock::time_point ToTimePoint(const struct timespec& ts) {
    using namespace std::chrono;
    return system_clock::time_point(duration_cast<system_clock::duration>(seconds(ts.tv_sec) + nanoseconds(ts.tv_nsec)));
}

// The folder part of a path including its trailing "/", and the name.
std::pair<std::u16string_view, std::u16string_view> SplitLast(std::u16string_view path) {
    // The slash stays with the folder, so joining the parts restores the path: "a/b.txt" gives
    // "a/" and "b.txt", and "a/" gives an empty name.
    const size_t slash = path.rfind(u'/');
    if (slash == std::u16string_view::npos) return {std::u16string_view(), path};
    return {path.substr(0, slash + 1), path.substr(slash + 1)};
}

}  // namespace

std::string OsPath(std::u16string_view path) {
    return ToUtf8(path);
}

bool PathExists(std::u16string_view path) {
    if (path.empty()) return false;
    return access(OsPath(path).c_str(), F_OK) == 0;
}

std::optional<FileStatus> GetFileStatus(std::u16string_view path) {
    if (path.empty()) {
        errno = ENOENT;
        return std::nullopt;
    }
    const std::string os = OsPath(path);
    struct stat st {};
    if (stat(os.c_str(), &st) != 0) return std::nullopt;
    FileStatus status;
    status.isDirectory = S_ISDIR(st.st_mode);
    struct stat lst {};
    // stat followed the links, so only lstat can tell that the path itself is one. A dangling link
    // has already failed above.
    status.isSymbolicLink = lstat(os.c_str(), &lst) == 0 && S_ISLNK(lst.st_mode);
    status.size = static_cast<int64_t>(st.st_size);
    status.modified = ToTimePoint(st.st_mtim);
    return status;
}

int64_t GetFileSize(std::u16string_view path) {
    const auto status = GetFileStatus(path);
    // A missing path gives -1, which keeps it apart from an empty file's 0.
    return status ? status->size : -1;
}

std::optional<std::string> ReadFileBytes(std::u16string_view path) {
    return ReadRegularFile(path, std::numeric_limits<int64_t>::max());
}

std::u16string FileTooLargeReason(int64_t mostBytes) {
    return u"is larger than " + FromUtf8(std::to_string(mostBytes)) + u" bytes";
}

std::FILE* OpenRegularFileStream(std::u16string_view path, FileError* error, int64_t mostBytes) {
    const int fd = OpenRegularFile(path, error);
    if (fd < 0) return nullptr;
    // Closes the descriptor on each refusal after opening. The code is passed in and stored in
    // errno last, because close and building the text may change errno.
    auto refuse = [&](int code, const std::u16string& reason) -> std::FILE* {
        close(fd);
        if (error) {
            error->code = code;
            error->text = std::u16string(path) + u": " + reason;
        }
        errno = code;
        return nullptr;
    };
    struct stat st {};
    if (fstat(fd, &st) != 0) return refuse(errno, SystemErrorText(errno));
    if (st.st_size > mostBytes) return refuse(EFBIG, FileTooLargeReason(mostBytes));
    // From here the stream owns fd, and fclose closes it.
    std::FILE* stream = fdopen(fd, "rb");
    if (!stream) return refuse(errno, SystemErrorText(errno));
    return stream;
}

bool IsReadableRegularFile(std::u16string_view path, FileError* error) {
    const int fd = OpenRegularFile(path, error);
    if (fd < 0) return false;
    close(fd);
    return true;
}

// Matches only the last component without regard to case; the folder must be spelled exactly. If
// several names fit, the smallest osName wins, so the listing's order doesn't matter: "x/readme"
// beside "README" and "Readme" finds "x/README".
std::u16string FindFileNoCase(std::u16string_view path) {
    if (path.empty()) return {};
    if (PathExists(path)) return std::u16string(path);
    const auto [folder, name] = SplitLast(path);
    if (name.empty()) return {};
    // A bare name is looked up in the current folder, but the result carries no "./".
    DirectoryReader reader(folder.empty() ? std::u16string_view(u".") : folder);
    DirectoryEntry entry;
    std::string best;
    std::u16string bestName;
    while (reader.Next(entry)) {
        if (!EqualsNoCase(entry.name, name)) continue;
        if (bestName.empty() || entry.osName < best) {
            best = entry.osName;
            bestName = entry.name;
        }
    }
    if (bestName.empty()) return {};
    return std::u16string(folder) + bestName;
}

}  // namespace korvel::kernel
