// The projection file beside a shapefile sets the source's coordinate
// system; one that cannot be read leaves the source without one, never
// unopened.
#include "datasources/shape/OpenVectorDataSource.h"
#include "datasources/support/DataSourceTestSupport.h"
#include "geometry/coordsys/BuildProj4Definition.h"
#include "geometry/coordsys/CCommonCoordSysImpl.h"
#include "geometry/coordsys/ICoordSys.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace korvel {
namespace {

using namespace testsupport;

// Runs a table of .prj texts against the shapefile source. Each case copies the real nc set
// without its .prj into a fresh folder, writes its own text there, opens the set and turns the
// resulting coordinate system back into a PROJ.4 string. Opening has to succeed in each case;
// where the case gives no definition, the system has to be null.
const char* const kNad27Utm17 =
    "PROJCS[\"NAD_1927_UTM_Zone_17N\",GEOGCS[\"GCS_North_American_1927\",DATUM[\"D_North_American_1927\","
    "SPHEROID[\"Clarke_1866\",6378206.4,294.9786982]],PRIMEM[\"Greenwich\",0.0],UNIT[\"Degree\",0.0174532925199433]],"
    "PROJECTION[\"Transverse_Mercator\"],PARAMETER[\"False_Easting\",500000.0],PARAMETER[\"False_Northing\",0.0],"
    "PARAMETER[\"Central_Meridian\",-81.0],PARAMETER[\"Scale_Factor\",0.9996],PARAMETER[\"Latitude_Of_Origin\",0.0],"
    "UNIT[\"Meter\",1.0]]";

TEST(ShpProjectionFile, SetsTheSourcesSystem) {
    KORVEL_REQUIRE_DATA(shp, "r-cran-sf/nc.shp");
    std::string ncPrj;
    {
        // Binary mode keeps the line ends as they are on disk, so the first case writes the file
        // back byte for byte.
        std::ifstream in(std::filesystem::path(shp).replace_extension(".prj"), std::ios::binary);
        ncPrj.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    // An empty text would turn the first cases into the "empty" one, and they would fail for the
    // wrong reason.
    ASSERT_FALSE(ncPrj.empty());
    struct Case {
        const char* prjName;
        std::string content;
        const char* definition;  // null: no system
        const char* why;
    };
    // Definitions are compared as whole strings, the space after +no_defs included.
    const Case cases[] = {
        {"counties.prj", ncPrj, "+proj=longlat +ellps=clrk66 +datum=NAD27 +pm=greenwich +no_defs ",
         "the file as R's sf ships it"},
        {"counties.PRJ", ncPrj, "+proj=longlat +ellps=clrk66 +datum=NAD27 +pm=greenwich +no_defs ",
         "found whatever its letter case"},
        {"counties.prj", "\xEF\xBB\xBF" + ncPrj + "\r\n", "+proj=longlat +ellps=clrk66 +datum=NAD27 +pm=greenwich +no_defs ",
         "a byte-order mark and a line end"},
        {"counties.prj", kNad27Utm17,
         "+proj=utm +zone=17 +ellps=clrk66 +datum=NAD27 +pm=greenwich +units=m +no_defs ", "projected"},
        {"counties.prj", "", nullptr, "empty"},
        {"counties.prj", "not a coordinate system", nullptr, "garbage"},
        {"counties.prj", "PROJCS[\"p\",GEOGCS[\"g\"],PROJECTION[\"Unheard_Of\"],UNIT[\"Meter\",1]]", nullptr,
         "a projection this library cannot draw is no system, not lon/lat"},
        {"counties.prj", std::string(ncPrj, 0, ncPrj.size() / 2), nullptr, "cut short"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        // A new folder for each case keeps a counties.PRJ from lying beside the next case's
        // counties.prj.
        TempFolder folder;
        // The .prj is left out here, so the one written below is the only one to be found.
        for (const char* ext : {".shp", ".shx", ".dbf"})
            std::filesystem::copy_file(std::filesystem::path(shp).replace_extension(ext),
                                       folder.Path() / (std::string("counties") + ext));
        folder.Write(c.prjName, c.content);

        ComPtr<IGeoDS> source;
        char16_t error[kOpenErrorCapacity] = {};
        ASSERT_EQ(CreateShapefileSource(folder.Wide("counties.shp"), u"", source.put(), error), 1) << ToUtf8(error);
        // A borrowed pointer: nothing here releases it, and source has to outlive its use.
        ICoordSys* system = source->GetCoordSys();
        if (!c.definition) {
            EXPECT_EQ(system, nullptr);
            continue;
        }
        ASSERT_NE(system, nullptr);
        std::string definition;
        // The cast holds only while the source builds its system as a CCommonCoordSysImpl, whose
        // Params() the definition is made from.
        BuildProj4Definition(static_cast<CCommonCoordSysImpl*>(system)->Params(), definition);
        EXPECT_EQ(definition, c.definition);
    }
}

}  // namespace
}  // namespace korvel
