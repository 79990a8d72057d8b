// Files named by a host or by a layer's companions that are no ordinary
// files: a pipe nobody writes, a link to an endless device, a folder, a
// projection file far too large. Each reader answers at once with its
// reason instead of waiting or reading for ever.
#include "../object/MapTestSupport.h"

#include "routing/support/RoadLayer.h"
#include "support/ErrorText.h"
#include "support/TempFolder.h"

#include <filesystem>
#include <string>
#include <sys/stat.h>

namespace korvel::test {
namespace {

using testsupport::TempFolder;

// Runs three readers over one table of path kinds. In each pass a fresh TempFolder gets its
// hostile entry from Make under the name the reader will look for, so no case sees what another
// left behind. WriteRoads lays down an ordinary road layer first where the reader needs a whole
// set. The layer and encipher tests then look in the message for both the table's reason and the
// file's name, while the coordinate system test checks the returned flag alone.
enum class Source { Fifo, DevZero, DevUrandom, Folder, Huge };

const struct {
    const char* name;
    Source source;
    // A part of the message, found by substring search, so the wording around it may change
    // freely.
    const char* reason;
} kSources[] = {
    {"a fifo without a writer", Source::Fifo, "is a pipe"},
    {"a link to /dev/zero", Source::DevZero, "is a character device"},
    {"a link to /dev/urandom", Source::DevUrandom, "is a character device"},
    {"a folder", Source::Folder, "is a folder"},
    {"a 2 MB file", Source::Huge, "is larger than 1048576 bytes"},
};

// The name must still be free: mkfifo and create_symlink both fail on an existing entry. A failed
// ASSERT leaves this function only, and the calling test runs on.
void Make(const TempFolder& folder, const std::string& name, Source source) {
    const auto path = folder.Path() / name;
    switch (source) {
        case Source::Fifo: ASSERT_EQ(mkfifo(path.c_str(), 0644), 0); break;
        case Source::DevZero: std::filesystem::create_symlink("/dev/zero", path); break;
        case Source::DevUrandom: std::filesystem::create_symlink("/dev/urandom", path); break;
        case Source::Folder: std::filesystem::create_directory(path); break;
        // 2 << 20 is 2097152 spaces; with the 8 characters around them the file has 2097160 bytes,
        // about twice the limit named in the reason.
        case Source::Huge: folder.Write(name, "GEOGCS[" + std::string(2 << 20, ' ') + "]"); break;
    }
}

void WriteRoads(const TempFolder& folder) {
    testsupport::WriteRoadLayer(folder.Path() / "roads", {{"NAME", FTString, 8, 0}}, {{{{{0, 0, 10, 0}}}, {"A"}}});
}

TEST(HostileInputs, ProjectionFileOfALayer) {
    for (const auto& s : kSources) {
        SCOPED_TRACE(s.name);
        TempFolder folder;
        WriteRoads(folder);
        Make(folder, "roads.prj", s.source);
        ComPtr<ICMap> map = NewMap();
        EXPECT_TRUE(AddLayerByPath(map.get(), folder.Wide("roads.shp"))) << "the layer opens without the projection";
        BSTR text = nullptr;
        ASSERT_EQ(map->get_FileError(&text), S_OK);
        const std::string error = ToUtf8(BStr::Attach(text).ToString());
        EXPECT_NE(error.find(s.reason), std::string::npos) << error;
        EXPECT_NE(error.find("roads.prj"), std::string::npos) << error;
    }
}

TEST(HostileInputs, CoordinateSystemFile) {
    for (const auto& s : kSources) {
        SCOPED_TRACE(s.name);
        TempFolder folder;
        Make(folder, "system.prj", s.source);
        ComPtr<ICoordSystem> system = Create<ICoordSystem>(CLSID_CoordSystem, IID_ICoordSystem);
        // Starts as true, so a call that never sets it fails the check below.
        VARIANT_BOOL loaded = VARIANT_TRUE;
        // A refused file is no failed call: the HRESULT stays S_OK and the flag carries the
        // answer.
        EXPECT_EQ(system->LoadFromFile(BStrOf(folder.Wide("system.prj")).get(), &loaded), S_OK);
        EXPECT_EQ(loaded, VARIANT_FALSE);
    }
}

// A shapefile set's main file and table may be large; only their kind is
// refused.
TEST(HostileInputs, LayerToEncipher) {
    for (const auto& s : kSources) {
        if (s.source == Source::Huge) continue;
        for (const char* member : {"roads.shp", "roads.dbf"}) {
            SCOPED_TRACE(std::string(s.name) + " as " + member);
            TempFolder folder;
            WriteRoads(folder);
            // Clears the intact member away, since Make needs a free name.
            std::filesystem::remove(folder.Path() / member);
            Make(folder, member, s.source);
            ComPtr<ITools> tools = Create<ITools>(CLSID_Tools, IID_ITools);
            EXPECT_EQ(tools->Encrypt(BStrOf(folder.Wide("roads.shp")).get(), BStrOf(folder.Wide("secret.shp")).get(),
                                     BStrOf(u"pw").get()),
                      E_FAIL);
            const std::string error = ToUtf8(testsupport::ErrorText());
            EXPECT_NE(error.find(s.reason), std::string::npos) << error;
            EXPECT_NE(error.find(member), std::string::npos) << error;
            // With roads.dbf hostile the main file is still intact, so this also catches a copy
            // begun before the table was refused.
            EXPECT_FALSE(folder.Has("secret.shp")) << "nothing of the copy is left";
        }
    }
}

}  // namespace
}  // namespace korvel::test
