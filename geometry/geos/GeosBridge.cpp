#include "geometry/geos/GeosBridge.h"

#include "geometry/common/Exceptions.h"
#include "geometry/common/IString.h"
#include "geometry/encoding/WkbReader.h"
#include "geometry/encoding/WkbWriter.h"

#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

namespace korvel {

namespace {

template <class T, void (*Destroy)(GEOSContextHandle_t, T*)>
struct HandleDeleter {
    void operator()(T* object) const {
        if (object) Destroy(GeosHandle(), object);
    }
};
using WkbReader = std::unique_ptr<GEOSWKBReader, HandleDeleter<GEOSWKBReader, &GEOSWKBReader_destroy_r>>;
using WkbWriter = std::unique_ptr<GEOSWKBWriter, HandleDeleter<GEOSWKBWriter, &GEOSWKBWriter_destroy_r>>;
using WktReader = std::unique_ptr<GEOSWKTReader, HandleDeleter<GEOSWKTReader, &GEOSWKTReader_destroy_r>>;
using WktWriter = std::unique_ptr<GEOSWKTWriter, HandleDeleter<GEOSWKTWriter, &GEOSWKTWriter_destroy_r>>;

template <class Work>
int Answer(IShape** result, Work&& work) noexcept {
    if (!result) return 0;
    *result = nullptr;
    try {
        *result = work();
        return *result ? 1 : 0;
    } catch (...) {
        return 0;
    }
}

GeosGeometry Checked(GEOSGeometry* geometry) {
    if (!geometry) throw CUserException();
    return GeosGeometry(geometry);
}

}  // namespace

bool GeosAcceptsDistance(double distance) { return std::fabs(distance) <= kGeosCoordinateLimit; }

bool GeosAcceptsShape(IShape* shape) {
    if (!shape) return false;
    const int parts = shape->GetPartCount();
    for (int part = 0; part < parts; ++part) {
        int count = 0;
        if (!shape->GetPartPointCount(part, &count) || count < 0) return false;
        if (count == 0) continue;
        const CPointFloat64* points = shape->GetPartPoints(part);
        if (!points) return false;
        for (int i = 0; i < count; ++i)
            // Written so that NaN fails the test as well.
            if (!(std::fabs(points[i].x) <= kGeosCoordinateLimit && std::fabs(points[i].y) <= kGeosCoordinateLimit))
                return false;
    }
    return true;
}

GeosGeometry ShapeToGeos(IShape* shape) {
    if (!shape || !GeosAcceptsShape(shape)) throw CUserException();
    std::vector<uint8_t> wkb;
    if (!ShapeToWkbBuffer(shape, wkb)) throw CUserException();
    GEOSContextHandle_t h = GeosHandle();
    WkbReader reader(GEOSWKBReader_create_r(h));
    if (!reader) throw CMemoryException();
    return Checked(GEOSWKBReader_read_r(h, reader.get(), wkb.data(), wkb.size()));
}

IShape* GeosToShape(const GEOSGeometry* geometry) {
    if (!geometry) throw CUserException();
    GEOSContextHandle_t h = GeosHandle();
    // isEmpty answers 2 when GEOS fails; only 0 lets the geometry through.
    if (GEOSisEmpty_r(h, geometry) != 0) throw CUserException();
    WkbWriter writer(GEOSWKBWriter_create_r(h));
    if (!writer) throw CMemoryException();
    GEOSWKBWriter_setByteOrder_r(h, writer.get(), GEOS_WKB_NDR);
    GEOSWKBWriter_setOutputDimension_r(h, writer.get(), 2);
    size_t size = 0;
    GeosBuffer<unsigned char> bytes(GEOSWKBWriter_write_r(h, writer.get(), geometry, &size));
    if (!bytes) throw CUserException();
    CShapeImpl* shape = nullptr;
    if (!ParseWkbShape(bytes.get(), size, &shape) || !shape) throw CUserException();
    return shape;
}

int ShapeBuffer(IShape* shape, double distance, IShape** result) {
    return Answer(result, [&] {
        if (!GeosAcceptsDistance(distance)) throw CUserException();
        GeosGeometry input = ShapeToGeos(shape);
        GeosGeometry buffer = Checked(GEOSBuffer_r(GeosHandle(), input.get(), distance, 18));
        return GeosToShape(buffer.get());
    });
}

int ShapeIntersection(IShape* a, IShape* b, IShape** result) {
    return Answer(result, [&] {
        GeosGeometry ga = ShapeToGeos(a);
        GeosGeometry gb = ShapeToGeos(b);
        GeosGeometry r = Checked(GEOSIntersection_r(GeosHandle(), ga.get(), gb.get()));
        return GeosToShape(r.get());
    });
}

int ShapeUnion(IShape* a, IShape* b, IShape** result) {
    return Answer(result, [&] {
        GeosGeometry ga = ShapeToGeos(a);
        GeosGeometry gb = ShapeToGeos(b);
        GeosGeometry r = Checked(GEOSUnion_r(GeosHandle(), ga.get(), gb.get()));
        return GeosToShape(r.get());
    });
}

int ShapeDifference(IShape* a, IShape* b, IShape** result) {
    return Answer(result, [&] {
        GeosGeometry ga = ShapeToGeos(a);
        GeosGeometry gb = ShapeToGeos(b);
        GeosGeometry r = Checked(GEOSDifference_r(GeosHandle(), ga.get(), gb.get()));
        return GeosToShape(r.get());
    });
}

int ShapeConvexHull(IShape* shape, IShape** result) {
    return Answer(result, [&] {
        GeosGeometry input = ShapeToGeos(shape);
        GeosGeometry hull = Checked(GEOSConvexHull_r(GeosHandle(), input.get()));
        return GeosToShape(hull.get());
    });
}

int ShapeToWktText(IShape* shape, std::string* text) {
    if (!text) return 0;
    try {
        GeosGeometry geometry = ShapeToGeos(shape);
        GEOSContextHandle_t h = GeosHandle();
        WktWriter writer(GEOSWKTWriter_create_r(h));
        if (!writer) return 0;
        // Set explicitly so the text does not follow changes of GEOS's
        // defaults between versions.
        GEOSWKTWriter_setTrim_r(h, writer.get(), 0);
        GEOSWKTWriter_setOutputDimension_r(h, writer.get(), 2);
        GeosBuffer<char> wkt(GEOSWKTWriter_write_r(h, writer.get(), geometry.get()));
        if (!wkt) return 0;
        text->assign(wkt.get());
        return 1;
    } catch (...) {
        return 0;
    }
}

int ShapeToWkt(IShape* shape, IString* text) {
    if (!text) return 0;
    std::string wkt;
    if (!ShapeToWktText(shape, &wkt)) return 0;
    return text->SetTextA(wkt.c_str(), 0);
}

int ShapeFromWkt(const char* text, IShape** result) {
    return Answer(result, [&]() -> IShape* {
        if (!text) return nullptr;
        GEOSContextHandle_t h = GeosHandle();
        WktReader reader(GEOSWKTReader_create_r(h));
        if (!reader) return nullptr;
        GeosGeometry geometry = Checked(GEOSWKTReader_read_r(h, reader.get(), text));
        return GeosToShape(geometry.get());
    });
}

}  // namespace korvel
