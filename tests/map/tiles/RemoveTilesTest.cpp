/*
 * Checks the trimming of a tile folder to a size limit by filling temporary folders, running the
 * removal and looking at both the returned total and the files left on disk. The removal carries a
 * running total that starts at the caller's value: a file stays, and its size is added, only while
 * the new sum is below the limit; otherwise it is deleted and the total stays as it was. The
 * arguments are the folder, the limit and the starting total, in that order. Where a test calls it
 * twice on one folder, the second call depends on what the first left behind.
 */
#include "map/RemoveTiles.h"

#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <limits>

using korvel::RemoveTilesInFolder;
using korvel::testsupport::TempFolder;

namespace {

// A size of this plus 10 has the value 10 in its low 32 bits, which is what exposes a size cut to
// 32 bits.
constexpr int64_t kFourGiB = int64_t{1} << 32;

// Looks only at the folder's direct entries, so files in subfolders are not counted.
size_t FileCount(const TempFolder& folder) {
    size_t count = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder.Path()))
        if (!entry.is_directory()) ++count;
    return count;
}

TEST(RemoveTiles, LimitZeroDeletesEveryFileNotSkipped) {
    TempFolder folder;
    folder.Write("tile-1.png", std::string(300, 'x'));
    folder.Write("empty.png", "");
    folder.Write("state.dat", std::string(50, 'x'));
    // This name differs from the one above only in case, so the test needs a file system that
    // tells the two apart.
    folder.Write("State.dat", std::string(50, 'x'));
    std::filesystem::create_directory(folder.Path() / "zoom");
    folder.Write("zoom/inner.png", "x");

    // The returned 0 also shows that the skipped file is not counted: its 50 bytes would otherwise
    // appear in the total.
    EXPECT_EQ(RemoveTilesInFolder(folder.Wide(), 0, 0), 0);
    EXPECT_FALSE(folder.Has("tile-1.png"));
    EXPECT_FALSE(folder.Has("empty.png")) << "0 is not below 0";
    EXPECT_TRUE(folder.Has("state.dat")) << "lower-case s is never touched";
    EXPECT_FALSE(folder.Has("State.dat")) << "capital S is counted like any other";
    EXPECT_TRUE(folder.Has("zoom/inner.png")) << "folders are not entered";
}

TEST(RemoveTiles, KeepsWhileTheSumStaysBelowTheLimit) {
    struct {
        int64_t size, limit, total;
        bool kept;
        int64_t result;
        const char* why;
    } cases[] = {
        {100, 100, 0, false, 0, "reaching the limit exactly deletes"},
        {100, 101, 0, true, 100, "one byte below is kept"},
        {50, 100, 50, false, 50, "the given total counts"},
        {50, 101, 50, true, 100, "and grows with kept files"},
        {10, 5, -10, true, 0, "a negative starting total"},
        {1, -1, 0, false, 0, "a negative limit deletes everything"},
    };
    // Each case gets a folder of its own with a single file. For size 50 and total 50 the sum is
    // 100, which is not below a limit of 100 but is below 101; so the first returns the old 50 and
    // the second 100.
    for (const auto& c : cases) {
        TempFolder folder;
        folder.Write("t.png", std::string(static_cast<size_t>(c.size), 'x'));
        EXPECT_EQ(RemoveTilesInFolder(folder.Wide(), c.limit, c.total), c.result) << c.why;
        EXPECT_EQ(folder.Has("t.png"), c.kept) << c.why;
    }
}

TEST(RemoveTiles, OutcomeDoesNotDependOnListingOrderWhenFilesAreAlike) {
    TempFolder folder;
    for (const char* name : {"a", "b", "c", "d", "e"}) folder.Write(name, std::string(40, 'x'));
    // Two files make 80; a third would make 120, which is not below 100. A deleted file adds
    // nothing, so each later one meets the same sum and goes too, whatever the order.
    EXPECT_EQ(RemoveTilesInFolder(folder.Wide(), 100, 0), 80);
    EXPECT_EQ(FileCount(folder), 2u);
}

TEST(RemoveTiles, TrailingSeparatorOrNone) {
    for (const bool trailing : {false, true}) {
        TempFolder folder;
        folder.Write("x.png", std::string(10, 'x'));
        folder.Write("y.png", std::string(10, 'x'));
        const std::u16string path = folder.Wide() + (trailing ? u"/" : u"");
        // This call must come first, since it keeps both files and returns 5 + 10 + 10 = 25. The
        // next deletes them and returns the starting 5.
        EXPECT_EQ(RemoveTilesInFolder(path, 1000, 5), 25) << trailing;
        EXPECT_EQ(RemoveTilesInFolder(path, 0, 5), 5) << trailing;
        EXPECT_EQ(FileCount(folder), 0u) << trailing;
    }
}

TEST(RemoveTiles, FilesAbove4GiBCountInFull) {
    TempFolder folder;
    folder.Write("huge.bin", "");
    std::filesystem::resize_file(folder.Path() / "huge.bin", kFourGiB + 10);  // sparse
    // Counted as its low 32 bits it would be 10 bytes and stay.
    EXPECT_EQ(RemoveTilesInFolder(folder.Wide(), kFourGiB, 0), 0);
    EXPECT_FALSE(folder.Has("huge.bin"));

    // The call above deleted the file, so it is made again. This time 7 + 4 GiB + 10 stays below 8
    // GiB, so the file is kept and counted in full.
    folder.Write("huge.bin", "");
    std::filesystem::resize_file(folder.Path() / "huge.bin", kFourGiB + 10);
    EXPECT_EQ(RemoveTilesInFolder(folder.Wide(), 2 * kFourGiB, 7), kFourGiB + 17);
    EXPECT_TRUE(folder.Has("huge.bin"));
}

TEST(RemoveTiles, EmptyOrMissingFolderReturnsTheTotal) {
    // With the highest limit nothing would be deleted even if the root were
    // walked, but the total would grow: it must not.
    const int64_t most = std::numeric_limits<int64_t>::max();
    EXPECT_EQ(RemoveTilesInFolder(u"", most, 7), 7);
    EXPECT_EQ(RemoveTilesInFolder(u"", 0, 7), 7);
    TempFolder folder;
    // A folder that does not exist is no error: the caller gets its total back, just as for an
    // empty one.
    EXPECT_EQ(RemoveTilesInFolder(folder.Wide() + u"/absent", 0, 42), 42);
    EXPECT_EQ(RemoveTilesInFolder(folder.Wide(), 0, 42), 42) << "an empty folder";
}

TEST(RemoveTiles, LinksGoButTheirTargetsStay) {
    TempFolder outside;
    outside.Write("precious.dat", std::string(1000, 'x'));
    TempFolder folder;
    std::filesystem::create_symlink(outside.Path() / "precious.dat", folder.Path() / "link.png");
    // With limit 0 the link goes whether its own size or its target's is counted, so the returned
    // total is not examined.
    RemoveTilesInFolder(folder.Wide(), 0, 0);
    EXPECT_FALSE(folder.Has("link.png"));
    EXPECT_TRUE(outside.Has("precious.dat"));
}

TEST(RemoveTiles, ASumBeyondTheLargestTotalDeletes) {
    TempFolder folder;
    folder.Write("t.png", std::string(10, 'x'));
    const int64_t most = std::numeric_limits<int64_t>::max();
    // The sum would be 5 above the largest 64-bit value. It must count as reaching the limit, not
    // wrap round to a negative number that would look small enough to keep the file.
    EXPECT_EQ(RemoveTilesInFolder(folder.Wide(), most, most - 5), most - 5);
    EXPECT_FALSE(folder.Has("t.png"));
}

}  // namespace
