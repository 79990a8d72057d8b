// A SQLite database made from the real test layers, once per test program,
// the way hosts make theirs:
//   countries  Natural Earth countries by ogr2ogr -f SQLite -lco FORMAT=WKB
//              (geometry in "GEOMETRY", rows in shapefile order)
//   cities     Natural Earth cities by ogr2ogr (WKB points)
//   cities_xy  Natural Earth cities as X and Y columns
//   nc         North Carolina by ogr2ogr, plus a SHP_DATA column holding each
//              record's bytes copied from nc.shp (ShapeData)
//   nc_xy      North Carolina by ogr2ogr with numeric fields x and y (the
//              centroids) besides its polygons
//   roads      the West Oakland roads by ogr2ogr (WKB lines), the geometry
//              in a column named "shape" that only geometry_columns names
//   stats      NAME and GDPPC (GDP per head) of the countries with an
//              estimate, keyed by the country name (apostrophes included)
//   GDB_GeomColumns  the extents of countries, cities_xy and nc
// Path() is empty (and the tests skip) when the data or ogr2ogr is missing.
#ifndef KORVEL_TESTS_SUPPORT_REALDATABASE_H
#define KORVEL_TESTS_SUPPORT_REALDATABASE_H

#include <sqlite3.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "datasources/support/DataSourceTestSupport.h"
#include "support/TempFolder.h"
#include "support/TestData.h"

namespace korvel::testsupport {

class RealDatabase {
public:
    static const RealDatabase& Get() {
        static const RealDatabase instance;
        return instance;
    }

    const std::string& Path() const { return path_; }
    const std::string& CountriesShp() const { return countries_; }
    const std::string& CitiesShp() const { return cities_; }
    const std::string& NcShp() const { return nc_; }
    const std::string& RoadsShp() const { return roads_; }

private:
    RealDatabase() {
        countries_ = RealData("python3-geopandas/naturalearth_lowres/naturalearth_lowres.shp");
        cities_ = RealData("python3-geopandas/naturalearth_cities/naturalearth_cities.shp");
        nc_ = RealData("r-cran-sf/nc.shp");
        roads_ = RealData("routing/west-oakland/roads.shp");
        if (countries_.empty() || cities_.empty() || nc_.empty() || roads_.empty()) return;
        const std::string db = (folder_.Path() / "world.sqlite").string();
        const std::string quiet = " >/dev/null 2>&1";
        if (std::system(("ogr2ogr -f SQLite '" + db + "' '" + countries_ + "' -lco FORMAT=WKB -nln countries" + quiet)
                            .c_str()) != 0)
            return;
        if (std::system(("ogr2ogr -f SQLite -update '" + db + "' '" + cities_ + "' -lco FORMAT=WKB -nln cities" + quiet)
                            .c_str()) != 0)
            return;
        if (std::system(("ogr2ogr -f SQLite -update '" + db + "' '" + cities_ +
                         "' -nln cities_xy -nlt NONE -dialect SQLite -sql "
                         "\"SELECT name, ST_X(geometry) AS X, ST_Y(geometry) AS Y FROM naturalearth_cities\"" + quiet)
                            .c_str()) != 0)
            return;
        if (std::system(("ogr2ogr -f SQLite -update '" + db + "' '" + nc_ + "' -lco FORMAT=WKB -nln nc" + quiet).c_str()) !=
            0)
            return;
        if (std::system(("ogr2ogr -f SQLite -update '" + db + "' '" + nc_ +
                         "' -lco FORMAT=WKB -nln nc_xy -dialect SQLite -sql \"SELECT *, "
                         "ST_X(ST_Centroid(geometry)) AS x, ST_Y(ST_Centroid(geometry)) AS y FROM nc\"" + quiet)
                            .c_str()) != 0)
            return;
        if (std::system(("ogr2ogr -f SQLite -update '" + db + "' '" + roads_ +
                         "' -lco FORMAT=WKB -lco GEOMETRY_NAME=shape -nln roads" + quiet)
                            .c_str()) != 0)
            return;
        if (!AddShapeData(db) || !Run(db, kScript)) return;
        path_ = db;
    }

    static constexpr const char* kScript = R"sql(
        CREATE TABLE stats (NAME TEXT, GDPPC REAL);
        INSERT INTO stats SELECT name, gdp_md_est * 1000000.0 / pop_est FROM countries
            WHERE pop_est > 0 AND gdp_md_est > 0 ORDER BY name DESC;
        CREATE TABLE GDB_GeomColumns (TableName TEXT COLLATE NOCASE, ExtentLeft REAL, ExtentTop REAL,
                                      ExtentRight REAL, ExtentBottom REAL);
        INSERT INTO GDB_GeomColumns VALUES ('COUNTRIES', -180, 83.64513, 180, -90);
        INSERT INTO GDB_GeomColumns VALUES ('nc', -84.32385, 36.58965, -75.45698, 33.88199);
    )sql";

    static bool Run(const std::string& db, const char* script) {
        sqlite3* handle = nullptr;
        bool ok = sqlite3_open(db.c_str(), &handle) == SQLITE_OK &&
                  sqlite3_exec(handle, script, nullptr, nullptr, nullptr) == SQLITE_OK;
        sqlite3_close(handle);
        return ok;
    }

    static uint32_t BigEndian(const std::string& bytes, size_t at) {
        return (uint32_t(uint8_t(bytes[at])) << 24) | (uint32_t(uint8_t(bytes[at + 1])) << 16) |
               (uint32_t(uint8_t(bytes[at + 2])) << 8) | uint32_t(uint8_t(bytes[at + 3]));
    }

    // Record i of nc.shp, without its 8-byte header, into nc.SHP_DATA of
    // the row with ogc_fid i + 1.
    bool AddShapeData(const std::string& db) const {
        std::ifstream shpIn(nc_, std::ios::binary);
        std::string shx = nc_.substr(0, nc_.size() - 4) + ".shx";
        std::ifstream shxIn(shx, std::ios::binary);
        const std::string shp((std::istreambuf_iterator<char>(shpIn)), std::istreambuf_iterator<char>());
        const std::string index((std::istreambuf_iterator<char>(shxIn)), std::istreambuf_iterator<char>());
        if (shp.size() < 100 || index.size() < 100) return false;
        sqlite3* handle = nullptr;
        if (sqlite3_open(db.c_str(), &handle) != SQLITE_OK) return false;
        bool ok = sqlite3_exec(handle, "ALTER TABLE nc ADD COLUMN SHP_DATA BLOB", nullptr, nullptr, nullptr) == SQLITE_OK;
        sqlite3_stmt* update = nullptr;
        ok = ok && sqlite3_prepare_v2(handle, "UPDATE nc SET SHP_DATA = ? WHERE ogc_fid = ?", -1, &update, nullptr) ==
                       SQLITE_OK;
        for (size_t at = 100, record = 0; ok && at + 8 <= index.size(); at += 8, ++record) {
            const size_t offset = size_t(BigEndian(index, at)) * 2;
            const size_t length = size_t(BigEndian(index, at + 4)) * 2;
            if (offset + 8 + length > shp.size()) {
                ok = false;
                break;
            }
            sqlite3_bind_blob(update, 1, shp.data() + offset + 8, int(length), SQLITE_TRANSIENT);
            sqlite3_bind_int64(update, 2, int64_t(record) + 1);
            ok = sqlite3_step(update) == SQLITE_DONE;
            sqlite3_reset(update);
        }
        sqlite3_finalize(update);
        sqlite3_close(handle);
        return ok;
    }

    TempFolder folder_;
    std::string path_;
    std::string countries_, cities_, nc_, roads_;
};

#define KORVEL_REQUIRE_DATABASE(var)                                                     \
    const ::korvel::testsupport::RealDatabase& var = ::korvel::testsupport::RealDatabase::Get(); \
    if (var.Path().empty()) KORVEL_DATA_SKIP() << "real data or ogr2ogr missing: run scripts/fetch-test-data"

}  // namespace korvel::testsupport

#endif
