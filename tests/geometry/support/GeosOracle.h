// GEOS as an independent oracle for measures and WKB.
#ifndef KORVEL_TESTS_GEOMETRY_SUPPORT_GEOSORACLE_H
#define KORVEL_TESTS_GEOMETRY_SUPPORT_GEOSORACLE_H

#include <geos_c.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace korvel::testsupport {

// Owns one GEOS context and uses it to read WKB or WKT into geometries, measure them and write
// them back as WKB. Readers and writers live only for the call that needs them, while geometries
// are handed out as owning pointers. Their deleter uses the same context, so every Geometry must
// be gone before the Geos object that made it.
class Geos {
public:
    Geos() : handle_(GEOS_init_r()) {}
    ~Geos() { GEOS_finish_r(handle_); }
    // A copy would finish the same context a second time.
    Geos(const Geos&) = delete;
    Geos& operator=(const Geos&) = delete;

    GEOSContextHandle_t handle() const { return handle_; }

    struct GeometryDeleter {
        // The destroy call needs the context, and a unique_ptr passes its deleter nothing but the
        // pointer.
        GEOSContextHandle_t handle;
        void operator()(GEOSGeometry* g) const { GEOSGeom_destroy_r(handle, g); }
    };
    using Geometry = std::unique_ptr<GEOSGeometry, GeometryDeleter>;

    Geometry Own(GEOSGeometry* g) const { return Geometry(g, GeometryDeleter{handle_}); }

    Geometry FromWkb(const std::vector<uint8_t>& wkb) const {
        GEOSWKBReader* reader = GEOSWKBReader_create_r(handle_);
        // GEOS returns null for input it cannot parse, which comes back to the caller as an empty
        // Geometry.
        GEOSGeometry* g = GEOSWKBReader_read_r(handle_, reader, wkb.data(), wkb.size());
        GEOSWKBReader_destroy_r(handle_, reader);
        return Own(g);
    }
    Geometry FromWkt(const char* wkt) const {
        GEOSWKTReader* reader = GEOSWKTReader_create_r(handle_);
        GEOSGeometry* g = GEOSWKTReader_read_r(handle_, reader, wkt);
        GEOSWKTReader_destroy_r(handle_, reader);
        return Own(g);
    }
    // byteOrder: 0 big-endian, 1 little-endian.
    std::vector<uint8_t> ToWkb(const GEOSGeometry* g, int byteOrder) const {
        GEOSWKBWriter* writer = GEOSWKBWriter_create_r(handle_);
        GEOSWKBWriter_setByteOrder_r(handle_, writer, byteOrder);
        // Two dimensions are written, so any Z values are left out of the bytes.
        GEOSWKBWriter_setOutputDimension_r(handle_, writer, 2);
        size_t size = 0;
        unsigned char* bytes = GEOSWKBWriter_write_r(handle_, writer, g, &size);
        // Copied because the buffer belongs to GEOS and must go back through GEOSFree_r.
        std::vector<uint8_t> out(bytes, bytes + size);
        GEOSFree_r(handle_, bytes);
        GEOSWKBWriter_destroy_r(handle_, writer);
        return out;
    }

    double Area(const GEOSGeometry* g) const {
        double a = 0;
        GEOSArea_r(handle_, g, &a);
        return a;
    }
    double Length(const GEOSGeometry* g) const {
        double l = 0;
        GEOSLength_r(handle_, g, &l);
        return l;
    }
    // GEOS answers 2 when the check itself fails, so comparing with 1 counts that as not valid.
    bool Valid(const GEOSGeometry* g) const { return GEOSisValid_r(handle_, g) == 1; }
    int TypeId(const GEOSGeometry* g) const { return GEOSGeomTypeId_r(handle_, g); }

private:
    GEOSContextHandle_t handle_;
};

}  // namespace korvel::testsupport

#endif
