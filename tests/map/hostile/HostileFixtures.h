// Small shapefile sets the hostile-input tests make for themselves: written
// with shapelib, then damaged byte by byte where a case asks for it.
#ifndef KORVEL_TESTS_MAP_HOSTILE_HOSTILEFIXTURES_H
#define KORVEL_TESTS_MAP_HOSTILE_HOSTILEFIXTURES_H

#include <shapefil.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace korvel::test {

struct FixtureRing {
    std::vector<double> xs, ys;
};

// A square ring, clockwise as shapefiles have outer rings.
inline FixtureRing Square(double x, double y, double side) {
    return {{x, x, x + side, x + side, x}, {y, y + side, y + side, y, y}};
}

// A polygon shapefile, one single-ring polygon per ring, with fields "ID"
// (the record number) and "NAME".
inline void WritePolygonShapefile(const std::filesystem::path& shp, const std::vector<FixtureRing>& rings,
                                  const std::vector<std::string>& names = {}) {
    const std::string base = (shp.parent_path() / shp.stem()).string();
    SHPHandle h = SHPCreate(base.c_str(), SHPT_POLYGON);
    DBFHandle d = DBFCreate(base.c_str());
    DBFAddField(d, "ID", FTInteger, 9, 0);
    DBFAddField(d, "NAME", FTString, 20, 0);
    for (size_t i = 0; i < rings.size(); ++i) {
        const FixtureRing& r = rings[i];
        SHPObject* o = SHPCreateSimpleObject(SHPT_POLYGON, static_cast<int>(r.xs.size()), r.xs.data(), r.ys.data(),
                                             nullptr);
        SHPWriteObject(h, -1, o);
        SHPDestroyObject(o);
        DBFWriteIntegerAttribute(d, static_cast<int>(i), 0, static_cast<int>(i));
        DBFWriteStringAttribute(d, static_cast<int>(i), 1, i < names.size() ? names[i].c_str() : "");
    }
    SHPClose(h);
    DBFClose(d);
}

// A shapefile of the given type (SHPT_POINT or SHPT_ARC), one record per
// ring's points, with the fields of WritePolygonShapefile.
inline void WriteShapefile(const std::filesystem::path& shp, int type, const std::vector<FixtureRing>& shapes) {
    const std::string base = (shp.parent_path() / shp.stem()).string();
    SHPHandle h = SHPCreate(base.c_str(), type);
    DBFHandle d = DBFCreate(base.c_str());
    DBFAddField(d, "ID", FTInteger, 9, 0);
    DBFAddField(d, "NAME", FTString, 20, 0);
    int record = 0;
    for (const FixtureRing& r : shapes) {
        const int points = type == SHPT_POINT ? 1 : static_cast<int>(r.xs.size());
        SHPObject* o = SHPCreateSimpleObject(type, points, r.xs.data(), r.ys.data(), nullptr);
        SHPWriteObject(h, -1, o);
        SHPDestroyObject(o);
        DBFWriteIntegerAttribute(d, record, 0, record);
        DBFWriteStringAttribute(d, record, 1, "name");
        ++record;
    }
    SHPClose(h);
    DBFClose(d);
}

// Overwrites bytes of a file in place.
inline void PatchFile(const std::filesystem::path& file, std::streamoff at, const void* bytes, size_t count) {
    std::fstream f(file, std::ios::in | std::ios::out | std::ios::binary);
    f.seekp(at);
    f.write(static_cast<const char*>(bytes), static_cast<std::streamsize>(count));
}

inline void PatchDouble(const std::filesystem::path& file, std::streamoff at, double value) {
    PatchFile(file, at, &value, sizeof value);
}

inline void AppendToFile(const std::filesystem::path& file, const std::string& bytes) {
    std::ofstream(file, std::ios::binary | std::ios::app) << bytes;
}

}  // namespace korvel::test

#endif
