// Enciphered copies of shapefile sets: they open only with their password
// and read like the original.
#include "datasources/IRecset.h"
#include "datasources/files/CSysFile.h"
#include "datasources/files/LayerEncryption.h"
#include "datasources/index/BuildSpatialIndex.h"
#include "datasources/shape/CShpDS.h"
#include "datasources/shape/OpenVectorDataSource.h"
#include "datasources/support/DataSourceTestSupport.h"
#include "geometry/shape/CShapeImpl.h"
#include "support/TempFolder.h"
#include "support/TestData.h"

#include <gtest/gtest.h>

namespace korvel {
namespace {

using namespace testsupport;

// A copy of a real set under the temporary folder, as `name`.shp.
void CopySet(const std::string& shp, const TempFolder& temp, const std::string& name,
             const std::vector<std::string>& extensions = {".shp", ".shx", ".dbf", ".prj", ".cpg"}) {
    // Extensions the source set lacks are skipped silently, so a test that needs a certain file
    // has to check for it itself.
    for (const std::string& ext : extensions) {
        std::filesystem::path from(shp);
        from.replace_extension(ext);
        if (std::filesystem::exists(from)) std::filesystem::copy_file(from, temp.Path() / (name + ext));
    }
}

// Failure shows as a null source, not as an exception. The buffer starts zeroed, so the error text
// is empty when the open writes none.
ComPtr<IGeoDS> OpenWith(const std::u16string& path, const std::u16string& password, std::u16string* error = nullptr) {
    ComPtr<IGeoDS> source;
    char16_t buffer[kOpenErrorCapacity] = {};
    CreateShapefileSource(path, password, source.put(), buffer);
    if (error) *error = buffer;
    return source;
}

// Every record's shape bytes, bounds and attribute texts.
std::vector<std::string> Dump(IGeoDS* source) {
    std::vector<std::string> out;
    // The cast is unchecked, so Dump may only be given sources that are really a CShpDS, as those
    // from OpenWith are.
    auto* shp = static_cast<CShpDS*>(source);
    for (int32_t i = 0; i < shp->GetRecordCount(); ++i) {
        std::string row;
        ComPtr<CShapeImpl> shape(new CShapeImpl());
        // A shape that cannot be read adds nothing but its record keeps its place, so two dumps
        // still line up record by record.
        if (shp->ReadShape(i, shape.get()))
            row.append(reinterpret_cast<const char*>(shape->GetContent()), shape->GetContentLength());
        ComPtr<IShapeAttr> record;
        if (shp->GetAttributes(i, record.put())) {
            for (int f = 0; f < record->GetFieldCount(); ++f) {
                CIStr text;
                record->GetString(f, &text);
                // The separator keeps neighbouring texts apart: without it "ab", "c" and "a", "bc"
                // would give the same row.
                row += '|';
                row += ToUtf8(text.Text());
            }
        }
        out.push_back(row);
    }
    return out;
}

// The files are checked first, for which ones exist and which bytes changed, and then both sets
// are opened side by side and compared record by record. Refused opens come last, once the right
// password is known to work.
TEST(EncryptLayerTest, CopyOpensOnlyWithItsPasswordAndReadsIdentically) {
    for (const char* name : {"r-cran-sf/nc.shp", "python3-geopandas/naturalearth_lowres/naturalearth_lowres.shp"}) {
        SCOPED_TRACE(name);
        const std::string original = RealData(name);
        if (original.empty()) KORVEL_DATA_SKIP() << name << " missing";
        TempFolder temp;
        CopySet(original, temp, "plain");
        EncryptLayerFiles(temp.Wide("plain.shp"), temp.Wide("secret.shp"), u"Tr0ub4dor");
        for (const char* ext : {".shp", ".shx", ".dbf", ".prj"}) EXPECT_TRUE(temp.Has(std::string("secret") + ext)) << ext;
        EXPECT_EQ(temp.Has("secret.cpg"), temp.Has("plain.cpg")) << "the code page travels with the table";
        EXPECT_EQ(ReadFile(temp.Path() / "secret.shx"), ReadFile(temp.Path() / "plain.shx")) << "stays plain";
        // The enciphered .shp is filled up to whole units of 4096 bytes, so its size on disk can
        // exceed that of the plain file.
        EXPECT_EQ(std::filesystem::file_size(temp.Path() / "secret.shp") % 4096, 0u);
        // The first 32 bytes of a .dbf are its file header, so a difference there shows that the
        // header is enciphered along with the records.
        EXPECT_NE(ReadFile(temp.Path() / "secret.dbf").substr(0, 32), ReadFile(temp.Path() / "plain.dbf").substr(0, 32));

        auto plain = OpenWith(temp.Wide("plain.shp"), u"");
        auto enciphered = OpenWith(temp.Wide("secret.shp"), u"Tr0ub4dor");
        ASSERT_TRUE(plain);
        ASSERT_TRUE(enciphered);
        EXPECT_EQ(enciphered->GetCodePage(), plain->GetCodePage());
        EXPECT_EQ(enciphered->GetFieldCount(), plain->GetFieldCount());
        EXPECT_EQ(Dump(enciphered.get()), Dump(plain.get()));
        DRect a, b;
        plain->GetExtent(&a);
        enciphered->GetExtent(&b);
        EXPECT_EQ(a, b);

        std::u16string error;
        EXPECT_FALSE(OpenWith(temp.Wide("secret.shp"), u"", &error));
        // Without a password the caller gets the same message as for a damaged file, with the full
        // path in front.
        EXPECT_EQ(error, temp.Wide("secret.shp") + u" has a bad format.");
        // This password differs from the right one only in the case of its first letter, so case
        // matters.
        EXPECT_FALSE(OpenWith(temp.Wide("secret.shp"), u"tr0ub4dor", &error)) << "another password";
    }
}

// An index counts as valid only if it is not older than its .shp. The copied .shp is written now,
// later than t, so an index that simply kept its old time would be ignored.
TEST(EncryptLayerTest, CopiedIndexStaysValidBesideTheNewMainFile) {
    KORVEL_REQUIRE_DATA(original, "r-cran-sf/nc.shp");
    TempFolder temp;
    CopySet(original, temp, "plain");
    ASSERT_EQ(BuildSpatialIndex(temp.Wide("plain.shp"), 0), 1);
    // The index is older than the copy's enciphering: its time must move.
    std::chrono::system_clock::time_point t;
    // The .shp's own time is read and then set on both files, so they agree exactly and the index
    // starts out valid.
    ASSERT_TRUE(GetLastWriteTime(temp.Wide("plain.shp"), &t));
    ASSERT_TRUE(SetLastWriteTime(temp.Wide("plain.stx"), t));
    ASSERT_TRUE(SetLastWriteTime(temp.Wide("plain.shp"), t));
    EncryptLayerFiles(temp.Wide("plain.shp"), temp.Wide("secret.shp"), u"pw");
    auto source = OpenWith(temp.Wide("secret.shp"), u"pw");
    ASSERT_TRUE(source);
    EXPECT_TRUE(static_cast<CShpDS*>(source.get())->HasIndex());
    ComPtr<IRecset> found;
    // HasIndex only says that the index was accepted. A search that returns records shows that the
    // copy can also be used with the enciphered shapes.
    ASSERT_EQ(source->SearchRect(DRect(-80, 36, -79, 35), found.put()), 1);
    EXPECT_FALSE(WalkIds(found.get()).empty());

    // A stale index stays stale in the copy.
    ASSERT_TRUE(SetLastWriteTime(temp.Wide("plain.stx"), t - std::chrono::seconds(10)));
    // The index is now ten seconds older than its .shp. Giving every copied index a fresh time
    // would make this outdated one look valid.
    EncryptLayerFiles(temp.Wide("plain.shp"), temp.Wide("again.shp"), u"pw");
    auto again = OpenWith(temp.Wide("again.shp"), u"pw");
    ASSERT_TRUE(again);
    EXPECT_FALSE(static_cast<CShpDS*>(again.get())->HasIndex());
}

// A set without .prj is copied without one, while a missing .dbf fails the whole call and must
// leave none of the output files behind.
TEST(EncryptLayerTest, OptionalFilesMayBeMissingRequiredOnesMayNot) {
    KORVEL_REQUIRE_DATA(original, "r-cran-sf/nc.shp");
    TempFolder temp;
    CopySet(original, temp, "noprj", {".shp", ".shx", ".dbf"});
    EXPECT_NO_THROW(EncryptLayerFiles(temp.Wide("noprj.shp"), temp.Wide("out.shp"), u"pw"));
    EXPECT_TRUE(temp.Has("out.shp"));
    EXPECT_FALSE(temp.Has("out.prj"));

    CopySet(original, temp, "nodbf", {".shp", ".shx", ".prj"});
    try {
        EncryptLayerFiles(temp.Wide("nodbf.shp"), temp.Wide("broken.shp"), u"pw");
        // This line is reached only if no exception was thrown; without it the test would pass
        // when the call wrongly succeeds.
        ADD_FAILURE() << "a missing .dbf must fail";
    } catch (const CGenericEx& e) {
        // The message names the output's .dbf, broken.dbf, and not the absent input file.
        EXPECT_NE(e.Message().find(temp.Wide("broken.dbf")), std::u16string::npos) << ToUtf8(e.Message());
    }
    // Whatever was written before the failure has to be removed again, or a half-finished set
    // would look like a real one.
    for (const char* ext : {".shp", ".dbf", ".shx", ".prj"})
        EXPECT_FALSE(temp.Has(std::string("broken") + ext)) << ext << " left behind";
    // No temporary file is left either.
    for (const auto& entry : std::filesystem::directory_iterator(temp.Path()))
        EXPECT_EQ(entry.path().filename().string().find(".tmp"), std::string::npos) << entry.path();
}

// An output that is, or whose companions are, a file of the input set would
// replace the plain set with its enciphered copy: refused, nothing written.
TEST(EncryptLayerTest, OutputOntoTheInputSetIsRefusedAndTheSetKept) {
    KORVEL_REQUIRE_DATA(original, "r-cran-sf/nc.shp");
    TempFolder temp;
    CopySet(original, temp, "same");
    // The contents are kept in memory before the first attempt, so every case is compared with the
    // untouched set and not with what the case before it left.
    const std::string shp = ReadFile(temp.Path() / "same.shp");
    const std::string dbf = ReadFile(temp.Path() / "same.dbf");
    // Comparing the two path strings would catch only the first case. Letter case and "/./" have
    // to be evened out, and each companion compared as well: same.shp2 is a new name, but swapping
    // its extension gives same.dbf, an input file.
    const struct {
        const char* why;
        std::u16string output;
    } cases[] = {
        {"the same path", temp.Wide("same.shp")},
        {"another letter case", temp.Wide("SAME.SHP")},
        {"another spelling of the path", temp.Wide() + u"/./same.shp"},
        {"a companion lands on the input's .dbf", temp.Wide("same.shp2")},
        {"the output .shp is the input's .dbf", temp.Wide("same.dbf")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        EXPECT_THROW(EncryptLayerFiles(temp.Wide("same.shp"), c.output, u"pw"), CGenericEx);
        EXPECT_EQ(ReadFile(temp.Path() / "same.shp"), shp);
        EXPECT_EQ(ReadFile(temp.Path() / "same.dbf"), dbf);
        // The main output of the companion case has a free name, so its absence shows that the
        // refusal comes before anything is written.
        EXPECT_FALSE(temp.Has("same.shp2"));
    }
}

// Where file names are case-sensitive, ROADS.SHX and ROADS.DBF are found only if the search for
// companions allows for upper-case extensions. The output set uses lower case.
TEST(EncryptLayerTest, UpperCaseSetEnciphersAndOpens) {
    KORVEL_REQUIRE_DATA(original, "r-cran-sf/nc.shp");
    TempFolder temp;
    for (const char* ext : {".shp", ".shx", ".dbf"}) {
        std::filesystem::path from(original);
        from.replace_extension(ext);
        std::string upper = std::string("ROADS") + ext;
        // toupper is undefined for negative values, which a plain char can hold, hence the cast to
        // unsigned char first.
        for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        std::filesystem::copy_file(from, temp.Path() / upper);
    }
    EncryptLayerFiles(temp.Wide("ROADS.SHP"), temp.Wide("out.shp"), u"pw");
    auto source = OpenWith(temp.Wide("out.shp"), u"pw");
    ASSERT_TRUE(source);
    // The expected 14 fields and 100 records are those of the nc set, so the table and the shapes
    // both came through whole.
    EXPECT_EQ(source->GetFieldCount(), 14);
    EXPECT_EQ(static_cast<CShpDS*>(source.get())->GetRecordCount(), 100);
}

}  // namespace
}  // namespace korvel
