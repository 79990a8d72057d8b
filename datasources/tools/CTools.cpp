/*
 * Implements the Tools automation object as thin wrappers: each method turns its BSTR arguments
 * into string views, calls a plain function that does the work, and translates the outcome into an
 * HRESULT and an out-parameter. The method bodies run inside Guarded. Failure is often reported
 * through the out-parameter while the HRESULT stays S_OK, so callers must look at both. The
 * clean-up of temporary images walks a single folder and stops at the first deletion that fails
 * for a reason it doesn't tolerate.
 */
#include "datasources/tools/CTools.h"

#include "datasources/files/CSysFile.h"
#include "datasources/files/LayerEncryption.h"
#include "datasources/index/BuildSpatialIndex.h"
#include "geometry/common/Exceptions.h"
#include "geometry/common/PathHelpers.h"
#include "geometry/encoding/ByteArrayVariant.h"
#include "platform/comrt/WideString.h"
#include "platform/kernel/DirectoryReader.h"
#include "platform/kernel/FileSystem.h"
#include "platform/kernel/SystemError.h"
#include "platform/kernel/Uuid.h"
#include "typelib/ErrorReport.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace korvel {

namespace {

constexpr size_t kMaxErrorDescription = 256;

// A null BSTR counts as empty text. The length comes from the BSTR itself, so embedded null
// characters are kept.
std::u16string_view View(BSTR text) { return text ? std::u16string_view(text, SysStringLen(text)) : std::u16string_view(); }

// VARIANT_TRUE is -1, not 1, so a bool can't simply be cast.
VARIANT_BOOL ToVariantBool(bool value) { return value ? VARIANT_TRUE : VARIANT_FALSE; }

// The size check comes first so that names shorter than the prefix are refused outright.
bool IsTempImage(std::u16string_view name) {
    if (name.size() < 5 || ToUpper(name.substr(0, 5)) != u"TEMP_") return false;
    const std::u16string extension = ToUpper(GetFileExtension(name));
    return extension == u".JPG" || extension == u".PNG" || extension == u".GIF" || extension == u".BMP";
}

// Either slash counts as an existing separator, and an empty folder adds none, which leaves the
// name relative.
std::u16string JoinFolder(std::u16string_view folder, std::u16string_view name) {
    std::u16string path(folder);
    if (!path.empty() && path.back() != u'/' && path.back() != u'\\') path += u'/';
    path += name;
    return path;
}

}  // namespace

std::u16string UniqueString() {
    std::u16string text = kernel::UuidToText(kernel::NewUuid());
    std::replace(text.begin(), text.end(), u'-', u'A');
    return text;
}

std::u16string RemoveOldTempImages(std::u16string_view folder, int32_t minutes) {
    kernel::DirectoryReader reader(folder);
    if (!reader.IsOpen()) return {};
    const auto now = std::chrono::system_clock::now();
    kernel::DirectoryEntry entry;
    while (reader.Next(entry)) {
        // Tested before the file's time is asked for, so entries that can't qualify cost no
        // further lookup.
        if (entry.isDirectory || entry.isSymbolicLink || !IsTempImage(entry.name)) continue;
        std::chrono::system_clock::time_point written;
        // A file whose time can't be read is kept, as its age is unknown.
        if (!GetLastWriteTime(JoinFolder(folder, entry.name), &written)) continue;
        // The cast drops the seconds: a file written 10 minutes 59 seconds ago has age 10, so it
        // goes with `minutes` 10 and stays with 11. A write time in the future gives a negative or
        // zero age.
        const auto age = std::chrono::duration_cast<std::chrono::minutes>(now - written).count();
        if (age < minutes) continue;
        if (!reader.Remove(entry)) {
            // Saved at once, because later calls may overwrite errno.
            const int error = errno;
            // A file someone else removed meanwhile is gone as wanted; a pipe,
            // a device or a socket with an image's name is no image of ours
            // and stays, and the walk goes on.
            if (error == ENOENT || error == EINVAL) continue;
            return kernel::SystemErrorText(error);
        }
    }
    return {};
}

HRESULT CTools::WriteFile(BSTR Filename, VARIANT_BOOL* Result) {
    return Guarded([&]() -> HRESULT {
        if (Result) *Result = VARIANT_FALSE;
        // Only a regular file is read whole: a pipe without a writer or a
        // device never ends.
        const std::optional<std::string> bytes = kernel::ReadRegularFile(View(Filename), int64_t{0x7FFFFFFF});
        // An unreadable file and an empty one look the same to the caller: S_OK with
        // VARIANT_FALSE.
        if (!bytes || bytes->empty()) return S_OK;
        // No host object receives the bytes on this platform: the array is
        // built and given back, and the call reports that the file was read
        // whole.
        VARIANT array;
        VariantInit(&array);
        const bool built = SetByteArrayVariant(&array, reinterpret_cast<const uint8_t*>(bytes->data()), bytes->size());
        VariantClear(&array);
        if (Result) *Result = ToVariantBool(built);
        return S_OK;
    });
}

HRESULT CTools::BuildIndex(BSTR Filename, int32_t Depth, VARIANT_BOOL* Result) {
    return Guarded([&]() -> HRESULT {
        // Set before the work starts, so that the result is already false if the build raises.
        if (Result) *Result = VARIANT_FALSE;
        const bool built = BuildSpatialIndex(View(Filename), Depth) == 1;
        if (Result) *Result = ToVariantBool(built);
        return S_OK;
    });
}

HRESULT CTools::GetUniqueString(BSTR* Result) {
    return Guarded([&]() -> HRESULT {
        if (!Result) return E_POINTER;
        const std::u16string text = UniqueString();
        BSTR copy = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
        if (!copy) return E_OUTOFMEMORY;
        *Result = copy;
        return S_OK;
    });
}

HRESULT CTools::RemoveTempFiles(BSTR tempDir, int32_t Time, BSTR* ErrorText) {
    return Guarded([&]() -> HRESULT {
        const std::u16string error = RemoveOldTempImages(View(tempDir), Time);
        // The images are removed even when the caller passes no ErrorText; when it does, an empty
        // string means that no deletion failed.
        if (ErrorText) {
            BSTR copy = SysAllocStringLen(error.data(), static_cast<UINT>(error.size()));
            if (!copy) return E_OUTOFMEMORY;
            *ErrorText = copy;
        }
        return S_OK;
    });
}

// All three strings must be non-null; an empty one passes this check and goes on to
// EncryptLayerFiles.
HRESULT CTools::Encrypt(BSTR in, BSTR out, BSTR pass) {
    if (!in || !out || !pass) return E_INVALIDARG;
    return Guarded([&]() -> HRESULT {
        try {
            EncryptLayerFiles(View(in), View(out), View(pass));
            return S_OK;
        } catch (const CException& e) {
            std::u16string message = e.Message();
            // Only the first 256 units of the message reach the error report.
            if (message.size() > kMaxErrorDescription) message.resize(kMaxErrorDescription);
            ReportError(CLSID_Tools, message.c_str());
            return E_FAIL;
        }
    });
}

IDispatch* CreateToolsObject() { return NewObject<CTools>(); }

}  // namespace korvel
