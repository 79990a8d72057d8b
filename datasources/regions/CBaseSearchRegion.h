// The common base of the simple search regions: reference counting, and the
// shape tests built from the region's segment and point tests.
#ifndef KORVEL_DATASOURCES_REGIONS_CBASESEARCHREGION_H
#define KORVEL_DATASOURCES_REGIONS_CBASESEARCHREGION_H

#include "datasources/ISearchRegion.h"
#include "platform/comrt/InternalObject.h"

#include <vector>

namespace korvel {

// Counting shared by every region: starts at 0, deletes itself at 0, hands
// out no interface.
using CCountedSearchRegion = CInternalObject<ISearchRegion>;

class CBaseSearchRegion : public CCountedSearchRegion {
public:
    // A shape meets the region when the region holds the shape's extent, or
    // when the extent meets the region and: a line has a segment meeting it;
    // a polygon has a vertex in it, a ring crossing it, or surrounds one of
    // the region's anchor points (inside an odd number of its rings); a point
    // or multipoint has a point in it. Shapes without points, and other
    // kinds, do not meet it.
    int IntersectsShape(IShape* shape) override;
    // Lines and polygons: every segment lies in the region. Points and
    // multipoints: every point lies strictly inside. After the same extent
    // test as IntersectsShape.
    int ContainsShape(IShape* shape) override;

    virtual int IntersectsSegment(const CPointFloat64& p, const CPointFloat64& q) = 0;
    virtual int ContainsSegment(const CPointFloat64& p, const CPointFloat64& q) = 0;
    // A point lying in every non-empty region of this kind.
    virtual int GetAnchorPoint(CPointFloat64* point) = 0;
    virtual int IsConvex() = 0;

protected:
    // The points a polygon must surround to meet the region without touching
    // it. A connected region needs one; a point set needs all of its points.
    virtual int GetAnchorCount() { return 1; }
    virtual CPointFloat64 GetAnchorAt(int index);

    // Whether the shape has points, and its extent.
    static bool ReadExtent(IShape* shape, DRect* extent);
    bool IntersectsLine(IShape* shape);
    bool IntersectsPolygon(IShape* shape);
};

// The points of one part of a shape: straight from the shape when it hands
// them out, else copied into `scratch`. False when the part cannot be read.
bool ReadPartPoints(IShape* shape, int part, std::vector<CPointFloat64>& scratch, const CPointFloat64** points,
                    int* count);

// Hands each part's points and count to `visit` in order while it answers
// true. False when a part cannot be read or `visit` answered false.
template <class Visit>
bool EachShapePart(IShape* shape, Visit&& visit) {
    std::vector<CPointFloat64> scratch;
    for (int part = 0, parts = shape->GetPartCount(); part < parts; ++part) {
        const CPointFloat64* points = nullptr;
        int count = 0;
        if (!ReadPartPoints(shape, part, scratch, &points, &count) || !visit(points, count)) return false;
    }
    return true;
}

// Every point of the shape passes `test`; false without points or when a
// part cannot be read.
template <class Test>
bool AllShapePoints(IShape* shape, Test&& test) {
    std::vector<CPointFloat64> scratch;
    bool any = false;
    for (int part = 0, parts = shape->GetPartCount(); part < parts; ++part) {
        const CPointFloat64* points = nullptr;
        int count = 0;
        if (!ReadPartPoints(shape, part, scratch, &points, &count)) return false;
        for (int i = 0; i < count; ++i) {
            if (!test(points[i])) return false;
            any = true;
        }
    }
    return any;
}

// Some point of the shape passes `test`.
template <class Test>
bool AnyShapePoint(IShape* shape, Test&& test) {
    std::vector<CPointFloat64> scratch;
    for (int part = 0, parts = shape->GetPartCount(); part < parts; ++part) {
        const CPointFloat64* points = nullptr;
        int count = 0;
        if (!ReadPartPoints(shape, part, scratch, &points, &count)) return false;
        for (int i = 0; i < count; ++i)
            if (test(points[i])) return true;
    }
    return false;
}

}  // namespace korvel

#endif
