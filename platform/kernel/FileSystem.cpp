#include "platform/kernel/FileSystem.h"

#include "platform/comrt/WideString.h"
#include "platform/kernel/DirectoryReader.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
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

bool WriteAll(int fd, std::string_view content) {
    while (!content.empty()) {
        const ssize_t n = write(fd, content.data(), content.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        content.remove_prefix(static_cast<size_t>(n));
    }
    return true;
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

bool RemoveFile(std::u16string_view path) {
    if (path.empty()) {
        errno = ENOENT;
        return false;
    }
    return unlink(OsPath(path).c_str()) == 0;
}

bool RenameOver(std::u16string_view from, std::u16string_view to) {
    if (from.empty() || to.empty()) {
        errno = ENOENT;
        return false;
    }
    return rename(OsPath(from).c_str(), OsPath(to).c_str()) == 0;
}

std::u16string CreateTemporarySibling(std::u16string_view path) {
    if (path.empty()) {
        errno = ENOENT;
        return {};
    }
    // Hidden and distinctive, so a folder listing taken meanwhile does not
    // mistake it for a companion file of the real one. Created with 0666
    // under the umask (mkstemp would give 0600), like any new file.
    static std::atomic<uint64_t> counter{0};
    const auto [folder, name] = SplitLast(path);
    const std::string prefix = OsPath(folder) + "." + OsPath(name) + ".";
    for (int attempt = 0; attempt < 100; ++attempt) {
        const uint64_t stamp = static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
        const uint64_t mix = stamp ^ (counter.fetch_add(1) * 0x9E3779B97F4A7C15ull) ^ (static_cast<uint64_t>(getpid()) << 32);
        char suffix[24];
        std::snprintf(suffix, sizeof suffix, "%012llx.tmp", static_cast<unsigned long long>(mix & 0xFFFFFFFFFFFFull));
        const std::string candidate = prefix + suffix;
        const int fd = open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) {
            close(fd);
            return FromUtf8(candidate);
        }
        if (errno != EEXIST) return {};
    }
    return {};
}

bool WriteFileReplacing(std::u16string_view path, std::string_view content) {
    return ReplaceFileWith(path, [content](std::u16string_view temporary) {
        const int fd = open(OsPath(temporary).c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
        if (fd < 0) return false;
        int error = WriteAll(fd, content) ? 0 : errno;
        if (close(fd) != 0 && error == 0) error = errno;
        errno = error;
        return error == 0;
    });
}

bool ReplaceFileWith(std::u16string_view path, const std::function<bool(std::u16string_view temporary)>& write) {
    if (path.empty()) {
        errno = ENOENT;
        return false;
    }
    std::string target = OsPath(path);
    struct stat old {};
    const bool exists = stat(target.c_str(), &old) == 0;
    if (exists && !S_ISREG(old.st_mode)) {
        errno = S_ISDIR(old.st_mode) ? EISDIR : EINVAL;
        return false;
    }
    struct stat entry {};
    if (exists && lstat(target.c_str(), &entry) == 0 && S_ISLNK(entry.st_mode)) {
        char* real = realpath(target.c_str(), nullptr);
        if (!real) return false;
        target = real;
        std::free(real);
    }
    const std::u16string temporary = CreateTemporarySibling(FromUtf8(target));
    if (temporary.empty()) return false;
    const std::string osTemporary = OsPath(temporary);
    bool written = false;
    try {
        written = write(temporary);
    } catch (...) {
        unlink(osTemporary.c_str());
        throw;
    }
    int error = written ? 0 : (errno != 0 ? errno : EIO);
    if (error == 0) {
        // On the disk before it takes the old file's place.
        const int fd = open(osTemporary.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0 || (exists && fchmod(fd, old.st_mode & 07777) != 0) || fsync(fd) != 0) error = errno;
        if (fd >= 0) close(fd);
    }
    if (error == 0) {
        if (rename(osTemporary.c_str(), target.c_str()) == 0) return true;
        error = errno;
    }
    unlink(osTemporary.c_str());
    errno = error;
    return false;
}

bool RemoveRegularFile(std::u16string_view path) {
    struct stat entry {};
    if (path.empty() || lstat(OsPath(path).c_str(), &entry) != 0) return false;
    if (!S_ISREG(entry.st_mode)) {
        errno = EINVAL;
        return false;
    }
    return unlink(OsPath(path).c_str()) == 0;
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
