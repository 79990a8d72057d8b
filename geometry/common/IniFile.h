// Reads sections of an INI file as key and value lists.
#ifndef KORVEL_GEOMETRY_COMMON_INIFILE_H
#define KORVEL_GEOMETRY_COMMON_INIFILE_H

#include <string>
#include <string_view>
#include <vector>

namespace korvel {

class CIniFile {
public:
    static constexpr int modeRead = 0;
    static constexpr int modeWrite = 1;

    // Throws CFileException (file not found, OS error -1, the path) when
    // nothing exists at the path.
    CIniFile(std::u16string_view path, int mode);

    // Fills `keys` and `values` in step from the entries of the section
    // (name compared without regard to case): each "key=value" entry splits
    // at its first "=", so "a=b=c" gives "a" and "b=c"; entries without "="
    // are skipped. Blanks around keys and values are dropped. Returns 1,
    // having emptied both lists first; 0 with both lists untouched when the
    // section is missing or empty or the file cannot be read. At most 64000
    // characters of section text are read, and a longer section is parsed
    // as far as it came.
    int ReadSection(std::u16string_view section, std::vector<std::u16string>& keys,
                    std::vector<std::u16string>& values) const;

    int Mode() const { return mode_; }
    const std::u16string& Path() const { return path_; }

private:
    int mode_;
    std::u16string path_;
};

}  // namespace korvel

#endif
