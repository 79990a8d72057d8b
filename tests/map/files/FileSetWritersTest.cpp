// Every writer of a shapefile set, through the objects a host uses, puts the
// whole set in place or none of it: when a later member cannot be written,
// the earlier set at the target is left byte for byte and no temporary file
// remains. Names of up to 255 bytes are written.
#include "../object/MapTestSupport.h"

#include "routing/support/RoadLayer.h"
#include "support/ErrorText.h"
#include "support/FileTargets.h"
#include "support/TempFolder.h"

#include <filesystem>
#include <functional>
#include <map>
#include <string>

namespace korvel::test {
namespace {

using testsupport::TempFolder;

// roads.shp with a projection and a code page file, the input of the
// writers that copy a layer.
void WriteInputs(const TempFolder& folder) {
    testsupport::WriteRoadLayer(folder.Path() / "roads", {{"NAME", FTString, 8, 0}},
                                {{{{{0, 0, 10, 0}}}, {"A"}}, {{{{10, 0, 10, 10}}}, {"B"}}});
    folder.Write("roads.prj", R"(GEOGCS["WGS 84",DATUM["WGS_1984",SPHEROID["WGS 84",6378137,298.257223563]],PRIMEM["Greenwich",0],UNIT["degree",0.0174532925199433]])");
    folder.Write("roads.cpg", "1252");
}

// Writes the set `target` (its ".shp" path); true when the writer reported
// success.
using SetWriter = std::function<bool(const TempFolder&, const std::u16string& target)>;

struct Writer {
    const char* name;
    SetWriter write;
};

bool ExportRecordset(const TempFolder& folder, const std::u16string& target) {
    ComPtr<ICMap> map = NewMap();
    if (!AddLayerByPath(map.get(), folder.Wide("roads.shp"))) return false;
    ComPtr<ICLayer> layer;
    ComPtr<IRecordset> records;
    if (map->get_Layer(I4(0), layer.put()) != S_OK || layer->get_Recordset(records.put()) != S_OK) return false;
    VARIANT_BOOL written = VARIANT_FALSE;
    EXPECT_EQ(records->Export(BStrOf(target).get(), &written), S_OK);
    return written == VARIANT_TRUE;
}

bool ExportDynamicPoints(const TempFolder&, const std::u16string& target) {
    ComPtr<IDynamicPoints> points = Create<IDynamicPoints>(CLSID_DynamicPoints, IID_IDynamicPoints);
    EXPECT_EQ(points->AddPoint(1, 2, BStrOf(u"label").get(), BStrOf(u"tag").get()), S_OK);
    VARIANT_BOOL written = VARIANT_FALSE;
    EXPECT_EQ(points->Export(BStrOf(target).get(), &written), S_OK);
    return written == VARIANT_TRUE;
}

bool ExportDynamicLayer(const TempFolder&, const std::u16string& target) {
    ComPtr<IDynamicLayer> layer = Create<IDynamicLayer>(CLSID_DynamicLayer, IID_IDynamicLayer);
    ComPtr<IPoint> point = NewPoint(3, 4);
    int32_t id = -1;
    EXPECT_EQ(layer->AddShape(point.get(), BStrOf(u"label").get(), I4(7), &id), S_OK);
    VARIANT_BOOL written = VARIANT_FALSE;
    EXPECT_EQ(layer->Export(BStrOf(target).get(), &written), S_OK);
    return written == VARIANT_TRUE;
}

bool Encrypt(const TempFolder& folder, const std::u16string& target) {
    ComPtr<ITools> tools = Create<ITools>(CLSID_Tools, IID_ITools);
    const HRESULT hr = tools->Encrypt(BStrOf(folder.Wide("roads.shp")).get(), BStrOf(target).get(), BStrOf(u"pw").get());
    EXPECT_TRUE(hr == S_OK || hr == E_FAIL) << hr;
    return hr == S_OK;
}

const Writer kWriters[] = {
    {"Recordset Export", ExportRecordset},
    {"DynamicPoints Export", ExportDynamicPoints},
    {"DynamicLayer Export", ExportDynamicLayer},
    {"Tools Encrypt", Encrypt},
};

// Members every writer writes, and what stands in the way of one of them.
enum class Obstacle { None, Folder, Socket };
struct Fault {
    const char* member;
    Obstacle obstacle;
};
const Fault kFaults[] = {
    {".shp", Obstacle::None},  // the earlier set is replaced whole
    {".shx", Obstacle::Folder},
    {".dbf", Obstacle::Socket},
    {".cpg", Obstacle::Folder},
    {".cpg", Obstacle::Socket},
};
const char* const kMembers[] = {".shp", ".shx", ".dbf", ".prj", ".cpg"};

struct SetCase {
    const Writer* writer;
    const Fault* fault;
};

std::vector<SetCase> AllCases() {
    std::vector<SetCase> cases;
    for (const Writer& w : kWriters)
        for (const Fault& f : kFaults) cases.push_back({&w, &f});
    return cases;
}

class SetWriters : public ::testing::TestWithParam<SetCase> {};

TEST_P(SetWriters, AWholeSetOrTheEarlierOne) {
    const Writer& writer = *GetParam().writer;
    const Fault& fault = *GetParam().fault;
    TempFolder folder;
    WriteInputs(folder);
    std::filesystem::create_directory(folder.Path() / "out");
    const auto member = [&](const char* extension) { return folder.Path() / "out" / (std::string("set") + extension); };
    std::map<std::string, std::string> earlier;
    for (const char* extension : kMembers) {
        if (fault.obstacle != Obstacle::None && std::string(extension) == fault.member) continue;
        earlier[extension] = std::string("the earlier ") + extension;
        folder.Write("out/set" + std::string(extension), earlier[extension]);
    }
    if (fault.obstacle == Obstacle::Folder) std::filesystem::create_directory(member(fault.member));
    if (fault.obstacle == Obstacle::Socket) testsupport::MakeSocket(member(fault.member));

    const bool written = writer.write(folder, FromUtf8(member(".shp").string()));
    EXPECT_EQ(written, fault.obstacle == Obstacle::None);
    EXPECT_EQ(testsupport::HiddenEntries(folder.Path()), std::vector<std::string>()) << "no temporary file is left";
    if (fault.obstacle == Obstacle::None) {
        for (const char* extension : {".shp", ".shx", ".dbf", ".cpg"})
            EXPECT_NE(testsupport::ReadWhole(member(extension)), earlier[extension]) << extension << " is new";
        return;
    }
    for (const auto& [extension, bytes] : earlier)
        EXPECT_EQ(testsupport::ReadWhole(member(extension.c_str())), bytes) << "the earlier " << extension;
    const auto kind = std::filesystem::symlink_status(member(fault.member)).type();
    EXPECT_EQ(kind, fault.obstacle == Obstacle::Folder ? std::filesystem::file_type::directory
                                                       : std::filesystem::file_type::socket);
}

INSTANTIATE_TEST_SUITE_P(Writers, SetWriters, ::testing::ValuesIn(AllCases()), [](const auto& info) {
    const Fault& f = *info.param.fault;
    const char* obstacle = f.obstacle == Obstacle::None ? "replaced" : f.obstacle == Obstacle::Folder ? "folder" : "socket";
    return testsupport::TestNameOf(info.param.writer->name) + "_" + obstacle + "_at" +
           testsupport::TestNameOf(f.member);
});

// A set whose ".shp" name has 255 bytes is written, and written again over
// itself.
TEST(SetWriters, NamesOf255Bytes) {
    TempFolder folder;
    WriteInputs(folder);
    const std::string name = std::string(251, 'n') + ".shp";
    for (const Writer& writer : kWriters) {
        SCOPED_TRACE(writer.name);
        for (int round = 0; round < 2; ++round) {
            EXPECT_TRUE(writer.write(folder, folder.Wide(name)));
            EXPECT_TRUE(folder.Has(name));
            EXPECT_TRUE(folder.Has(std::string(251, 'n') + ".dbf"));
        }
    }
    EXPECT_EQ(testsupport::HiddenEntries(folder.Path()), std::vector<std::string>());
}

// A folder given where a ".shp" belongs is called a folder, whether a layer
// is read from it or a set written to it.
TEST(SetWriters, AFolderNamedAsAShapefileIsCalledAFolder) {
    TempFolder folder;
    WriteInputs(folder);
    std::filesystem::create_directory(folder.Path() / "folder.shp");
    ComPtr<ICMap> map = NewMap();
    EXPECT_FALSE(AddLayerByPath(map.get(), folder.Wide("folder.shp")));
    BSTR text = nullptr;
    ASSERT_EQ(map->get_FileError(&text), S_OK);
    const std::string read = ToUtf8(BStr::Attach(text).ToString());
    EXPECT_NE(read.find("is a folder"), std::string::npos) << read;

    ComPtr<ITools> tools = Create<ITools>(CLSID_Tools, IID_ITools);
    EXPECT_EQ(tools->Encrypt(BStrOf(folder.Wide("roads.shp")).get(), BStrOf(folder.Wide("folder.shp")).get(),
                             BStrOf(u"pw").get()),
              E_FAIL);
    const std::string written = ToUtf8(testsupport::ErrorText());
    EXPECT_NE(written.find("folder.shp: is a folder"), std::string::npos) << written;
    EXPECT_TRUE(std::filesystem::is_directory(folder.Path() / "folder.shp"));
}

}  // namespace
}  // namespace korvel::test
