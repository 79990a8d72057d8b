// Every IShape implementation presents the same points the same way.
#include "geometry/shape/COnePartShape.h"
#include "geometry/shape/CSinglePartOfShape.h"
#include "geometry/shape/ShapeRecord.h"

#include "geometry/support/ShapeTestSupport.h"

#include <gtest/gtest.h>

#include <functional>

using namespace korvel;
using namespace korvel::testsupport;

namespace {

// Builds the same four-point line in each of four IShape implementations and holds them all to one
// set of expectations. The table pairs a name for failure messages with a factory, and each test
// calls the factories afresh, keeps the Held for the length of the loop body and works through its
// IShape pointer. The tests cover the plain queries, copying a range of points and the bytes of
// the written record.
const Ring kLine = {{0, 0}, {3, 4}, {3, 8}, {-1, 8}};

// One-part line shapes of each implementation: counted ones by reference,
// the embedded kinds (which do not count) owned outright.
struct Held {
    // Each factory fills just one of the two members, and get() picks whichever is set. The
    // pointer it returns is borrowed and ends with the Held.
    ComPtr<IShape> counted;
    // A ComPtr could not end the life of a shape that ignores AddRef and Release, so these are
    // deleted by the unique_ptr.
    std::unique_ptr<IShape> owned;
    IShape* get() const { return counted ? counted.get() : owned.get(); }
};

struct Implementation {
    const char* name;
    std::function<Held()> make;
};

const Implementation kImplementations[] = {
    {"CGenericShape", [] { return Held{ComPtr<IShape>(MakeShape(ShapeKind::Line, {kLine}).get()), nullptr}; }},
    {"CShapeImpl",
     [] {
         ComPtr<CShapeImpl> shape(new CShapeImpl);
         // The source is a temporary that is released at the end of this statement, so the tests
         // see what the copy holds by itself.
         EXPECT_EQ(shape->CopyFrom(MakeShape(ShapeKind::Line, {kLine}).get(), 0), 1);
         // The local pointer gives up its reference on return, so the IShape pointer has to hold
         // one of its own.
         return Held{ComPtr<IShape>(shape.get()), nullptr};
     }},
    {"COnePartShape",
     [] {
         auto shape = std::make_unique<COnePartShape>(ShapeKind::Line);
         shape->SetPoints(kLine.data(), int(kLine.size()));
         return Held{nullptr, std::move(shape)};
     }},
    {"CSinglePartOfShape",
     [] {
         auto shape = std::make_unique<CSinglePartOfShape>();
         shape->SetPoints(kLine.data(), int(kLine.size()), ShapeKind::Line);
         return Held{nullptr, std::move(shape)};
     }},
};

TEST(ShapeContract, EveryImplementationPresentsTheSamePart) {
    for (const Implementation& impl : kImplementations) {
        SCOPED_TRACE(impl.name);
        const Held held = impl.make();
        IShape* shape = held.get();

        EXPECT_EQ(shape->GetShapeType(), ShapeKind::Line);
        EXPECT_EQ(shape->GetPartCount(), 1);
        int n = -1;
        EXPECT_EQ(shape->GetPartPointCount(0, &n), 1);
        EXPECT_EQ(n, 4);
        EXPECT_EQ(shape->GetPointCount(&n), 1);
        EXPECT_EQ(n, 4);
        EXPECT_EQ(PartsOf(shape), Parts{kLine});

        DRect extent;
        EXPECT_EQ(shape->GetExtent(&extent), 1);
        // The left side comes from the last point and the bottom from the first, so bounds taken
        // from the end points alone would miss the right side, 3.
        EXPECT_EQ(extent, DRect(-1, 8, 3, 0));
        EXPECT_EQ(shape->GetPartRingType(0), RingType::Unknown);

        // A non-null start value makes the nullptr below prove that the refused query clears its
        // output.
        void* other = reinterpret_cast<void*>(1);
        EXPECT_EQ(shape->QueryInterface(IID_IShape, &other), E_ABORT);
        EXPECT_EQ(other, nullptr);
    }
}

TEST(ShapeContract, GetPointsCopiesFromAnIndexUpToAMaximum) {
    struct Case {
        int first, maximum;
        // The return value and the number of points copied are separate: {3, 0} succeeds with 0
        // copied, while {4, 10} fails with 0 copied.
        int result, copied;
    } cases[] = {
        {0, 10, 1, 4},   // everything
        {2, 10, 1, 2},   // two below the total
        {1, 2, 1, 2},    // the maximum limits
        {4, 10, 0, 0},   // the total itself
        {-1, 10, 0, 0},  // before the start
        {3, 0, 1, 0},    // nothing asked
    };
    for (const Implementation& impl : kImplementations) {
        const Held held = impl.make();
        IShape* shape = held.get();
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << impl.name << " first " << c.first << " max " << c.maximum);
            // Holds the largest maximum in the table, 10; a case with a higher one needs a larger
            // buffer.
            CPointFloat64 buffer[10];
            int copied = -1;
            EXPECT_EQ(shape->GetPoints(c.first, buffer, c.maximum, &copied), c.result);
            EXPECT_EQ(copied, c.copied);
            // For first = 2 the copied points 0 and 1 are compared with kLine[2] and kLine[3].
            for (int i = 0; i < copied; ++i) EXPECT_EQ(buffer[i], kLine[size_t(c.first + i)]);
        }
    }
}

TEST(ShapeContract, EveryImplementationWritesTheSameRecord) {
    std::vector<uint8_t> expected;
    for (const Implementation& impl : kImplementations) {
        SCOPED_TRACE(impl.name);
        const Held held = impl.make();
        IShape* shape = held.get();
        std::vector<uint8_t> record(ShapeRecordSize(shape));
        // 40 + 4 + 64 = 108 bytes, the last term being two doubles for each of the four points.
        // Stopping here keeps a wrong size from reaching the writer.
        ASSERT_EQ(record.size(), 40u + 4 + 16 * 4);
        WriteShapeRecord(shape, record.data(), record.size());
        // The first implementation supplies the reference bytes that the later ones have to match.
        if (expected.empty()) expected = record;
        EXPECT_EQ(record, expected);
    }
}

}  // namespace
