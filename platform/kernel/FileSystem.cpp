#include "platform/kernel/FileSystem.h"

#include "platform/comrt/WideString.h"
#include "platform/kernel/DirectoryReader.h"

#include <cerrno>
#include <fcntl.h>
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
    status.isSymbolicLink = lstat(os.c_str(), &lst) == 0 && S_ISLNK(lst.st_mode);
    status.size = static_cast<int64_t>(st.st_size);
    status.modified = ToTimePoint(st.st_mtim);
    return status;
}

int64_t GetFileSize(std::u16string_view path) {
    const auto status = GetFileStatus(path);
    return status ? status->size : -1;
}

std::optional<std::string> ReadFileBytes(std::u16string_view path) {
    if (path.empty()) {
        errno = ENOENT;
        return std::nullopt;
    }
    const int fd = open(OsPath(path).c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    std::string content;
    char chunk[65536];
    for (;;) {
        const ssize_t n = read(fd, chunk, sizeof chunk);
        if (n < 0) {
            if (errno == EINTR) continue;
            const int saved = errno;
            close(fd);
            errno = saved;
            return std::nullopt;
        }
        if (n == 0) break;
        content.append(chunk, static_cast<size_t>(n));
    }
    close(fd);
    return content;
}

std::u16string FindFileNoCase(std::u16string_view path) {
    if (path.empty()) return {};
    if (PathExists(path)) return std::u16string(path);
    const auto [folder, name] = SplitLast(path);
    if (name.empty()) return {};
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
