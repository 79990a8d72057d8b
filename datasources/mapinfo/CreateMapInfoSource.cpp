/*
 * Opens a MapInfo table and hands it out as an IGeoDS, turning exceptions into a 0 answer and an
 * optional refusal text. Both public openers go through Create and differ in the useIndex flag and
 * in whether a refusal can be given.
 */
#include "datasources/mapinfo/CreateMapInfoSource.h"

#include "datasources/mapinfo/CMiTabDS.h"
#include "geometry/common/Exceptions.h"
#include "geometry/common/PathHelpers.h"
#include "platform/comrt/ComPtr.h"
#include "platform/comrt/WideString.h"

namespace korvel {

namespace {

int Create(std::u16string_view path, bool useIndex, IGeoDS** source, std::u16string* refusal) {
    if (!source) return 0;
    *source = nullptr;
    try {
        // The ComPtr owns the table while Open runs, so a throw releases it and leaves *source
        // null; detach passes ownership on after success.
        ComPtr<CMiTabDS> table(new CMiTabDS());
        table->Open(path, useIndex);
        *source = static_cast<IGeoDS*>(table.detach());
        return 1;
    } catch (const CException& e) {
        if (refusal) *refusal = e.Message();
    } catch (...) {
        if (refusal) *refusal = CArchiveException(CArchiveException::badFormat, path).Message();
    }
    return 0;
}

}  // namespace

int CreateMapInfoSource(std::u16string_view path, IGeoDS** source, std::u16string* refusal) {
    return Create(path, true, source, refusal);
}

int CreateMapInfoSourceWithoutIndex(std::u16string_view path, IGeoDS** source) {
    return Create(path, false, source, nullptr);
}

bool IsMapInfoPath(std::u16string_view path) {
    const std::u16string extension = GetFileExtension(path);
    return EqualsNoCase(extension, u".TAB") || EqualsNoCase(extension, u".MIF");
}

}  // namespace korvel
