// MapInfo tables made at test time by GDAL's own writer (ogr2ogr's library
// form) from the real data, and GDAL's reading of a table: the oracle of the
// MapInfo source.
#ifndef KORVEL_TESTS_DATASOURCES_SUPPORT_MAPINFOFIXTURES_H
#define KORVEL_TESTS_DATASOURCES_SUPPORT_MAPINFOFIXTURES_H

#include <cpl_error.h>
#include <gdal.h>
#include <gdal_utils.h>
#include <ogr_api.h>

#include <cstdint>
#include <string>
#include <vector>

namespace korvel::testsupport {

// Silences GDAL for a scope.
class QuietGdal {
public:
    QuietGdal() {
        GDALAllRegister();
        CPLPushErrorHandler(CPLQuietErrorHandler);
    }
    ~QuietGdal() { CPLPopErrorHandler(); }
    QuietGdal(const QuietGdal&) = delete;
    QuietGdal& operator=(const QuietGdal&) = delete;
};

// ogr2ogr -f "MapInfo File" <options> to from. Answers whether the copy was
// written.
inline bool Ogr2Ogr(const std::string& from, const std::string& to, const std::vector<std::string>& options,
                    const char* format = "MapInfo File") {
    QuietGdal quiet;
    GDALDatasetH source = GDALOpenEx(from.c_str(), GDAL_OF_VECTOR | GDAL_OF_READONLY, nullptr, nullptr, nullptr);
    if (!source) return false;
    std::vector<std::string> args = {"-f", format};
    args.insert(args.end(), options.begin(), options.end());
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    GDALVectorTranslateOptions* translate = GDALVectorTranslateOptionsNew(argv.data(), nullptr);
    int usageError = 0;
    GDALDatasetH out = translate ? GDALVectorTranslate(to.c_str(), nullptr, 1, &source, translate, &usageError) : nullptr;
    if (translate) GDALVectorTranslateOptionsFree(translate);
    const bool ok = out != nullptr && !usageError;
    if (out) GDALClose(out);
    GDALClose(source);
    return ok;
}

// One feature as GDAL reads it.
struct MiFeature {
    int64_t fid = 0;
    OGRGeometryH geometry = nullptr;  // owned by the table reading
    std::vector<std::string> text;    // OGR_F_GetFieldAsString per field
    std::vector<int64_t> integer;
    std::vector<double> real;
};

struct MiField {
    std::string name;
    OGRFieldType type;
    int width;
    int precision;
};

// A table read sequentially, as `ogrinfo -al` lists it.
class MiReading {
public:
    explicit MiReading(const std::string& path) {
        QuietGdal quiet;
        const char* drivers[] = {"MapInfo File", nullptr};
        GDALDatasetH ds = GDALOpenEx(path.c_str(), GDAL_OF_VECTOR | GDAL_OF_READONLY, drivers, nullptr, nullptr);
        if (!ds) return;
        opened = true;
        OGRLayerH layer = GDALDatasetGetLayer(ds, 0);
        OGREnvelope e;
        if (OGR_L_GetExtent(layer, &e, TRUE) == OGRERR_NONE) extent[0] = e.MinX, extent[1] = e.MinY, extent[2] = e.MaxX, extent[3] = e.MaxY;
        utf8 = OGR_L_TestCapability(layer, OLCStringsAsUTF8) != 0;
        OGRFeatureDefnH defn = OGR_L_GetLayerDefn(layer);
        for (int i = 0; i < OGR_FD_GetFieldCount(defn); ++i) {
            OGRFieldDefnH f = OGR_FD_GetFieldDefn(defn, i);
            fields.push_back({OGR_Fld_GetNameRef(f), OGR_Fld_GetType(f), OGR_Fld_GetWidth(f), OGR_Fld_GetPrecision(f)});
        }
        OGR_L_ResetReading(layer);
        while (OGRFeatureH f = OGR_L_GetNextFeature(layer)) {
            MiFeature feature;
            feature.fid = OGR_F_GetFID(f);
            feature.geometry = OGR_F_StealGeometry(f);
            for (int i = 0; i < static_cast<int>(fields.size()); ++i) {
                feature.text.push_back(OGR_F_GetFieldAsString(f, i));
                feature.integer.push_back(OGR_F_GetFieldAsInteger(f, i));
                feature.real.push_back(OGR_F_GetFieldAsDouble(f, i));
            }
            features.push_back(std::move(feature));
            OGR_F_Destroy(f);
        }
        GDALClose(ds);
    }
    ~MiReading() {
        for (MiFeature& f : features)
            if (f.geometry) OGR_G_DestroyGeometry(f.geometry);
    }
    MiReading(const MiReading&) = delete;
    MiReading& operator=(const MiReading&) = delete;

    bool opened = false;
    bool utf8 = false;
    double extent[4] = {1, 1, 0, 0};  // x-min, y-min, x-max, y-max
    std::vector<MiField> fields;
    std::vector<MiFeature> features;
};

// Deletes the features with these ids from a table in place.
inline bool DeleteMapInfoFeatures(const std::string& path, const std::vector<int64_t>& ids) {
    QuietGdal quiet;
    const char* drivers[] = {"MapInfo File", nullptr};
    GDALDatasetH ds = GDALOpenEx(path.c_str(), GDAL_OF_VECTOR | GDAL_OF_UPDATE, drivers, nullptr, nullptr);
    if (!ds) return false;
    bool ok = true;
    OGRLayerH layer = GDALDatasetGetLayer(ds, 0);
    for (int64_t id : ids) ok = ok && OGR_L_DeleteFeature(layer, id) == OGRERR_NONE;
    GDALClose(ds);
    return ok;
}

// Two tables for a view: "geo" (ID indexed, NAME, a point per row) and
// "attr" (CID indexed, POP = 100 * CID), rows 1 to `rows`, in `folder`.
inline bool MakeViewTables(const std::string& folder, int rows) {
    QuietGdal quiet;
    GDALDriverH driver = GDALGetDriverByName("MapInfo File");
    if (!driver) return false;
    bool ok = true;
    for (int t = 0; t < 2; ++t) {
        const bool attr = t == 1;
        const std::string path = folder + (attr ? "/attr.tab" : "/geo.tab");
        GDALDatasetH ds = GDALCreate(driver, path.c_str(), 0, 0, 0, GDT_Unknown, nullptr);
        if (!ds) return false;
        OGRLayerH layer = GDALDatasetCreateLayer(ds, attr ? "attr" : "geo", nullptr, attr ? wkbNone : wkbPoint, nullptr);
        for (const char* name : {attr ? "CID" : "ID", attr ? "POP" : "NAME"}) {
            OGRFieldDefnH field = OGR_Fld_Create(name, std::string(name) == "NAME" ? OFTString : OFTInteger);
            ok = ok && OGR_L_CreateField(layer, field, TRUE) == OGRERR_NONE;
            OGR_Fld_Destroy(field);
        }
        // The join field is indexed before the first row, as the driver
        // requires.
        const std::string sql = std::string("CREATE INDEX ON ") + (attr ? "attr USING CID" : "geo USING ID");
        if (OGRLayerH result = GDALDatasetExecuteSQL(ds, sql.c_str(), nullptr, nullptr))
            GDALDatasetReleaseResultSet(ds, result);
        for (int i = 1; i <= rows; ++i) {
            OGRFeatureH feature = OGR_F_Create(OGR_L_GetLayerDefn(layer));
            OGR_F_SetFieldInteger(feature, 0, i);
            if (attr) {
                OGR_F_SetFieldInteger(feature, 1, 100 * i);
            } else {
                OGR_F_SetFieldString(feature, 1, ("place " + std::to_string(i)).c_str());
                OGRGeometryH point = OGR_G_CreateGeometry(wkbPoint);
                OGR_G_SetPoint_2D(point, 0, i, 2 * i);
                OGR_F_SetGeometryDirectly(feature, point);
            }
            ok = ok && OGR_L_CreateFeature(layer, feature) == OGRERR_NONE;
            OGR_F_Destroy(feature);
        }
        GDALClose(ds);
    }
    return ok;
}

}  // namespace korvel::testsupport

#endif
