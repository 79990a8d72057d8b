#include "geometry/geos/GeosBridge.h"

#include "geometry/common/Exceptions.h"
#include "geometry/common/IString.h"
#include "geometry/encoding/WkbReader.h"
#include "geometry/encoding/WkbWriter.h"
#include "geometry/shape/CShapeImpl.h"
#include "platform/comrt/ComPtr.h"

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

// Why an operation failed, for its caller's error report.
struct GeosFailure {
    std::string reason;
};

[[noreturn]] void FailWithGeosError() {
    const std::string& message = LastGeosError();
    throw GeosFailure{message.empty() ? std::string("GEOS could not complete the operation.") : "GEOS: " + message};
}

template <class Work>
int Answer(IShape** result, std::string* reason, Work&& work) noexcept {
    if (!result) return 0;
    *result = nullptr;
    try {
        if (reason) reason->clear();
        ClearGeosError();
        *result = work();
        if (*result) return 1;
        if (reason) *reason = "GEOS gave no result.";
        return 0;
    } catch (const GeosFailure& failure) {
        if (reason) {
            try {
                *reason = failure.reason;
            } catch (...) {
            }
        }
        return 0;
    } catch (...) {
        if (reason) reason->clear();
        return 0;
    }
}

GeosGeometry Checked(GEOSGeometry* geometry) {
    if (!geometry) FailWithGeosError();
    return GeosGeometry(geometry);
}

// The shape kind of an empty GEOS geometry; a collection takes `fallback`.
int KindOfEmpty(const GEOSGeometry* geometry, int fallback) {
    switch (GEOSGeomTypeId_r(GeosHandle(), geometry)) {
        case GEOS_POINT: return ShapeKind::Point;
        case GEOS_LINESTRING:
        case GEOS_LINEARRING:
        case GEOS_MULTILINESTRING: return ShapeKind::Line;
        case GEOS_POLYGON:
        case GEOS_MULTIPOLYGON: return ShapeKind::Polygon;
        case GEOS_MULTIPOINT: return ShapeKind::MultiPoint;
        default: return fallback;
    }
}

// An operand: a point, line, polygon or multipoint without points (an
// earlier empty result) is the empty geometry of its kind.
GeosGeometry Operand(IShape* shape) {
    int points = 0;
    if (shape && (!shape->GetPointCount(&points) || points == 0)) {
        GEOSContextHandle_t h = GeosHandle();
        switch (shape->GetShapeType()) {
            case ShapeKind::Point: return Checked(GEOSGeom_createEmptyPoint_r(h));
            case ShapeKind::Line: return Checked(GEOSGeom_createEmptyLineString_r(h));
            case ShapeKind::Polygon: return Checked(GEOSGeom_createEmptyPolygon_r(h));
            case ShapeKind::MultiPoint: return Checked(GEOSGeom_createEmptyCollection_r(h, GEOS_MULTIPOINT));
            default: break;
        }
    }
    return ShapeToGeos(shape);
}

int KindOf(IShape* shape) { return shape ? shape->GetShapeType() : ShapeKind::Null; }

// 0 for points, 1 for lines, 2 for polygons; -1 for kinds GEOS has no form of.
int DimensionOf(int kind) {
    switch (kind) {
        case ShapeKind::Point:
        case ShapeKind::MultiPoint: return 0;
        case ShapeKind::Line: return 1;
        case ShapeKind::Polygon: return 2;
        default: return -1;
    }
}

void CollectPieces(const GEOSGeometry* geometry, int dimension, std::vector<GEOSGeometry*>& pieces) {
    GEOSContextHandle_t h = GeosHandle();
    const int count = GEOSGetNumGeometries_r(h, geometry);
    if (count < 0) FailWithGeosError();
    const int type = GEOSGeomTypeId_r(h, geometry);
    const bool single = type == GEOS_POINT || type == GEOS_LINESTRING || type == GEOS_LINEARRING || type == GEOS_POLYGON;
    if (single) {
        if (GEOSGeom_getDimensions_r(h, geometry) != dimension || GEOSisEmpty_r(h, geometry) != 0) return;
        GEOSGeometry* copy = GEOSGeom_clone_r(h, geometry);
        if (!copy) FailWithGeosError();
        pieces.push_back(copy);
        return;
    }
    for (int i = 0; i < count; ++i) {
        const GEOSGeometry* piece = GEOSGetGeometryN_r(h, geometry, i);
        if (!piece) FailWithGeosError();
        CollectPieces(piece, dimension, pieces);
    }
}

// The result's pieces of the dimension of `kind`: where two polygons meet
// over an area and along a line besides, GEOS answers their intersection
// with the polygons and the line together (a geometry collection), and the
// polygons are the intersection of two polygons. A result with nothing of
// that dimension (two squares that share only an edge) is the empty
// geometry of the kind.
GeosGeometry PiecesOfKind(GeosGeometry geometry, int kind) {
    GEOSContextHandle_t h = GeosHandle();
    const int dimension = DimensionOf(kind);
    if (dimension < 0) return geometry;
    if (GEOSGeomTypeId_r(h, geometry.get()) != GEOS_GEOMETRYCOLLECTION &&
        GEOSGeom_getDimensions_r(h, geometry.get()) == dimension)
        return geometry;
    std::vector<GEOSGeometry*> pieces;
    try {
        CollectPieces(geometry.get(), dimension, pieces);
    } catch (...) {
        for (GEOSGeometry* piece : pieces) GEOSGeom_destroy_r(h, piece);
        throw;
    }
    const int type = dimension == 2 ? GEOS_MULTIPOLYGON : dimension == 1 ? GEOS_MULTILINESTRING : GEOS_MULTIPOINT;
    // The collection takes the pieces.
    return Checked(GEOSGeom_createCollection_r(h, type, pieces.data(), static_cast<unsigned>(pieces.size())));
}

// The shape of a result: an empty geometry (nothing left) is a shape of
// the empty geometry's kind without parts, `kind` where the geometry has
// none (an empty collection).
IShape* ResultShape(const GEOSGeometry* geometry, int kind) {
    const char empty = GEOSisEmpty_r(GeosHandle(), geometry);
    if (empty == 2) FailWithGeosError();
    if (empty == 0) return GeosToShape(geometry);
    ComPtr<CShapeImpl> shape(new CShapeImpl);
    shape->AttachData(KindOfEmpty(geometry, kind), 0, nullptr, 0);
    return shape.detach();
}

// Intersection, union or difference of two shapes. GEOS succeeds with an
// empty geometry where nothing is left (disjoint shapes meet in nothing; a
// shape minus itself is nothing): that is a shape without parts. `kind` is
// the kind of the result, whose pieces a collection keeps; Null keeps a
// collection whole (and so refused).
template <class Operation>
IShape* Overlay(IShape* a, IShape* b, int kind, Operation operation) {
    GeosGeometry ga = Operand(a);
    GeosGeometry gb = Operand(b);
    GeosGeometry r = PiecesOfKind(Checked(operation(GeosHandle(), ga.get(), gb.get())), kind);
    return ResultShape(r.get(), DimensionOf(kind) >= 0 ? kind : KindOf(a));
}

// The geometry a shape's WKT is written from: an empty shape of a kind
// without geometry (the null shape, 9) is the empty collection.
GeosGeometry WktGeometry(IShape* shape) {
    int points = 0;
    const int kind = KindOf(shape);
    if (shape && (kind == ShapeKind::Null || kind == ShapeKind::Unmeasured) &&
        (!shape->GetPointCount(&points) || points == 0))
        return Checked(GEOSGeom_createEmptyCollection_r(GeosHandle(), GEOS_GEOMETRYCOLLECTION));
    return Operand(shape);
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
    if (!shape || !GeosAcceptsShape(shape)) throw GeosFailure{"The shape has coordinates GEOS cannot take."};
    std::vector<uint8_t> wkb;
    if (!ShapeToWkbBuffer(shape, wkb)) throw GeosFailure{"The shape has no points or no GEOS form."};
    GEOSContextHandle_t h = GeosHandle();
    WkbReader reader(GEOSWKBReader_create_r(h));
    if (!reader) throw CMemoryException();
    return Checked(GEOSWKBReader_read_r(h, reader.get(), wkb.data(), wkb.size()));
}

IShape* GeosToShape(const GEOSGeometry* geometry) {
    if (!geometry) throw CUserException();
    GEOSContextHandle_t h = GeosHandle();
    // isEmpty answers 2 when GEOS fails; only 0 lets the geometry through.
    switch (GEOSisEmpty_r(h, geometry)) {
        case 0: break;
        case 1: throw GeosFailure{"The result is empty."};
        default: FailWithGeosError();
    }
    WkbWriter writer(GEOSWKBWriter_create_r(h));
    if (!writer) throw CMemoryException();
    GEOSWKBWriter_setByteOrder_r(h, writer.get(), GEOS_WKB_NDR);
    GEOSWKBWriter_setOutputDimension_r(h, writer.get(), 2);
    size_t size = 0;
    GeosBuffer<unsigned char> bytes(GEOSWKBWriter_write_r(h, writer.get(), geometry, &size));
    if (!bytes) throw CUserException();
    CShapeImpl* shape = nullptr;
    if (!ParseWkbShape(bytes.get(), size, &shape) || !shape)
        throw GeosFailure{"The result mixes points, lines and polygons, or has no shape form."};
    return shape;
}

int ShapeBuffer(IShape* shape, double distance, IShape** result, std::string* reason) {
    return Answer(result, reason, [&] {
        if (!GeosAcceptsDistance(distance)) throw GeosFailure{"Invalid distance."};
        GeosGeometry input = Operand(shape);
        GeosGeometry buffer = Checked(GEOSBuffer_r(GeosHandle(), input.get(), distance, 18));
        return ResultShape(buffer.get(), ShapeKind::Polygon);
    });
}

int ShapeIntersection(IShape* a, IShape* b, IShape** result, std::string* reason) {
    // Where the two meet, the lower of the two dimensions.
    return Answer(result, reason, [&] {
        const int kind = DimensionOf(KindOf(a)) <= DimensionOf(KindOf(b)) ? KindOf(a) : KindOf(b);
        return Overlay(a, b, kind, GEOSIntersection_r);
    });
}

int ShapeUnion(IShape* a, IShape* b, IShape** result, std::string* reason) {
    // Shapes of two dimensions may unite into a mix, which stays refused:
    // dropping either would lose part of the union.
    return Answer(result, reason, [&] {
        const int kind = DimensionOf(KindOf(a)) == DimensionOf(KindOf(b)) ? KindOf(a) : ShapeKind::Null;
        return Overlay(a, b, kind, GEOSUnion_r);
    });
}

int ShapeDifference(IShape* a, IShape* b, IShape** result, std::string* reason) {
    return Answer(result, reason, [&] { return Overlay(a, b, KindOf(a), GEOSDifference_r); });
}

int ShapeConvexHull(IShape* shape, IShape** result, std::string* reason) {
    return Answer(result, reason, [&] {
        GeosGeometry input = Operand(shape);
        GeosGeometry hull = Checked(GEOSConvexHull_r(GeosHandle(), input.get()));
        return ResultShape(hull.get(), KindOf(shape));
    });
}

int ShapeToWktText(IShape* shape, std::string* text) {
    if (!text) return 0;
    try {
        GeosGeometry geometry = WktGeometry(shape);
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
    return Answer(result, nullptr, [&]() -> IShape* {
        if (!text) return nullptr;
        GEOSContextHandle_t h = GeosHandle();
        WktReader reader(GEOSWKTReader_create_r(h));
        if (!reader) return nullptr;
        GeosGeometry geometry = Checked(GEOSWKTReader_read_r(h, reader.get(), text));
        // Every EMPTY form is a shape of its kind without parts; the empty
        // collection is the null shape.
        return ResultShape(geometry.get(), ShapeKind::Unmeasured);
    });
}

}  // namespace korvel
