// A fresh folder under the system's temporary folder, removed with all its
// content when the test ends.
#ifndef KORVEL_TESTS_SUPPORT_TEMPFOLDER_H
#define KORVEL_TESTS_SUPPORT_TEMPFOLDER_H

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/comrt/WideString.h"

namespace korvel::testsupport {

class TempFolder {
public:
    TempFolder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "korvel-test-XXXXXX").string();
        if (mkdtemp(pattern.data())) path_ = pattern;
    }
    ~TempFolder() {
        std::error_code ignored;
        if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::filesystem::path& Path() const { return path_; }
    // The folder as UTF-16, without a trailing separator.
    std::u16string Wide() const { return FromUtf8(path_.string()); }
    std::u16string Wide(const std::string& name) const { return FromUtf8((path_ / name).string()); }

    void Write(const std::string& name, const std::string& content) const {
        std::ofstream(path_ / name, std::ios::binary) << content;
    }
    bool Has(const std::string& name) const { return std::filesystem::exists(std::filesystem::symlink_status(path_ / name)); }

private:
    std::filesystem::path path_;
};

}  // namespace korvel::testsupport

#endif
