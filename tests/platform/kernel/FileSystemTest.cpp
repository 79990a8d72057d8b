/*
 * Exercises file lookup, directory listing, file status and file replacement against real files,
 * with a temporary folder made afresh for each test. Expected results are checked through the
 * standard library or plain system calls where possible, so that a mistake in the tested code is
 * not hidden by its own helpers. Several tests also compare errno, so the tested calls must leave
 * the reason for a failure in place when they return. The folder has to lie on a case-sensitive
 * file system that supports links and pipes.
 */
#include "platform/kernel/DirectoryReader.h"
#include "platform/kernel/FileSystem.h"

#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <map>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

using namespace korvel::kernel;
using korvel::testsupport::TempFolder;

namespace {

TEST(FindFileNoCase, FindsCompanionWhateverItsCase) {
    TempFolder folder;
    folder.Write("roads.dbf", "d");
    folder.Write("ROADS.SHP", "s");
    folder.Write("\xD0\x94\xD0\x9E\xD0\xA0\xD0\x9E\xD0\x93\xD0\x98.prj", "p");  // ДОРОГИ.prj

    // The result is the name as stored on disk, not as asked. The Cyrillic row needs case folding
    // beyond ASCII, and "roads" alone must not match a file that merely begins with it.
    struct Case {
        std::string asked;
        std::string found;  // empty: none
    } cases[] = {
        {"roads.shp", "ROADS.SHP"},
        {"Roads.Dbf", "roads.dbf"},
        {"roads.dbf", "roads.dbf"},
        {"\xD0\xB4\xD0\xBE\xD1\x80\xD0\xBE\xD0\xB3\xD0\xB8.PRJ", "\xD0\x94\xD0\x9E\xD0\xA0\xD0\x9E\xD0\x93\xD0\x98.prj"},
        {"roads.shx", ""},
        {"roads", ""},
    };
    for (const auto& c : cases) {
        const std::u16string expected = c.found.empty() ? std::u16string() : folder.Wide(c.found);
        EXPECT_EQ(FindFileNoCase(folder.Wide(c.asked)), expected) << c.asked;
    }
}

TEST(FindFileNoCase, PrefersTheExactName) {
    TempFolder folder;
    folder.Write("a.SHP", "1");
    folder.Write("a.shp", "2");
    // Both spellings exist side by side, so each exact request has to win over the other file,
    // which matches too when case is ignored.
    EXPECT_EQ(FindFileNoCase(folder.Wide("a.shp")), folder.Wide("a.shp"));
    EXPECT_EQ(FindFileNoCase(folder.Wide("a.SHP")), folder.Wide("a.SHP"));
    // Neither is exact: the choice must not depend on listing order.
    EXPECT_EQ(FindFileNoCase(folder.Wide("A.Shp")), folder.Wide("a.SHP"));
}

TEST(FindFileNoCase, MissingFolderOrEmptyPathFindsNothing) {
    TempFolder folder;
    // Here the folder itself is missing, not just the file in it.
    EXPECT_TRUE(FindFileNoCase(folder.Wide("nowhere/roads.shp")).empty());
    EXPECT_TRUE(FindFileNoCase(u"").empty());
}

TEST(DirectoryReader, ReportsFilesFoldersAndLinksWithoutFollowingThem) {
    TempFolder folder;
    folder.Write("tile.png", std::string(1234, 'x'));
    folder.Write("empty", "");
    std::filesystem::create_directory(folder.Path() / "sub");
    // Made as a link to a folder because that is the case where following it would wrongly report
    // isDirectory.
    std::filesystem::create_directory_symlink(folder.Path() / "sub", folder.Path() / "link-to-sub");

    std::map<std::string, DirectoryEntry> seen;
    DirectoryReader reader(folder.Wide());
    ASSERT_TRUE(reader.IsOpen());
    DirectoryEntry entry;
    while (reader.Next(entry)) seen[entry.osName] = entry;

    // The count is asserted first: indexing the map below inserts a default entry for a missing
    // name, which could let some of the checks pass.
    ASSERT_EQ(seen.size(), 4u) << "no . or .. entries";
    EXPECT_EQ(seen["tile.png"].size, 1234);
    EXPECT_EQ(seen["tile.png"].name, u"tile.png");
    EXPECT_FALSE(seen["tile.png"].isDirectory);
    EXPECT_EQ(seen["empty"].size, 0);
    EXPECT_TRUE(seen["sub"].isDirectory);
    EXPECT_FALSE(seen["link-to-sub"].isDirectory);
    EXPECT_TRUE(seen["link-to-sub"].isSymbolicLink);
}

TEST(DirectoryReader, RemovesListedFilesAndLinksOnly) {
    TempFolder folder;
    folder.Write("a", "1");
    std::filesystem::create_directory(folder.Path() / "d");
    std::filesystem::create_directory_symlink(folder.Path() / "d", folder.Path() / "l");
    ASSERT_EQ(mkfifo((folder.Path() / "p").c_str(), 0644), 0);
    DirectoryReader reader(folder.Wide());
    DirectoryEntry entry;
    // Entries are removed while the listing is still being read, so Remove must not disturb Next.
    // Only the file "a" and the link "l" may report success; the folder "d" and the pipe "p" must
    // be refused.
    while (reader.Next(entry))
        EXPECT_EQ(reader.Remove(entry), entry.osName == "a" || entry.osName == "l") << entry.osName;
    EXPECT_FALSE(folder.Has("a"));
    EXPECT_FALSE(folder.Has("l"));
    EXPECT_TRUE(folder.Has("d")) << "the link went, its target stayed";
    EXPECT_TRUE(folder.Has("p")) << "a pipe is never removed";
}

TEST(DirectoryReader, MissingFolderYieldsNothing) {
    TempFolder folder;
    // The empty path must fail to open as well, rather than fall back to the current folder.
    for (const std::u16string& path : {folder.Wide("absent"), std::u16string()}) {
        DirectoryReader reader(path);
        EXPECT_FALSE(reader.IsOpen());
        DirectoryEntry entry;
        EXPECT_FALSE(reader.Next(entry));
    }
}

TEST(FileSystem, StatusOfFilesAndFolders) {
    TempFolder folder;
    folder.Write("f.bin", std::string(100, 'b'));
    const auto file = GetFileStatus(folder.Wide("f.bin"));
    ASSERT_TRUE(file);
    EXPECT_EQ(file->size, 100);
    EXPECT_FALSE(file->isDirectory);
    // The absolute value allows a file time slightly ahead of the clock. Five minutes is loose
    // enough for a slow machine yet exposes a wrong epoch or unit.
    const auto age = std::chrono::system_clock::now() - file->modified;
    EXPECT_LT(std::chrono::abs(age), std::chrono::minutes(5));
    EXPECT_EQ(GetFileSize(folder.Wide("f.bin")), 100);

    const auto dir = GetFileStatus(folder.Wide());
    ASSERT_TRUE(dir);
    EXPECT_TRUE(dir->isDirectory);

    // Cleared so that ENOENT can only come from the call below.
    errno = 0;
    EXPECT_FALSE(GetFileStatus(folder.Wide("none")));
    EXPECT_EQ(errno, ENOENT);
    // Missing files give -1, which keeps them apart from empty ones, whose size is 0.
    EXPECT_EQ(GetFileSize(folder.Wide("none")), -1);
    EXPECT_TRUE(PathExists(folder.Wide("f.bin")));
    EXPECT_FALSE(PathExists(folder.Wide("none")));
    EXPECT_FALSE(PathExists(u""));
}

TEST(FileSystem, SizeAbove4GiBIsFull) {
    TempFolder folder;
    folder.Write("big", "");
    // Cut to 32 bits this size would read as 17, so a lost upper half cannot go unnoticed.
    const int64_t size = (int64_t{1} << 32) + 17;
    std::filesystem::resize_file(folder.Path() / "big", size);  // sparse
    EXPECT_EQ(GetFileSize(folder.Wide("big")), size);
}

TEST(FileSystem, WriteFileReplacingLeavesNoTemporaryBehind) {
    TempFolder folder;
    folder.Write("data.ini", "before");
    chmod((folder.Path() / "data.ini").c_str(), 0640);
    // The length 7 covers the zero and the x after it; content treated as a C string would stop at
    // "after".
    EXPECT_TRUE(WriteFileReplacing(folder.Wide("data.ini"), std::string("after\0x", 7)));
    EXPECT_EQ(ReadFileBytes(folder.Wide("data.ini")), std::string("after\0x", 7));
    struct stat st {};
    ASSERT_EQ(stat((folder.Path() / "data.ini").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u) << "a replaced file keeps its permissions";

    EXPECT_TRUE(WriteFileReplacing(folder.Wide("fresh"), "x"));
    // The iterator lists hidden names too, so a leftover temporary file would raise the count
    // whatever it is called.
    const auto count = std::distance(std::filesystem::directory_iterator(folder.Path()), {});
    EXPECT_EQ(count, 2) << "only data.ini and fresh";

    // The parent folder does not exist, and the write must fail instead of creating it.
    errno = 0;
    EXPECT_FALSE(WriteFileReplacing(folder.Wide("missing/file"), "x"));
    EXPECT_EQ(errno, ENOENT);
}

TEST(FileSystem, ReplaceFileWithKeepsTheTargetWhenTheWriterFails) {
    TempFolder folder;
    folder.Write("target", "old");
    EXPECT_FALSE(ReplaceFileWith(folder.Wide("target"), [](int) { return false; }));
    // An exception has to reach the caller, but only after the same clean-up as a plain false; the
    // count at the end covers both attempts.
    EXPECT_THROW(ReplaceFileWith(folder.Wide("target"), [](int) -> bool { throw std::runtime_error("x"); }),
                 std::runtime_error);
    EXPECT_EQ(ReadFileBytes(folder.Wide("target")), "old");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.Path()), {}), 1) << "no temporary file";
}

TEST(FileSystem, TemporarySiblingsAreDistinctAndBesideALinksTarget) {
    TempFolder folder;
    // The first file still exists when the second is requested for the same target, so the names
    // must differ.
    const TemporaryFile a = CreateTemporarySibling(folder.Wide("out.shp"));
    const TemporaryFile b = CreateTemporarySibling(folder.Wide("out.shp"));
    ASSERT_GE(a.descriptor, 0);
    ASSERT_GE(b.descriptor, 0);
    EXPECT_NE(a.path, b.path);
    // The slash is part of the compared prefix; without it a folder whose name merely begins the
    // same way would pass.
    EXPECT_EQ(a.path.substr(0, folder.Wide().size() + 1), folder.Wide() + u"/") << "in the same folder";
    EXPECT_TRUE(PathExists(a.path));
    // The descriptors come back open, so closing them is up to the caller.
    close(a.descriptor);
    close(b.descriptor);

    std::filesystem::create_directory(folder.Path() / "pictures");
    std::filesystem::create_symlink("pictures/map.png", folder.Path() / "map.png");
    const TemporaryFile c = CreateTemporarySibling(folder.Wide("map.png"));
    ASSERT_GE(c.descriptor, 0);
    close(c.descriptor);
    // The temporary belongs in the folder of the file the link names, not beside the link: a
    // rename replaces a link instead of following it, and cannot cross file systems.
    EXPECT_EQ(c.path.substr(0, folder.Wide("pictures").size() + 1), folder.Wide("pictures") + u"/");
}

}  // namespace
