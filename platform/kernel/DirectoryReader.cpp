/*
 * Lists a folder through one open directory handle and can remove what it listed. Next and Remove
 * both address entries by name relative to that handle and examine them without following links.
 * The raw OS name is kept beside the decoded one because decoding can lose bytes that Remove
 * needs.
 */
#include "platform/kernel/DirectoryReader.h"

#include "platform/comrt/WideString.h"
#include "platform/kernel/FileSystem.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace korvel::kernel {

DirectoryReader::DirectoryReader(std::u16string_view folder) {
    if (folder.empty()) {
        errno = ENOENT;
        return;
    }
    dir_ = opendir(OsPath(folder).c_str());
}

DirectoryReader::~DirectoryReader() {
    if (dir_) closedir(dir_);
}

bool DirectoryReader::Next(DirectoryEntry& entry) {
    if (!dir_) return false;
    for (;;) {
        // readdir returns null both at the end and on failure; clearing errno first lets a caller
        // tell the two apart.
        errno = 0;
        const dirent* d = readdir(dir_);
        if (!d) return false;
        const std::string_view name(d->d_name);
        if (name == "." || name == "..") continue;
        struct stat st {};
        if (fstatat(dirfd(dir_), d->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
        entry.osName.assign(name);
        entry.name = FromUtf8(name);
        entry.isDirectory = S_ISDIR(st.st_mode);
        entry.isSymbolicLink = S_ISLNK(st.st_mode);
        entry.size = static_cast<int64_t>(st.st_size);
        return true;
    }
}

bool DirectoryReader::Remove(const DirectoryEntry& entry) {
    if (!dir_ || entry.osName.empty() || entry.isDirectory) return false;
    // Files and links only: a device node, a pipe or a socket that happens
    // to carry a listed name is not the library's to remove.
    struct stat st {};
    // The type is read afresh, since another object may have taken the name after Next reported
    // it.
    if (fstatat(dirfd(dir_), entry.osName.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return false;
    if (!S_ISREG(st.st_mode) && !S_ISLNK(st.st_mode)) {
        errno = EINVAL;
        return false;
    }
    return unlinkat(dirfd(dir_), entry.osName.c_str(), 0) == 0;
}

}  // namespace korvel::kernel
