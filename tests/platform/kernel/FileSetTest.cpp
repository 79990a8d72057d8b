// Files replaced together: every member in place, or every target exactly as
// it was and no temporary file left, whichever member fails and whenever.
#include "platform/kernel/FileSystem.h"

#include "support/FileTargets.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace {

using namespace korvel;
using namespace korvel::kernel;
using testsupport::TempFolder;

// What stands at the failing member's path, and when it appears.
enum class Fault {
    None,
    FolderWhenAdded,     // refused as the member is added
    SocketWhenAdded,
    FolderBeforeCommit,  // appears after the member was written
    FifoWithoutReader,   // found when the set is committed, before any change
    FullDevice,          // fails after every regular member is in place
    FullDisk,            // the member's content cannot be written
};

struct SetCase {
    const char* name;
    Fault fault;
    int code;  // the reason's errno; 0 when the set is committed
};

const SetCase kSetCases[] = {
    {"committed", Fault::None, 0},
    {"folder when added", Fault::FolderWhenAdded, EISDIR},
    {"socket when added", Fault::SocketWhenAdded, EINVAL},
    {"folder before commit", Fault::FolderBeforeCommit, EISDIR},
    {"fifo without reader", Fault::FifoWithoutReader, ENXIO},
    {"full device", Fault::FullDevice, ENOSPC},
    {"full disk", Fault::FullDisk, EFBIG},
};

class FileSetFaults : public ::testing::TestWithParam<SetCase> {};

// An earlier set of four files, one of them linked from elsewhere; the new
// set adds a member the earlier one lacked and removes one. The third
// member fails.
TEST_P(FileSetFaults, AllMembersOrNone) {
    const SetCase& c = GetParam();
    if (c.fault == Fault::FullDevice && geteuid() != 0) GTEST_SKIP() << "only root makes device nodes";
    TempFolder folder;
    const auto path = [&](const char* name) { return folder.Path() / name; };
    std::filesystem::create_directory(path("elsewhere"));
    for (const char* name : {"set.shp", "set.shx", "elsewhere/set.dbf", "set.prj"}) {
        folder.Write(name, std::string("earlier ") + name);
        chmod(path(name).c_str(), 0640);
    }
    std::filesystem::create_symlink("elsewhere/set.dbf", path("set.dbf"));
    const auto fail = path("set.cpg");
    switch (c.fault) {
        case Fault::FolderWhenAdded: std::filesystem::create_directory(fail); break;
        case Fault::SocketWhenAdded: testsupport::MakeSocket(fail); break;
        case Fault::FifoWithoutReader: ASSERT_EQ(mkfifo(fail.c_str(), 0644), 0); break;
        case Fault::FullDevice: ASSERT_EQ(mknod(fail.c_str(), S_IFCHR | 0666, makedev(1, 7)), 0); break;
        default: break;
    }

    FileError why;
    bool done = true;
    {
        FileSet set;
        EXPECT_TRUE(set.AddContent(folder.Wide("set.shp"), "new shp"));
        EXPECT_TRUE(set.AddContent(folder.Wide("set.dbf"), "new dbf"));
        if (c.fault == Fault::FullDisk) {
            const testsupport::DiskFull full(12);
            done = set.AddContent(folder.Wide("set.cpg"), "new cpg, more than twelve bytes", &why);
        } else {
            done = set.AddContent(folder.Wide("set.cpg"), "new cpg", &why);
        }
        if (done) {
            EXPECT_TRUE(set.AddContent(folder.Wide("set.shx"), "new shx"));
            EXPECT_TRUE(set.AddRemoval(folder.Wide("set.prj")));
            EXPECT_EQ(testsupport::HiddenEntries(folder.Path()).size(), 4u) << "a temporary file for each member";
            if (c.fault == Fault::FolderBeforeCommit) std::filesystem::create_directory(fail);
            done = set.Commit(&why);
        }
    }
    EXPECT_EQ(done, c.code == 0);
    EXPECT_EQ(testsupport::HiddenEntries(folder.Path()), std::vector<std::string>()) << "no temporary file is left";
    EXPECT_TRUE(std::filesystem::is_symlink(path("set.dbf"))) << "the link stays a link";
    if (done) {
        EXPECT_EQ(testsupport::ReadWhole(path("set.shp")), "new shp");
        EXPECT_EQ(testsupport::ReadWhole(path("set.shx")), "new shx");
        EXPECT_EQ(testsupport::ReadWhole(path("elsewhere/set.dbf")), "new dbf");
        EXPECT_EQ(testsupport::ReadWhole(path("set.cpg")), "new cpg");
        EXPECT_FALSE(folder.Has("set.prj"));
        struct stat st {};
        ASSERT_EQ(stat(path("set.shp").c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0640u) << "a replaced file keeps its permissions";
        return;
    }
    EXPECT_EQ(why.code, c.code);
    EXPECT_TRUE(why.text.starts_with(folder.Wide("set.cpg") + u": ")) << ToUtf8(why.text);
    for (const char* name : {"set.shp", "set.shx", "elsewhere/set.dbf", "set.prj"}) {
        EXPECT_EQ(testsupport::ReadWhole(path(name)), std::string("earlier ") + name) << "the earlier " << name;
        struct stat st {};
        ASSERT_EQ(stat(path(name).c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0640u);
    }
    const auto kind = std::filesystem::symlink_status(fail).type();
    switch (c.fault) {
        case Fault::FullDisk: EXPECT_FALSE(folder.Has("set.cpg")) << "the member the earlier set lacked stays absent"; break;
        case Fault::FolderWhenAdded:
        case Fault::FolderBeforeCommit: EXPECT_EQ(kind, std::filesystem::file_type::directory); break;
        case Fault::SocketWhenAdded: EXPECT_EQ(kind, std::filesystem::file_type::socket); break;
        case Fault::FifoWithoutReader: EXPECT_EQ(kind, std::filesystem::file_type::fifo); break;
        case Fault::FullDevice: EXPECT_EQ(kind, std::filesystem::file_type::character); break;
        case Fault::None: break;
    }
}

INSTANTIATE_TEST_SUITE_P(Faults, FileSetFaults, ::testing::ValuesIn(kSetCases),
                         [](const auto& info) { return testsupport::TestNameOf(info.param.name); });

// A removal touches only a regular file at the path itself; a set that was
// never committed changes nothing.
TEST(FileSet, RemovalsAndAbandonedSets) {
    TempFolder folder;
    folder.Write("real.prj", "kept");
    std::filesystem::create_symlink("real.prj", folder.Path() / "link.prj");
    std::filesystem::create_directory(folder.Path() / "folder.prj");
    FileSet set;
    FileError why;
    EXPECT_FALSE(set.AddRemoval(folder.Wide("link.prj"), &why));
    EXPECT_EQ(why.code, EINVAL);
    EXPECT_TRUE(set.AddRemoval(folder.Wide("folder.prj")));
    EXPECT_TRUE(set.AddRemoval(folder.Wide("missing.prj")));
    EXPECT_TRUE(set.Commit());
    EXPECT_TRUE(std::filesystem::is_directory(folder.Path() / "folder.prj"));
    EXPECT_TRUE(std::filesystem::is_symlink(folder.Path() / "link.prj"));

    {
        FileSet abandoned;
        EXPECT_TRUE(abandoned.AddContent(folder.Wide("real.prj"), "new"));
        EXPECT_TRUE(abandoned.AddRemoval(folder.Wide("real.prj")));
    }
    EXPECT_EQ(testsupport::ReadWhole(folder.Path() / "real.prj"), "kept");
    EXPECT_EQ(testsupport::HiddenEntries(folder.Path()), std::vector<std::string>());
}

}  // namespace
