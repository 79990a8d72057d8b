// The read-ahead window of the cached files.
#include "datasources/files/CCachedFile.h"
#include "datasources/files/CSysFile.h"
#include "datasources/support/DataSourceTestSupport.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <numeric>
#include <string>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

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

// A window larger than a page is filled as reads reach it; whatever the
// order of the reads, every answer and every window must be those of a
// window read whole.
TEST(CachedFileWindowTest, LargeWindowsAnswerAsIfReadWhole) {
    TempFolder temp;
    std::string content(100000, '\0');
    for (size_t i = 0; i < content.size(); ++i) content[i] = static_cast<char>((i * 131) ^ (i >> 9));
    temp.Write("big.bin", content);
    CSysFile file;
    ASSERT_TRUE(file.Open(temp.Wide("big.bin"), CSysFile::modeRead));
    constexpr int64_t kCapacity = 30720;
    CCachedFile cached(&file, kCapacity);
    struct Step {
        const char* why;
        int64_t position;
        uint32_t count;
    };
    const Step steps[] = {
        {"scattered: a fresh window", 5000, 28},
        {"the same window, past its first page", 12000, 28},
        {"crossing a page boundary in the window", 8190, 12},
        {"far past the held bytes: its blocks alone", 25000, 28},
        {"from a block held alone into the next", 25470, 20},
        {"the held bytes reaching over blocks held alone", 20000, 6000},
        {"far past again, across two blocks", 31740, 600},
        {"the last byte of the window", 5000 + kCapacity - 1, 1},
        {"straddling the window's end", 5000 + kCapacity - 4, 8},
        {"far ahead", 70000, 100},
        {"backwards", 100, 8},
        {"up to the window's end in one read", 200, static_cast<uint32_t>(kCapacity - 100)},
        {"near the end of the file", 99990, 28},
        {"dense reads, one after another", 40000, 3000},
        {"", 43000, 3000},
        {"", 46000, 3000},
        {"a sparse read after dense ones", 90000, 20},
        {"exactly the capacity", 1, static_cast<uint32_t>(kCapacity)},
        {"larger than the window", 3, static_cast<uint32_t>(kCapacity + 1)},
    };
    int64_t start = 0, end = -1;
    for (const Step& step : steps) {
        SCOPED_TRACE(step.why);
        SCOPED_TRACE(step.position);
        cached.Seek(step.position, 0);
        std::string buffer(step.count, '\0');
        const uint32_t expectedCount =
            static_cast<uint32_t>(std::min<int64_t>(step.count, static_cast<int64_t>(content.size()) - step.position));
        ASSERT_EQ(cached.Read(buffer.data(), step.count), expectedCount);
        EXPECT_EQ(buffer.substr(0, expectedCount), content.substr(static_cast<size_t>(step.position), expectedCount));
        const int64_t last = step.position + step.count - 1;
        if (step.count <= kCapacity && !(end >= 0 && step.position >= start && last <= end)) {
            start = step.position;
            end = std::min<int64_t>(step.position + kCapacity, static_cast<int64_t>(content.size())) - 1;
        }
        EXPECT_EQ(cached.WindowStart(), start);
        EXPECT_EQ(cached.WindowEnd(), end);
    }
}

// Files that change length while open: reads must see the file as it is
// now where the window does not already hold the bytes, and never fail
// hard.
TEST(CachedFileWindowTest, FollowsAFileThatGrowsOrShrinks) {
    TempFolder temp;
    std::string content(30000, '\0');
    for (size_t i = 0; i < content.size(); ++i) content[i] = static_cast<char>(i % 251);
    temp.Write("change.bin", content.substr(0, 100));
    CSysFile file;
    ASSERT_TRUE(file.Open(temp.Wide("change.bin"), CSysFile::modeRead));
    CCachedFile cached(&file, 16384);
    char b[8];
    cached.Seek(96, 0);
    ASSERT_EQ(cached.Read(b, 8), 4u);
    EXPECT_EQ(cached.WindowEnd(), 99);

    // Grown: a read past the old end finds the new bytes.
    temp.Write("change.bin", content);
    cached.Seek(5000, 0);
    ASSERT_EQ(cached.Read(b, 8), 8u);
    EXPECT_EQ(std::string(b, 8), content.substr(5000, 8));
    EXPECT_EQ(cached.WindowEnd(), 5000 + 16384 - 1);

    // Shrunk, with other bytes, below what the window has not brought in
    // yet: bytes it holds are still served, as from a window read whole,
    // and nothing is found past the new end.
    const std::string shrunk(6000, 'z');
    temp.Write("change.bin", shrunk);
    cached.Seek(5004, 0);
    ASSERT_EQ(cached.Read(b, 4), 4u);
    EXPECT_EQ(std::string(b, 4), content.substr(5004, 4));
    cached.Seek(16000, 0);  // far past the held bytes
    EXPECT_EQ(cached.Read(b, 8), 0u);
    EXPECT_EQ(cached.WindowEnd(), -1);
    cached.Seek(12000, 0);
    EXPECT_EQ(cached.Read(b, 8), 0u);
    EXPECT_EQ(cached.WindowEnd(), -1);
    cached.Seek(5996, 0);
    ASSERT_EQ(cached.Read(b, 8), 4u);
    EXPECT_EQ(std::string(b, 4), "zzzz");
}

// A device has no length to set a window by: the window is read whole.
// (Only a descriptor brings one: Open refuses devices.)
TEST(CachedFileWindowTest, ReadsADeviceWholeWindow) {
    const int zero = ::open("/dev/zero", O_RDONLY | O_CLOEXEC);
    ASSERT_GE(zero, 0);
    CSysFile file;
    ASSERT_TRUE(file.OpenDescriptor(zero, u"/dev/zero"));
    ::close(zero);
    CCachedFile cached(&file, 10240);
    char b[16] = {1};
    ASSERT_EQ(cached.Read(b, 16), 16u);
    EXPECT_EQ(std::string(b, 16), std::string(16, '\0'));
    EXPECT_EQ(cached.WindowEnd(), 10239);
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

// Reading is for regular files: what else a path names is refused at once,
// by its kind, without waiting in open (a pipe nobody writes to) or reading
// without end (a device). A pipe opened for writing is not waited on either.
TEST(SysFileTest, ReadingRefusesWhatIsNoFile) {
    TempFolder temp;
    ASSERT_EQ(mkfifo((temp.Path() / "pipe").c_str(), 0644), 0);
    std::filesystem::create_directory(temp.Path() / "folder");
    const bool device = mknod((temp.Path() / "device").c_str(), S_IFCHR | 0666, makedev(1, 5)) == 0;
    struct Case {
        const char* name;
        uint32_t mode;
        const char16_t* message;  // after the path
    } cases[] = {
        {"pipe", CSysFile::modeRead, u": is a pipe."},
        {"pipe", CSysFile::modeReadWrite, u": is a pipe."},
        {"folder", CSysFile::modeRead, u": is a folder."},
        {"device", CSysFile::modeRead, u": is a character device."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (!device && std::string(c.name) == "device") {
            std::printf("device nodes cannot be made here (not root?): that case is skipped\n");
            continue;
        }
        CSysFile file;
        CFileException error;
        EXPECT_FALSE(file.Open(temp.Wide(c.name), c.mode, &error));
        EXPECT_EQ(error.Message(), temp.Wide(c.name) + c.message);
    }
    CSysFile file;
    CFileException error;
    EXPECT_FALSE(file.Open(temp.Wide("pipe"), CSysFile::modeWrite, &error)) << "no reader: refused, not waited on";
}

}  // namespace
}  // namespace korvel
