/*
 * Reads one section of an INI file into two parallel lists, where keys[i] belongs to values[i].
 * The constructor throws for a missing file, whereas ReadSection reports every failure by
 * answering 0.
 */
#include "geometry/common/IniFile.h"

#include "geometry/common/Exceptions.h"
#include "geometry/common/PathHelpers.h"
#include "platform/kernel/ProfileSection.h"

namespace korvel {

namespace {

constexpr size_t kSectionCapacity = 64000;

}  // namespace

CIniFile::CIniFile(std::u16string_view path, int mode) : mode_(mode), path_(path) {
    if (!FileExists(path)) throw CFileException(CFileException::fileNotFound, -1, path);
}

int CIniFile::ReadSection(std::u16string_view section, std::vector<std::u16string>& keys,
                          std::vector<std::u16string>& values) const {
    try {
        const std::u16string list = kernel::GetPrivateProfileSection(section, path_, kSectionCapacity);
        if (list.empty()) return 0;
        // Fill fresh lists and swap them in, so a failure halfway leaves the
        // caller's lists as they were.
        std::vector<std::u16string> newKeys;
        std::vector<std::u16string> newValues;
        size_t pos = 0;
        // Entries are separated by NULs and an empty entry ends the list: "A=1", NUL, "B=2", NUL,
        // NUL gives two pairs. A last entry without its NUL runs to the end of the string.
        while (pos < list.size() && list[pos] != u'\0') {
            size_t end = list.find(u'\0', pos);
            if (end == std::u16string::npos) end = list.size();
            const std::u16string_view entry(list.data() + pos, end - pos);
            // The first equals sign splits, so "a=b=c" gives key "a" and value "b=c". Entries
            // without one are skipped.
            const size_t equals = entry.find(u'=');
            if (equals != std::u16string_view::npos) {
                newKeys.emplace_back(entry.substr(0, equals));
                newValues.emplace_back(entry.substr(equals + 1));
            }
            pos = end + 1;
        }
        keys.swap(newKeys);
        values.swap(newValues);
        return 1;
    } catch (...) {
        return 0;
    }
}

}  // namespace korvel
