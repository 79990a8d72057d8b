/*
 * Pairs up the segments of two shapes and gathers their contacts into one multipoint. Each shape
 * is first flattened into runs that borrow its point arrays, so both shapes must stay alive and
 * unchanged during the call. Every segment of A is then checked against the bounds of each run of
 * B, and only runs that pass have their segments tested one by one.
 */
#include "geometry/planar/ShapeCrossings.h"

#include "geometry/planar/SegmentIntersection.h"
#include "geometry/shape/CGenericShape.h"

#include <exception>
#include <memory>
#include <vector>

namespace korvel {

namespace {

// The parts of a shape as segment runs, with bounds to skip whole parts.
struct SegmentRun {
    const CPointFloat64* points;
    int count;  // points; count − 1 segments, or one for a lone point
    DRect bounds;
};

std::vector<SegmentRun> SegmentRuns(IShape* shape) {
    std::vector<SegmentRun> runs;
    int total = 0;
    shape->GetPointCount(&total);
    const int parts = shape->GetPartCount();
    for (int i = 0; i < parts; ++i) {
        int n = 0;
        if (!shape->GetPartPointCount(i, &n) || n <= 0) continue;
        const CPointFloat64* points = shape->GetPartPoints(i);
        if (!points) continue;
        // A lone point counts only when it is the whole shape, which lets a point be tested
        // against a line.
        if (n == 1 && total != 1) continue;
        SegmentRun run{points, n, DRect()};
        run.bounds.ExtendToPoints(points, size_t(n));
        runs.push_back(run);
    }
    return runs;
}

// Segment k of a run: (k, k + 1), or the zero-length segment of a lone point.
int SegmentCount(const SegmentRun& run) { return run.count == 1 ? 1 : run.count - 1; }
// For a lone point this returns the point itself, so start and end coincide.
const CPointFloat64& SegmentEnd(const SegmentRun& run, int k) { return run.points[run.count == 1 ? 0 : k + 1]; }

}  // namespace

int ShapeCrossings(IShape* a, IShape* b, IShape** crossings) {
    *crossings = nullptr;
    try {
        const std::vector<SegmentRun> runsA = SegmentRuns(a);
        const std::vector<SegmentRun> runsB = SegmentRuns(b);
        std::unique_ptr<CGenericShape> found;
        for (const SegmentRun& ra : runsA) {
            for (int i = 0; i < SegmentCount(ra); ++i) {
                const CPointFloat64& a1 = ra.points[i];
                const CPointFloat64& a2 = SegmentEnd(ra, i);
                DRect segmentBounds;
                segmentBounds.ExtendToPoint(a1);
                segmentBounds.ExtendToPoint(a2);
                for (const SegmentRun& rb : runsB) {
                    if (!RectsIntersect(segmentBounds, rb.bounds)) continue;
                    for (int k = 0; k < SegmentCount(rb); ++k) {
                        CPointFloat64 at;
                        if (!SegmentsMeet(a1, a2, rb.points[k], SegmentEnd(rb, k), &at)) continue;
                        // Created at the first contact, so a null `found` after the loops means
                        // nothing met.
                        if (!found) {
                            found = std::make_unique<CGenericShape>(ShapeKind::MultiPoint);
                            found->AddPart();
                        }
                        // Two lines that cross at a vertex of both add that point four times, once
                        // for each pair of touching segments.
                        found->AddPoint(at);
                    }
                }
            }
        }
        if (!found) return 0;
        // The reference is taken before ownership leaves the unique_ptr; until then an exception
        // destroys the partial result and `crossings` stays null.
        found->AddRef();
        *crossings = found.release();
        return 1;
    } catch (const std::exception&) {
        return 0;
    }
}

}  // namespace korvel
