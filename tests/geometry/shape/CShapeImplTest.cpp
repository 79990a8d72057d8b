// Shapes stored as shapefile records: reading, guarding against corrupt
// records, copying, and real files.
#include "geometry/common/Exceptions.h"
#include "geometry/shape/Bytes.h"
#include "geometry/shape/CSinglePartOfShape.h"
#include "geometry/shape/ShapeRecord.h"

#include "geometry/support/ShapeTestSupport.h"
#include "support/TestData.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>

using namespace korvel;
using namespace korvel::testsupport;

namespace {

void PutI32(std::vector<uint8_t>& out, int32_t v) {
    // The value goes through a local buffer because the end of the vector may lie at an address
    // not aligned for the type.
    uint8_t b[4];
    bytes::StoreI32(b, v);
    out.insert(out.end(), b, b + 4);
}
// Swapping the bytes first lets the same store routine produce the opposite byte order, which the
// record head needs.
void PutI32BE(std::vector<uint8_t>& out, int32_t v) { PutI32(out, int32_t(__builtin_bswap32(uint32_t(v)))); }
void PutF64(std::vector<uint8_t>& out, double v) {
    uint8_t b[8];
    bytes::StoreF64(b, v);
    out.insert(out.end(), b, b + 8);
}

// Record content of a line or polygon, box from the points.
std::vector<uint8_t> PolyContent(const Parts& parts) {
    // The layout built here is what the byte offsets in later tests refer to: box at 0, part count
    // at 32, point count at 36, part starts from 40, then the points. Two parts put the points at
    // 48, three parts at 52.
    DRect box;
    int n = 0;
    for (const Ring& r : parts) {
        box.ExtendToPoints(r.data(), r.size());
        n += int(r.size());
    }
    std::vector<uint8_t> out;
    // The content stores the box as xmin, ymin, xmax, ymax, whereas DRect's constructor takes
    // left, top, right, bottom. Mixing up the two orders swaps the y values.
    for (double v : {box.xmin, box.ymin, box.xmax, box.ymax}) PutF64(out, v);
    PutI32(out, int(parts.size()));
    PutI32(out, n);
    // Part starts are point indexes, not byte offsets, and count across the whole record. Parts of
    // 2, 3 and 2 points start at 0, 2 and 5.
    int start = 0;
    for (const Ring& r : parts) {
        PutI32(out, start);
        start += int(r.size());
    }
    for (const Ring& r : parts)
        for (const CPointFloat64& p : r) {
            PutF64(out, p.x);
            PutF64(out, p.y);
        }
    return out;
}

// A whole .shp record: number and length in words big-endian, then the type.
std::vector<uint8_t> Record(int32_t number, int32_t code, const std::vector<uint8_t>& content,
                            int32_t announcedWords = INT32_MIN) {
    std::vector<uint8_t> out;
    PutI32BE(out, number);
    // The length counts 16-bit words and covers the 4-byte type but not the 8-byte head. Two rings
    // of five points make 208 bytes of content, so (208 + 4) / 2 = 106 words. INT32_MIN stands for
    // no override, which leaves 0 and negative lengths free for tests that announce a false one.
    PutI32BE(out, announcedWords != INT32_MIN ? announcedWords : int32_t(content.size() + 4) / 2);
    PutI32(out, code);
    out.insert(out.end(), content.begin(), content.end());
    return out;
}

// The outer ring runs clockwise and the inner one counter-clockwise, both closed by repeating the
// first point.
const Parts kTwoRings = {{{0, 0}, {0, 10}, {10, 10}, {10, 0}, {0, 0}}, {{2, 2}, {8, 2}, {8, 8}, {2, 8}, {2, 2}}};
// An odd part count leaves the points at an offset that is not a multiple of 8, which the
// alignment tests depend on.
const Parts kThreeParts = {{{0, 0}, {1, 1}}, {{2, 2}, {3, 3}, {4, 4}}, {{5, 5}, {6, 6}}};

TEST(CShapeImpl, ReadsARecordWithoutRingTypes) {
    MemoryFile file(Record(7, 5, PolyContent(kTwoRings)));
    ComPtr<CShapeImpl> shape(new CShapeImpl);
    EXPECT_EQ(shape->ReadRecord(&file), 1);
    EXPECT_EQ(shape->GetShapeType(), ShapeKind::Polygon);
    // Records are numbered from 1 in the file and from 0 in the shape.
    EXPECT_EQ(shape->GetRecordNumber(), 6);
    EXPECT_EQ(PartsOf(shape.get()), kTwoRings);
    // The record carries no ring types, so each part reports 0 until a type is set.
    EXPECT_EQ(RingTypesOf(shape.get()), (std::vector<int>{0, 0}));
    DRect extent;
    EXPECT_EQ(shape->GetExtent(&extent), 1);
    EXPECT_EQ(extent, DRect(0, 10, 10, 0));
    // The read must consume the record exactly, or the next one would start at the wrong byte.
    EXPECT_TRUE(file.AtEnd());
}

// A cursor reads every record into one shape, which reuses the memory of
// the records before: each read must still show exactly its own record,
// aligned, whatever the sizes and part counts that came before.
TEST(CShapeImpl, RecordAfterRecordIntoOneShape) {
    Ring long_ring;
    for (int i = 0; i < 500; ++i) long_ring.push_back(CPointFloat64{double(i), double(i % 7)});
    const Parts large = {long_ring, long_ring};
    // The order goes from large to small and back, and switches between two and three parts. The
    // points therefore move between offsets 48 and 52, so a shift that aligned one record is wrong
    // for the next.
    const Parts sequence[] = {large, kTwoRings, kThreeParts, large, kTwoRings, large, kThreeParts};
    std::vector<uint8_t> bytes;
    for (int i = 0; i < int(std::size(sequence)); ++i) {
        const std::vector<uint8_t> record = Record(i + 1, 5, PolyContent(sequence[i]));
        bytes.insert(bytes.end(), record.begin(), record.end());
    }
    MemoryFile file(bytes);
    ComPtr<CShapeImpl> shape(new CShapeImpl);
    for (int i = 0; i < int(std::size(sequence)); ++i) {
        SCOPED_TRACE(i);
        // A failed read ends the test here, as the records after it could not be located in the
        // stream.
        ASSERT_EQ(shape->ReadRecord(&file), 1);
        EXPECT_EQ(shape->GetRecordNumber(), i);
        EXPECT_EQ(PartsOf(shape.get()), sequence[i]);
        for (int part = 0; part < shape->GetPartCount(); ++part)
            EXPECT_EQ(reinterpret_cast<uintptr_t>(shape->GetPartPoints(part)) % alignof(double), 0u);
    }
    EXPECT_TRUE(file.AtEnd());
}

// Every draw reads through a new cursor and shape: the blocks a finished
// shape read into serve the next shape of the thread, which still shows
// exactly its own records (never bytes left from the larger ones before).
TEST(CShapeImpl, ANewShapeReadsIntoTheBlocksOfAFinishedOne) {
    Ring ring;
    for (int i = 0; i < 4000; ++i) ring.push_back(CPointFloat64{double(i), double(i % 11)});
    const Parts large = {ring, ring};
    // Small records sit between the large ones so that leftovers of a large record would show up
    // in a small one. Each large record holds 8000 points, 128048 bytes of content.
    const Parts sequence[] = {kTwoRings, large, kThreeParts, large};
    std::vector<uint8_t> bytes;
    for (int i = 0; i < int(std::size(sequence)); ++i) {
        const std::vector<uint8_t> record = Record(i + 1, 5, PolyContent(sequence[i]));
        bytes.insert(bytes.end(), record.begin(), record.end());
    }
    std::vector<const uint8_t*> firstPass;
    // The first pass warms up, the second notes the addresses and the third compares its own with
    // them.
    for (int pass = 0; pass < 3; ++pass) {
        SCOPED_TRACE(pass);
        MemoryFile file(bytes);
        // The shape is released at the end of each pass, before the next pass creates its own.
        // Moving it out of the loop would mean that no finished shape ever gives up its blocks.
        ComPtr<CShapeImpl> shape(new CShapeImpl);
        // These addresses outlive the shape they came from. They may be compared but not read
        // through.
        std::vector<const uint8_t*> contents;
        for (int i = 0; i < int(std::size(sequence)); ++i) {
            ASSERT_EQ(shape->ReadRecord(&file), 1);
            EXPECT_EQ(PartsOf(shape.get()), sequence[i]) << i;
            EXPECT_EQ(reinterpret_cast<uintptr_t>(shape->GetPartPoints(0)) % alignof(double), 0u) << i;
            contents.push_back(shape->GetContent());
        }
        // Once warm, the large records land in the blocks of the shape
        // before (a block is at most 8 bytes off for alignment).
        if (pass == 1) firstPass = contents;
        if (pass == 2) {
            // Indexes 1 and 3 are the large records. Either may land in any block of the earlier
            // pass, so each is compared with all the addresses noted there.
            for (int i : {1, 3}) {
                bool reused = false;
                for (const uint8_t* before : firstPass)
                    reused = reused || (contents[size_t(i)] >= before - 8 && contents[size_t(i)] <= before + 8);
                EXPECT_TRUE(reused) << i;
            }
        }
    }
}

// A shape reading its first record may be kept by the host for long: it
// never takes a parked block far larger than its record.
TEST(CShapeImpl, AFirstSmallRecordTakesNoLargeParkedBlock) {
    Ring ring;
    for (int i = 0; i < 4000; ++i) ring.push_back(CPointFloat64{double(i), double(i % 13)});
    // One part of 4000 points makes 64044 bytes of content, against 208 for the small record.
    const std::vector<uint8_t> large = Record(1, 5, PolyContent({ring}));
    const std::vector<uint8_t> small = Record(2, 5, PolyContent(kTwoRings));
    std::vector<uint8_t> bytes = large;
    bytes.insert(bytes.end(), large.begin(), large.end());
    // Start and length of each large content, kept only for the address comparison at the end; the
    // memory is no longer the cursor's by then.
    std::vector<std::pair<const uint8_t*, size_t>> largeBlocks;
    {
        MemoryFile file(bytes);
        // The inner scope matters: the cursor must be gone before the kept shape reads, otherwise
        // its blocks would still be in use and the check would pass without testing anything.
        ComPtr<CShapeImpl> cursor(new CShapeImpl);
        for (int i = 0; i < 2; ++i) {
            ASSERT_EQ(cursor->ReadRecord(&file), 1);
            largeBlocks.emplace_back(cursor->GetContent(), cursor->GetContentLength());
        }
    }
    MemoryFile file(small);
    ComPtr<CShapeImpl> kept(new CShapeImpl);
    ASSERT_EQ(kept->ReadRecord(&file), 1);
    EXPECT_EQ(PartsOf(kept.get()), kTwoRings);
    // The small content must start in neither range. The 8 bytes in front allow for a block whose
    // content was shifted for alignment.
    for (const auto& [start, length] : largeBlocks)
        EXPECT_FALSE(kept->GetContent() >= start - 8 && kept->GetContent() < start + length);
}

TEST(CShapeImpl, PointBlocksAreAlignedWhateverThePartCount) {
    // Three parts put the points at offset 52 of the content.
    MemoryFile file(Record(1, 3, PolyContent(kThreeParts)));
    ComPtr<CShapeImpl> shape(new CShapeImpl);
    shape->ReadRecord(&file);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(reinterpret_cast<uintptr_t>(shape->GetPartPoints(i)) % alignof(double), 0u) << i;
    EXPECT_EQ(PartsOf(shape.get()), kThreeParts);

    // Content handed over at an odd address is copied into aligned storage.
    std::vector<uint8_t> content = PolyContent(kThreeParts);
    auto block = std::make_unique<uint8_t[]>(content.size() + 1);
    std::memcpy(block.get(), content.data(), content.size());
    shape->SetData(ShapeKind::Line, 0, block.get(), content.size());
    EXPECT_EQ(PartsOf(shape.get()), kThreeParts);
}

TEST(CShapeImpl, RefusesTruncatedAndLyingRecords) {
    // The whole record is 220 bytes: 8 of head, 4 of type and 208 of content. The head case cuts
    // inside the type, and a length of one word is 2 bytes, too short for the type alone. The two
    // huge lengths, given in words, come to twice as many bytes, and the larger no longer fits a
    // signed 32-bit byte count.
    const std::vector<uint8_t> content = PolyContent(kTwoRings);
    const std::vector<uint8_t> whole = Record(3, 5, content);
    struct Case {
        const char* why;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"head cut short", std::vector<uint8_t>(whole.begin(), whole.begin() + 11)},
        {"content cut short", std::vector<uint8_t>(whole.begin(), whole.end() - 1)},
        {"length of no words", Record(3, 5, content, 0)},
        {"length of one word", Record(3, 5, content, 1)},
        {"negative length", Record(3, 5, content, -8)},
        {"length of 4 GB with a few bytes", Record(3, 5, content, 0x7FFFFFFF)},
        {"length of 16 MB with a few bytes", Record(3, 5, content, 8 << 20)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        MemoryFile good(whole);
        ComPtr<CShapeImpl> shape(new CShapeImpl);
        // A good record is read first so that there is something to lose: a refused read must
        // leave both geometry and record number alone.
        shape->ReadRecord(&good);
        MemoryFile file(c.bytes);
        try {
            shape->ReadRecord(&file);
            // Records a failure without leaving the test, so the checks on the kept shape still
            // run. An exception of another type is not caught here and fails the test as well.
            ADD_FAILURE() << "read";
        } catch (const CArchiveException& e) {
            EXPECT_EQ(e.Cause(), CArchiveException::badFormat);
        }
        // The shape read before is left as it was.
        EXPECT_EQ(PartsOf(shape.get()), kTwoRings);
        EXPECT_EQ(shape->GetRecordNumber(), 2);
    }
}

TEST(CShapeImpl, NullRecordOfTwoWordsHasNoGeometry) {
    // With empty content the length works out as (0 + 4) / 2 = 2 words, just the type code. That
    // is the shortest length a record can have, and it reads successfully.
    MemoryFile file(Record(1, 0, {}));
    ComPtr<CShapeImpl> shape(new CShapeImpl);
    EXPECT_EQ(shape->ReadRecord(&file), 1);
    EXPECT_EQ(shape->GetShapeType(), ShapeKind::Null);
    EXPECT_EQ(shape->GetPartCount(), 0);
    // Starts out filled to show that GetExtent clears the box even when it returns 0.
    DRect extent(3, 3, 3, 3);
    EXPECT_EQ(shape->GetExtent(&extent), 0);
    EXPECT_TRUE(extent.IsEmpty());
    CPointFloat64 centre;
    EXPECT_EQ(shape->GetCenter(&centre), 0);
}

TEST(CShapeImpl, ContentThatAnnouncesMoreThanItHoldsActsAsAbsent) {
    const std::vector<uint8_t> good = PolyContent(kThreeParts);
    // Each case changes one number in a fresh copy of a valid content with 7 points and part
    // starts 0, 2, 5. Offset 36 holds the point count, so 8 claims one point too many; offset 48
    // holds the third start, so 1 puts it before the second start, 2.
    auto patched = [&](size_t offset, int32_t value) {
        std::vector<uint8_t> c = good;
        bytes::StoreI32(c.data() + offset, value);
        return c;
    };
    std::vector<uint8_t> multipoint;
    for (int i = 0; i < 4; ++i) PutF64(multipoint, 0);
    // Three announced points need 36 + 48 = 84 bytes, but only one follows, which makes 52.
    PutI32(multipoint, 3);
    PutF64(multipoint, 1);
    PutF64(multipoint, 2);
    struct Case {
        const char* why;
        int kind;
        std::vector<uint8_t> content;
    } cases[] = {
        {"points beyond the content", ShapeKind::Line, patched(36, 8)},
        {"parts beyond the content", ShapeKind::Line, patched(32, 1000)},
        {"negative part count", ShapeKind::Line, patched(32, -1)},
        {"negative point count", ShapeKind::Line, patched(36, -2)},
        {"part start beyond the points", ShapeKind::Line, patched(44, 8)},
        {"part starts going back", ShapeKind::Line, patched(48, 1)},
        {"negative part start", ShapeKind::Line, patched(40, -1)},
        {"shorter than the counts", ShapeKind::Polygon, std::vector<uint8_t>(good.begin(), good.begin() + 39)},
        {"multipoint of 3 holding 1", ShapeKind::MultiPoint, multipoint},
        {"point of 8 bytes", ShapeKind::Point, std::vector<uint8_t>(8, 0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        ComPtr<CShapeImpl> shape(new CShapeImpl);
        // SetData accepts the content; the false counts show only through the accessors, which
        // answer as if there were no geometry. Callers cannot take its return value as proof of
        // usable points.
        ASSERT_EQ(shape->SetData(c.kind, 0, c.content.data(), c.content.size()), 1);
        EXPECT_EQ(shape->GetPartCount(), 0);
        // Set to -1 so that the 0 expected below must have been written by GetPointCount.
        int n = -1;
        shape->GetPointCount(&n);
        EXPECT_EQ(n, 0);
        EXPECT_EQ(shape->GetPartPointCount(0, &n), 0);
        EXPECT_EQ(shape->GetPartPoints(0), nullptr);
        DRect extent;
        EXPECT_EQ(shape->GetExtent(&extent), 0);
        // With no usable geometry there is no box to change, so setting one is refused.
        EXPECT_EQ(shape->SetExtent(DRect(0, 1, 1, 0)), 0);
        CPointFloat64 buffer[4];
        EXPECT_EQ(shape->GetPoints(0, buffer, 4, &n), 0);
    }
}

TEST(CShapeImpl, PointAndMultipointContent) {
    ComPtr<CShapeImpl> shape(new CShapeImpl);
    // Point content is just x and y, 16 bytes without a box, so the extent is the point itself
    // with no width or height.
    std::vector<uint8_t> point;
    PutF64(point, 3);
    PutF64(point, -4);
    shape->SetData(ShapeKind::Point, 0, point.data(), point.size());
    DRect extent;
    EXPECT_EQ(shape->GetExtent(&extent), 1);
    EXPECT_EQ(extent, DRect(3, -4, 3, -4));
    EXPECT_EQ(shape->SetExtent(DRect(0, 1, 1, 0)), 0);  // a point keeps no box
    EXPECT_EQ(PartsOf(shape.get()), (Parts{{{3, -4}}}));

    std::vector<uint8_t> multipoint;
    for (double v : {1.0, 2.0, 5.0, 6.0}) PutF64(multipoint, v);
    // The count follows the box directly and there is no table of part starts; all the points form
    // one part.
    PutI32(multipoint, 2);
    for (double v : {1.0, 6.0, 5.0, 2.0}) PutF64(multipoint, v);
    shape->SetData(ShapeKind::MultiPoint, 4, multipoint.data(), multipoint.size());
    EXPECT_EQ(shape->GetPartCount(), 1);
    int n = 0;
    EXPECT_EQ(shape->GetPartPointCount(0, &n), 1);
    EXPECT_EQ(n, 2);
    shape->GetExtent(&extent);
    // The stored box 1, 2, 5, 6 comes back as left 1, top 6, right 5, bottom 2, and its middle is
    // ((1 + 5) / 2, (2 + 6) / 2) = (3, 4).
    EXPECT_EQ(extent, DRect(1, 6, 5, 2));
    CPointFloat64 centre;
    EXPECT_EQ(shape->GetCenter(&centre), 1);
    EXPECT_EQ(centre, (CPointFloat64{3, 4}));
}

TEST(CShapeImpl, RingTypesAndExtentCanBeSet) {
    ComPtr<CShapeImpl> shape(new CShapeImpl);
    const std::vector<uint8_t> content = PolyContent(kThreeParts);
    shape->SetData(ShapeKind::Polygon, 0, content.data(), content.size());
    // Once one part is marked 1, the others read as 2, not as the 0 seen after reading a record.
    shape->SetPartRingType(1, 1);
    EXPECT_EQ(RingTypesOf(shape.get()), (std::vector<int>{2, 1, 2}));
    // An index past the last part is ignored when setting and answers 0 when asked.
    shape->SetPartRingType(3, 1);  // no such part
    EXPECT_EQ(shape->GetPartRingType(3), 0);

    // The box is taken as given, even though the points reach (6, 6) and lie mostly outside it.
    // Only RecomputeExtent goes back to the points.
    shape->SetExtent(DRect(-1, 1, 1, -1));
    DRect extent;
    shape->GetExtent(&extent);
    EXPECT_EQ(extent, DRect(-1, 1, 1, -1));
    shape->RecomputeExtent();
    shape->GetExtent(&extent);
    EXPECT_EQ(extent, DRect(0, 6, 6, 0));
}

TEST(CShapeImpl, CopyFromRefusesWhatCannotBeEncoded) {
    ComPtr<CShapeImpl> shape(new CShapeImpl);
    const std::vector<uint8_t> content = PolyContent(kTwoRings);
    // Record number 5 differs from the 9 passed to the refused copies, so a copy that changed the
    // number before failing would be noticed.
    shape->SetData(ShapeKind::Polygon, 5, content.data(), content.size());

    for (int kind : {ShapeKind::Null, ShapeKind::Unmeasured}) {
        auto source = MakeShape(kind, {{{1, 1}, {2, 2}}});
        EXPECT_EQ(shape->CopyFrom(source.get(), 9), 0) << kind;
    }
    // A part that claims points but hands none out.
    struct Liar : CSinglePartOfShape {
        const CPointFloat64* GetPartPoints(int) override { return nullptr; }
    } liar;
    const Ring two = {{0, 0}, {1, 1}};
    liar.SetPoints(two.data(), 2, ShapeKind::Line);
    EXPECT_EQ(shape->CopyFrom(&liar, 9), 0);

    EXPECT_EQ(shape->GetShapeType(), ShapeKind::Polygon);
    EXPECT_EQ(shape->GetRecordNumber(), 5);
    EXPECT_EQ(PartsOf(shape.get()), kTwoRings);

    // A point shape without a point copies as a point without content.
    auto empty = MakeShape(ShapeKind::Point, {});
    // Unlike the refused sources, this one succeeds and replaces the polygon, leaving a shape with
    // a kind but no parts.
    EXPECT_EQ(shape->CopyFrom(empty.get(), 1), 1);
    EXPECT_EQ(shape->GetShapeType(), ShapeKind::Point);
    EXPECT_EQ(shape->GetPartCount(), 0);
}

TEST(ShapeRecord, TypeCodesAndKinds) {
    // The plain, Z and M codes of a type share one kind, for example 5, 15 and 25 all give 2.
    // Null, multipatch and unknown codes give -1.
    struct Case {
        int code, kind;
    } cases[] = {{0, -1}, {1, 0}, {11, 0}, {21, 0}, {3, 1}, {13, 1}, {23, 1}, {5, 2}, {15, 2}, {25, 2},
                 {8, 3}, {18, 3}, {28, 3}, {31, -1}, {2, -1}, {-5, -1}};
    for (const Case& c : cases) EXPECT_EQ(ShpTypeToShapeKind(c.code), c.kind) << c.code;
    // Going back yields only the plain codes, so Z and M are lost. Kinds without a code of their
    // own fall back to 1, so a null record's code 0 becomes -1 and then 1, not 0 again.
    struct Back {
        int kind, code;
    } back[] = {{-1, 1}, {0, 1}, {1, 3}, {2, 5}, {3, 8}, {9, 1}};
    for (const Back& b : back) EXPECT_EQ(ShapeKindToShpType(b.kind), b.code) << b.kind;
}

// Every record of the real files reads, numbers itself, and writes back to
// the very content bytes it was read from (XY part of Z records).
TEST(CShapeImpl, RealShapefilesReadAndWriteBackByteForByte) {
    // A record count of 0 means the number is not checked, only the kind and the bytes of whatever
    // is there.
    struct File {
        const char* path;
        size_t records;
        int kind;
    } files[] = {
        {kNcShp, 100, ShapeKind::Polygon},
        {kNaturalEarthShp, 177, ShapeKind::Polygon},
        {"python3-geopandas/naturalearth_cities/naturalearth_cities.shp", 0, ShapeKind::Point},
        {"r-cran-sf/storms_xyz.shp", 0, ShapeKind::Line},
        {"r-cran-sf/storms_xyzm.shp", 0, ShapeKind::Line},
    };
    int checked = 0;
    for (const File& f : files) {
        const auto path = TestDataFile(f.path);
        // Missing files are passed over one by one. The test reports itself as skipped only if not
        // a single record was checked.
        if (path.empty()) continue;
        SCOPED_TRACE(f.path);
        const auto shapes = ReadShapefile(path);
        if (f.records) {
            EXPECT_EQ(shapes.size(), f.records);
        }
        for (size_t i = 0; i < shapes.size(); ++i) {
            CShapeImpl* shape = shapes[i].get();
            ASSERT_EQ(shape->GetShapeType(), f.kind) << i;
            EXPECT_EQ(shape->GetRecordNumber(), int(i));
            ComPtr<CShapeImpl> copy(new CShapeImpl);
            ASSERT_EQ(copy->CopyFrom(shape, int(i)), 1) << i;
            // The copy may be shorter, because a Z record keeps its extra values after the XY
            // part. The assertion also keeps the comparison below from reading past the end of the
            // source.
            ASSERT_LE(copy->GetContentLength(), shape->GetContentLength());
            // Comparing raw bytes over the copy's length covers the box, counts, part starts and
            // points bit for bit, so a box recomputed with even a tiny difference would fail.
            EXPECT_EQ(0, std::memcmp(copy->GetContent(), shape->GetContent(), copy->GetContentLength())) << i;
            ++checked;
        }
    }
    if (checked == 0) KORVEL_DATA_SKIP() << "KORVEL_TEST_DATA not available";
}

}  // namespace
