// Every writer of files in the library, over every kind of target a path can
// name: pictures of the Map and the Legend in each format, shapefile
// exports, enciphered copies, network files, turn and spatial indexes.
// Each one writes a regular file whole or not at all, writes through links
// and into pipes and character devices, refuses the rest and reports it as
// its member reports failures.
#include "../object/MapTestSupport.h"

#include "datasources/IRecset.h"
#include "datasources/export/ExportShapefile.h"
#include "datasources/files/LayerEncryption.h"
#include "datasources/index/BuildSpatialIndex.h"
#include "datasources/shape/OpenVectorDataSource.h"
#include "geometry/common/Exceptions.h"
#include "routing/builder/CRouteNetBuilder.h"
#include "routing/support/RoadLayer.h"
#include "routing/turns/CTurnRestrictionsImpl.h"
#include "support/FileTargets.h"
#include "support/TempFolder.h"

#include <functional>
#include <string>

namespace korvel::test {
namespace {

using testsupport::FileTarget;
using testsupport::TargetCase;
using testsupport::TempFolder;

// Three roads named A, B and C in roads.shp, and one turn restriction.
void WriteInputs(const TempFolder& folder) {
    // Each record gives its line as x, y pairs and then its NAME. A ends at (10,0), where B
    // starts, so the turn from A to B in turns.xml has a real junction; C runs straight from (0,0)
    // to (10,10).
    testsupport::WriteRoadLayer(folder.Path() / "roads", {{"NAME", FTString, 8, 0}},
                                {{{{{0, 0, 10, 0}}}, {"A"}}, {{{{10, 0, 10, 10}}}, {"B"}}, {{{{0, 0, 10, 10}}}, {"C"}}});
    folder.Write("turns.xml", R"(<TurnRestrictions><tr from="A" to="B"/></TurnRestrictions>)");
}

// The call must return S_OK even for a target that can't be written; failure shows only in the
// flag, which starts as VARIANT_FALSE so that an untouched flag counts as failure.
bool SaveMap(int format, const std::u16string& target) {
    ComPtr<ICMap> map = NewMap();
    map->put_Width(64);
    map->put_Height(48);
    map->put_ImageFormat(static_cast<::eImageFormat>(format));
    VARIANT_BOOL saved = VARIANT_FALSE;
    EXPECT_EQ(map->SaveImage(BStrOf(target).get(), &saved), S_OK);
    return saved == VARIANT_TRUE;
}

struct Writer {
    const char* name;
    // Writers that derive their path ignore the argument, so this name must match what they
    // derive: the spatial index is given only roads.shp, and its target here is roads.stx.
    const char* target;  // the file name the writer is given (or derives)
    // A std::string rather than a char pointer, because the shapefile entry begins with zero bytes
    // and is built with an explicit length of 4. Without the length it would be empty and the
    // content check would be skipped.
    std::string magic;   // how its content begins; empty when enciphered
    // Turns each interface's own way of reporting (flag, count or exception) into one bool, true
    // only for success.
    std::function<bool(const TempFolder&, const std::u16string& target)> write;
};

const Writer kWriters[] = {
    {"map BMP", "map.bmp", "BM", [](const TempFolder&, const std::u16string& t) { return SaveMap(mcBMP, t); }},
    {"map JPEG", "map.jpg", "\xFF\xD8", [](const TempFolder&, const std::u16string& t) { return SaveMap(mcJPEG, t); }},
    {"map PNG", "map.png", "\x89PNG", [](const TempFolder&, const std::u16string& t) { return SaveMap(mcPNG, t); }},
    {"map GIF", "map.gif", "GIF8", [](const TempFolder&, const std::u16string& t) { return SaveMap(mcGIF, t); }},
    {"legend", "legend.png", "\x89PNG",
     [](const TempFolder&, const std::u16string& t) {
         ComPtr<ILegend> legend = Create<ILegend>(CLSID_Legend, IID_ILegend);
         int32_t index = -1;
         // AddItem hands back the index that put_ItemText needs, so the legend has an entry with
         // text to draw.
         legend->AddItem(&index);
         legend->put_ItemText(index, BStrOf(u"roads").get());
         legend->put_ImageFormat(static_cast<::eImageFormat>(mcPNG));
         VARIANT_BOOL saved = VARIANT_FALSE;
         EXPECT_EQ(legend->SaveImage(BStrOf(t).get(), &saved), S_OK);
         return saved == VARIANT_TRUE;
     }},
    {"shapefile export", "out.shp", std::string("\0\0\x27\x0a", 4),
     [](const TempFolder& folder, const std::u16string& t) {
         ComPtr<IGeoDS> source;
         if (!OpenVectorDataSource(folder.Wide("roads.shp"), u"", source.put(), nullptr)) return false;
         ComPtr<IRecset> cursor;
         if (!source->GetAllRecords(cursor.put())) return false;
         return ExportShapefile(cursor.get(), t, 1252, "GEOGCS[\"WGS 84\"]") == 1;
     }},
    {"enciphered copy", "secret.shp", "",
     [](const TempFolder& folder, const std::u16string& t) {
         // Failure arrives as a CException, which must carry a message. An exception of another
         // type is not caught here.
         try {
             EncryptLayerFiles(folder.Wide("roads.shp"), t, u"pw");
             return true;
         } catch (const CException& e) {
             EXPECT_FALSE(e.Message().empty());
             return false;
         }
     }},
    {"network file", "roads.RTN", "RTN10",
     [](const TempFolder& folder, const std::u16string& t) {
         CRouteNetBuilder builder;
         builder.SetMapUnit(9001);
         try {
             return builder.BuildNetwork(folder.Wide("roads.shp"), t, nullptr) == 1;
         } catch (const CException& e) {
             EXPECT_FALSE(e.Message().empty());
             return false;
         }
     }},
    {"turn index", "roads.tri", "TRI1",
     [](const TempFolder& folder, const std::u16string& t) {
         auto turns = ComPtr<CTurnRestrictionsImpl>::Adopt(new CTurnRestrictionsImpl());
         CIStr error;
         // A negative count is a failure and must leave a text in error. Success is exactly 1, as
         // turns.xml holds one restriction; a count of 0 also makes the writer return false.
         const int64_t count =
             turns->BuildIndex(folder.Wide("roads.shp"), u"NAME", folder.Wide("turns.xml"), t, &error, nullptr);
         if (count < 0) {
             EXPECT_FALSE(error.Text().empty());
         }
         return count == 1;
     }},
    {"spatial index", "roads.stx", "STX10",
     [](const TempFolder& folder, const std::u16string&) { return BuildSpatialIndex(folder.Wide("roads.shp"), 0) == 1; }},
};

// Holds pointers into the tables, so the entries must outlive the cases made from them.
struct WriterCase {
    const Writer* writer;
    const TargetCase* target;
};

std::vector<WriterCase> AllCases() {
    std::vector<WriterCase> cases;
    // Both loops bind by reference: the address of a by-value loop variable would dangle once the
    // loop moves on. The result pairs each writer with each target kind.
    for (const Writer& w : kWriters)
        for (const TargetCase& t : testsupport::kTargetCases) cases.push_back({&w, &t});
    return cases;
}

class FileWriters : public ::testing::TestWithParam<WriterCase> {};

TEST_P(FileWriters, WriteOnlyWhatCanTakeTheBytes) {
    const Writer& writer = *GetParam().writer;
    const TargetCase& c = *GetParam().target;
    TempFolder folder;
    // The inputs share the folder with the target, so roads.shp and turns.xml are there before the
    // target is set up and the writer runs.
    WriteInputs(folder);
    FileTarget target(folder, writer.target, c.kind);
    // A target that gives a reason to skip ends the test before anything is written to it.
    if (const std::string reason = target.SkipReason(); !reason.empty()) GTEST_SKIP() << reason;
    // The write is passed as a callback, which leaves it to the target when to run it. The path is
    // converted because writers take UTF-16.
    const bool written = target.Run([&] { return writer.write(folder, FromUtf8(target.Utf8())); });
    EXPECT_EQ(written, c.written);
    // Runs after success and failure alike, and is told the actual outcome rather than the
    // expected one.
    target.Check(written);
    // Enciphered output has no known beginning to compare, and a refused write has no content of
    // the writer's to look at.
    if (!written || writer.magic.empty()) return;
    // Delivered may yield no value; the content check is then left out without failing the test.
    if (const auto bytes = target.Delivered()) {
        EXPECT_TRUE(bytes->starts_with(writer.magic)) << "the writer's own content";
    }
}

// GoogleTest needs a unique name without spaces for each case, so writer and target names such as
// "map BMP" go through TestNameOf and are joined by an underscore.
INSTANTIATE_TEST_SUITE_P(Targets, FileWriters, ::testing::ValuesIn(AllCases()), [](const auto& info) {
    return testsupport::TestNameOf(info.param.writer->name) + "_" + testsupport::TestNameOf(info.param.target->name);
});

}  // namespace
}  // namespace korvel::test
