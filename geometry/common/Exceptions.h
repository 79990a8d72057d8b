// The exceptions the system raises internally. They are thrown by value and
// caught by reference (catch (const CException& e)); every automation
// member catches them at its boundary, so none reaches a host.
//
// Copies share one immutable message, so copying never throws. When the
// message cannot be built (out of memory) the exception still goes out,
// with an empty message.
#ifndef KORVEL_GEOMETRY_COMMON_EXCEPTIONS_H
#define KORVEL_GEOMETRY_COMMON_EXCEPTIONS_H

#include <korvel/automation.h>

#include <cstdint>
#include <exception>
#include <memory>
#include <string>
#include <string_view>

namespace korvel {

class CException : public std::exception {
public:
    // The message in UTF-8.
    const char* what() const noexcept override;
    const std::u16string& Message() const noexcept;

    // Copies the message into `buffer`, cut so that it fits in `maxLength`
    // units with its terminating zero (a buffer of 5 receives the first
    // four characters). `helpContext` is left alone. False only when there
    // is no room at all (null buffer or a length of 0).
    virtual bool GetErrorMessage(char16_t* buffer, uint32_t maxLength, uint32_t* helpContext = nullptr) const;

protected:
    CException() noexcept = default;
    explicit CException(std::u16string_view message) noexcept { SetMessage(message); }
    void SetMessage(std::u16string_view message) noexcept;

private:
    struct Text;
    std::shared_ptr<const Text> text_;
};

// The user has been told already; carries no message of its own.
class CUserException : public CException {
public:
    CUserException() noexcept = default;
};

class CInvalidArgException : public CException {
public:
    CInvalidArgException() noexcept;
};

class CNotSupportedException : public CException {
public:
    CNotSupportedException() noexcept;
};

class CMemoryException : public CException {
public:
    CMemoryException() noexcept;
};

// A failure to open, read or write a file.
class CFileException : public CException {
public:
    enum Cause : int {
        none = 0,
        genericException = 1,
        fileNotFound = 2,
        badPath = 3,
        tooManyOpenFiles = 4,
        accessDenied = 5,
        invalidFile = 6,
        removeCurrentDir = 7,
        directoryFull = 8,
        badSeek = 9,
        hardIO = 10,
        sharingViolation = 11,
        lockViolation = 12,
        diskFull = 13,
        endOfFile = 14,
    };

    // `osError` is the errno value behind the failure, -1 when there is none.
    explicit CFileException(int cause = none, int32_t osError = -1, std::u16string_view fileName = {}) noexcept;
    // With a message of its own, for a reason the causes have no text for
    // (the file is a folder, a pipe, a device, or larger than it can be).
    CFileException(int cause, int32_t osError, std::u16string_view fileName, std::u16string_view message) noexcept;

    // The cause that matches an errno value.
    static int OsErrorToException(int osError) noexcept;
    // The exception for a failed system call on `fileName`.
    static CFileException FromOsError(int osError, std::u16string_view fileName) noexcept;

    int Cause() const noexcept { return cause_; }
    int32_t OsError() const noexcept { return osError_; }
    const std::u16string& FileName() const noexcept;

private:
    int cause_;
    int32_t osError_;
    std::shared_ptr<const std::u16string> fileName_;
};

// A file whose content is not what its reader expects.
class CArchiveException : public CException {
public:
    enum Cause : int {
        none = 0,
        genericException = 1,
        readOnly = 2,
        endOfFile = 3,
        writeOnly = 4,
        badFormat = 5,
        badClass = 6,
        badSchema = 7,
    };

    // Without a file name the message speaks of "an unnamed file".
    explicit CArchiveException(int cause = none, std::u16string_view fileName = {}) noexcept;

    int Cause() const noexcept { return cause_; }
    const std::u16string& FileName() const noexcept;

private:
    int cause_;
    std::shared_ptr<const std::u16string> fileName_;
};

// A failed automation call, with its HRESULT.
class COleException : public CException {
public:
    explicit COleException(HRESULT code) noexcept;
    HRESULT Code() const noexcept { return code_; }

private:
    HRESULT code_;
};

// The system's own general error, with a message of its own.
class CGenericEx : public CException {
public:
    explicit CGenericEx(std::u16string_view message) noexcept : CException(message) {}
};

// An error of route finding, with a message of its own.
class CRouteEx : public CException {
public:
    explicit CRouteEx(std::u16string_view message) noexcept : CException(message) {}
};

// A CGenericEx with the text as its message.
[[noreturn]] void ThrowGenericError(std::u16string_view text);
// A CGenericEx with the message "<text1>: <text2>.".
[[noreturn]] void ThrowGenericErrorFmt(std::u16string_view text1, std::u16string_view text2);
// A CGenericEx with the message "<text>: <number>.".
[[noreturn]] void ThrowGenericErrorNum(std::u16string_view text, int32_t number);
// A CRouteEx with the text as its message.
[[noreturn]] void ThrowRouteError(std::u16string_view text);

}  // namespace korvel

#endif
