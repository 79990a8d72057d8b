#include "datasources/files/LayerEncryption.h"

#include "datasources/files/CSysFile.h"
#include "datasources/files/Crypt.h"
#include "datasources/dbf/DbfCodePage.h"
#include "datasources/index/QuadTreeFormat.h"
#include "datasources/shape/ShapefileLimits.h"
#include "geometry/coordsys/CCommonCoordSysImpl.h"
#include "geometry/common/Exceptions.h"
#include "geometry/common/PathHelpers.h"
#include "platform/comrt/WideString.h"
#include "platform/kernel/FileSystem.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

namespace korvel {

namespace {

constexpr uint32_t kPage = 4096;

// Reads up to `count` bytes, fewer only at the end of the file; -1 on error.
int64_t ReadUpTo(int fd, uint8_t* buffer, size_t count) {
    size_t done = 0;
    while (done < count) {
        const ssize_t n = ::read(fd, buffer + done, count - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return -1;
        if (n == 0) break;
        done += static_cast<size_t>(n);
    }
    return static_cast<int64_t>(done);
}

// Copies the regular file open as `in` (`size` bytes as it was opened: one
// that grows meanwhile is not followed) into `out`, enciphering page by
// page when `crypt` is given: each page padded with zeros to its full size,
// as EncryptFileInPlace leaves a file.
bool CopyMember(int in, int64_t size, int out, Crypt* crypt) {
    std::vector<uint8_t> plain(kPage);
    std::vector<uint8_t> cipher(kPage);
    int64_t left = size;
    while (left > 0) {
        std::fill(plain.begin(), plain.end(), uint8_t{0});
        const int64_t got = ReadUpTo(in, plain.data(), static_cast<size_t>(std::min<int64_t>(left, kPage)));
        if (got < 0) return false;
        if (got == 0) break;
        left -= got;
        if (!crypt) {
            if (!kernel::WriteAllBytes(out, plain.data(), static_cast<size_t>(got))) return false;
            continue;
        }
        if (!crypt->EncryptBlocks(plain.data(), kPage, cipher.data())) {
            errno = EIO;
            return false;
        }
        if (!kernel::WriteAllBytes(out, cipher.data(), kPage)) return false;
    }
    return true;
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

// Room after a table's last record for writers that pad its end.
constexpr int64_t kTableSlack = 65536;

// The most bytes the dBASE table open as `fd` can hold by its own header:
// the header, the records it counts and the end marker.
int64_t TableBytes(int fd) {
    uint8_t header[12];
    if (pread(fd, header, sizeof header, 0) != static_cast<ssize_t>(sizeof header)) return sizeof header;
    uint32_t records;
    uint16_t headerLength, recordLength;
    std::memcpy(&records, header + 4, 4);
    std::memcpy(&headerLength, header + 8, 2);
    std::memcpy(&recordLength, header + 10, 2);
    return int64_t{headerLength} + int64_t{records} * recordLength + 1 + kTableSlack;
}

struct Member {
    const char16_t* extension;  // null for the ".shp" itself
    bool required;
    bool encipher;
    // The most bytes its format holds: a larger file (a sparse terabyte) is
    // refused before it is read. 0 for the table, bound by its header.
    int64_t mostBytes;
};
// The ".cpg" travels too: without it the copy would decode its text in
// another code page.
constexpr Member kMembers[] = {
    {nullptr, true, true, kMostMainFileBytes},
    {u".dbf", true, true, 0},
    {u".shx", false, false, kMostRecordIndexBytes},
    {u".stx", false, false, stx::kMostFileBytes},
    {u".prj", false, false, CCommonCoordSysImpl::kMaximumFileSize},
    {u".cpg", false, false, kMostCodePageFileBytes},
};

// Why a member of `size` bytes is larger than it can be; empty when it is not.
std::u16string Oversized(const Member& member, std::u16string_view from, int in, int64_t size) {
    const int64_t most = member.mostBytes > 0 ? member.mostBytes : TableBytes(in);
    if (size <= most) return {};
    const CFileException refusal =
        member.mostBytes > 0
            ? TooLargeFileException(from, most)
            : RefusedFileException(from, EFBIG,
                                   u"is larger than the " + WidenAscii(std::to_string(most)) +
                                       u" bytes its header declares");
    std::u16string text = refusal.Message();
    if (!text.empty() && text.back() == u'.') text.pop_back();
    return text;
}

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

    Crypt crypt;
    if (!crypt.SetKey(password, 1)) ThrowGenericError(u"Cannot initialize encryption engine.");
    // Every member is copied to its temporary first and the set put in place
    // only when all are: a failure leaves an earlier set at the output as it
    // was.
    kernel::FileSet set;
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
        // Only regular files are read: a member that is a pipe or a device
        // (/dev/zero) would never end.
        kernel::FileError why;
        const int in = kernel::OpenRegularFile(from, &why);
        if (in < 0) {
            if (!m.required && why.code == ENOENT) continue;
            ThrowGenericError(why.text + u", so " + to + u" cannot be written");
        }
        struct stat source {};
        const bool examined = fstat(in, &source) == 0;
        if (const std::u16string oversized = examined ? Oversized(m, from, in, source.st_size) : u"";
            !oversized.empty()) {
            close(in);
            ThrowGenericError(oversized + u", so " + to + u" cannot be written");
        }
        const kernel::TemporaryFile out = examined ? set.Add(to, &why) : kernel::TemporaryFile{};
        const bool copied =
            out.descriptor >= 0 && CopyMember(in, source.st_size, out.descriptor, m.encipher ? &crypt : nullptr);
        if (!copied && why.text.empty()) why.text = FormatSystemError(errno) + u" " + to;
        close(in);
        if (!copied) ThrowGenericError(why.text);
        // A plain copy keeps its source's time. The index stays valid beside
        // the new ".shp" when it was valid beside the old one: it gets the new
        // file's time then. Renaming the temporary into place keeps its time.
        std::optional<std::chrono::system_clock::time_point> time;
        if (std::chrono::system_clock::time_point t; !m.encipher && GetLastWriteTime(from, &t)) time = t;
        if (std::u16string_view(m.extension ? m.extension : u"") == u".stx" && shpOutputTime && shpInputTime && time &&
            *time >= *shpInputTime)
            time = shpOutputTime;
        if (time) SetLastWriteTime(out.path, *time);
        if (std::chrono::system_clock::time_point t; !m.extension && GetLastWriteTime(out.path, &t)) shpOutputTime = t;
    }
    kernel::FileError why;
    if (!set.Commit(&why)) ThrowGenericError(why.text);
}

}  // namespace korvel
