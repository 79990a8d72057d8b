// Enumerates one folder in the order the file system returns its entries.
#ifndef KORVEL_PLATFORM_KERNEL_DIRECTORYREADER_H
#define KORVEL_PLATFORM_KERNEL_DIRECTORYREADER_H

#include <dirent.h>

#include <cstdint>
#include <string>
#include <string_view>

namespace korvel::kernel {

struct DirectoryEntry {
    std::u16string name;   // decoded from UTF-8; bad bytes become U+FFFD
    std::string osName;    // the name's bytes exactly as the OS gave them
    bool isDirectory = false;
    bool isSymbolicLink = false;
    int64_t size = 0;      // full 64-bit length; a link's own length
};

// Entries are examined without following links, so a link to a folder is
// reported as a link, not a directory, and a link's target is never
// touched. "." and ".." are not reported. An entry that vanishes between
// listing and examination is skipped.
class DirectoryReader {
public:
    // Opens the folder; IsOpen() tells whether that succeeded (errno says
    // why not). A folder that does not exist simply yields no entries.
    explicit DirectoryReader(std::u16string_view folder);
    ~DirectoryReader();
    DirectoryReader(const DirectoryReader&) = delete;
    DirectoryReader& operator=(const DirectoryReader&) = delete;

    bool IsOpen() const { return dir_ != nullptr; }

    // Fills the next entry; false at the end or on a read error.
    bool Next(DirectoryEntry& entry);

    // Removes an entry reported by Next, relative to this folder's handle,
    // so it is the entry that was listed even if the folder's path has
    // since been changed. Only files and links are removed (a link, not
    // what it names): never a folder, a device node, a pipe or a socket.
    bool Remove(const DirectoryEntry& entry);

private:
    DIR* dir_ = nullptr;
};

}  // namespace korvel::kernel

#endif
