#include "drawing/raster/WorldFile.h"

#include "geometry/common/PathHelpers.h"
#include "platform/kernel/FileSystem.h"

#include <cmath>
#include <cstdlib>
#include <locale.h>
#include <optional>
#include <string>

namespace korvel {

namespace {

// strtod in the C locale, whatever the host set.
double ParseNumber(const std::string& text) {
    static locale_t c = newlocale(LC_NUMERIC_MASK, "C", nullptr);
    return c ? strtod_l(text.c_str(), nullptr, c) : std::strtod(text.c_str(), nullptr);
}

}  // namespace

bool Georeference::Usable() const {
    return std::isfinite(xOrigin) && std::isfinite(yOrigin) && std::isfinite(xCell) && std::isfinite(yCell) &&
           xCell > 0 && yCell > 0;
}

bool ReadWorldFileText(std::u16string_view path, Georeference* georeference) {
    std::optional<std::string> content = kernel::ReadFileBytes(path);
    if (!content) return false;
    Georeference read = *georeference;
    int line = 0;
    size_t at = 0;
    while (at < content->size() && line <= 5) {
        size_t end = content->find('\n', at);
        if (end == std::string::npos) end = content->size();
        std::string text = content->substr(at, end - at);
        at = end + 1;
        if (!text.empty() && text.back() == '\r') text.pop_back();
        if (text.empty()) continue;
        const double value = ParseNumber(text);
        switch (line) {
            case 0: read.xCell = value; break;
            case 3: read.yCell = std::fabs(value); break;
            case 4: read.xOrigin = value; break;
            case 5: read.yOrigin = value; break;
            default: break;
        }
        ++line;
    }
    // Lines 4 and 5 place the centre of the upper-left pixel, as every GIS
    // writes them; the origin is that pixel's outer corner.
    read.xOrigin -= read.xCell / 2;
    read.yOrigin += read.yCell / 2;
    *georeference = read;
    return true;
}

bool ReadWorldFile(std::u16string_view rasterPath, std::initializer_list<std::u16string_view> extensions,
                   Georeference* georeference) {
    if (GetFileExtension(rasterPath).empty()) return false;
    for (std::u16string_view extension : extensions) {
        std::u16string candidate = ChangeFileExtension(rasterPath, extension);
        if (!kernel::PathExists(candidate)) {
            std::u16string found = kernel::FindFileNoCase(candidate);
            if (found.empty()) continue;
            candidate = std::move(found);
        }
        if (ReadWorldFileText(candidate, georeference)) return true;
    }
    return false;
}

}  // namespace korvel
