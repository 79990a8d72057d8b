// Replacing and reading whole files by what the path names: the only place
// where the library renames a file into place or removes one it made.
#include "platform/kernel/FileSystem.h"

#include "platform/comrt/WideString.h"
#include "platform/kernel/SystemError.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <csignal>
#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#include <pthread.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace korvel::kernel {

namespace {

// A temporary sibling is made and then locked, and stays locked for as long
// as its writer has it open; one that nobody holds locked was left by a
// writer that died, whenever that was. Only the moment between making and
// locking it needs a margin: file times come from the kernel's coarse clock
// and some file systems keep whole seconds.
constexpr std::chrono::seconds kUnlockedMoment{5};

constexpr int kMaximumLinkHops = 40;

// A descriptor closed on the way out; errno survives the close.
class Descriptor {
public:
    explicit Descriptor(int fd = -1) : fd_(fd) {}
    ~Descriptor() {
        if (fd_ < 0) return;
        const int saved = errno;
        ::close(fd_);
        errno = saved;
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int Get() const { return fd_; }
    int Release() { return std::exchange(fd_, -1); }
    // Closes now: 0, or the error the system reported on closing.
    int Close() {
        const int fd = std::exchange(fd_, -1);
        if (fd < 0) return 0;
        return ::close(fd) == 0 ? 0 : errno;
    }

private:
    int fd_;
};

bool Fail(FileError* error, int code, const std::string& path, std::u16string_view reason = {}) {
    if (code == 0) code = EIO;
    if (error) {
        std::u16string text = reason.empty() ? SystemErrorText(code) : std::u16string(reason);
        if (text.empty()) text = u"cannot be written";
        error->code = code;
        error->text = FromUtf8(path) + u": " + text;
    }
    errno = code;
    return false;
}

const char16_t* KindOf(mode_t mode) {
    if (S_ISDIR(mode)) return u"is a folder";
    if (S_ISBLK(mode)) return u"is a block device";
    if (S_ISSOCK(mode)) return u"is a socket";
    if (S_ISFIFO(mode)) return u"is a pipe";
    if (S_ISCHR(mode)) return u"is a character device";
    return u"is not a regular file";
}

int RefusalCode(mode_t mode) { return S_ISDIR(mode) ? EISDIR : EINVAL; }

std::chrono::system_clock::time_point ModifiedTime(const struct stat& st) {
    using namespace std::chrono;
    return system_clock::time_point(
        duration_cast<system_clock::duration>(seconds(st.st_mtim.tv_sec) + nanoseconds(st.st_mtim.tv_nsec)));
}

// Follows the links at the end of `path` until it names something that is
// not a link, or nothing. Empty (errno set) for a loop or an unreadable link.
std::string FollowLinks(std::string path) {
    for (int hops = 0; hops <= kMaximumLinkHops; ++hops) {
        struct stat st {};
        if (lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
        char buffer[PATH_MAX];
        const ssize_t n = readlink(path.c_str(), buffer, sizeof buffer);
        if (n <= 0 || static_cast<size_t>(n) >= sizeof buffer) {
            if (n >= 0) errno = n == 0 ? ENOENT : ENAMETOOLONG;
            return {};
        }
        std::string link(buffer, static_cast<size_t>(n));
        const size_t slash = path.rfind('/');
        path = link[0] == '/' || slash == std::string::npos ? link : path.substr(0, slash + 1) + link;
    }
    errno = ELOOP;
    return {};
}

// What a write to a path reaches once its links are followed.
struct Target {
    std::string path;
    bool exists = false;
    bool stream = false;  // a pipe or a character device, written in place
    mode_t mode = 0;
};

bool ResolveTarget(const std::string& named, Target* target, FileError* error) {
    target->path = FollowLinks(named);
    if (target->path.empty()) return Fail(error, errno, named);
    struct stat st {};
    if (lstat(target->path.c_str(), &st) != 0) {
        if (errno == ENOENT) return true;
        return Fail(error, errno, named);
    }
    target->exists = true;
    target->mode = st.st_mode;
    if (S_ISREG(st.st_mode)) return true;
    if (S_ISFIFO(st.st_mode) || S_ISCHR(st.st_mode)) {
        target->stream = true;
        return true;
    }
    return Fail(error, RefusalCode(st.st_mode), named, KindOf(st.st_mode));
}

std::pair<std::string, std::string> SplitFolder(const std::string& path) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) return {std::string(), path};
    return {path.substr(0, slash + 1), path.substr(slash + 1)};
}

constexpr size_t kStampDigits = 12;
constexpr std::string_view kTemporarySuffix = ".tmp";
// What a temporary's name adds to its target's: "." before, "." + stamp +
// ".tmp" after.
constexpr size_t kTemporaryExtraBytes = 2 + kStampDigits + kTemporarySuffix.size();
constexpr size_t kMaximumNameBytes = NAME_MAX;

// The part of a target's name that its temporary siblings carry: the whole
// name, or as much of its beginning as keeps their names within the file
// system's limit, cut between characters.
std::string_view TemporaryStem(std::string_view name) {
    constexpr size_t room = kMaximumNameBytes - kTemporaryExtraBytes;
    if (name.size() <= room) return name;
    size_t cut = room;
    while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80) --cut;
    return name.substr(0, cut);
}

// A name for a new temporary sibling of `target`, distinct from the names
// of earlier calls. Hidden and distinctive, so a folder listing taken
// meanwhile does not mistake it for a companion file of the real one, and
// the clean-up below recognises it: "." + name + "." + 12 hexadecimal digits
// + ".tmp" (the name shortened when it is long).
std::string SiblingName(const std::string& target) {
    static std::atomic<uint64_t> counter{0};
    const auto [folder, name] = SplitFolder(target);
    const uint64_t stamp = static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
    const uint64_t mix = stamp ^ (counter.fetch_add(1) * 0x9E3779B97F4A7C15ull) ^ (static_cast<uint64_t>(getpid()) << 32);
    char suffix[24];
    std::snprintf(suffix, sizeof suffix, "%012llx", static_cast<unsigned long long>(mix & 0xFFFFFFFFFFFFull));
    return folder + "." + std::string(TemporaryStem(name)) + "." + suffix + std::string(kTemporarySuffix);
}

TemporaryFile CreateSiblingOf(const std::string& target) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string candidate = SiblingName(target);
        // 0666 under the umask (mkstemp would give 0600), like any new file.
        const int fd = open(candidate.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) {
            flock(fd, LOCK_EX | LOCK_NB);
            return {FromUtf8(candidate), fd};
        }
        if (errno != EEXIST) return {};
    }
    return {};
}

bool IsTemporaryNameOf(std::string_view entry, std::string_view name) {
    const std::string_view stem = TemporaryStem(name);
    if (entry.size() != stem.size() + kTemporaryExtraBytes) return false;
    if (entry[0] != '.' || entry.substr(1, stem.size()) != stem || entry[stem.size() + 1] != '.') return false;
    if (!entry.ends_with(kTemporarySuffix)) return false;
    for (char c : entry.substr(stem.size() + 2, kStampDigits))
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    return true;
}

// Removes the temporary siblings of `target` that a killed writer left: a
// regular file that no writer holds locked and that is not brand new.
void RemoveStaleTemporaries(const std::string& target) {
    const auto [folder, name] = SplitFolder(target);
    DIR* dir = opendir(folder.empty() ? "." : folder.c_str());
    if (!dir) return;
    const int dirFd = dirfd(dir);
    const auto stale = std::chrono::system_clock::now() - kUnlockedMoment;
    while (const dirent* entry = readdir(dir)) {
        if (!IsTemporaryNameOf(entry->d_name, name)) continue;
        const int fd = openat(dirFd, entry->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        if (fd < 0) continue;
        struct stat st {};
        if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && ModifiedTime(st) < stale &&
            flock(fd, LOCK_EX | LOCK_NB) == 0)
            unlinkat(dirFd, entry->d_name, 0);
        ::close(fd);
    }
    closedir(dir);
}

// Opens a pipe or character device for writing without waiting for a
// reader; -1 with the reason when that cannot be done.
int OpenStream(const Target& target, const std::string& named, FileError* error) {
    int fd = open(target.path.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENXIO && S_ISFIFO(target.mode)) Fail(error, ENXIO, named, u"is a pipe that nobody reads");
        else Fail(error, errno, named);
        return -1;
    }
    // The path may have been swapped for something else since it was examined.
    struct stat st {};
    if (fstat(fd, &st) != 0 || (!S_ISFIFO(st.st_mode) && !S_ISCHR(st.st_mode))) {
        ::close(fd);
        Fail(error, EINVAL, named, u"was replaced by something that is not a pipe or a device");
        return -1;
    }
    if (fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0) {
        ::close(fd);
        Fail(error, errno, named);
        return -1;
    }
    return fd;
}

// While it lives, a pipe whose reader went away fails the write with EPIPE
// in this thread instead of ending the whole process with SIGPIPE.
class NoBrokenPipeSignal {
public:
    NoBrokenPipeSignal() {
        sigemptyset(&pipe_);
        sigaddset(&pipe_, SIGPIPE);
        sigset_t pending;
        sigpending(&pending);
        alreadyPending_ = sigismember(&pending, SIGPIPE) == 1;
        pthread_sigmask(SIG_BLOCK, &pipe_, &previous_);
    }
    ~NoBrokenPipeSignal() {
        // A signal our writes raised is taken away before it is unblocked.
        if (!alreadyPending_) {
            const timespec none{0, 0};
            const int saved = errno;
            while (sigtimedwait(&pipe_, nullptr, &none) == SIGPIPE) {
            }
            errno = saved;
        }
        pthread_sigmask(SIG_SETMASK, &previous_, nullptr);
    }
    NoBrokenPipeSignal(const NoBrokenPipeSignal&) = delete;
    NoBrokenPipeSignal& operator=(const NoBrokenPipeSignal&) = delete;

private:
    sigset_t pipe_{};
    sigset_t previous_{};
    bool alreadyPending_ = false;
};

bool WriteStream(const Target& target, const std::string& named, const std::function<bool(int)>& write,
                 FileError* error) {
    const NoBrokenPipeSignal noSignal;
    Descriptor fd(OpenStream(target, named, error));
    if (fd.Get() < 0) return false;
    errno = 0;
    const bool written = write(fd.Get());
    int code = written ? 0 : (errno != 0 ? errno : EIO);
    const int closed = fd.Close();
    if (code == 0) code = closed;
    return code == 0 || Fail(error, code, named);
}

// Install's answer when something that is not a regular file took the
// target's place while the new file was written.
constexpr int kTargetChanged = -1;

// Puts the complete file `temporary` (open as `fd`) at the regular or
// missing target: the old file's permissions, on the disk, then renamed
// over it. Answers 0, kTargetChanged or the error.
int Install(int fd, const std::string& temporary, const Target& target) {
    if (target.exists && fchmod(fd, target.mode & 07777) != 0) return errno;
    if (fsync(fd) != 0) return errno;
    struct stat st {};
    if (lstat(target.path.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) return kTargetChanged;
    return rename(temporary.c_str(), target.path.c_str()) == 0 ? 0 : errno;
}

bool FailInstall(FileError* error, int code, const std::string& named) {
    if (code == kTargetChanged) return Fail(error, EINVAL, named, u"was replaced by something that is not a file");
    return Fail(error, code, named);
}

bool WriteThroughSibling(const Target& target, const std::string& named, const std::function<bool(int)>& write,
                         FileError* error) {
    RemoveStaleTemporaries(target.path);
    const TemporaryFile temporary = CreateSiblingOf(target.path);
    if (temporary.descriptor < 0) return Fail(error, errno, named);
    Descriptor fd(temporary.descriptor);
    const std::string osTemporary = OsPath(temporary.path);
    bool written = false;
    try {
        errno = 0;
        written = write(fd.Get());
    } catch (...) {
        unlink(osTemporary.c_str());
        throw;
    }
    int code = written ? 0 : (errno != 0 ? errno : EIO);
    if (code == 0) code = Install(fd.Get(), osTemporary, target);
    const int closed = fd.Close();
    if (code == 0 && closed != 0) code = closed;  // renamed already; the content was synced
    if (code == 0) return true;
    unlink(osTemporary.c_str());
    return FailInstall(error, code, named);
}

// A writer that copies the file at `from` into its descriptor.
std::function<bool(int)> CopyOf(const std::string& from) {
    return [from](int out) {
        Descriptor in(open(from.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
        if (in.Get() < 0) return false;
        char buffer[65536];
        for (;;) {
            const ssize_t n = ::read(in.Get(), buffer, sizeof buffer);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) return false;
            if (n == 0) return true;
            if (!WriteAllBytes(out, buffer, static_cast<size_t>(n))) return false;
        }
    };
}

// How one member of a FileSet is put in place.
struct Placement {
    Target target;
    bool skipped = false;       // a removal with nothing to remove
    int stream = -1;            // the open pipe or device that gets the bytes
    std::string aside;          // the old file, kept under a temporary name
    int asideDescriptor = -1;   // holds the lock on it
    bool placed = false;
};

// Keeps the old regular file at `path` under a temporary name beside it until
// a set is in place: a second link to it where the file system allows one,
// a copy otherwise. Its descriptor holds the lock that tells the clean-up of
// other writers that the file is in use. Answers 0, kTargetChanged or the
// error.
int SetAside(const std::string& path, Placement* placement) {
    // A lock belongs to the file, so the second link is locked from the
    // moment it exists. A file this process may not read cannot be locked,
    // but can still be linked.
    Descriptor old(open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (old.Get() < 0 && errno != EACCES) return errno;
    struct stat st {};
    if ((old.Get() >= 0 ? fstat(old.Get(), &st) : lstat(path.c_str(), &st)) != 0) return errno;
    if (!S_ISREG(st.st_mode)) return kTargetChanged;
    if (old.Get() >= 0) flock(old.Get(), LOCK_EX | LOCK_NB);
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string aside = SiblingName(path);
        if (link(path.c_str(), aside.c_str()) != 0) {
            if (errno == EEXIST) continue;
            break;
        }
        struct stat linked {};
        if (lstat(aside.c_str(), &linked) != 0 || linked.st_dev != st.st_dev || linked.st_ino != st.st_ino) {
            unlink(aside.c_str());
            return kTargetChanged;
        }
        placement->aside = aside;
        placement->asideDescriptor = old.Release();
        return 0;
    }
    const TemporaryFile copy = CreateSiblingOf(path);
    if (copy.descriptor < 0) return errno;
    placement->aside = OsPath(copy.path);
    placement->asideDescriptor = copy.descriptor;
    errno = 0;
    if (!CopyOf(path)(copy.descriptor) || fchmod(copy.descriptor, st.st_mode & 07777) != 0 || fsync(copy.descriptor) != 0)
        return errno != 0 ? errno : EIO;
    return 0;
}

// Puts back what a placed member replaced or removed: the old file, or no
// file where there was none.
void PutBack(const TemporaryFile& member, Placement* placement) {
    if (!placement->aside.empty()) {
        if (rename(placement->aside.c_str(), placement->target.path.c_str()) == 0) placement->aside.clear();
        return;
    }
    struct stat mine {}, there {};
    if (member.descriptor >= 0 && fstat(member.descriptor, &mine) == 0 &&
        lstat(placement->target.path.c_str(), &there) == 0 && mine.st_dev == there.st_dev && mine.st_ino == there.st_ino)
        unlink(placement->target.path.c_str());
}

// Lets go of an old file kept aside (and a stream) once the set is settled.
void Dismiss(Placement* placement) {
    if (!placement->aside.empty()) unlink(placement->aside.c_str());
    placement->aside.clear();
    if (placement->asideDescriptor >= 0) ::close(placement->asideDescriptor);
    placement->asideDescriptor = -1;
    if (placement->stream >= 0) ::close(placement->stream);
    placement->stream = -1;
}

}  // namespace

std::u16string_view NonRegularFileKind(unsigned mode) { return KindOf(static_cast<mode_t>(mode)); }

int OpenRegularFile(std::u16string_view path, FileError* error) {
    const std::string os = OsPath(path);
    struct stat st {};
    if (path.empty()) return Fail(error, ENOENT, os), -1;
    if (stat(os.c_str(), &st) != 0) return Fail(error, errno, os), -1;
    if (!S_ISREG(st.st_mode)) return Fail(error, RefusalCode(st.st_mode), os, KindOf(st.st_mode)), -1;
    const int fd = open(os.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return Fail(error, errno, os), -1;
    // The path may have been swapped for something else since it was examined.
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0) {
        ::close(fd);
        return Fail(error, EINVAL, os, u"is not a regular file"), -1;
    }
    return fd;
}

std::optional<std::string> ReadRegularFile(std::u16string_view path, int64_t maximumBytes, FileError* error) {
    Descriptor fd(OpenRegularFile(path, error));
    if (fd.Get() < 0) return std::nullopt;
    const std::string os = OsPath(path);
    const std::u16string tooLarge = FileTooLargeReason(maximumBytes);
    struct stat st {};
    if (fstat(fd.Get(), &st) != 0) return Fail(error, errno, os), std::nullopt;
    if (st.st_size > maximumBytes) return Fail(error, EFBIG, os, tooLarge), std::nullopt;
    std::string content;
    content.reserve(static_cast<size_t>(st.st_size));
    char chunk[65536];
    for (;;) {
        const ssize_t n = ::read(fd.Get(), chunk, sizeof chunk);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return Fail(error, errno, os), std::nullopt;
        if (n == 0) return content;
        content.append(chunk, static_cast<size_t>(n));
        // A file that grows while it is read is held to the same bound.
        if (static_cast<int64_t>(content.size()) > maximumBytes) return Fail(error, EFBIG, os, tooLarge), std::nullopt;
    }
}

TemporaryFile CreateTemporarySibling(std::u16string_view path) {
    if (path.empty()) {
        errno = ENOENT;
        return {};
    }
    const std::string target = FollowLinks(OsPath(path));
    if (target.empty()) return {};
    return CreateSiblingOf(target);
}

bool ReplaceFileWith(std::u16string_view path, const std::function<bool(int descriptor)>& write, FileError* error) {
    const std::string named = OsPath(path);
    if (path.empty()) return Fail(error, ENOENT, named);
    Target target;
    if (!ResolveTarget(named, &target, error)) return false;
    if (target.stream) return WriteStream(target, named, write, error);
    return WriteThroughSibling(target, named, write, error);
}

bool WriteFileReplacing(std::u16string_view path, std::string_view content, FileError* error) {
    return ReplaceFileWith(
        path, [content](int fd) { return WriteAllBytes(fd, content.data(), content.size()); }, error);
}

bool WriteAllBytes(int descriptor, const void* data, size_t size) {
    const char* bytes = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t n = ::write(descriptor, bytes, size);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        bytes += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

bool RemoveRegularFile(std::u16string_view path) {
    struct stat entry {};
    if (path.empty()) {
        errno = ENOENT;
        return false;
    }
    const std::string os = OsPath(path);
    if (lstat(os.c_str(), &entry) != 0) return false;
    if (!S_ISREG(entry.st_mode)) {
        errno = RefusalCode(entry.st_mode);
        return false;
    }
    return unlink(os.c_str()) == 0;
}

FileSet::~FileSet() { Abandon(); }

TemporaryFile FileSet::Add(std::u16string_view path, FileError* error) {
    const std::string named = OsPath(path);
    if (path.empty()) return Fail(error, ENOENT, named), TemporaryFile{};
    Target target;
    if (!ResolveTarget(named, &target, error)) return {};
    RemoveStaleTemporaries(target.path);
    TemporaryFile temporary = CreateSiblingOf(target.path);
    if (temporary.descriptor < 0) return Fail(error, errno, named), TemporaryFile{};
    try {
        members_.push_back({named, temporary});
    } catch (...) {
        unlink(OsPath(temporary.path).c_str());
        ::close(temporary.descriptor);
        throw;
    }
    return temporary;
}

bool FileSet::AddContent(std::u16string_view path, std::string_view content, FileError* error) {
    const TemporaryFile temporary = Add(path, error);
    if (temporary.descriptor < 0) return false;
    return WriteAllBytes(temporary.descriptor, content.data(), content.size()) || Fail(error, errno, OsPath(path));
}

bool FileSet::AddRemoval(std::u16string_view path, FileError* error) {
    const std::string named = OsPath(path);
    struct stat st {};
    if (lstat(named.c_str(), &st) == 0 && !S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode))
        return Fail(error, EINVAL, named, KindOf(st.st_mode));
    members_.push_back({named, {}});
    return true;
}

bool FileSet::Commit(FileError* error) {
    const NoBrokenPipeSignal noSignal;
    std::vector<Placement> placements(members_.size());
    // Every failure ends here, its reason already given: what was placed is
    // put back, in reverse order.
    const auto undo = [&] {
        const int saved = errno;
        for (size_t i = placements.size(); i-- > 0;) {
            if (!placements[i].placed) continue;
            PutBack(members_[i].temporary, &placements[i]);
            members_[i].temporary.path.clear();  // renamed away
        }
        for (Placement& p : placements) Dismiss(&p);
        Abandon();
        errno = saved;
        return false;
    };
    // What each path names now: a refused target fails the set before
    // anything changes, and so does a pipe that nobody reads.
    for (size_t i = 0; i < members_.size(); ++i) {
        const Member& m = members_[i];
        Placement& p = placements[i];
        if (m.temporary.descriptor < 0) {
            struct stat st {};
            if (lstat(m.named.c_str(), &st) != 0) {
                if (errno != ENOENT) return Fail(error, errno, m.named), undo();
                p.skipped = true;
            } else if (S_ISDIR(st.st_mode)) {
                p.skipped = true;
            } else if (!S_ISREG(st.st_mode)) {
                return Fail(error, EINVAL, m.named, KindOf(st.st_mode)), undo();
            } else {
                p.target = {m.named, true, false, st.st_mode};
            }
            continue;
        }
        if (!ResolveTarget(m.named, &p.target, error)) return undo();
        if (p.target.stream && (p.stream = OpenStream(p.target, m.named, error)) < 0) return undo();
    }
    // The old files stay at hand until every member is in place.
    for (size_t i = 0; i < members_.size(); ++i) {
        Placement& p = placements[i];
        if (p.skipped || p.target.stream || !p.target.exists) continue;
        if (const int code = SetAside(p.target.path, &p)) return FailInstall(error, code, members_[i].named), undo();
    }
    for (size_t i = 0; i < members_.size(); ++i) {
        const Member& m = members_[i];
        Placement& p = placements[i];
        if (p.skipped || p.target.stream) continue;
        int code = 0;
        if (m.temporary.descriptor < 0)
            code = unlink(p.target.path.c_str()) == 0 ? 0 : errno;
        else
            code = Install(m.temporary.descriptor, OsPath(m.temporary.path), p.target);
        if (code != 0) return FailInstall(error, code, m.named), undo();
        p.placed = true;
    }
    // Pipes and devices last: what they took cannot be taken back.
    for (size_t i = 0; i < members_.size(); ++i) {
        const Member& m = members_[i];
        Placement& p = placements[i];
        if (p.stream < 0) continue;
        errno = 0;
        if (!CopyOf(OsPath(m.temporary.path))(p.stream)) return Fail(error, errno != 0 ? errno : EIO, m.named), undo();
        const int stream = std::exchange(p.stream, -1);
        if (::close(stream) != 0) return Fail(error, errno, m.named), undo();
    }
    for (size_t i = 0; i < members_.size(); ++i) {
        // A member renamed into place has no temporary left to remove.
        if (placements[i].placed) members_[i].temporary.path.clear();
        Dismiss(&placements[i]);
    }
    Abandon();
    return true;
}

void FileSet::Abandon() {
    const int saved = errno;
    for (Member& m : members_) {
        if (!m.temporary.path.empty()) unlink(OsPath(m.temporary.path).c_str());
        if (m.temporary.descriptor >= 0) ::close(m.temporary.descriptor);
    }
    members_.clear();
    errno = saved;
}

}  // namespace korvel::kernel
