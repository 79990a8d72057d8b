// Small shapefile sets written with shapelib for the source's tests.
#ifndef KORVEL_TESTS_DATASOURCES_SUPPORT_SHAPEFILEFIXTURE_H
#define KORVEL_TESTS_DATASOURCES_SUPPORT_SHAPEFILEFIXTURE_H

#include <shapefil.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

namespace korvel::testsupport {

struct FixturePoint {
    double x, y;
};

// A point set: one record per entry, a null shape where there is no point,
// with an integer field "ID" holding the record number and a text field
// "LABEL".
inline void WritePointShapefile(const std::filesystem::path& shp, const std::vector<std::optional<FixturePoint>>& points,
                                const std::vector<std::string>& labels = {}) {
    const std::string base = (shp.parent_path() / shp.stem()).string();
    SHPHandle h = SHPCreate(base.c_str(), SHPT_POINT);
    DBFHandle d = DBFCreate(base.c_str());
    DBFAddField(d, "ID", FTInteger, 9, 0);
    DBFAddField(d, "LABEL", FTString, 20, 0);
    for (size_t i = 0; i < points.size(); ++i) {
        SHPObject* o;
        if (points[i]) {
            double x = points[i]->x, y = points[i]->y;
            o = SHPCreateSimpleObject(SHPT_POINT, 1, &x, &y, nullptr);
        } else {
            o = SHPCreateSimpleObject(SHPT_NULL, 0, nullptr, nullptr, nullptr);
        }
        SHPWriteObject(h, -1, o);
        SHPDestroyObject(o);
        DBFWriteIntegerAttribute(d, static_cast<int>(i), 0, static_cast<int>(i));
        DBFWriteStringAttribute(d, static_cast<int>(i), 1, i < labels.size() ? labels[i].c_str() : "");
    }
    SHPClose(h);
    DBFClose(d);
    // shapelib 1.5 leaves the first record out of the header's box: write the
    // true box into both headers.
    double box[4] = {0, 0, 0, 0};
    bool first = true;
    for (const auto& p : points) {
        if (!p) continue;
        if (first || p->x < box[0]) box[0] = p->x;
        if (first || p->y < box[1]) box[1] = p->y;
        if (first || p->x > box[2]) box[2] = p->x;
        if (first || p->y > box[3]) box[3] = p->y;
        first = false;
    }
    for (const char* ext : {".shp", ".shx"}) {
        std::fstream f(base + ext, std::ios::in | std::ios::out | std::ios::binary);
        f.seekp(36);
        f.write(reinterpret_cast<const char*>(box), sizeof box);
    }
}

}  // namespace korvel::testsupport

#endif
