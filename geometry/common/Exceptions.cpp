/*
 * Builds the message texts of the exception classes and turns errno values into file causes. The
 * file and archive constructors pick a pattern by cause, put the file name in place of %1 and pass
 * the result to SetMessage, which stores a UTF-16 and a UTF-8 form in one shared block that the
 * accessors read. The constructors are noexcept, so each step that allocates swallows its own
 * failure, leaving an empty message or file name while the cause and error code survive. The Throw
 * functions at the end wrap their text in a CGenericEx or CRouteEx.
 */
#include "geometry/common/Exceptions.h"

#include "platform/comrt/WideString.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>

namespace korvel {

// Both forms are made together and stay unchanged, because every copy of an exception points at
// the same block. The pointer what() returns stays valid as long as some copy still holds that
// block.
struct CException::Text {
    std::u16string wide;
    std::string narrow;
};

namespace {

// Lets the accessors return a reference when no text or name is held. Constructing an empty string
// allocates nothing, so this also works once memory has run out.
const std::u16string& EmptyText() noexcept {
    static const std::u16string empty;
    return empty;
}

// Answers null when the name cannot be stored, which the FileName() accessors turn into the empty
// string. The failure has to be caught here: the calls sit in member initialisers, outside the
// constructors' try blocks, and an exception escaping a noexcept constructor ends the program.
std::shared_ptr<const std::u16string> ShareName(std::u16string_view name) noexcept {
    try {
        return std::make_shared<const std::u16string>(name);
    } catch (...) {
        return nullptr;
    }
}

// Puts the file name in place of %1.
std::u16string WithFileName(std::u16string_view pattern, std::u16string_view fileName) {
    const std::u16string_view name = fileName.empty() ? std::u16string_view(u"an unnamed file") : fileName;
    std::u16string out;
    // Only the first %1 is replaced, and only the pattern is searched, so a file name that itself
    // contains %1 stays intact. With "a.shp", "Access to %1 was denied." has its marker at 10; the
    // text resumes at 12 and becomes "Access to a.shp was denied."
    const size_t at = pattern.find(u"%1");
    if (at == std::u16string_view::npos) return std::u16string(pattern);
    out.append(pattern.substr(0, at)).append(name).append(pattern.substr(at + 2));
    return out;
}

std::u16string_view FileCauseText(int cause) {
    switch (cause) {
        case CFileException::none: return u"No error occurred.";
        case CFileException::fileNotFound: return u"%1 was not found.";
        case CFileException::badPath: return u"%1 contains an invalid path.";
        case CFileException::tooManyOpenFiles: return u"%1 could not be opened because too many files are open.";
        case CFileException::accessDenied: return u"Access to %1 was denied.";
        case CFileException::invalidFile: return u"An invalid file handle was used with %1.";
        case CFileException::removeCurrentDir: return u"The current folder cannot be removed.";
        case CFileException::directoryFull: return u"The folder of %1 cannot take more entries.";
        case CFileException::badSeek: return u"The position could not be set in %1.";
        case CFileException::hardIO: return u"A hardware error occurred while accessing %1.";
        case CFileException::sharingViolation: return u"A sharing violation occurred while accessing %1.";
        case CFileException::lockViolation: return u"A locked region of %1 was accessed.";
        case CFileException::diskFull: return u"The disk is full while writing %1.";
        case CFileException::endOfFile: return u"The end of %1 was reached unexpectedly.";
        default: return u"An unexpected error occurred while accessing %1.";
    }
}

// Errors whose cause's text would mislead: a folder is no file whose access
// was denied, and a file-size limit is no full disk.
std::u16string_view FileErrorText(int cause, int32_t osError) {
    // Both values must match, so EISDIR paired with another cause still gets that cause's text.
    // FromOsError yields the matching pairs, since OsErrorToException maps EISDIR to accessDenied
    // and EFBIG to diskFull.
    if (osError == EISDIR && cause == CFileException::accessDenied) return u"%1 is a folder.";
    if (osError == EFBIG && cause == CFileException::diskFull) return u"%1 would grow past the largest file size allowed.";
    return FileCauseText(cause);
}

std::u16string_view ArchiveCauseText(int cause) {
    switch (cause) {
        case CArchiveException::none: return u"No error occurred.";
        case CArchiveException::readOnly: return u"%1 was written to while it was being read.";
        case CArchiveException::endOfFile: return u"The end of %1 was reached unexpectedly.";
        case CArchiveException::writeOnly: return u"%1 was read from while it was being written.";
        case CArchiveException::badFormat: return u"%1 has a bad format.";
        case CArchiveException::badClass: return u"%1 holds an object of an unexpected kind.";
        case CArchiveException::badSchema: return u"%1 holds an object of an unsupported version.";
        default: return u"An unexpected error occurred while reading %1.";
    }
}

}  // namespace

void CException::SetMessage(std::u16string_view message) noexcept {
    try {
        // The block is filled completely before text_ takes it, so no exception ever holds one
        // form without the other. If either allocation fails, an earlier message is dropped too.
        auto text = std::make_shared<Text>();
        text->wide.assign(message);
        text->narrow = ToUtf8(message);
        text_ = std::move(text);
    } catch (...) {
        text_.reset();
    }
}

const char* CException::what() const noexcept {
    return text_ ? text_->narrow.c_str() : "";
}

const std::u16string& CException::Message() const noexcept {
    return text_ ? text_->wide : EmptyText();
}

bool CException::GetErrorMessage(char16_t* buffer, uint32_t maxLength, uint32_t* /*helpContext*/) const {
    // The zero test must precede the subtraction below: maxLength is unsigned, so 0 - 1 would wrap
    // to its largest value and the copy would overrun the buffer.
    if (!buffer || maxLength == 0) return false;
    const std::u16string& message = Message();
    const size_t count = std::min<size_t>(message.size(), maxLength - 1);
    std::copy_n(message.data(), count, buffer);
    buffer[count] = u'\0';
    return true;
}

CInvalidArgException::CInvalidArgException() noexcept : CException(u"Invalid argument.") {}

CNotSupportedException::CNotSupportedException() noexcept : CException(u"The operation is not supported.") {}

CMemoryException::CMemoryException() noexcept : CException(u"Out of memory.") {}

CFileException::CFileException(int cause, int32_t osError, std::u16string_view fileName) noexcept
    : cause_(cause), osError_(osError), fileName_(ShareName(fileName)) {
    // WithFileName allocates before SetMessage is entered, so its failure needs a handler of its
    // own here.
    try {
        SetMessage(WithFileName(FileErrorText(cause, osError), fileName));
    } catch (...) {
    }
}

CFileException::CFileException(int cause, int32_t osError, std::u16string_view fileName,
                               std::u16string_view message) noexcept
    : cause_(cause), osError_(osError), fileName_(ShareName(fileName)) {
    SetMessage(message);
}

// Several errno values share a cause, which is why the exception also keeps the raw number. A
// value not listed, -1 included, becomes genericException.
int CFileException::OsErrorToException(int osError) noexcept {
    switch (osError) {
        case 0: return none;
        case ENOENT: return fileNotFound;
        case ENOTDIR:
        case ENAMETOOLONG:
        case ELOOP:
        case EXDEV: return badPath;
        case EMFILE:
        case ENFILE: return tooManyOpenFiles;
        case EACCES:
        case EPERM:
        case EROFS:
        case EISDIR:
        case EEXIST: return accessDenied;
        case EBADF: return invalidFile;
        case EMLINK: return directoryFull;
        case ESPIPE:
        case EOVERFLOW: return badSeek;
        case EIO: return hardIO;
        case EBUSY:
        case ETXTBSY: return sharingViolation;
        case EDEADLK:
        case ENOLCK: return lockViolation;
        case ENOSPC:
        case EDQUOT:
        case EFBIG: return diskFull;
        default: return genericException;
    }
}

CFileException CFileException::FromOsError(int osError, std::u16string_view fileName) noexcept {
    return CFileException(OsErrorToException(osError), osError, fileName);
}

const std::u16string& CFileException::FileName() const noexcept {
    return fileName_ ? *fileName_ : EmptyText();
}

CArchiveException::CArchiveException(int cause, std::u16string_view fileName) noexcept
    : cause_(cause), fileName_(ShareName(fileName)) {
    try {
        SetMessage(WithFileName(ArchiveCauseText(cause), fileName));
    } catch (...) {
    }
}

const std::u16string& CArchiveException::FileName() const noexcept {
    return fileName_ ? *fileName_ : EmptyText();
}

COleException::COleException(HRESULT code) noexcept : code_(code) {
    char text[40];
    // The cast prints the bit pattern of a negative HRESULT: E_FAIL gives "OLE error 0x80004005.".
    // That is 21 characters plus the terminating zero, well within the 40 of the buffer.
    std::snprintf(text, sizeof text, "OLE error 0x%08X.", static_cast<unsigned>(code));
    try {
        SetMessage(WidenAscii(text));
    } catch (...) {
    }
}

void ThrowGenericError(std::u16string_view text) {
    throw CGenericEx(text);
}

void ThrowGenericErrorFmt(std::u16string_view text1, std::u16string_view text2) {
    std::u16string message;
    // Running out of memory while joining the parts must not replace the intended error, so
    // callers still receive a CGenericEx instead of std::bad_alloc. Clearing removes whatever had
    // been appended by then.
    try {
        message.append(text1).append(u": ").append(text2).append(u".");
    } catch (...) {
        message.clear();
    }
    throw CGenericEx(message);
}

void ThrowGenericErrorNum(std::u16string_view text, int32_t number) {
    std::u16string message;
    try {
        // The digits and a possible minus sign are plain ASCII, so WidenAscii suffices: "Bad part"
        // and -3 give "Bad part: -3.".
        message.append(text).append(u": ").append(WidenAscii(std::to_string(number))).append(u".");
    } catch (...) {
        message.clear();
    }
    throw CGenericEx(message);
}

void ThrowRouteError(std::u16string_view text) {
    throw CRouteEx(text);
}

}  // namespace korvel
