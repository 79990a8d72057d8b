// Building a network file or a turn-restriction index never loses the file
// already at the target: a failed build reports the failure and leaves the
// earlier file byte for byte, with no temporary file behind; a target that
// is not a regular file is never removed or written.
#include "routing/builder/CRouteNetBuilder.h"
#include "geometry/common/Exceptions.h"
#include "platform/comrt/ComPtr.h"
#include "platform/comrt/WideString.h"
#include "routing/support/RoadLayer.h"
#include "routing/turns/CTurnRestrictionsImpl.h"
#include "support/DiskFull.h"
#include "support/FileTargets.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <cctype>
#include <memory>
#include <filesystem>
#include <functional>
#include <string>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace {

using namespace korvel;
using testsupport::SRoad;
using testsupport::TempFolder;

// What the target holds before and after: its bytes, or its kind.
enum class Target { OldFile, Folder, Fifo, Device };

struct Case {
    const char* name;
    Target target;
    const char16_t* cause;  // why the file cannot be written; none for bad input
    bool readOnlyFolder = false;
    bool diskFull = false;
    bool badInput = false;  // an empty layer, or XML that does not parse
};

const Case kCases[] = {
    {"the disk fills", Target::OldFile, u"File too large", false, true},
    {"read-only folder", Target::OldFile, u"Permission denied", true},
    {"bad input", Target::OldFile, nullptr, false, false, true},
    {"target is a folder", Target::Folder, u"is a folder"},
    {"target is a fifo", Target::Fifo, u"is a pipe that nobody reads"},
    {"target is a device", Target::Device, u"No space left on device"},
};


class FileSafety : public ::testing::TestWithParam<Case> {
protected:
    void SetUp() override {
        const Case& c = GetParam();
        if (c.target == Target::Device && geteuid() != 0) GTEST_SKIP() << "only root makes device nodes";
        std::vector<SRoad> roads;
        if (!c.badInput)
            roads = {{{{{0, 0, 10, 0}}}, {"A"}}, {{{{10, 0, 10, 10}}}, {"B"}}, {{{{0, 0, 10, 10}}}, {"C"}}};
        testsupport::WriteRoadLayer(folder.Path() / "roads", {{"NAME", FTString, 8, 0}}, roads);
        folder.Write("turns.xml", c.badInput ? "<TurnRestrictions><tr from=" : "<TurnRestrictions/>");
    }

    // Puts the earlier target in place, runs `build` (true when it reported
    // success) under the case's conditions, and checks what is left.
    void Check(const std::string& target, const std::function<bool()>& build) {
        const Case& c = GetParam();
        const auto path = folder.Path() / target;
        switch (c.target) {
            case Target::OldFile: folder.Write(target, "an earlier file"); break;
            case Target::Folder: std::filesystem::create_directory(path); break;
            case Target::Fifo: ASSERT_EQ(mkfifo(path.c_str(), 0644), 0); break;
            // A device whose writes fail: one that takes the bytes is written.
            case Target::Device: ASSERT_EQ(mknod(path.c_str(), S_IFCHR | 0666, makedev(1, 7)), 0); break;
        }
        const auto entries = std::distance(std::filesystem::directory_iterator(folder.Path()), {});
        bool built;
        {
            std::unique_ptr<testsupport::ReadOnlyFolder> readOnly(
                c.readOnlyFolder ? new testsupport::ReadOnlyFolder(folder.Path()) : nullptr);
            std::unique_ptr<testsupport::DiskFull> full(c.diskFull ? new testsupport::DiskFull(12) : nullptr);
            built = build();
        }
        EXPECT_FALSE(built) << "the failure is reported";
        switch (c.target) {
            case Target::OldFile: EXPECT_EQ(testsupport::ReadBytes(path).size(), 15u); break;
            case Target::Folder: EXPECT_TRUE(std::filesystem::is_directory(path)); break;
            case Target::Fifo: EXPECT_TRUE(std::filesystem::is_fifo(path)); break;
            case Target::Device: EXPECT_TRUE(std::filesystem::is_character_file(path)); break;
        }
        if (c.target == Target::OldFile) {
            const auto bytes = testsupport::ReadBytes(path);
            EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "an earlier file");
        }
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.Path()), {}), entries)
            << "no temporary file is left";
    }

    // The reason a failed write gives: the path and the cause.
    std::u16string Reason(const std::string& target) const {
        return folder.Wide(target) + u": " + GetParam().cause + u".";
    }

    TempFolder folder;
};

// The message the builder has always given, then why the file could not be
// written.
TEST_P(FileSafety, NetworkFile) {
    Check("roads.RTN", [this] {
        CRouteNetBuilder builder;
        builder.SetMapUnit(9001);
        try {
            return builder.BuildNetwork(folder.Wide("roads.shp"), folder.Wide("roads.RTN"), nullptr) == 1;
        } catch (const CException& e) {
            EXPECT_FALSE(e.Message().empty());
            if (GetParam().cause) {
                EXPECT_EQ(e.Message(), u"An error occured while saving network file. " + Reason("roads.RTN"));
            }
            return false;
        }
    });
}

TEST_P(FileSafety, TurnRestrictionIndex) {
    // One restriction, so that a good XML file writes an index.
    if (!GetParam().badInput)
        folder.Write("turns.xml", R"(<TurnRestrictions><tr from="A" to="B"/></TurnRestrictions>)");
    Check("roads.tri", [this] {
        auto turns = ComPtr<CTurnRestrictionsImpl>::Adopt(new CTurnRestrictionsImpl());
        CIStr error;
        const int64_t count = turns->BuildIndex(folder.Wide("roads.shp"), u"NAME", folder.Wide("turns.xml"),
                                                folder.Wide("roads.tri"), &error, nullptr);
        if (count < 0) {
            EXPECT_FALSE(error.Text().empty());
        }
        if (GetParam().cause) {
            EXPECT_EQ(error.Text(), u"Cannot create the file: " + Reason("roads.tri"));
        }
        return count >= 0;
    });
}

// A turn index build answers what the index on disk then says: with no
// restriction left, no earlier index may stay in force, and a build that
// cannot take it out of force fails and says why.
TEST(TurnIndexOnDisk, MatchesTheAnswer) {
    enum class Earlier { File, LinkToFile };
    const struct {
        const char* name;
        Earlier earlier;
        bool knownRoads;
        bool readOnlyFolder;
        int64_t answer;
    } cases[] = {
        {"no restrictions: the earlier index goes", Earlier::File, false, false, 0},
        {"no restrictions, folder read-only: failure", Earlier::File, false, true, -1},
        {"no restrictions through a link: the linked index says none", Earlier::LinkToFile, false, false, 0},
        {"a restriction through a link: the linked index has it", Earlier::LinkToFile, true, false, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder folder;
        testsupport::WriteRoadLayer(folder.Path() / "roads", {{"NAME", FTString, 8, 0}},
                                    {{{{{0, 0, 10, 0}}}, {"A"}}, {{{{10, 0, 10, 10}}}, {"B"}}});
        const auto build = [&](const char* xml, const std::string& index, CIStr* error) {
            folder.Write("turns.xml", xml);
            auto turns = ComPtr<CTurnRestrictionsImpl>::Adopt(new CTurnRestrictionsImpl());
            return turns->BuildIndex(folder.Wide("roads.shp"), u"NAME", folder.Wide("turns.xml"), folder.Wide(index),
                                     error, nullptr);
        };
        // The earlier index forbids A to B.
        const char* forbidAB = R"(<TurnRestrictions><tr from="A" to="B"/></TurnRestrictions>)";
        const std::string earlier = c.earlier == Earlier::File ? "roads.tri" : "shared.tri";
        CIStr ignored;
        ASSERT_EQ(build(forbidAB, earlier, &ignored), 1);
        if (c.earlier == Earlier::LinkToFile) std::filesystem::create_symlink("shared.tri", folder.Path() / "roads.tri");

        CIStr error;
        int64_t answer;
        {
            std::unique_ptr<testsupport::ReadOnlyFolder> readOnly(
                c.readOnlyFolder ? new testsupport::ReadOnlyFolder(folder.Path()) : nullptr);
            answer = build(c.knownRoads ? forbidAB : R"(<TurnRestrictions><tr from="X" to="Y"/></TurnRestrictions>)",
                           "roads.tri", &error);
        }
        EXPECT_EQ(answer, c.answer);
        EXPECT_EQ(error.Text().empty(), answer >= 0) << ToUtf8(error.Text());
        if (c.earlier == Earlier::LinkToFile) {
            EXPECT_TRUE(std::filesystem::is_symlink(folder.Path() / "roads.tri")) << "the link stays a link";
        }

        // What a network opening beside the road layer finds in force.
        auto loaded = ComPtr<CTurnRestrictionsImpl>::Adopt(new CTurnRestrictionsImpl());
        const bool inForce = folder.Has("roads.tri") && loaded->LoadIndex(folder.Wide("roads.tri")) == 1;
        const int restrictions = inForce ? 1 : 0;
        if (answer >= 0) {
            EXPECT_EQ(restrictions, answer) << "the index on disk says what the build answered";
        } else {
            EXPECT_TRUE(inForce) << "a failed build leaves the earlier index as it was";
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, FileSafety, ::testing::ValuesIn(kCases),
                         [](const auto& info) {
                             std::string name = info.param.name;
                             for (char& ch : name)
                                 if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                             return name;
                         });

}  // namespace
