// GDAL's reading of a shapefile, the oracle of the shapefile source: record
// count, extent, each record's envelope and attribute values, and the ids a
// rectangle filter returns.
#ifndef KORVEL_TESTS_DATASOURCES_SUPPORT_OGRORACLE_H
#define KORVEL_TESTS_DATASOURCES_SUPPORT_OGRORACLE_H

#include "geometry/DRect.h"

#include <gdal.h>
#include <ogr_api.h>
#include <ogr_srs_api.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace korvel::testsupport {

struct OgrField {
    std::string name;
    OGRFieldType type;
};

// One attribute value in several conversions, so a test can compare whichever typed read it
// checks. With isNull set the rest keep their defaults; the date parts are filled only for OFTDate
// fields.
struct OgrValue {
    bool isNull = true;
    std::string text;
    int64_t integer = 0;
    double real = 0;
    int year = 0, month = 0, day = 0;
};

// Both vectors are indexed by GDAL's feature id and always have equal length. That length is the
// highest id read plus one, so it need not equal count.
struct OgrLayer {
    int64_t count = 0;
    DRect extent;
    std::vector<OgrField> fields;
    std::vector<std::optional<DRect>> envelopes;  // by record; none for a null shape
    std::vector<std::vector<OgrValue>> values;    // by record, then field
};

class OgrDataset {
public:
    explicit OgrDataset(const std::string& path) {
        GDALAllRegister();
        // Restricting the drivers makes a file of another format fail to open instead of being
        // read by a different driver.
        const char* drivers[] = {"ESRI Shapefile", nullptr};
        dataset_ = GDALOpenEx(path.c_str(), GDAL_OF_VECTOR | GDAL_OF_READONLY, drivers, nullptr, nullptr);
    }
    ~OgrDataset() {
        if (dataset_) GDALClose(dataset_);
    }
    // Not copyable, because two owners of one handle would close it twice.
    OgrDataset(const OgrDataset&) = delete;
    OgrDataset& operator=(const OgrDataset&) = delete;
    explicit operator bool() const { return dataset_ != nullptr; }
    // The layer belongs to the dataset and is valid only while this object lives. Test the object
    // with operator bool first.
    OGRLayerH Layer() const { return GDALDatasetGetLayer(dataset_, 0); }

private:
    GDALDatasetH dataset_ = nullptr;
};

inline OgrLayer ReadWithOgr(const std::string& path) {
    OgrLayer out;
    OgrDataset ds(path);
    // A failed open yields a default result with zero records and no fields, not an error.
    if (!ds) return out;
    OGRLayerH layer = ds.Layer();
    out.count = OGR_L_GetFeatureCount(layer, TRUE);
    OGREnvelope e;
    // DRect takes left, top, right, bottom, so MaxY comes before MinY: x 0 to 2 and y 0 to 1
    // becomes DRect(0, 1, 2, 0).
    if (OGR_L_GetExtent(layer, &e, TRUE) == OGRERR_NONE) out.extent = DRect(e.MinX, e.MaxY, e.MaxX, e.MinY);
    OGRFeatureDefnH defn = OGR_L_GetLayerDefn(layer);
    for (int i = 0; i < OGR_FD_GetFieldCount(defn); ++i) {
        OGRFieldDefnH f = OGR_FD_GetFieldDefn(defn, i);
        out.fields.push_back({OGR_Fld_GetNameRef(f), OGR_Fld_GetType(f)});
    }
    OGR_L_ResetReading(layer);
    while (OGRFeatureH feature = OGR_L_GetNextFeature(layer)) {
        const int64_t fid = OGR_F_GetFID(feature);
        // Ids may skip. After 0 and 1, id 3 grows both vectors to four, and slot 2 keeps no
        // envelope and an empty row.
        if (fid >= static_cast<int64_t>(out.envelopes.size())) {
            out.envelopes.resize(static_cast<size_t>(fid + 1));
            out.values.resize(static_cast<size_t>(fid + 1));
        }
        OGRGeometryH g = OGR_F_GetGeometryRef(feature);
        // The geometry is borrowed from the feature, so it is not freed here. Missing and empty
        // geometries both leave the envelope unset.
        if (g && !OGR_G_IsEmpty(g)) {
            OGREnvelope ge;
            OGR_G_GetEnvelope(g, &ge);
            out.envelopes[static_cast<size_t>(fid)] = DRect(ge.MinX, ge.MaxY, ge.MaxX, ge.MinY);
        }
        auto& row = out.values[static_cast<size_t>(fid)];
        for (int i = 0; i < static_cast<int>(out.fields.size()); ++i) {
            OgrValue v;
            v.isNull = !OGR_F_IsFieldSetAndNotNull(feature, i);
            if (!v.isNull) {
                v.text = OGR_F_GetFieldAsString(feature, i);
                v.integer = OGR_F_GetFieldAsInteger64(feature, i);
                v.real = OGR_F_GetFieldAsDouble(feature, i);
                int h, mi, tz;
                float s;
                // The call demands the time parts too; they are dropped.
                if (out.fields[static_cast<size_t>(i)].type == OFTDate)
                    OGR_F_GetFieldAsDateTimeEx(feature, i, &v.year, &v.month, &v.day, &h, &mi, &s, &tz);
            }
            row.push_back(v);
        }
        // Everything needed has been copied by now; this also frees the borrowed geometry.
        OGR_F_Destroy(feature);
    }
    return out;
}

// The ids GDAL returns for a rectangle filter, as `ogrinfo -spat` lists
// them (geometries that really meet the rectangle).
inline std::set<int32_t> OgrSpatialFilterIds(const std::string& path, const DRect& r) {
    std::set<int32_t> ids;
    OgrDataset ds(path);
    if (!ds) return ids;
    OGRLayerH layer = ds.Layer();
    // GDAL wants both minima before the maxima, unlike the DRect constructor.
    OGR_L_SetSpatialFilterRect(layer, r.xmin, r.ymin, r.xmax, r.ymax);
    OGR_L_ResetReading(layer);
    while (OGRFeatureH feature = OGR_L_GetNextFeature(layer)) {
        // A set makes comparisons independent of the order in which GDAL returns features.
        ids.insert(static_cast<int32_t>(OGR_F_GetFID(feature)));
        OGR_F_Destroy(feature);
    }
    return ids;
}

}  // namespace korvel::testsupport

#endif
