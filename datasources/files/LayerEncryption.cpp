#include "datasources/files/LayerEncryption.h"

#include "datasources/files/CSysFile.h"
#include "datasources/files/Crypt.h"
#include "geometry/common/Exceptions.h"
#include "geometry/common/PathHelpers.h"
#include "platform/comrt/WideString.h"
#include "platform/kernel/FileSystem.h"

#include <sys/stat.h>

#include <cerrno>
#include <chrono>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

namespace korvel {

namespace {

constexpr uint32_t kPage = 4096;

// A temporary sibling that is removed unless it was renamed into place.
class TemporarySibling {
public:
    explicit TemporarySibling(std::u16string_view target) : path_(kernel::CreateTemporarySibling(target)) {}
    ~TemporarySibling() {
        if (!path_.empty()) kernel::RemoveFile(path_);
    }
    TemporarySibling(const TemporarySibling&) = delete;
    TemporarySibling& operator=(const TemporarySibling&) = delete;
    [[nodiscard]] const std::u16string& Path() const { return path_; }
    [[nodiscard]] bool Valid() const { return !path_.empty(); }
    bool RenameOnto(std::u16string_view target) {
        if (!kernel::RenameOver(path_, target)) return false;
        path_.clear();
        return true;
    }

private:
    std::u16string path_;
};

// Copies the bytes and the last-write time of `from` onto `to` (which
// exists); answers errno on failure, 0 on success.
int CopyContent(std::u16string_view from, std::u16string_view to) {
    CSysFile in;
    CSysFile out;
    CFileException error;
    if (!in.Open(from, CSysFile::modeRead | CSysFile::shareDenyWrite, &error)) return error.OsError() > 0 ? error.OsError() : EIO;
    if (!out.Open(to, CSysFile::modeWrite | CSysFile::modeCreate, &error)) return error.OsError() > 0 ? error.OsError() : EIO;
    try {
        std::vector<uint8_t> buffer(1 << 16);
        for (;;) {
            const uint32_t got = in.Read(buffer.data(), static_cast<uint32_t>(buffer.size()));
            if (got == 0) break;
            out.Write(buffer.data(), got);
        }
        out.Close();
    } catch (const CFileException& e) {
        return e.OsError() > 0 ? e.OsError() : EIO;
    }
    std::chrono::system_clock::time_point time;
    if (GetLastWriteTime(from, &time)) SetLastWriteTime(to, time);
    return 0;
}

// The path of the companion file with `extension`, whatever its letter case.
std::u16string Companion(std::u16string_view shpPath, std::u16string_view extension) {
    const std::u16string wanted = ChangeFileExtension(shpPath, extension);
    std::u16string found = kernel::FindFileNoCase(wanted);
    return found.empty() ? wanted : found;
}

bool SameFile(std::u16string_view a, std::u16string_view b) {
    if (EqualsNoCase(a, b)) return true;
    struct stat sa {}, sb {};
    if (stat(kernel::OsPath(a).c_str(), &sa) != 0 || stat(kernel::OsPath(b).c_str(), &sb) != 0) return false;
    return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

struct Member {
    const char16_t* extension;  // null for the ".shp" itself
    bool required;
    bool encipher;
};
// The ".cpg" travels too: without it the copy would decode its text in
// another code page.
constexpr Member kMembers[] = {
    {nullptr, true, true},    {u".dbf", true, true},   {u".shx", false, false},
    {u".stx", false, false}, {u".prj", false, false}, {u".cpg", false, false},
};

// An output file that is one of the input set's files would be replaced by
// its enciphered copy (or by another member's) and the plain set lost: the
// copy is refused before anything is written. This also catches outputs
// that differ from the input only in letter case or spelling of the path,
// and outputs whose companions land on the input's (out "a.shp2" for in
// "a.shp" writes "a.dbf").
void RefuseOverwritingInput(std::u16string_view inputPath, const std::vector<std::u16string>& froms,
                            const std::vector<std::u16string>& tos) {
    for (const std::u16string& to : tos) {
        if (SameFile(inputPath, to))
            ThrowGenericErrorFmt(u"The encrypted copy would overwrite the layer's own files", to);
        for (const std::u16string& from : froms)
            if (SameFile(from, to)) ThrowGenericErrorFmt(u"The encrypted copy would overwrite the layer's own files", to);
    }
}

}  // namespace

void EncryptFileInPlace(std::u16string_view path, std::u16string_view password) {
    Crypt crypt;
    if (!crypt.SetKey(password, 1)) ThrowGenericError(u"Cannot initialize encryption engine.");
    CSysFile file;
    CFileException error;
    if (!file.Open(path, CSysFile::modeReadWrite | CSysFile::shareDenyRead, &error)) throw error;
    try {
        std::vector<uint8_t> plain(kPage);
        std::vector<uint8_t> cipher(kPage);
        for (;;) {
            std::fill(plain.begin(), plain.end(), uint8_t{0});
            const uint32_t got = file.Read(plain.data(), kPage);
            if (got == 0) break;
            if (!crypt.EncryptBlocks(plain.data(), kPage, cipher.data())) ThrowGenericError(u"Data corrupted.");
            file.Seek(-static_cast<int64_t>(got), CSysFile::current);
            file.Write(cipher.data(), kPage);
        }
        file.Close();
    } catch (...) {
        file.Abort();
        throw;
    }
}

void EncryptLayerFiles(std::u16string_view inputPath, std::u16string_view outputPath, std::u16string_view password) {
    const std::u16string shpInput = Companion(inputPath, GetFileExtension(inputPath));
    std::vector<std::u16string> froms, tos;
    for (const Member& m : kMembers) {
        froms.push_back(m.extension ? Companion(inputPath, m.extension) : shpInput);
        tos.push_back(m.extension ? ChangeFileExtension(outputPath, m.extension) : std::u16string(outputPath));
    }
    RefuseOverwritingInput(inputPath, froms, tos);

    std::vector<std::u16string> written;
    try {
        std::optional<std::chrono::system_clock::time_point> shpInputTime;
        {
            std::chrono::system_clock::time_point t;
            if (GetLastWriteTime(shpInput, &t)) shpInputTime = t;
        }

        std::optional<std::chrono::system_clock::time_point> shpOutputTime;
        for (size_t i = 0; i < std::size(kMembers); ++i) {
            const Member& m = kMembers[i];
            const std::u16string& from = froms[i];
            const std::u16string& to = tos[i];
            TemporarySibling temporary(to);
            int osError = temporary.Valid() ? CopyContent(from, temporary.Path()) : errno;
            if (osError == 0 && m.encipher) EncryptFileInPlace(temporary.Path(), password);
            if (osError == 0 && std::u16string_view(m.extension ? m.extension : u"") == u".stx" && shpOutputTime &&
                shpInputTime) {
                // The index stays valid beside the new ".shp" when it was valid
                // beside the old one: give it the new file's time then.
                std::chrono::system_clock::time_point stxTime;
                if (GetLastWriteTime(from, &stxTime) && stxTime >= *shpInputTime)
                    SetLastWriteTime(temporary.Path(), *shpOutputTime);
            }
            if (osError == 0 && !temporary.RenameOnto(to)) osError = errno ? errno : EIO;
            if (osError != 0) {
                if (!m.required) continue;
                std::u16string text = FormatSystemError(osError);
                text.append(u" ").append(to);
                ThrowGenericError(text);
            }
            written.push_back(to);
            if (!m.extension) {
                std::chrono::system_clock::time_point t;
                if (GetLastWriteTime(to, &t)) shpOutputTime = t;
            }
        }
    } catch (...) {
        for (const std::u16string& path : written) kernel::RemoveFile(path);
        throw;
    }
}

}  // namespace korvel
