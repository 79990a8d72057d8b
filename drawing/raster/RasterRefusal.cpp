/*
 * Words the reasons for refusing a raster file, taking most texts from exception objects that are
 * built for their message and not thrown.
 */
#include "drawing/raster/RasterRefusal.h"

#include "geometry/common/Exceptions.h"
#include "platform/comrt/WideString.h"
#include "platform/kernel/FileSystem.h"

#include <cerrno>

namespace korvel {

std::u16string RasterFileRefusal(std::u16string_view path) {
    const bool address = path.size() >= 5 && EqualsNoCase(path.substr(0, 5), u"ecwp:");
    // The search in any letter case runs only when the exact path does not exist.
    if (!address && !kernel::PathExists(path) && kernel::FindFileNoCase(path).empty())
        return CFileException(CFileException::fileNotFound, -1, path).Message();
    return CArchiveException(CArchiveException::badFormat, path).Message();
}

bool KeepFileRefusal(const kernel::FileError& why, std::u16string* refusal) {
    // Only a wrong kind of file or an excessive size counts.
    if (why.code != EISDIR && why.code != EINVAL && why.code != EFBIG) return false;
    if (refusal) *refusal = why.text + u".";
    return true;
}

void RefuseForWorldFile(std::u16string_view worldFile, std::u16string* refusal) {
    if (refusal) *refusal = CArchiveException(CArchiveException::badFormat, worldFile).Message();
}

}  // namespace korvel
