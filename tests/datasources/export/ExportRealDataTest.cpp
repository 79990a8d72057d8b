// Real shapefiles exported through a cursor read back in GDAL equal to
// their sources: the same records, fields, values and geometries.
#include "datasources/export/ExportShapefile.h"
#include "datasources/shape/OpenVectorDataSource.h"
#include "datasources/support/DataSourceTestSupport.h"
#include "datasources/support/OgrOracle.h"

#include <gtest/gtest.h>

#include <cpl_conv.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>

namespace korvel {
namespace {

namespace fs = std::filesystem;
using testsupport::OgrDataset;
using testsupport::ReadFile;
using testsupport::ReadWithOgr;

// A folder of its own for each object, removed with it. The process id keeps parallel test
// programs apart, and the counter keeps several folders within one program apart.
class TempDirectory {
public:
    TempDirectory() {
        path_ = fs::temp_directory_path() / ("korvel-export-" + std::to_string(::getpid()) + "-" +
                                             std::to_string(counter_++));
        fs::create_directories(path_);
    }
    ~TempDirectory() {
        // With the error_code form a folder that cannot be removed is reported in e and not
        // thrown, which from a destructor would end the program.
        std::error_code e;
        fs::remove_all(path_, e);
    }
    const fs::path& path() const { return path_; }
    std::vector<std::string> Files() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(path_)) names.push_back(entry.path().filename().string());
        // directory_iterator gives no fixed order, and the caller compares the whole list.
        std::sort(names.begin(), names.end());
        return names;
    }

private:
    static inline int counter_ = 0;
    fs::path path_;
};

// Each feature's geometry as 2-D WKT, by feature id.
std::vector<std::string> Geometries(const std::string& path) {
    std::vector<std::string> out;
    OgrDataset ds(path);
    if (!ds) return out;
    OGR_L_ResetReading(ds.Layer());
    while (OGRFeatureH f = OGR_L_GetNextFeature(ds.Layer())) {
        std::string wkt;
        if (OGRGeometryH g = OGR_F_GetGeometryRef(f)) {
            // The geometry belongs to the feature and FlattenTo2D changes it in place, so a clone
            // is flattened. The clone and the text GDAL allocates are freed here; the original
            // goes with the feature.
            OGRGeometryH copy = OGR_G_Clone(g);
            OGR_G_FlattenTo2D(copy);
            char* text = nullptr;
            OGR_G_ExportToWkt(copy, &text);
            wkt = text ? text : "";
            CPLFree(text);
            OGR_G_DestroyGeometry(copy);
        }
        // A feature without geometry adds an empty text, so positions in two lists still match.
        out.push_back(wkt);
        OGR_F_Destroy(f);
    }
    return out;
}

// A source file, the code page passed to the export, and the exact content its .cpg must then
// have.
struct RealCase {
    const char* file;
    int codePage;
    const char* cpg;
};

class ExportRealData : public ::testing::TestWithParam<RealCase> {};

// The source is read by two routes: through the cursor into the export, and by GDAL, whose reading
// is the yardstick for the copy.
TEST_P(ExportRealData, ReadsBackAsTheSource) {
    const RealCase& c = GetParam();
    KORVEL_REQUIRE_DATA(source, c.file);
    ComPtr<IGeoDS> ds;
    ASSERT_EQ(CreateShapefileSource(FromUtf8(source), u"", ds.put(), nullptr), 1);
    ComPtr<IRecset> cursor;
    ASSERT_EQ(ds->GetAllRecords(cursor.put()), 1);
    TempDirectory dir;
    const std::string target = (dir.path() / "copy.shp").string();
    ASSERT_EQ(ExportShapefile(cursor.get(), FromUtf8(target), c.codePage), 1);
    // The whole listing is compared, so a leftover temporary file fails the test as much as a
    // missing one.
    EXPECT_EQ(dir.Files(), (std::vector<std::string>{"copy.cpg", "copy.dbf", "copy.shp", "copy.shx"}));
    EXPECT_EQ(ReadFile(dir.path() / "copy.cpg"), c.cpg);

    const auto expected = ReadWithOgr(source);
    const auto actual = ReadWithOgr(target);
    // Fatal, because the loops below index the copy's values by the source's sizes.
    ASSERT_EQ(actual.count, expected.count);
    EXPECT_EQ(actual.extent, expected.extent);
    if (expected.fields.empty()) {
        // A table cannot hold records without a column: the record number.
        ASSERT_EQ(actual.fields.size(), 1u);
        EXPECT_EQ(actual.fields[0].name, "FID");
    } else {
        ASSERT_EQ(actual.fields.size(), expected.fields.size());
        for (size_t i = 0; i < expected.fields.size(); ++i) {
            EXPECT_EQ(actual.fields[i].name, expected.fields[i].name);
            EXPECT_EQ(actual.fields[i].type, expected.fields[i].type) << expected.fields[i].name;
        }
        for (size_t r = 0; r < expected.values.size(); ++r) {
            for (size_t i = 0; i < expected.fields.size(); ++i) {
                const auto& e = expected.values[r][i];
                const auto& a = actual.values[r][i];
                SCOPED_TRACE("record " + std::to_string(r) + " field " + expected.fields[i].name);
                EXPECT_EQ(a.isNull, e.isNull);
                // Reals are compared as numbers and exactly, other types by their text.
                if (expected.fields[i].type == OFTReal)
                    EXPECT_EQ(a.real, e.real);
                else
                    EXPECT_EQ(a.text, e.text);
            }
        }
    }
    EXPECT_EQ(Geometries(target), Geometries(source));
}

// Page 0 is a case of its own: the copy's .cpg must then say 1252.
INSTANTIATE_TEST_SUITE_P(
    Files, ExportRealData,
    ::testing::Values(RealCase{"r-cran-sf/nc.shp", 1252, "1252"}, RealCase{"r-cran-sf/olinda1.shp", 65001, "UTF-8"},
                      RealCase{"python3-geopandas/naturalearth_lowres/naturalearth_lowres.shp", 65001, "UTF-8"},
                      RealCase{"python3-geopandas/naturalearth_cities/naturalearth_cities.shp", 65001, "UTF-8"},
                      RealCase{"r-cran-sf/storms_xyz.shp", 0, "1252"}),
    [](const auto& info) {
        // GoogleTest allows letters, digits and underscores in these names, so the folder and
        // extension go and hyphens are replaced. The stems have to differ, as names must be unique
        // in the suite.
        std::string name = fs::path(info.param.file).stem().string();
        std::replace(name.begin(), name.end(), '-', '_');
        return name;
    });

TEST(ExportShapefileTest, LanguageDriverIsRecordedToo) {
    KORVEL_REQUIRE_DATA(source, "r-cran-sf/nc.shp");
    ComPtr<IGeoDS> ds;
    ASSERT_EQ(CreateShapefileSource(FromUtf8(source), u"", ds.put(), nullptr), 1);
    ComPtr<IRecset> cursor;
    ASSERT_EQ(ds->GetAllRecords(cursor.put()), 1);
    TempDirectory dir;
    struct Case {
        int codePage;
        int languageDriver;
        const char* cpg;
    };
    // Pages 1252 and 1251 have a driver id here, and 0 is treated as 1252. The other rows expect
    // driver 0, so only the .cpg tells a reader their page.
    for (const Case& c : {Case{1252, 87, "1252"}, Case{0, 87, "1252"}, Case{1251, 201, "1251"},
                          Case{65001, 0, "UTF-8"}, Case{-1, 0, "ISO-8859-1"}, Case{28595, 0, "ISO-8859-5"}}) {
        SCOPED_TRACE(c.codePage);
        // One name per page keeps a later export from replacing an earlier one.
        const fs::path target = dir.path() / ("cp" + std::to_string(c.codePage) + ".shp");
        ASSERT_EQ(ExportShapefile(cursor.get(), FromUtf8(target.string()), c.codePage), 1);
        const std::string dbf = ReadFile(fs::path(target).replace_extension(".dbf"));
        ASSERT_GT(dbf.size(), 32u);
        // Byte 29 of the header holds the driver id. The cast matters for 201, which a signed char
        // would give as -55.
        EXPECT_EQ(static_cast<unsigned char>(dbf[29]), c.languageDriver);
        EXPECT_EQ(ReadFile(fs::path(target).replace_extension(".cpg")), c.cpg);
    }
}

// Exporting a layer over its own files must not destroy what is still
// being read: the set is written aside and moved into place at the end.
TEST(ExportShapefileTest, OverItsOwnSource) {
    KORVEL_REQUIRE_DATA(original, "r-cran-sf/nc.shp");
    TempDirectory dir;
    const fs::path copy = dir.path() / "nc.shp";
    // The test writes over its source, so it works on copies and leaves the shared data alone.
    for (const char* ext : {".shp", ".shx", ".dbf"})
        fs::copy_file(fs::path(original).replace_extension(ext), fs::path(copy).replace_extension(ext));
    {
        // The inner scope lets go of the cursor and the source before the result is read.
        ComPtr<IGeoDS> ds;
        ASSERT_EQ(CreateShapefileSource(FromUtf8(copy.string()), u"", ds.put(), nullptr), 1);
        ComPtr<IRecset> cursor;
        ASSERT_EQ(ds->GetAllRecords(cursor.put()), 1);
        ASSERT_EQ(ExportShapefile(cursor.get(), FromUtf8(copy.string()), 1252), 1);
    }
    EXPECT_EQ(Geometries(copy.string()), Geometries(original));
    const auto expected = ReadWithOgr(original);
    const auto actual = ReadWithOgr(copy.string());
    ASSERT_EQ(actual.count, expected.count);
    for (size_t r = 0; r < expected.values.size(); ++r)
        for (size_t i = 0; i < expected.fields.size(); ++i)
            EXPECT_EQ(actual.values[r][i].text, expected.values[r][i].text);
}

}  // namespace
}  // namespace korvel
