/*
 * Decodes picture files by extension and keeps the results in one process-wide cache shared
 * between threads. A lookup first takes the file's stamp from stat and returns the stored picture
 * if the stamp still matches; otherwise it decodes without holding the lock, stores the result,
 * even a failed one, and trims the least recently used entries. Pictures are handed out as shared
 * pointers to constant data, so one dropped from the cache lives on while a caller holds it.
 */
#include "drawing/pictures/PictureCache.h"

#include "drawing/pictures/GifDecoder.h"
#include "drawing/pictures/PictureReaders.h"
#include "geometry/common/PathHelpers.h"
#include "platform/kernel/FileSystem.h"

#include <sys/stat.h>

#include <atomic>
#include <mutex>
#include <string>
#include <vector>

namespace korvel {

namespace {

constexpr size_t kMostPictures = 64;
constexpr size_t kMostBytes = size_t{256} << 20;

std::atomic<uint64_t> g_decodes{0};

// What tells one version of a file from another.
struct FileStamp {
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    int64_t modified = 0;  // nanoseconds
    // Status-change time, which also moves when a tool rewrites the file and then sets the
    // modification time back.
    int64_t changed = 0;
    bool operator==(const FileStamp&) const = default;
};

bool StampOf(std::u16string_view path, FileStamp* stamp) {
    struct stat st {};
    // Directories, pipes and devices are refused here, so they are neither decoded nor remembered.
    if (stat(kernel::OsPath(path).c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
    stamp->device = st.st_dev;
    stamp->inode = st.st_ino;
    stamp->size = st.st_size;
    stamp->modified = int64_t{st.st_mtim.tv_sec} * 1000000000 + st.st_mtim.tv_nsec;
    stamp->changed = int64_t{st.st_ctim.tv_sec} * 1000000000 + st.st_ctim.tv_nsec;
    return true;
}

struct Entry {
    std::u16string path;
    FileStamp stamp;
    SharedPicture picture;  // null: the file did not decode
    uint64_t used = 0;
};

class Cache {
public:
    SharedPicture Get(std::u16string_view path) {
        // Taken before decoding: if the file changes meanwhile, the stored stamp is the old one
        // and the next call decodes again.
        FileStamp stamp;
        if (!StampOf(path, &stamp)) return nullptr;
        {
            std::lock_guard lock(mutex_);
            // A matching entry may hold null, which answers for a damaged file without another
            // decode.
            if (Entry* entry = Find(path); entry && entry->stamp == stamp) {
                entry->used = ++clock_;
                return entry->picture;
            }
        }
        // Decoded outside the lock: another thread may decode the same file
        // meanwhile, and the later result is kept.
        PackedDib decoded = DecodePictureFile(path);
        // Atomic because it is counted outside the lock; failed decodes count too.
        ++g_decodes;
        SharedPicture picture;
        if (IsCompleteDib(decoded)) picture = std::make_shared<const PackedDib>(std::move(decoded));
        std::lock_guard lock(mutex_);
        // Looked up again, since another thread may have added the path, or moved the entries,
        // while the lock was free.
        Entry* entry = Find(path);
        if (!entry) {
            entries_.push_back(Entry{std::u16string(path), {}, nullptr, 0});
            entry = &entries_.back();
        }
        entry->stamp = stamp;
        entry->picture = picture;
        entry->used = ++clock_;
        Trim();
        // The local pointer is returned because Trim may have shifted the entries and left entry
        // pointing at another one.
        return picture;
    }

private:
    Entry* Find(std::u16string_view path) {
        for (Entry& entry : entries_)
            if (entry.path == path) return &entry;
        return nullptr;
    }

    // Lets the least recently used entries go while there are too many or
    // their images take too much; the one just used stays.
    void Trim() {
        for (;;) {
            size_t bytes = 0;
            // Failed files weigh nothing here but still count towards the 64 entries.
            for (const Entry& entry : entries_) bytes += entry.picture ? entry.picture->size() : 0;
            if (entries_.size() <= kMostPictures && bytes <= kMostBytes) return;
            // A single picture larger than the byte limit is kept until another one is stored.
            if (entries_.size() <= 1) return;
            size_t oldest = 0;
            for (size_t i = 1; i < entries_.size(); ++i)
                if (entries_[i].used < entries_[oldest].used) oldest = i;
            entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(oldest));
        }
    }

    std::mutex mutex_;
    std::vector<Entry> entries_;
    uint64_t clock_ = 0;
};

Cache& TheCache() {
    static Cache* const cache = new Cache();  // lives as long as the process
    return *cache;
}

std::u16string UpperExtension(std::u16string_view path) {
    // Only a to z are raised, which is enough for the extensions compared and does not depend on
    // the locale.
    std::u16string extension = GetFileExtension(path);
    for (char16_t& c : extension)
        if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - u'a' + u'A');
    return extension;
}

}  // namespace

PackedDib DecodePictureFile(std::u16string_view path) {
    const std::u16string extension = UpperExtension(path);
    if (extension == u".GIF") return DecodeGifFile(path);
    if (extension == u".PNG") return ReadPngPicture(path);
    if (extension == u".JPG" || extension == u".JPEG") return ReadJpegPicture(path);
    return ReadDibFile(path);
}

SharedPicture CachedPicture(std::u16string_view path) { return TheCache().Get(path); }

uint64_t PictureDecodeCount() { return g_decodes.load(); }

}  // namespace korvel
