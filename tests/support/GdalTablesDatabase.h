// SQLite files made by ogr2ogr from North Carolina's counties, once per test
// program, with the table names and geometry encodings hosts meet:
//   Tables()       one file whose polygon tables keep their geometry in
//                  "geom" beside numeric fields x and y (the centroids), named
//                  städte (kept by GDAL's laundering), "ny8 tracts",
//                  q"uote and MixedCase (-lco LAUNDER=NO); and nc_wkt
//                  (-lco FORMAT=WKT) and nc_spatialite (-lco FORMAT=SPATIALITE)
//   SpatiaLite()   a SpatiaLite database (-dsco SPATIALITE=YES) with the
//                  table nc
//   Measured()     the storm tracks (lines with Z and M) as storms_xyz,
//                  storms_xym and storms_xyzm (-dim XYZ, XYM, XYZM: GDAL
//                  writes the Z flag for XYZ and the ISO codes for the
//                  others) and North Carolina as nc_xyz and nc_xyzm
// GdalLayer() is GDAL's own reading of a table, the oracle, and GdalPoints()
// the x and y of its features. Paths are empty (and the tests skip) when
// the data or ogr2ogr is missing; SpatiaLite() is empty too when GDAL
// cannot write SpatiaLite.
#ifndef KORVEL_TESTS_SUPPORT_GDALTABLESDATABASE_H
#define KORVEL_TESTS_SUPPORT_GDALTABLESDATABASE_H

#include <gdal.h>
#include <ogr_api.h>

#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "datasources/IGeoDS.h"
#include "datasources/support/DataSourceTestSupport.h"
#include "geometry/DRect.h"
#include "support/TempFolder.h"
#include "support/TestData.h"

namespace korvel::testsupport {

class GdalTablesDatabase {
public:
    static const GdalTablesDatabase& Get() {
        static const GdalTablesDatabase instance;
        return instance;
    }

    const std::string& Tables() const { return tables_; }
    const std::string& SpatiaLite() const { return spatialite_; }
    const std::string& Measured() const { return measured_; }

    // GDAL's count, extent and geometry kind of a table.
    struct Layer {
        int64_t count = -1;
        DRect extent;
        int shapeKind = ShapeKind::Null;
    };
    static Layer GdalLayer(const std::string& path, const std::string& table) {
        Layer out;
        GDALAllRegister();
        const char* drivers[] = {"SQLite", nullptr};
        GDALDatasetH dataset = GDALOpenEx(path.c_str(), GDAL_OF_VECTOR | GDAL_OF_READONLY, drivers, nullptr, nullptr);
        if (!dataset) return out;
        if (OGRLayerH layer = GDALDatasetGetLayerByName(dataset, table.c_str())) {
            out.count = OGR_L_GetFeatureCount(layer, TRUE);
            // The union of the features' envelopes: the layer's own extent
            // comes from its R-tree, whose bounds are single precision.
            OGR_L_ResetReading(layer);
            while (OGRFeatureH feature = OGR_L_GetNextFeature(layer)) {
                if (OGRGeometryH geometry = OGR_F_GetGeometryRef(feature)) {
                    OGREnvelope e;
                    OGR_G_GetEnvelope(geometry, &e);
                    out.extent.Union(DRect(e.MinX, e.MaxY, e.MaxX, e.MinY));
                }
                OGR_F_Destroy(feature);
            }
            switch (wkbFlatten(OGR_L_GetGeomType(layer))) {
                case wkbPoint: out.shapeKind = ShapeKind::Point; break;
                case wkbMultiPoint: out.shapeKind = ShapeKind::MultiPoint; break;
                case wkbLineString:
                case wkbMultiLineString: out.shapeKind = ShapeKind::Line; break;
                case wkbPolygon:
                case wkbMultiPolygon: out.shapeKind = ShapeKind::Polygon; break;
                default: break;
            }
        }
        GDALClose(dataset);
        return out;
    }

    // The x and y of every point of each feature (rings and parts in
    // GDAL's order), feature by feature; a feature without geometry has
    // none.
    using Points = std::vector<std::pair<double, double>>;
    static std::vector<Points> GdalPoints(const std::string& path, const std::string& table) {
        std::vector<Points> out;
        GDALAllRegister();
        const char* drivers[] = {"SQLite", nullptr};
        GDALDatasetH dataset = GDALOpenEx(path.c_str(), GDAL_OF_VECTOR | GDAL_OF_READONLY, drivers, nullptr, nullptr);
        if (!dataset) return out;
        if (OGRLayerH layer = GDALDatasetGetLayerByName(dataset, table.c_str())) {
            OGR_L_ResetReading(layer);
            while (OGRFeatureH feature = OGR_L_GetNextFeature(layer)) {
                Points points;
                if (OGRGeometryH geometry = OGR_F_GetGeometryRef(feature)) AppendPoints(geometry, &points);
                out.push_back(std::move(points));
                OGR_F_Destroy(feature);
            }
        }
        GDALClose(dataset);
        return out;
    }

private:
    static void AppendPoints(OGRGeometryH geometry, Points* points) {
        if (const int parts = OGR_G_GetGeometryCount(geometry); parts > 0) {
            for (int i = 0; i < parts; ++i) AppendPoints(OGR_G_GetGeometryRef(geometry, i), points);
            return;
        }
        for (int i = 0; i < OGR_G_GetPointCount(geometry); ++i)
            points->emplace_back(OGR_G_GetX(geometry, i), OGR_G_GetY(geometry, i));
    }

    GdalTablesDatabase() {
        const std::string nc = RealData("r-cran-sf/nc.shp");
        if (nc.empty()) return;
        const std::string tables = (folder_.Path() / "tables.sqlite").string();
        const std::string withCentroids =
            " -dialect SQLite -sql \"SELECT *, ST_X(ST_Centroid(geometry)) AS x, ST_Y(ST_Centroid(geometry)) AS y "
            "FROM nc\" -lco GEOMETRY_NAME=geom";
        const std::string runs[] = {
            " -nln 'städte'" + withCentroids,
            " -nln 'ny8 tracts'" + withCentroids,
            " -nln 'q\"uote'" + withCentroids,
            " -nln MixedCase -lco LAUNDER=NO" + withCentroids,
            " -nln nc_wkt -lco FORMAT=WKT",
            " -nln nc_spatialite -lco FORMAT=SPATIALITE",
        };
        bool first = true;
        for (const std::string& run : runs) {
            if (!Ogr2Ogr((first ? "" : "-update ") + std::string("'") + tables + "' '" + nc + "'" + run)) return;
            first = false;
        }
        tables_ = tables;
        // GDAL built without SpatiaLite makes no such database.
        const std::string spatialite = (folder_.Path() / "spatialite.sqlite").string();
        if (Ogr2Ogr("-dsco SPATIALITE=YES -nlt PROMOTE_TO_MULTI -nln nc '" + spatialite + "' '" + nc + "'"))
            spatialite_ = spatialite;
        const std::string storms = RealData("r-cran-sf/storms_xyzm_feature.shp");
        if (storms.empty()) return;
        const std::string measured = (folder_.Path() / "measured.sqlite").string();
        const std::pair<std::string, std::string> layers[] = {
            {storms, "-dim XYZ -nln storms_xyz"}, {storms, "-dim XYM -nln storms_xym"},
            {storms, "-dim XYZM -nln storms_xyzm"}, {nc, "-dim XYZ -nln nc_xyz"}, {nc, "-dim XYZM -nln nc_xyzm"},
        };
        first = true;
        for (const auto& [input, run] : layers) {
            if (!Ogr2Ogr((first ? "" : "-update ") + std::string("'") + measured + "' '" + input + "' " + run)) return;
            first = false;
        }
        measured_ = measured;
    }

    static bool Ogr2Ogr(const std::string& arguments) {
        return std::system(("ogr2ogr -f SQLite " + arguments + " >/dev/null 2>&1").c_str()) == 0;
    }

    TempFolder folder_;
    std::string tables_, spatialite_, measured_;
};

#define KORVEL_REQUIRE_GDAL_TABLES(var)                                                                  \
    const ::korvel::testsupport::GdalTablesDatabase& var = ::korvel::testsupport::GdalTablesDatabase::Get(); \
    if (var.Tables().empty()) KORVEL_DATA_SKIP() << "nc.shp or ogr2ogr missing: run scripts/fetch-test-data"

}  // namespace korvel::testsupport

#endif
