#include "drawing/raster/WorldFile.h"

#include "geometry/common/PathHelpers.h"
#include "drawing/raster/RasterRefusal.h"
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

WorldFileRead ReadWorldFileText(std::u16string_view path, Georeference* georeference, std::u16string* refusal) {
    kernel::FileError why;
    std::optional<std::string> content = kernel::ReadRegularFile(path, kMostWorldFileBytes, &why);
    if (!content) return KeepFileRefusal(why, refusal) ? WorldFileRead::Refused : WorldFileRead::Missing;
    Georeference read = *georeference;
    bool sound = true;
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
        if (!std::isfinite(value)) sound = false;
        switch (line) {
            case 0: read.xCell = value; break;
            case 3: read.yCell = std::fabs(value); break;
            case 4: read.xOrigin = value; break;
            case 5: read.yOrigin = value; break;
            default: break;
        }
        ++line;
    }
    // A NaN, an infinity or a cell of no size would give the raster an
    // extent that no view can hold, and blank every layer of the Map.
    if (!sound || read.xCell == 0 || read.yCell == 0) return WorldFileRead::Unusable;
    // Lines 4 and 5 place the centre of the upper-left pixel, as every GIS
    // writes them; the origin is that pixel's outer corner.
    read.xOrigin -= read.xCell / 2;
    read.yOrigin += read.yCell / 2;
    *georeference = read;
    return WorldFileRead::Read;
}

WorldFileRead ReadWorldFile(std::u16string_view rasterPath, std::initializer_list<std::u16string_view> extensions,
                            Georeference* georeference, std::u16string* worldFile, std::u16string* refusal) {
    if (GetFileExtension(rasterPath).empty()) return WorldFileRead::Missing;
    for (std::u16string_view extension : extensions) {
        std::u16string candidate = ChangeFileExtension(rasterPath, extension);
        if (!kernel::PathExists(candidate)) {
            std::u16string found = kernel::FindFileNoCase(candidate);
            if (found.empty()) continue;
            candidate = std::move(found);
        }
        const WorldFileRead read = ReadWorldFileText(candidate, georeference, refusal);
        if (read == WorldFileRead::Missing) continue;
        if (worldFile) *worldFile = candidate;
        return read;
    }
    return WorldFileRead::Missing;
}

}  // namespace korvel
