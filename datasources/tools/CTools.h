// The Tools automation object: spatial index files, enciphered shapefile
// sets, unique strings for temporary names, and the clean-up of old
// temporary images.
#ifndef KORVEL_DATASOURCES_TOOLS_CTOOLS_H
#define KORVEL_DATASOURCES_TOOLS_CTOOLS_H

#include <korvel/korvel.h>

#include "KorvelDispatch.h"
#include "platform/comrt/ComObject.h"

#include <string>
#include <string_view>

namespace korvel {

class CTools final : public CDispatchObject<CTools, ITools> {
public:
    static constexpr const CLSID& kClassId = CLSID_Tools;
    static constexpr bool kSupportsErrorInfo = true;

    HRESULT WriteFile(BSTR Filename, VARIANT_BOOL* Result) override;
    HRESULT BuildIndex(BSTR Filename, int32_t Depth, VARIANT_BOOL* Result) override;
    HRESULT GetUniqueString(BSTR* Result) override;
    HRESULT RemoveTempFiles(BSTR tempDir, int32_t Time, BSTR* ErrorText) override;
    HRESULT Encrypt(BSTR in, BSTR out, BSTR pass) override;
};

// A new UUID's text with every "-" made an "A": 36 characters.
std::u16string UniqueString();

// Deletes the images named "temp_*" (any letter case) with the extension
// ".jpg", ".png", ".gif" or ".bmp" (any letter case) directly in `folder`
// whose last write lies `minutes` or more whole minutes back. Folders,
// links and every other file are left alone. Answers the system's text of
// the first deletion that failed, which ends the walk; empty when none did.
std::u16string RemoveOldTempImages(std::u16string_view folder, int32_t minutes);

// For the class table: a new Tools with one reference, or null.
IDispatch* CreateToolsObject();

}  // namespace korvel

#endif
