// Small road layers written with shapelib, and file helpers.
#ifndef KORVEL_TESTS_ROUTING_SUPPORT_ROADLAYER_H
#define KORVEL_TESTS_ROUTING_SUPPORT_ROADLAYER_H

#include <shapefil.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace korvel::testsupport {

// Turns roads held in memory into a shapefile with its attribute table, and reads, writes and
// assembles raw bytes for tests that look at files directly. WriteRoadLayer adds one shape and
// fills one table row per road in the same loop, so a road's position in the vector is its record
// number in both files. Its field list fixes the column order, and a road's values are matched to
// the columns by position.
struct SRoadPart {
    std::vector<double> xy;  // x0, y0, x1, y1, ...
};

struct SRoad {
    std::vector<SRoadPart> parts;
    std::vector<std::string> values;  // one per field, as text
};

struct SRoadField {
    std::string name;
    DBFFieldType type = FTString;
    int width = 20;
    int decimals = 0;
};

// Writes `base`.shp/.shx/.dbf; shapeType SHPT_ARC unless stated.
inline void WriteRoadLayer(const std::filesystem::path& base, const std::vector<SRoadField>& fields,
                           const std::vector<SRoad>& roads, int shapeType = SHPT_ARC) {
    SHPHandle shp = SHPCreate(base.string().c_str(), shapeType);
    DBFHandle dbf = DBFCreate(base.string().c_str());
    for (const auto& f : fields) DBFAddField(dbf, f.name.c_str(), f.type, f.width, f.decimals);
    int record = 0;
    for (const auto& road : roads) {
        std::vector<double> x, y;
        std::vector<int> starts;
        for (const auto& part : road.parts) {
            // Taken before the part's points are added, so it is the index of its first vertex in
            // the shared arrays: parts of 2 and 3 points start at 0 and 2.
            starts.push_back(int(x.size()));
            // Adding on the left keeps an empty part from wrapping the unsigned size; an unpaired
            // last coordinate is dropped.
            for (size_t i = 0; i + 1 < part.xy.size(); i += 2) {
                x.push_back(part.xy[i]);
                y.push_back(part.xy[i + 1]);
            }
        }
        SHPObject* o = SHPCreateObject(shapeType, -1, int(starts.size()), starts.data(), nullptr, int(x.size()),
                                       x.data(), y.data(), nullptr, nullptr);
        SHPWriteObject(shp, -1, o);
        SHPDestroyObject(o);
        for (size_t f = 0; f < fields.size(); ++f) {
            // A road may list fewer values than there are fields. The rest become empty text, or 0
            // in numeric columns, because std::stod and std::stoi throw on an empty string.
            const std::string value = f < road.values.size() ? road.values[f] : std::string();
            if (fields[f].type == FTString) DBFWriteStringAttribute(dbf, record, int(f), value.c_str());
            else if (fields[f].type == FTDouble) DBFWriteDoubleAttribute(dbf, record, int(f), std::stod(value.empty() ? "0" : value));
            else DBFWriteIntegerAttribute(dbf, record, int(f), std::stoi(value.empty() ? "0" : value));
        }
        ++record;
    }
    if (fields.empty() && !roads.empty()) {
        // A table needs a field to hold records.
    }
    SHPClose(shp);
    DBFClose(dbf);
}

inline std::vector<uint8_t> ReadBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

inline void WriteBytes(const std::filesystem::path& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// Appends little-endian values to a byte vector.
class ByteWriter {
public:
    template <class T>
    ByteWriter& operator<<(T value) {
        // Widening to 64 bits first keeps the shift defined for one-byte types and extends the
        // sign: int32_t(256) gives 00 01 00 00, int8_t(-1) gives FF.
        for (size_t i = 0; i < sizeof(T); ++i) bytes.push_back(uint8_t(uint64_t(value) >> (8 * i)));
        return *this;
    }
    ByteWriter& Text(const std::string& text) {
        bytes.insert(bytes.end(), text.begin(), text.end());
        return *this;
    }
    std::vector<uint8_t> bytes;
};

}  // namespace korvel::testsupport

#endif
