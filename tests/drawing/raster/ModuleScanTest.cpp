// The scan for raster format modules loads only regular files: a pipe or a
// device that carries a module's name is passed over, not waited on.
#include "drawing/raster/CExtFormats.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace korvel {
namespace {

TEST(ModuleScan, PassesOverWhatIsNoFile) {
    testsupport::TempFolder folder;
    ASSERT_EQ(mkfifo((folder.Path() / "efpipe.so").c_str(), 0644), 0);
    std::filesystem::create_directory(folder.Path() / "effolder.so");
    const bool device = mknod((folder.Path() / "efzero.so").c_str(), S_IFCHR | 0666, makedev(1, 5)) == 0;
    if (!device) std::printf("device nodes cannot be made here (not root?): the device is left out\n");
    folder.Write("image.pipe", "data");
    // A scan that waited would end the run here rather than hold it.
    alarm(20);
    CExtFormats formats(folder.Wide());
    CFileFormat* format = nullptr;
    bool asked = true;
    EXPECT_FALSE(formats.Open(folder.Wide("image.pipe").c_str(), &format, &asked));
    EXPECT_FALSE(asked) << "no module was loaded";
    alarm(0);
}

}  // namespace
}  // namespace korvel
