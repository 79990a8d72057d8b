// Replacing a file by what its path names, reading only regular files, and
// the clean-up of temporary files a killed writer left.
#include "platform/kernel/FileSystem.h"

#include "support/FileTargets.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <chrono>
#include <filesystem>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

using namespace korvel;
using namespace korvel::kernel;
using testsupport::FileTarget;
using testsupport::TargetCase;
using testsupport::TempFolder;

class ReplaceFileTargets : public ::testing::TestWithParam<TargetCase> {};

TEST_P(ReplaceFileTargets, ReplacesOnlyWhatCanTakeTheBytes) {
    const TargetCase& c = GetParam();
    TempFolder folder;
    FileTarget target(folder, "out.bin", c.kind);
    if (const std::string reason = target.SkipReason(); !reason.empty()) GTEST_SKIP() << reason;
    const std::string content = "the new content, longer than twelve bytes";
    FileError why;
    const bool written = target.Run([&] { return WriteFileReplacing(FromUtf8(target.Utf8()), content, &why); });
    EXPECT_EQ(written, c.written);
    target.Check(written);
    if (written) {
        if (const auto delivered = target.Delivered()) {
            EXPECT_EQ(*delivered, content);
        }
    } else {
        EXPECT_NE(why.code, 0);
        EXPECT_TRUE(why.text.starts_with(FromUtf8(target.Utf8()) + u": ")) << ToUtf8(why.text);
    }
}

INSTANTIATE_TEST_SUITE_P(Targets, ReplaceFileTargets, ::testing::ValuesIn(testsupport::kTargetCases),
                         [](const auto& info) { return testsupport::TestNameOf(info.param.name); });

TEST(ReplaceFile, RefusalsSayWhy) {
    TempFolder folder;
    std::filesystem::create_directory(folder.Path() / "folder");
    ASSERT_EQ(mkfifo((folder.Path() / "fifo").c_str(), 0644), 0);
    const struct {
        const char* name;
        int code;
        std::u16string reason;
    } cases[] = {
        {"folder", EISDIR, u"is a folder"},
        {"fifo", ENXIO, u"is a pipe that nobody reads"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        bool called = false;
        FileError why;
        EXPECT_FALSE(ReplaceFileWith(folder.Wide(c.name), [&called](int) { return called = true; }, &why));
        EXPECT_FALSE(called) << "nothing is written to a refused target";
        EXPECT_EQ(why.code, c.code);
        EXPECT_EQ(why.text, folder.Wide(c.name) + u": " + c.reason);
    }
    EXPECT_TRUE(std::filesystem::is_fifo(folder.Path() / "fifo"));
}

// A reader that goes away part way fails the write; the process lives on.
TEST(ReplaceFile, APipeWhoseReaderLeavesFailsTheWrite) {
    TempFolder folder;
    ASSERT_EQ(mkfifo((folder.Path() / "fifo").c_str(), 0644), 0);
    int reader = open((folder.Path() / "fifo").c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    FileError why;
    EXPECT_FALSE(ReplaceFileWith(
        folder.Wide("fifo"),
        [&reader](int fd) {
            close(reader);
            reader = -1;
            return write(fd, "bytes", 5) == 5;
        },
        &why));
    EXPECT_EQ(why.code, EPIPE);
    sigset_t pending;
    sigpending(&pending);
    EXPECT_FALSE(sigismember(&pending, SIGPIPE)) << "no signal is left for the host";
}

// A killed writer's temporary file is removed when the next write of the
// same target starts; one that a live writer holds, a fresh one, a link and
// the temporary files of other targets stay.
TEST(ReplaceFile, RemovesTheStaleTemporariesOfItsTarget) {
    TempFolder folder;
    const auto old = std::chrono::system_clock::now() - std::chrono::hours(1);
    const auto age = [&](const std::string& name) {
        const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(old.time_since_epoch()).count();
        const timespec times[2] = {{seconds, 0}, {seconds, 0}};
        ASSERT_EQ(utimensat(AT_FDCWD, (folder.Path() / name).c_str(), times, AT_SYMLINK_NOFOLLOW), 0);
    };
    const struct {
        const char* name;
        bool aged;
        bool stays;
    } entries[] = {
        {".target.net.0123456789ab.tmp", true, false},
        {".target.net.00000000beef.tmp", true, true},  // held locked below
        {".target.net.0123456789ac.tmp", false, true},
        {".other.net.0123456789ab.tmp", true, true},
        {".target.net.notatempfile.tmp", true, true},
    };
    for (const auto& e : entries) {
        folder.Write(e.name, "partial");
        if (e.aged) age(e.name);
    }
    std::filesystem::create_symlink("target.net", folder.Path() / ".target.net.0123456789ad.tmp");
    age(".target.net.0123456789ad.tmp");
    const int held = open((folder.Path() / ".target.net.00000000beef.tmp").c_str(), O_RDONLY);
    ASSERT_EQ(flock(held, LOCK_EX), 0);

    EXPECT_TRUE(WriteFileReplacing(folder.Wide("target.net"), "network"));
    close(held);
    for (const auto& e : entries) EXPECT_EQ(folder.Has(e.name), e.stays) << e.name;
    EXPECT_TRUE(folder.Has(".target.net.0123456789ad.tmp")) << "a link is never removed";
}

// The temporary file a writer leaves when it is killed holds no lock any
// more: a process that was already running removes it at its next write of
// the same target, once the moment between making a temporary and locking
// it has passed, however long before the writer this process started. Long
// names get temporaries whose names the file system takes.
TEST(ReplaceFile, AHostRemovesTheTemporaryOfAWriterKilledMeanwhile) {
    TempFolder folder;
    const std::string names[] = {"roads.RTN", std::string(251, 'r') + ".RTN"};
    for (const std::string& name : names) {
        int ready[2];
        ASSERT_EQ(pipe(ready), 0);
        const pid_t writer = fork();
        ASSERT_GE(writer, 0);
        if (writer == 0) {
            close(ready[0]);
            ReplaceFileWith(folder.Wide(name), [&](int fd) {
                const std::string block(1 << 20, 'x');
                for (int i = 0; i < 4; ++i) WriteAllBytes(fd, block.data(), block.size());
                (void)!write(ready[1], "w", 1);
                pause();
                return true;
            });
            _exit(0);
        }
        close(ready[1]);
        char signal = 0;
        ASSERT_EQ(read(ready[0], &signal, 1), 1) << "the writer is part way";
        close(ready[0]);
        kill(writer, SIGKILL);
        int status = 0;
        ASSERT_EQ(waitpid(writer, &status, 0), writer);
    }
    const auto left = testsupport::HiddenEntries(folder.Path());
    ASSERT_EQ(left.size(), 2u) << "each killed writer left its temporary file";
    std::string longStart(201, 'r');  // the long name's temporary begins with it
    longStart[0] = '.';
    for (const std::string& entry : left) {
        const std::string leaf = std::filesystem::path(entry).filename().string();
        EXPECT_LE(leaf.size(), 255u);
        EXPECT_TRUE(leaf.starts_with(".roads.RTN.") || leaf.starts_with(longStart)) << leaf;
    }
    std::this_thread::sleep_for(std::chrono::seconds(6));
    for (const std::string& name : names) {
        EXPECT_TRUE(WriteFileReplacing(folder.Wide(name), "network"));
        EXPECT_EQ(testsupport::ReadWhole(folder.Path() / name), "network");
    }
    EXPECT_EQ(testsupport::HiddenEntries(folder.Path()), std::vector<std::string>());
}

// Names up to the file system's limit of 255 bytes are written, a name of
// several-byte characters too.
TEST(ReplaceFile, NamesUpTo255BytesAreWritten) {
    TempFolder folder;
    std::string accented;
    while (accented.size() + 2 <= 251) accented += "\xC3\xA9";  // é
    const std::string names[] = {std::string(237, 'a'), std::string(238, 'b'), std::string(255, 'c'),
                                 accented + "x.shp", "z" + accented + ".shp"};
    for (const std::string& name : names) {
        SCOPED_TRACE(name.size());
        ASSERT_LE(name.size(), 255u);
        FileError why;
        EXPECT_TRUE(WriteFileReplacing(FromUtf8((folder.Path() / name).string()), "content", &why)) << ToUtf8(why.text);
        EXPECT_EQ(testsupport::ReadWhole(folder.Path() / name), "content");
        EXPECT_TRUE(WriteFileReplacing(FromUtf8((folder.Path() / name).string()), "again", &why)) << ToUtf8(why.text);
        EXPECT_EQ(testsupport::ReadWhole(folder.Path() / name), "again");
    }
    EXPECT_EQ(testsupport::HiddenEntries(folder.Path()), std::vector<std::string>());
}

// Files named by data or hosts are read only when they are regular files of
// plausible size; nothing else is opened in a way that could wait or never
// end.
TEST(ReadRegularFile, RefusesWhatIsNoOrdinaryFile) {
    TempFolder folder;
    folder.Write("small.prj", "GEOGCS[]");
    folder.Write("large.prj", std::string(2000, 'x'));
    ASSERT_EQ(mkfifo((folder.Path() / "fifo.prj").c_str(), 0644), 0);
    std::filesystem::create_symlink("/dev/zero", folder.Path() / "zero.prj");
    std::filesystem::create_directory(folder.Path() / "folder.prj");
    const struct {
        const char* name;
        int code;  // 0: read
        std::u16string reason;
    } cases[] = {
        {"small.prj", 0, u""},
        {"large.prj", EFBIG, u"is larger than 1024 bytes"},
        {"fifo.prj", EINVAL, u"is a pipe"},
        {"zero.prj", EINVAL, u"is a character device"},
        {"folder.prj", EISDIR, u"is a folder"},
        {"missing.prj", ENOENT, u"No such file or directory"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FileError why;
        const auto bytes = ReadRegularFile(folder.Wide(c.name), 1024, &why);
        EXPECT_EQ(bytes.has_value(), c.code == 0);
        if (bytes) {
            EXPECT_EQ(*bytes, "GEOGCS[]");
        }
        EXPECT_EQ(why.code, c.code);
        if (c.code != 0) {
            EXPECT_EQ(why.text, folder.Wide(c.name) + u": " + c.reason);
        }
    }
}

}  // namespace
