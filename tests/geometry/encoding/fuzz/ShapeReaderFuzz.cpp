// Built into the encoding tests, which replay the corpus, and into the
// libFuzzer target by build-fuzzer.sh (with KORVEL_FUZZ defined).
#include "ShapeReaderFuzz.h"

#include "geometry/encoding/ShapeData.h"
#include "geometry/encoding/WkbReader.h"
#include "geometry/encoding/WkbWriter.h"
#include "geometry/planar/Centroids.h"
#include "geometry/planar/Distances.h"
#include "geometry/planar/Measures.h"
#include "geometry/shape/ShapeRecord.h"

#include "platform/comrt/ComPtr.h"

#include <cstdlib>
#include <vector>

namespace korvel::testsupport {

namespace {

// Touches every point and measure the shape offers; any read past its
// storage is the sanitizers' to find.
void Exercise(CShapeImpl* shape) {
    DRect extent;
    // The answers of these calls are ignored because an accepted shape may be empty; what matters
    // is that each call stays within the shape's storage.
    shape->GetExtent(&extent);
    CPointFloat64 centre;
    shape->GetCenter(&centre);
    const int parts = shape->GetPartCount();
    double sum = 0;
    for (int i = 0; i < parts; ++i) {
        int n = 0;
        shape->GetPartPointCount(i, &n);
        const CPointFloat64* points = shape->GetPartPoints(i);
        // A part may give no pointer, so both the pointer and the count guard the loop.
        for (int k = 0; points && k < n; ++k) sum += points[k].x + points[k].y;
        shape->GetPartRingType(i);
    }
    int total = 0;
    shape->GetPointCount(&total);
    // The spare element keeps data() pointing at real storage when the shape has no points.
    std::vector<CPointFloat64> all(size_t(total > 0 ? total : 0) + 1);
    int copied = 0;
    shape->GetPoints(0, all.data(), total, &copied);
    // Aborting makes a broken promise as visible as a crash, in the fuzzer and in the corpus
    // replay alike.
    if (copied > total) std::abort();
    double measure = 0;
    ShapeArea(shape, &measure);
    ShapeLength(shape, &measure);
    measure = DistanceToShape({0.5, 0.5}, shape);

    std::vector<uint8_t> wkb;
    // The sizes are compared only after a successful write, since some kinds have no WKB form.
    if (ShapeToWkbBuffer(shape, wkb) && wkb.size() != WkbSize(shape)) std::abort();
    std::vector<uint8_t> blob;
    ShapeToShapeDataBytes(shape, blob);
    (void)sum;
    (void)measure;
}

}  // namespace

// Both readers get the same bytes whatever the first one answers, so an input meant for one format
// also tests how the other refuses it.
int ExerciseShapeReaders(const uint8_t* data, size_t size) {
    int accepted = 0;
    ComPtr<CShapeImpl> shape;
    if (ParseWkbShape(data, size, shape.put())) {
        Exercise(shape.get());
        ++accepted;
    }
    if (ParseShapeData(data, size, shape.put())) {
        Exercise(shape.get());
        ++accepted;
    }
    return accepted;
}

}  // namespace korvel::testsupport

#if defined(KORVEL_FUZZ)
// libFuzzer calls this for each input. The count of accepting readers is dropped, because 0 is the
// value it expects for a normal run.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    korvel::testsupport::ExerciseShapeReaders(data, size);
    return 0;
}
#endif
