/*
 * Checks how the exception classes build their messages, hand them out and are caught. MessageOf
 * runs a call that should throw and returns the message of the one expected type; the other tests
 * construct exceptions directly or catch them through a base class. Most cases sit in tables of
 * input and exact expected text, so a change of wording in a message means a change here. The
 * tests share no state and may run in any order.
 */
#include "geometry/common/Exceptions.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <functional>

using namespace korvel;

namespace {

// The message of the CGenericEx (or CRouteEx) a call throws.
template <typename Exception>
std::u16string MessageOf(const std::function<void()>& call) {
    // The type can't be deduced from the call, so each use names it. An exception of another type
    // passes through the handler and gtest reports it as a failure of the test.
    try {
        call();
    } catch (const Exception& e) {
        return e.Message();
    }
    ADD_FAILURE() << "nothing of the expected kind was thrown";
    return {};
}

TEST(Exceptions, ThrowHelpersFormatTheirMessages) {
    // The plain helper leaves its text alone, while the two others add ": ", the detail and a full
    // stop. The lowest 32-bit number is written as -2147483647 - 1 because 2147483648 alone
    // doesn't fit an int.
    struct {
        std::function<void()> call;
        std::u16string expected;
    } cases[] = {
        {[] { ThrowGenericError(u"Invalid shape"); }, u"Invalid shape"},
        {[] { ThrowGenericErrorFmt(u"Cannot open", u"roads.shp"); }, u"Cannot open: roads.shp."},
        {[] { ThrowGenericErrorNum(u"Invalid record", 7); }, u"Invalid record: 7."},
        {[] { ThrowGenericErrorNum(u"Offset", -2147483647 - 1); }, u"Offset: -2147483648."},
        {[] { ThrowGenericError(u""); }, u""},
    };
    for (const auto& c : cases) EXPECT_EQ(MessageOf<CGenericEx>(c.call), c.expected);
    EXPECT_EQ(MessageOf<CRouteEx>([] { ThrowRouteError(u"No route found"); }), u"No route found");
}

TEST(Exceptions, GetErrorMessageTruncatesAndKeepsHelpContext) {
    const CGenericEx e(u"Invalid record: 7.");
    // The maximum counts the closing zero. The message has 18 characters, so 5 leaves "Inva", 18
    // loses the full stop and 19 is the first size that holds it all. Cutting the text still
    // counts as success.
    struct {
        uint32_t max;
        std::u16string expected;
    } cases[] = {{5, u"Inva"}, {1, u""}, {18, u"Invalid record: 7"}, {19, u"Invalid record: 7."}, {100, u"Invalid record: 7."}};
    for (const auto& c : cases) {
        char16_t buffer[100];
        // The marks show where writing stopped: the one just after the zero must survive.
        std::fill(std::begin(buffer), std::end(buffer), u'#');
        uint32_t help = 1234;
        EXPECT_TRUE(e.GetErrorMessage(buffer, c.max, &help));
        EXPECT_EQ(std::u16string(buffer), c.expected) << c.max;
        EXPECT_EQ(buffer[c.expected.size() + 1], u'#') << "nothing written past the zero";
        EXPECT_EQ(help, 1234u);
    }
    // With a maximum of 0 there is no room even for the zero, so the call fails and writes
    // nothing.
    char16_t one[1] = {u'#'};
    EXPECT_FALSE(e.GetErrorMessage(one, 0));
    EXPECT_EQ(one[0], u'#');
    EXPECT_FALSE(e.GetErrorMessage(nullptr, 10));
}

TEST(Exceptions, FamilyIsCaughtAsOneAndAsStdException) {
    try {
        ThrowRouteError(u"Stra\u00DFe gesperrt");
    } catch (const std::exception& e) {
        // what() gives UTF-8, where U+00DF becomes the bytes C3 9F. The literal is split because
        // the "e" that follows would otherwise be read as another hex digit of \x9F.
        EXPECT_STREQ(e.what(), "Stra\xC3\x9F" "e gesperrt");
    }
    try {
        throw CMemoryException();
    } catch (const CException& e) {
        EXPECT_FALSE(e.Message().empty());
    }
    const CGenericEx original(u"shared");
    const CGenericEx copy = original;
    EXPECT_EQ(copy.Message(), u"shared");
    EXPECT_EQ(CUserException().Message(), u"");
}

TEST(Exceptions, FileExceptionFromOsError) {
    // Several OS errors share a cause but not a message: EISDIR and EACCES are both accessDenied,
    // EFBIG and ENOSPC both diskFull. The message must therefore follow the OS error and not the
    // cause. EPROTO stands for codes without a case of their own.
    struct {
        int osError;
        int cause;
        std::u16string message;
    } cases[] = {
        {ENOENT, CFileException::fileNotFound, u"/d/roads.shp was not found."},
        {EBUSY, CFileException::sharingViolation, u"A sharing violation occurred while accessing /d/roads.shp."},
        {EACCES, CFileException::accessDenied, u"Access to /d/roads.shp was denied."},
        {ENOSPC, CFileException::diskFull, u"The disk is full while writing /d/roads.shp."},
        {EISDIR, CFileException::accessDenied, u"/d/roads.shp is a folder."},
        {EFBIG, CFileException::diskFull, u"/d/roads.shp would grow past the largest file size allowed."},
        {EPROTO, CFileException::genericException, u"An unexpected error occurred while accessing /d/roads.shp."},
    };
    for (const auto& c : cases) {
        const CFileException e = CFileException::FromOsError(c.osError, u"/d/roads.shp");
        EXPECT_EQ(e.Cause(), c.cause);
        EXPECT_EQ(e.OsError(), c.osError);
        EXPECT_EQ(e.FileName(), u"/d/roads.shp");
        EXPECT_EQ(e.Message(), c.message);
    }
}

TEST(Exceptions, ArchiveAndOleMessages) {
    EXPECT_EQ(CArchiveException(CArchiveException::badFormat, u"/d/a.shp").Message(), u"/d/a.shp has a bad format.");
    EXPECT_EQ(CArchiveException(CArchiveException::badFormat).Message(), u"an unnamed file has a bad format.");
    EXPECT_EQ(CArchiveException(5).Cause(), 5);
    const COleException ole(static_cast<HRESULT>(0x80004005u));
    EXPECT_EQ(ole.Code(), static_cast<HRESULT>(0x80004005u));
    // The code is negative as a signed HRESULT but is printed as eight unsigned hex digits.
    EXPECT_EQ(ole.Message(), u"OLE error 0x80004005.");
}

}  // namespace
