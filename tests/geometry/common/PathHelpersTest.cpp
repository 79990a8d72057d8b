/*
 * Pins down how the path helpers cut, join and probe UTF-16 paths. The string functions run
 * through tables of inputs and expected results, so a new rule is one more row; the file checks
 * use a temporary folder and the running test program itself. Directories keep their trailing
 * separator and extensions their dot, so in each split row directory, title and extension put
 * together give the path back.
 */
#include "geometry/common/PathHelpers.h"

#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <cerrno>

using namespace korvel;
using korvel::testsupport::TempFolder;

namespace {

struct SplitCase {
    std::u16string path;
    std::u16string directory;
    std::u16string title;
    std::u16string extension;
};

// Both separators split; "D:" is just part of the folder.
const SplitCase kSplitCases[] = {
    {u"/data/roads.shp", u"/data/", u"roads", u".shp"},
    {u"D:\\a\\b.shp", u"D:\\a\\", u"b", u".shp"},
    {u"D:/a\\mixed/b.shp", u"D:/a\\mixed/", u"b", u".shp"},
    {u"a.tar.gz", u"", u"a.tar", u".gz"},
    {u"/data/README", u"/data/", u"README", u""},
    {u"/data.d/README", u"/data.d/", u"README", u"" /* a dot in the folder is no extension */},
    {u"/data/", u"/data/", u"", u""},
    {u"/data/.hidden", u"/data/", u"", u".hidden"},
    {u"name.", u"", u"name", u"."},
    {u"", u"", u"", u""},
};

TEST(PathHelpers, SplitsOnBothSeparators) {
    for (const auto& c : kSplitCases) {
        // The path is narrowed one unit at a time for the failure message, which reads right only
        // while the rows stay ASCII.
        EXPECT_EQ(GetFileDirectory(c.path), c.directory) << std::string(c.path.begin(), c.path.end());
        EXPECT_EQ(GetFileTitle(c.path), c.title) << std::string(c.path.begin(), c.path.end());
        EXPECT_EQ(GetFileExtension(c.path), c.extension) << std::string(c.path.begin(), c.path.end());
    }
}

// The old extension is cut at the last dot and the new one appended with no dot supplied:
// "D:/a/b.shp" becomes "D:/a/b", and "dbf" then gives "D:/a/bdbf". An empty extension therefore
// strips one level, "b.c.shp" to "b.c".
TEST(PathHelpers, ChangeFileExtensionTakesTheExtensionAsGiven) {
    struct {
        std::u16string path, extension, expected;
    } cases[] = {
        {u"D:/a/b.shp", u".dbf", u"D:/a/b.dbf"},
        {u"D:\\a\\b.shp", u".dbf", u"D:\\a\\b.dbf"},
        {u"D:/a/b.shp", u"dbf", u"D:/a/bdbf"},
        {u"/a/b", u".prj", u"/a/b.prj"},
        {u"/a/b.c.shp", u"", u"/a/b.c"},
    };
    for (const auto& c : cases) EXPECT_EQ(ChangeFileExtension(c.path, c.extension), c.expected);
}

TEST(PathHelpers, MakeFilePathJoinsOptionalParts) {
    using Part = std::optional<std::u16string_view>;
    // Absent and empty differ for the directory: std::nullopt adds no separator, while u"" still
    // gets one and yields "/roads". For the extension both add nothing.
    struct {
        Part directory, name, extension;
        std::u16string expected;
        const char* why;
    } cases[] = {
        {u"D:/data", u"roads", u"shp", u"D:/data/roads.shp", "separator and dot added"},
        {u"D:/data/", u"/roads", u".shp", u"D:/data/roads.shp", "nothing doubled"},
        {u"D:\\data\\", u"\\roads", u".shp", u"D:\\data\\roads.shp", "backslashes count as separators"},
        {std::nullopt, u"roads", u"", u"roads", "no folder, empty extension"},
        {std::nullopt, u"roads", std::nullopt, u"roads", "no extension at all"},
        {u"", u"roads", std::nullopt, u"/roads", "a given but empty folder is the root"},
        {u"/tiles", u"*.*", std::nullopt, u"/tiles/*.*", "a search pattern"},
        {u"/tiles", std::nullopt, std::nullopt, u"/tiles/", "folder only"},
        {std::nullopt, u"/etc/x", std::nullopt, u"/etc/x", "an absolute name alone stays absolute"},
        {std::nullopt, std::nullopt, u"shp", u".shp", "extension only"},
    };
    for (const auto& c : cases) EXPECT_EQ(MakeFilePath(c.directory, c.name, c.extension), c.expected) << c.why;
}

TEST(PathHelpers, FileExistsAndModuleDirectory) {
    TempFolder folder;
    folder.Write("x.shp", "");
    EXPECT_TRUE(FileExists(folder.Wide("x.shp")));
    EXPECT_FALSE(FileExists(folder.Wide("y.shp")));
    EXPECT_FALSE(FileExists(u""));

    // A static sits in the program's own image, so its address leads to the executable's folder; a
    // heap or stack address would not.
    static int inThisProgram = 0;
    const std::u16string directory = GetModuleDirectory(&inThisProgram);
    ASSERT_FALSE(directory.empty());
    EXPECT_EQ(directory.back(), u'/');
    // The directory ends in a slash, so the name is appended directly. Renaming the test
    // executable breaks this check.
    EXPECT_TRUE(FileExists(directory + u"korvel_tests_geometry_common"));
    EXPECT_TRUE(GetModuleDirectory(nullptr).empty());
}

TEST(PathHelpers, FormatSystemError) {
    EXPECT_EQ(FormatSystemError(ENOENT), u"No such file or directory");
    EXPECT_TRUE(FormatSystemError(424242).empty());
}

}  // namespace
