// FileError after adding files of every kind the Map opens: empty after an
// add that succeeded, whatever the formats tried before the one that opened
// the file said; after a failed add, why the last format that took the file
// up refused it.
#include "../object/MapTestSupport.h"

#include "support/TempFolder.h"
#include "support/TestData.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

namespace korvel::test {
namespace {

namespace fs = std::filesystem;

// If the variable is unset the path starts at the root, "/r-cran-sf/nc.shp", which the existence
// check in the test then handles like data that was not fetched.
std::string DataFile(const char* relative) {
    const char* root = std::getenv("KORVEL_TEST_DATA");
    return std::string(root ? root : "") + "/" + relative;
}

// The command goes through the shell, so paths put into it need their own quotes. Only the exit
// status counts: a tool that is not installed and a tool that failed both give false.
bool RunTool(const std::string& command) { return std::system((command + " >/dev/null 2>&1").c_str()) == 0; }

// A literal's bytes, NULs included.
template <size_t N>
std::string Bytes(const char (&literal)[N]) {
    // N counts the literal's closing NUL, hence N - 1. The explicit length keeps what follows an
    // inner NUL: "II*\x00 junk" gives 9 bytes, where a string built from the pointer alone would
    // end after 3.
    return std::string(literal, N - 1);
}

// The temporary stream is closed at the end of the statement, so the content is on disk before a
// tool or the Map opens the file. Binary mode writes line ends and NULs unchanged.
void WriteText(const fs::path& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

// A world file placing an 8 x 8 image with 1-unit cells at (10, 20).
constexpr const char* kWorldFile = "1\n0\n0\n-1\n10.5\n19.5\n";

struct AddCase {
    const char* what;
    std::string file;                           // in the folder
    // Empty for a file that is meant to be missing; the loop then makes nothing and adds the path
    // as it is.
    std::function<bool(const fs::path&)> make;  // false: the tools to make it are missing
    bool added;
    // Only the first "{}" is replaced, and a message without one is compared as it stands.
    std::string error;  // FileError; "{}" stands for the folder
};

// Takes over the BSTR and frees it. A null BSTR counts as empty text, for which SysStringLen gives
// 0. Reading also clears the message in the Map, so a second call for the same add returns an
// empty string.
std::u16string ReadFileError(ICMap* map) {
    BSTR text = nullptr;
    EXPECT_EQ(map->get_FileError(&text), S_OK);
    std::u16string result(text ? text : u"", SysStringLen(text));
    SysFreeString(text);
    return result;
}

TEST(FileError, OfEveryKindOfFileValidAndDamaged) {
    const std::string nc = DataFile("r-cran-sf/nc.shp");
    if (!fs::exists(nc)) KORVEL_DATA_SKIP() << "run scripts/fetch-test-data";
    testsupport::TempFolder folder;
    const std::string dir = folder.Path().string();
    // Copies the parts under the target's base name: for noindex.shp, nc.dbf becomes noindex.dbf.
    // copy_file throws if the target exists, so two cases must not copy to the same base name.
    const auto copyShapefile = [&](const fs::path& to, bool withShx) {
        for (const char* extension : {".shp", ".shx", ".dbf"}) {
            if (!withShx && std::string(extension) == ".shx") continue;
            fs::copy_file(fs::path(nc).replace_extension(extension), fs::path(to).replace_extension(extension));
        }
        return true;
    };
    // Makes an 8 x 8 picture in two steps, as a GeoTIFF first and then in the format asked for.
    // The GeoTIFF gets a name of its own, placed.source.tif for placed.jpg, so that it is never
    // the file under test.
    const auto image = [&](const fs::path& to, const char* format) {
        const fs::path tif = fs::path(to).replace_extension(".source.tif");
        // A GeoTIFF needs no conversion and is only renamed; the comma turns the rename, which
        // returns nothing, into true. GIF holds one band of palette indexes, so just the first of
        // the three bands is passed on.
        return RunTool("gdal_create -of GTiff -outsize 8 8 -bands 3 -burn 200 '" + tif.string() + "'") &&
               (std::string(format) == "GTiff" ? (fs::rename(tif, to), true)
                                               : RunTool("gdal_translate -q -of " + std::string(format) +
                                                         (std::string(format) == "GIF" ? " -b 1" : "") + " '" +
                                                     tif.string() + "' '" + to.string() + "'"));
    };
    // Returns the maker instead of running it. It captures by copy because it is called from the
    // loop, long after the world text passed in here may be gone.
    const auto withWorldFile = [&](const char* format, const char* extension, const std::string& world) {
        return [=](const fs::path& to) {
            if (!image(to, format)) return false;
            WriteText(fs::path(to).replace_extension(extension), world);
            return true;
        };
    };
    // ogr2ogr chooses between the table and the MIF form by the target's extension, so one maker
    // serves both nc.tab and nc.mif.
    const auto mapInfo = [&](const fs::path& to) {
        return RunTool("ogr2ogr -f 'MapInfo File' '" + to.string() + "' '" + nc + "' -unsetFieldWidth");
    };
    // Three points, the second without geometry.
    const auto withGap = [&](const fs::path& to) {
        const fs::path csv = fs::path(to).replace_extension(".csv");
        // The CSV driver reads the column named WKT as geometry. The line ",2" leaves it empty,
        // which gives a record with an attribute and no geometry.
        WriteText(csv, "WKT,n\n\"POINT (1 2)\",1\n,2\n\"POINT (3 4)\",3\n");
        return RunTool("ogr2ogr -f 'MapInfo File' '" + to.string() + "' '" + csv.string() + "'");
    };
    // The content is copied into the maker, since the argument is often a temporary that ends with
    // the table row.
    const auto text = [](const std::string& content) {
        return [content](const fs::path& to) {
            WriteText(to, content);
            return true;
        };
    };

    // The cases share one folder and run in this order, so files of earlier cases are still there.
    // A case about a missing companion needs a base name of its own: noindex.shp would find its
    // index if it were called nc.shp, because the first case leaves nc.shx behind.
    const AddCase cases[] = {
        {"shapefile", "nc.shp", [&](const fs::path& to) { return copyShapefile(to, true); }, true, ""},
        {"MapInfo table", "nc.tab", mapInfo, true, ""},
        {"MIF file", "nc.mif", mapInfo, true, ""},
        {"MapInfo table with a record without geometry", "gap.tab", withGap, true, ""},
        {"MIF file with a record without geometry", "gap.mif", withGap, true, ""},
        {"GeoTIFF", "plain.tif", [&](const fs::path& to) { return image(to, "GTiff"); }, true, ""},
        {"TIFF with a world file", "placed.tif", withWorldFile("GTiff", ".tfw", kWorldFile), true, ""},
        {"JPEG with a world file", "placed.jpg", withWorldFile("JPEG", ".jgw", kWorldFile), true, ""},
        {"JPEG 2000", "plain.jp2", [&](const fs::path& to) { return image(to, "JP2OpenJPEG"); }, true, ""},

        {"shapefile without its .shx", "noindex.shp", [&](const fs::path& to) { return copyShapefile(to, false); },
         false, "{}/noindex.shx was not found."},
        {"shapefile cut short", "short.shp", text(Bytes("\x00\x00\x27\x0a")), false, "{}/short.shp has a bad format."},
        {"MapInfo table without its data", "nodata.tab",
         [&](const fs::path& to) {
             // The result is not looked at here: the MapInfo cases further up have already ended
             // the test if ogr2ogr is missing.
             mapInfo(to);
             // With both data files gone the error names the .tab. In the next case only the .map
             // is gone, and the error names that file instead.
             fs::remove(fs::path(to).replace_extension(".dat"));
             fs::remove(fs::path(to).replace_extension(".map"));
             return true;
         },
         false, "{}/nodata.tab has a bad format."},
        {"MapInfo table without its .map", "nomap.tab",
         [&](const fs::path& to) {
             mapInfo(to);
             fs::remove(fs::path(to).replace_extension(".map"));
             return true;
         },
         false, "{}/nomap.map was not found."},
        {"MIF file of junk", "junk.mif", text("this is no MIF file\n"), false, "{}/junk.mif has a bad format."},
        {"missing MapInfo table", "gone.tab", nullptr, false, "{}/gone.tab was not found."},
        {"TIFF of junk", "junk.tif", text(Bytes("II*\x00 junk")), false, "{}/junk.tif has a bad format."},
        {"missing TIFF", "gone.tif", nullptr, false, "{}/gone.tif was not found."},
        {"TIFF with a NaN world file term", "nan.tif", withWorldFile("GTiff", ".tfw", "1\n0\n0\n-1\nnan\n19.5\n"),
         false, "{}/nan.tfw has a bad format."},
        {"TIFF with a world file of zero cells", "zero.tif", withWorldFile("GTiff", ".tfw", "0\n0\n0\n0\n10\n20\n"),
         false, "{}/zero.tfw has a bad format."},
        {"JPEG of junk", "junk.jpg", text("\xff\xd8 junk"), false, "{}/junk.jpg has a bad format."},
        {"JPEG with an infinite world file origin", "far.jpg", withWorldFile("JPEG", ".jgw", "1\n0\n0\n-1\ninf\n20\n"),
         false, "{}/far.jgw has a bad format."},
        {"JPEG 2000 of junk", "junk.jp2", text(Bytes("\x00\x00\x00\x0cjP  junk")), false, "{}/junk.jp2 has a bad format."},
        {"file of no known kind", "notes.abc", text("nothing to see"), false, "{}/notes.abc has a bad format."},

        // Kinds a user often tries: the reason names the kind and the way out.
        {"TIFF of floating-point samples", "float.tif",
         [&](const fs::path& to) {
             // The file itself is a valid TIFF; the sample type alone is the reason for refusing
             // it. The message expected has no path in it.
             return RunTool("gdal_create -of GTiff -ot Float32 -outsize 8 8 -bands 1 -burn 2.5 '" + to.string() + "'");
         },
         false,
         "The raster cannot be drawn: its samples are floating-point numbers, which are not drawn "
         "(gdal_translate -ot Byte -scale makes 8-bit samples of them)."},
        {"GeoJSON", "nc.geojson", [&](const fs::path& to) { return RunTool("ogr2ogr -f GeoJSON '" + to.string() + "' '" + nc + "'"); },
         false,
         "{}/nc.geojson is GeoJSON: only shapefiles and MapInfo tables open as vector layers "
         "(ogr2ogr -f \"ESRI Shapefile\" converts it)."},
        {"KML", "nc.kml", [&](const fs::path& to) { return RunTool("ogr2ogr -f KML '" + to.string() + "' '" + nc + "'"); },
         false,
         "{}/nc.kml is KML: only shapefiles and MapInfo tables open as vector layers "
         "(ogr2ogr -f \"ESRI Shapefile\" converts it)."},
        {"GeoPackage", "nc.gpkg", [&](const fs::path& to) { return RunTool("ogr2ogr -f GPKG '" + to.string() + "' '" + nc + "'"); },
         false,
         "{}/nc.gpkg is a GeoPackage, which does not open as a layer (ogr2ogr -f SQLite converts its tables, "
         "gdal_translate -of GTiff its rasters)."},
        {"PNG with a world file", "placed.png", withWorldFile("PNG", ".pgw", kWorldFile), false,
         "{}/placed.png is a PNG picture: pictures open as raster layers only as TIFF, JPEG or JPEG 2000 "
         "(gdal_translate -of GTiff converts it)."},
        {"GIF with a world file", "placed.gif", withWorldFile("GIF", ".gfw", kWorldFile), false,
         "{}/placed.gif is a GIF picture: pictures open as raster layers only as TIFF, JPEG or JPEG 2000 "
         "(gdal_translate -of GTiff converts it)."},
        {"BMP with a world file", "placed.bmp", withWorldFile("BMP", ".bpw", kWorldFile), false,
         "{}/placed.bmp is a BMP picture: pictures open as raster layers only as TIFF, JPEG or JPEG 2000 "
         "(gdal_translate -of GTiff converts it)."},
        {"missing GeoJSON", "gone.geojson", nullptr, false, "{}/gone.geojson was not found."},
    };
    for (const AddCase& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path path = folder.Path() / c.file;
        // The skip returns from the whole test, so the first file that cannot be made also ends
        // the cases after it.
        if (c.make && !c.make(path)) GTEST_SKIP() << "the GDAL tools are not installed";
        // A new Map for each case keeps an earlier message or layer from being taken for this
        // one's, and puts a layer that was added at index 0.
        ComPtr<ICMap> map = NewMap();
        EXPECT_EQ(AddLayerByPath(map.get(), FromUtf8(path.string())), c.added);
        std::string expected = c.error;
        // "{}/gone.tif" becomes the folder's path followed by "/gone.tif". The empty text of a
        // successful add has no mark and stays empty.
        if (const size_t at = expected.find("{}"); at != std::string::npos) expected.replace(at, 2, dir);
        EXPECT_EQ(ToUtf8(ReadFileError(map.get())), expected);
        EXPECT_EQ(ReadFileError(map.get()), u"") << "read once";
        // Every record of a vector layer added has a shape, empty where the
        // record has no geometry.
        ComPtr<ICLayer> layer;
        ComPtr<IRecordset> records;
        // The chain stops at the first part that does not hold, so a failed add, or a layer that
        // gives no recordset, passes without a look at records.
        if (c.added && map->get_Layer(I4(0), layer.put()) == S_OK && layer->get_Recordset(records.put()) == S_OK) {
            VARIANT_BOOL eof = VARIANT_FALSE;
            // EOF is read before the first record and again after each move, so an empty recordset
            // never enters the body. VARIANT_TRUE is -1, so the test is for nonzero and not for 1.
            for (records->get_EOF(&eof); !eof; records->MoveNext(), records->get_EOF(&eof)) {
                ComPtr<ICShape> shape;
                // For gap.tab and gap.mif the second record has to succeed here too, although it
                // has no geometry.
                EXPECT_EQ(records->get_Shape(shape.put()), S_OK);
            }
        }
    }
}

}  // namespace
}  // namespace korvel::test
