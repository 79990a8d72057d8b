// The read-ahead window of the cached files.
#include "datasources/files/CCachedFile.h"
#include "datasources/files/CSysFile.h"
#include "datasources/support/DataSourceTestSupport.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <numeric>

namespace korvel {
namespace {

using testsupport::TempFolder;

class CachedFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        content_.resize(1000);
        for (size_t i = 0; i < content_.size(); ++i) content_[i] = static_cast<char>(i * 7 + 3);
        temp_.Write("data.bin", content_);
        ASSERT_TRUE(file_.Open(temp_.Wide("data.bin"), CSysFile::modeRead));
    }
    // Rewrites the bytes on disk behind the reader's back: a read served by
    // the window still sees the old ones.
    void ScrambleOnDisk() {
        std::string other(content_.size(), '\xAA');
        temp_.Write("data.bin", other);
    }
    std::string Expected(size_t at, size_t n) const { return content_.substr(at, n); }

    TempFolder temp_;
    std::string content_;
    CSysFile file_;
};

TEST_F(CachedFileTest, ReadsAcrossTheWindowCases) {
    struct Case {
        const char* why;
        int64_t position;
        uint32_t count;
        uint32_t expectedCount;
        int64_t windowStart;  // -1: the window must stay empty
        int64_t windowEnd;
    };
    // Capacity 100 throughout.
    const Case cases[] = {
        {"first read fills a whole window", 10, 5, 5, 10, 109},
        {"a read at the very end is short", 990, 20, 10, 990, 999},
        {"nothing past the end", 1000, 4, 0, -1, -1},
        {"larger than the window bypasses it", 0, 300, 300, -1, -1},
        {"a read of exactly the capacity uses the window", 200, 100, 100, 200, 299},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        CCachedFile cached(&file_, 100);
        cached.Seek(c.position, 0);
        std::string buffer(c.count, '\0');
        ASSERT_EQ(cached.Read(buffer.data(), c.count), c.expectedCount);
        EXPECT_EQ(buffer.substr(0, c.expectedCount), Expected(static_cast<size_t>(c.position), c.expectedCount));
        if (c.windowStart < 0) {
            EXPECT_EQ(cached.WindowEnd(), -1);
        } else {
            EXPECT_EQ(cached.WindowStart(), c.windowStart);
            EXPECT_EQ(cached.WindowEnd(), c.windowEnd);
        }
        EXPECT_EQ(cached.Seek(0, 1), c.position + c.expectedCount);
    }
}

TEST_F(CachedFileTest, ReadsInsideTheWindowComeFromMemory) {
    CCachedFile cached(&file_, 100);
    char b[4];
    ASSERT_EQ(cached.Read(b, 4), 4u);
    ScrambleOnDisk();
    cached.Seek(96, 0);
    ASSERT_EQ(cached.Read(b, 4), 4u);
    EXPECT_EQ(std::string(b, 4), Expected(96, 4));
    // Straddling the window's end refills from the file at the position.
    cached.Seek(98, 0);
    ASSERT_EQ(cached.Read(b, 4), 4u);
    EXPECT_EQ(std::string(b, 4), std::string(4, '\xAA'));
    EXPECT_EQ(cached.WindowStart(), 98);
}

TEST_F(CachedFileTest, LargeReadLeavesTheWindowAlone) {
    CCachedFile cached(&file_, 64);
    char small[8];
    ASSERT_EQ(cached.Read(small, 8), 8u);
    std::string big(500, '\0');
    ASSERT_EQ(cached.Read(big.data(), 500), 500u);
    EXPECT_EQ(big, Expected(8, 500));
    EXPECT_EQ(cached.WindowStart(), 0);
    EXPECT_EQ(cached.WindowEnd(), 63);
}

TEST_F(CachedFileTest, ZeroBytesAnswerZero) {
    CCachedFile cached(&file_, 64);
    char b;
    EXPECT_EQ(cached.Read(&b, 0), 0u);
    EXPECT_EQ(cached.WindowEnd(), -1);
}

TEST_F(CachedFileTest, RefusesBadPositionsAndWriting) {
    CCachedFile cached(&file_, 64);
    char b[4];
    cached.Seek(-5, 0);
    EXPECT_THROW(cached.Read(b, 4), CArchiveException);
    cached.Seek(INT64_MAX - 2, 0);
    EXPECT_THROW(cached.Read(b, 4), CArchiveException);
    EXPECT_THROW(cached.Seek(5, 1), CArchiveException);
    EXPECT_THROW(cached.Seek(0, 2), CNotSupportedException);
    EXPECT_THROW(cached.Write(b, 4), CNotSupportedException);
    EXPECT_THROW(cached.Flush(), CNotSupportedException);
}

TEST_F(CachedFileTest, StartsAtTheFilesOwnPosition) {
    file_.Seek(500, CSysFile::begin);
    CCachedFile cached(&file_, 64);
    char b[3];
    ASSERT_EQ(cached.Read(b, 3), 3u);
    EXPECT_EQ(std::string(b, 3), Expected(500, 3));
}

TEST(SysFileTest, OpenFailureCarriesTheNameAndTheSystemError) {
    TempFolder temp;
    CSysFile file;
    CFileException error;
    const std::u16string missing = temp.Wide("missing.shp");
    ASSERT_FALSE(file.Open(missing, CSysFile::modeRead, &error));
    EXPECT_EQ(error.Cause(), CFileException::fileNotFound);
    EXPECT_EQ(error.Message(), missing + u" was not found.");
}

}  // namespace
}  // namespace korvel
