#include "map/RemoveTiles.h"

#include "platform/kernel/DirectoryReader.h"

namespace korvel {

int64_t RemoveTilesInFolder(const std::u16string& folder, int64_t limit, int64_t total) {
    // An empty folder would be joined into "/" and trim the root.
    if (folder.empty()) return total;
    try {
        kernel::DirectoryReader reader(folder);
        kernel::DirectoryEntry entry;
        while (reader.Next(entry)) {
            if (entry.isDirectory || entry.name.empty() || entry.name.front() == u's') continue;
            // The full 64-bit size counts: a file above 4 GiB is not small.
            int64_t sum = 0;
            const bool overflow = __builtin_add_overflow(total, entry.size, &sum);
            if (!overflow && sum < limit) {
                total = sum;
            } else {
                reader.Remove(entry);  // a file that cannot be deleted is passed over
            }
        }
    } catch (...) {
        // The walk ends; what was counted so far stands.
    }
    return total;
}

}  // namespace korvel
