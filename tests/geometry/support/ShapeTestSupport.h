// Shapes, files and real test data for the geometry tests.
#ifndef KORVEL_TESTS_GEOMETRY_SUPPORT_SHAPETESTSUPPORT_H
#define KORVEL_TESTS_GEOMETRY_SUPPORT_SHAPETESTSUPPORT_H

#include "geometry/IFile.h"
#include "geometry/IShape.h"
#include "geometry/shape/CGenericShape.h"
#include "geometry/shape/CShapeImpl.h"
#include "platform/comrt/ComPtr.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace korvel::testsupport {

using Ring = std::vector<CPointFloat64>;
using Parts = std::vector<Ring>;

// Turns nested point lists into shapes and back, so that tests can state and compare geometry as
// plain vectors, and feeds shapefile bytes to CShapeImpl. AddPoint appends to the part started
// last, which is why MakeShape calls AddPart before the points of each ring. ReadShapefile loads a
// file into a MemoryFile and lets each new shape read its own record from it.
inline ComPtr<CGenericShape> MakeShape(int kind, const Parts& parts) {
    ComPtr<CGenericShape> shape(new CGenericShape(kind));
    for (const Ring& part : parts) {
        shape->AddPart();
        for (const CPointFloat64& p : part) shape->AddPoint(p);
    }
    return shape;
}

// The parts of any shape, read through the interface.
inline Parts PartsOf(IShape* shape) {
    Parts parts;
    for (int i = 0; i < shape->GetPartCount(); ++i) {
        int n = 0;
        shape->GetPartPointCount(i, &n);
        const CPointFloat64* points = shape->GetPartPoints(i);
        // A null pointer makes an empty range whatever the count says. The empty part is still
        // added, so that positions in the result match part indexes.
        parts.emplace_back(points, points + (points ? n : 0));
    }
    return parts;
}

inline std::vector<int> RingTypesOf(IShape* shape) {
    std::vector<int> types;
    for (int i = 0; i < shape->GetPartCount(); ++i) types.push_back(shape->GetPartRingType(i));
    return types;
}

// An IFile over bytes held in memory; reads stop at the end.
class MemoryFile final : public IFile {
public:
    explicit MemoryFile(std::vector<uint8_t> bytes) : bytes_(std::move(bytes)) {}

    uint32_t Read(void* buffer, uint32_t count) override {
        // Position never passes the size, so the subtraction cannot wrap. With 10 bytes and
        // position 8, a request for 5 reads 2.
        const size_t n = std::min<size_t>(count, bytes_.size() - position_);
        // The data pointer of an empty vector may be null, which memcpy does not allow even for 0
        // bytes.
        if (n) std::memcpy(buffer, bytes_.data() + position_, n);
        position_ += n;
        return static_cast<uint32_t>(n);
    }
    // Writing is accepted and dropped, so the bytes stay as they were constructed.
    void Write(const void*, uint32_t) override {}
    int64_t Seek(int64_t offset, int origin) override {
        // Origin 1 counts from the current position. The cap at the size keeps Read's subtraction
        // valid: at 95 of 100 bytes, Seek(20, 1) gives 100.
        position_ = std::min<size_t>(size_t(origin == 1 ? int64_t(position_) + offset : offset), bytes_.size());
        return int64_t(position_);
    }
    void Flush() override {}
    void Abort() override {}
    void Close() override {}
    void SetLength(int32_t) override {}
    uint32_t RawRead(void* buffer, uint32_t count) override { return Read(buffer, count); }

    bool AtEnd() const { return position_ >= bytes_.size(); }

private:
    std::vector<uint8_t> bytes_;
    size_t position_ = 0;
};

inline std::vector<uint8_t> ReadFileBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    // Stream buffer iterators take every byte, white space included; a file that cannot be opened
    // gives an empty vector.
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A file of the real test data, or an empty path when the data is missing.
inline std::filesystem::path TestDataFile(const std::string& relative) {
    const char* root = std::getenv("KORVEL_TEST_DATA");
    // An unset variable and an empty one both count as missing data.
    if (!root || !*root) return {};
    std::filesystem::path path = std::filesystem::path(root) / relative;
    return std::filesystem::exists(path) ? path : std::filesystem::path();
}

inline const char* kNcShp = "r-cran-sf/nc.shp";
inline const char* kNaturalEarthShp = "python3-geopandas/naturalearth_lowres/naturalearth_lowres.shp";

// Every record of a .shp file, read one after another past the 100-byte
// file header.
inline std::vector<ComPtr<CShapeImpl>> ReadShapefile(const std::filesystem::path& path) {
    std::vector<uint8_t> bytes = ReadFileBytes(path);
    std::vector<ComPtr<CShapeImpl>> shapes;
    // Covers a missing file too, since that reads as no bytes.
    if (bytes.size() < 100) return shapes;
    // The size has to be checked before this move, which takes the contents out of the vector.
    MemoryFile file(std::move(bytes));
    file.Seek(100, 0);
    // The loop relies on ReadRecord moving the file forward; the end is reached only through what
    // the records consume.
    while (!file.AtEnd()) {
        ComPtr<CShapeImpl> shape(new CShapeImpl);
        shape->ReadRecord(&file);
        shapes.push_back(shape);
    }
    return shapes;
}

}  // namespace korvel::testsupport

#endif
