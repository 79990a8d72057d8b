/*
 * Answers whether a shape meets or lies in a region, using the point, segment and rectangle tests
 * that the concrete region supplies. Both shape tests first try to settle the answer from the
 * shape's extent and read its points only when the extent meets the region without lying inside
 * it. The points then come part by part through ReadPartPoints. An exception on the way ends as 0.
 */
#include "datasources/regions/CBaseSearchRegion.h"

#include "datasources/regions/CRingTest.h"

#include <algorithm>

namespace korvel {

// The points stay owned by the shape or by `scratch`. In the second case the next call with the
// same `scratch` may overwrite or move them, so a caller must finish with one part before reading
// the next.
bool ReadPartPoints(IShape* shape, int part, std::vector<CPointFloat64>& scratch, const CPointFloat64** points,
                    int* count) {
    int n = 0;
    if (!shape->GetPartPointCount(part, &n) || n < 0) return false;
    *count = n;
    *points = nullptr;
    // An empty part is a success with null points, so callers must look at the count before using
    // the pointer.
    if (n == 0) return true;
    if (const CPointFloat64* direct = shape->GetPartPoints(part)) {
        *points = direct;
        return true;
    }
    // Shapes that cannot hand out their storage copy it; the part's first
    // point is the sum of the earlier parts' counts.
    int first = 0;
    // With parts of 4, 3 and 5 points, part 2 starts at point 7.
    for (int i = 0; i < part; ++i) {
        int m = 0;
        if (!shape->GetPartPointCount(i, &m)) return false;
        first += m;
    }
    scratch.resize(static_cast<size_t>(n));
    int copied = 0;
    if (!shape->GetPoints(first, scratch.data(), n, &copied) || copied != n) return false;
    *points = scratch.data();
    return true;
}

// Suits regions with a single anchor, hence the ignored index. A region that raises GetAnchorCount
// has to override this too, or the same anchor is tested repeatedly.
CPointFloat64 CBaseSearchRegion::GetAnchorAt(int) {
    CPointFloat64 anchor;
    GetAnchorPoint(&anchor);
    return anchor;
}

bool CBaseSearchRegion::ReadExtent(IShape* shape, DRect* extent) {
    int points = 0;
    if (!shape || !shape->GetPointCount(&points) || points <= 0) return false;
    return shape->GetExtent(extent) && !extent->IsEmpty();
}

bool CBaseSearchRegion::IntersectsLine(IShape* shape) {
    std::vector<CPointFloat64> scratch;
    for (int part = 0, parts = shape->GetPartCount(); part < parts; ++part) {
        const CPointFloat64* points = nullptr;
        int count = 0;
        if (!ReadPartPoints(shape, part, scratch, &points, &count)) return false;
        // The bound stops at the last pair, so a part with one point or none has no segment to
        // test.
        for (int i = 0; i + 1 < count; ++i)
            if (IntersectsSegment(points[i], points[i + 1])) return true;
    }
    return false;
}

// Each ring is tried by its vertices, then against the anchors, then by its edges. A hit on a
// vertex or an edge settles the answer at once, while surrounding is normally known only after the
// last ring.
bool CBaseSearchRegion::IntersectsPolygon(IShape* shape) {
    const int parts = shape->GetPartCount();
    const int anchors = GetAnchorCount();
    // Per anchor: inside an odd number of the polygon's rings so far.
    std::vector<char> surrounded(static_cast<size_t>(std::max(anchors, 0)), 0);
    std::vector<CPointFloat64> scratch;
    const CRingTest ring(CRingTest::kBoundaryInside);
    for (int part = 0; part < parts; ++part) {
        const CPointFloat64* points = nullptr;
        int count = 0;
        if (!ReadPartPoints(shape, part, scratch, &points, &count)) return false;
        if (count == 0) continue;

        // Vertices first, in eight interleaved strides, so that a region
        // touching one end of a long ring is found without walking it all.
        const int grouped = count - count % 8;
        // For 20 points, grouped is 16 and stride 2: the first round looks at points 0, 2, 4 up to
        // 14, the second at 1, 3, 5 up to 15, and the loop after it takes 16 to 19.
        const int stride = grouped / 8;
        for (int j = 0; j < stride; ++j)
            for (int k = 0; k < 8; ++k)
                if (ContainsPoint(points[stride * k + j])) return true;
        for (int i = grouped; i < count; ++i)
            if (ContainsPoint(points[i])) return true;

        DRect ringBounds;
        ringBounds.ExtendToPoints(points, static_cast<size_t>(count));
        for (int a = 0; a < anchors; ++a) {
            const CPointFloat64 anchor = GetAnchorAt(a);
            // The bounds check spares the walk around the ring for an anchor that lies outside its
            // box.
            if (!ringBounds.ContainsPoint(anchor) || !ring.ContainsPoint(points, count, anchor)) continue;
            // Flipping keeps the parity: an anchor inside an outer ring and also inside a hole
            // goes to 1 and back to 0, so a region lying in the hole is not surrounded.
            surrounded[static_cast<size_t>(a)] ^= 1;
            // With one ring nothing later can flip the parity, so the answer is final already.
            if (parts == 1) return true;
        }

        // Edges catch a ring that passes through the region without having a vertex in it.
        for (int i = 0; i + 1 < count; ++i)
            if (IntersectsSegment(points[i], points[i + 1])) return true;
    }
    return std::find(surrounded.begin(), surrounded.end(), 1) != surrounded.end();
}

int CBaseSearchRegion::IntersectsShape(IShape* shape) {
    try {
        DRect extent;
        if (!ReadExtent(shape, &extent)) return 0;
        // The extent encloses the whole shape, so a region holding the extent holds the shape, and
        // one that misses the extent misses the shape.
        if (ContainsRect(extent)) return 1;
        if (!IntersectsRect(extent)) return 0;
        switch (shape->GetShapeType()) {
            case ShapeKind::Line: return IntersectsLine(shape) ? 1 : 0;
            case ShapeKind::Polygon: return IntersectsPolygon(shape) ? 1 : 0;
            case ShapeKind::Point:
            case ShapeKind::MultiPoint:
                return AnyShapePoint(shape, [this](const CPointFloat64& p) { return ContainsPoint(p) != 0; }) ? 1 : 0;
            default: return 0;
        }
    } catch (...) {
        return 0;
    }
}

int CBaseSearchRegion::ContainsShape(IShape* shape) {
    try {
        DRect extent;
        if (!ReadExtent(shape, &extent)) return 0;
        if (ContainsRect(extent)) return 1;
        if (!IntersectsRect(extent)) return 0;
        switch (shape->GetShapeType()) {
            case ShapeKind::Line:
            case ShapeKind::Polygon: {
                std::vector<CPointFloat64> scratch;
                for (int part = 0, parts = shape->GetPartCount(); part < parts; ++part) {
                    const CPointFloat64* points = nullptr;
                    int count = 0;
                    if (!ReadPartPoints(shape, part, scratch, &points, &count)) return 0;
                    // One segment outside the region fails the whole shape, so every part has to
                    // be read before the answer can be 1.
                    for (int i = 0; i + 1 < count; ++i)
                        if (!ContainsSegment(points[i], points[i + 1])) return 0;
                }
                return 1;
            }
            case ShapeKind::Point:
            case ShapeKind::MultiPoint:
                // This test is stricter than the one in IntersectsShape: a point exactly on a
                // disc's edge meets the disc but is not contained in it.
                return AllShapePoints(shape, [this](const CPointFloat64& p) { return ContainsPointInterior(p) != 0; })
                           ? 1
                           : 0;
            default: return 0;
        }
    } catch (...) {
        return 0;
    }
}

}  // namespace korvel
