// The ShapeData blob in both forms, inside VARIANT byte arrays.
#include "geometry/encoding/ShapeBlobs.h"
#include "geometry/encoding/ShapeData.h"
#include "geometry/shape/Bytes.h"
#include "geometry/shape/COnePartShape.h"
#include "geometry/shape/ShapeRecord.h"

#include "geometry/support/ShapeTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace korvel;
using namespace korvel::testsupport;

namespace {

// A byte-array VARIANT the test owns.
struct BlobVariant {
    VARIANT v;
    explicit BlobVariant(const std::vector<uint8_t>& bytes) {
        SAFEARRAY* sa = SafeArrayCreateVector(VT_UI1, 0, ULONG(bytes.size()));
        void* data = nullptr;
        SafeArrayAccessData(sa, &data);
        // An empty vector may return a null data pointer, which memcpy must not be given even for
        // zero bytes. The variant then holds an array of no elements, which is not the same as
        // VT_EMPTY.
        if (!bytes.empty()) std::memcpy(data, bytes.data(), bytes.size());
        SafeArrayUnaccessData(sa);
        VariantInit(&v);
        v.vt = VT_ARRAY | VT_UI1;
        // The variant takes over the array here, and the destructor's VariantClear frees it. An
        // array that a test stores in v by hand is released the same way.
        v.parray = sa;
    }
    BlobVariant() { VariantInit(&v); }
    ~BlobVariant() { VariantClear(&v); }
    std::vector<uint8_t> Bytes() const {
        // parray shares its storage with the variant's other values, so it may be read only once
        // the type says it is a byte array.
        if (v.vt != (VT_ARRAY | VT_UI1)) return {};
        void* data = nullptr;
        SafeArrayAccessData(v.parray, &data);
        std::vector<uint8_t> out(static_cast<uint8_t*>(data),
                                 static_cast<uint8_t*>(data) + v.parray->rgsabound[0].cElements);
        SafeArrayUnaccessData(v.parray);
        return out;
    }
};

// Two closed rings of five points, ten in all: an outer ring running clockwise and a hole running
// the other way, as shapefiles store them. Sizes and offsets below rely on these counts.
const Parts kTwoRings = {{{0, 0}, {0, 10}, {10, 10}, {10, 0}, {0, 0}}, {{2, 2}, {8, 2}, {8, 8}, {2, 8}, {2, 2}}};

ComPtr<CShapeImpl> FromShapeData(const std::vector<uint8_t>& bytes) {
    BlobVariant blob(bytes);
    ComPtr<CShapeImpl> shape;
    const int ok = ShapeFromShapeData(&blob.v, shape.put());
    // Success and a returned shape must go together, so callers can take a null result as a
    // refusal.
    EXPECT_EQ(ok == 1, bool(shape));
    return shape;
}

TEST(ShapeData, RoundTripsEveryKind) {
    struct Case {
        int kind;
        Parts parts;
        // Bytes: 4 for the code, then the content. The polygon has 32 for the box, 4 each for the
        // part and point counts, 2 x 4 for the part starts and 10 x 16 for the points, 212 in all.
        // A multipoint has no part count, hence 36 instead of 40.
        size_t size;
    } cases[] = {
        {ShapeKind::Point, {{{3, 4}}}, 4 + 16},
        {ShapeKind::Point, {}, 4},  // no point: the code alone
        {ShapeKind::MultiPoint, {{{1, 1}, {2, 2}, {3, 3}}}, 4 + 36 + 48},
        {ShapeKind::Line, {{{0, 0}, {5, 5}}, {{1, 0}, {2, 0}, {3, 0}}}, 4 + 40 + 8 + 80},
        {ShapeKind::Polygon, kTwoRings, 4 + 40 + 8 + 160},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        auto source = MakeShape(c.kind, c.parts);
        BlobVariant blob;
        ASSERT_EQ(ShapeToShapeData(source.get(), &blob.v), 1);
        const std::vector<uint8_t> bytes = blob.Bytes();
        ASSERT_EQ(bytes.size(), c.size);
        // The first word is the shapefile type code, which is numbered separately from ShapeKind
        // and has to be mapped.
        EXPECT_EQ(bytes::LoadI32(bytes.data()), ShapeKindToShpType(c.kind));
        auto back = FromShapeData(bytes);
        ASSERT_TRUE(back);
        EXPECT_EQ(back->GetShapeType(), c.kind);
        EXPECT_EQ(PartsOf(back.get()), c.kind == ShapeKind::Point && c.parts.empty() ? Parts{} : c.parts);
    }
}

TEST(ShapeData, NullShapesAreNotWritten) {
    for (int kind : {ShapeKind::Null, ShapeKind::Unmeasured}) {
        auto source = MakeShape(kind, {{{1, 1}}});
        BlobVariant blob;
        blob.v.vt = VT_I4;  // an out-parameter's stale content is overwritten
        EXPECT_EQ(ShapeToShapeData(source.get(), &blob.v), 0);
        EXPECT_EQ(blob.v.vt, VT_EMPTY);
    }
}

TEST(ShapeData, TellsTheTwoFormsApartByTheFirstWord) {
    auto source = MakeShape(ShapeKind::Polygon, kTwoRings);
    // The record content does not include the 4-byte type code: 208 bytes for these rings. Both
    // forms below put the code in front themselves.
    std::vector<uint8_t> content(ShapeRecordSize(source.get()));
    WriteShapeRecord(source.get(), content.data(), content.size());

    // A complete record: number 1, length in words, then code and content.
    std::vector<uint8_t> record = {0, 0, 0, 1, 0, 0, 0, 0, 5, 0, 0, 0};
    // The length counts 16-bit words and includes the code: (208 + 4) / 2 = 106. It is stored
    // big-endian, unlike the code after it, so the four bytes become 0, 0, 0, 106.
    const uint32_t words = uint32_t(content.size() + 4) / 2;
    record[4] = uint8_t(words >> 24);
    record[5] = uint8_t(words >> 16);
    record[6] = uint8_t(words >> 8);
    record[7] = uint8_t(words);
    record.insert(record.end(), content.begin(), content.end());
    auto complete = FromShapeData(record);
    ASSERT_TRUE(complete);
    EXPECT_EQ(complete->GetShapeType(), ShapeKind::Polygon);
    // The number 1 in the header is not carried over to the shape.
    EXPECT_EQ(complete->GetRecordNumber(), 0);
    EXPECT_EQ(PartsOf(complete.get()), kTwoRings);

    // The same content behind the little-endian code 5.
    std::vector<uint8_t> written = {5, 0, 0, 0};
    written.insert(written.end(), content.begin(), content.end());
    auto plain = FromShapeData(written);
    ASSERT_TRUE(plain);
    EXPECT_EQ(PartsOf(plain.get()), kTwoRings);

    // Bytes after a complete record are ignored; fewer than announced refuse.
    std::vector<uint8_t> longer = record;
    longer.push_back(0xEE);
    EXPECT_TRUE(FromShapeData(longer));
    // 4 and 11 end inside the 12 bytes of header and code, 12 leaves no content, and the last cut
    // is a single byte short of the announced length.
    for (size_t cut : {size_t(4), size_t(11), size_t(12), record.size() - 1}) {
        EXPECT_FALSE(FromShapeData(std::vector<uint8_t>(record.begin(), record.begin() + long(cut)))) << cut;
    }
    // A record announcing one word.
    std::vector<uint8_t> tiny = {0, 0, 0, 1, 0, 0, 0, 1, 5, 0, 0, 0};
    // One word is 2 bytes, too few even for the 4-byte code, so subtracting the code's size from
    // the length must not be allowed to wrap around.
    EXPECT_FALSE(FromShapeData(tiny));
}

// The content's own counts are checked against the blob in both forms: a
// blob that promises more than it holds is refused, not read as a shape
// without geometry.
TEST(ShapeData, RefusesContentThatPromisesMoreThanItHolds) {
    auto source = MakeShape(ShapeKind::Polygon, kTwoRings);
    std::vector<uint8_t> content(ShapeRecordSize(source.get()));
    WriteShapeRecord(source.get(), content.data(), content.size());
    // Offsets count from the start of the content, without the code: the box fills 0 to 31, the
    // part count is at 32, the point count at 36, and the two part starts at 40 and 44.
    auto patched = [&](size_t offset, int32_t value) {
        std::vector<uint8_t> c = content;
        bytes::StoreI32(c.data() + offset, value);
        return c;
    };
    auto written = [](int32_t code, const std::vector<uint8_t>& body) {
        std::vector<uint8_t> blob(4 + body.size());
        bytes::StoreI32(blob.data(), code);
        std::copy(body.begin(), body.end(), blob.begin() + 4);
        return blob;
    };
    // The announced length always matches the body given, so a refusal of this form comes from the
    // counts inside the content and not from the header.
    auto record = [](int32_t code, const std::vector<uint8_t>& body) {
        std::vector<uint8_t> blob(12 + body.size());
        blob[3] = 1;
        const uint32_t words = uint32_t(body.size() + 4) / 2;
        for (int i = 0; i < 4; ++i) blob[size_t(4 + i)] = uint8_t(words >> (24 - 8 * i));
        bytes::StoreI32(blob.data() + 8, code);
        std::copy(body.begin(), body.end(), blob.begin() + 12);
        return blob;
    };
    std::vector<uint8_t> multipoint(36 + 16, 0);
    // The count at offset 32 claims three points, 48 bytes, while just one point of 16 bytes
    // follows the 36-byte head.
    bytes::StoreI32(multipoint.data() + 32, 3);
    std::vector<uint8_t> longer = content;
    // Sixteen more bytes are the size of one point, but the count still says ten, so the tail must
    // not become an eleventh.
    longer.insert(longer.end(), 16, 0xAB);

    struct Case {
        const char* why;
        std::vector<uint8_t> blob;
        // Separates a refusal from an accepted blob without geometry; both have 0 parts.
        bool read;
        int parts;
    } cases[] = {
        {"more points than follow", written(5, patched(36, 100)), false, 0},
        {"more parts than follow", written(5, patched(32, 1000)), false, 0},
        {"a part starting past the points", written(5, patched(44, 11)), false, 0},
        {"part starts running back", written(5, patched(44, -1)), false, 0},
        {"cut inside the box", written(5, std::vector<uint8_t>(content.begin(), content.begin() + 20)), false, 0},
        {"a point of 8 bytes", written(1, std::vector<uint8_t>(8, 0)), false, 0},
        {"a multipoint of 3 holding 1", written(8, multipoint), false, 0},
        {"a whole record whose points lie", record(5, patched(36, 100)), false, 0},
        {"the code alone: no geometry", written(5, {}), true, 0},
        {"a null shape ignores what follows", written(0, content), true, 0},
        {"bytes after the points are ignored", written(5, longer), true, 2},
        {"a whole record", record(5, content), true, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        auto shape = FromShapeData(c.blob);
        ASSERT_EQ(bool(shape), c.read);
        if (shape) {
            EXPECT_EQ(shape->GetPartCount(), c.parts);
        }
    }
}

TEST(ShapeData, RefusesWhatIsNotABlob) {
    // Fewer than four bytes cannot hold the type code.
    for (size_t n = 1; n <= 3; ++n) EXPECT_FALSE(FromShapeData(std::vector<uint8_t>(n, 5))) << n;

    ComPtr<CShapeImpl> shape;
    BlobVariant empty;  // VT_EMPTY
    EXPECT_EQ(ShapeFromShapeData(&empty.v, shape.put()), 0);
    BlobVariant none(std::vector<uint8_t>{});
    EXPECT_EQ(ShapeFromShapeData(&none.v, shape.put()), 0);

    // A 4 by 4 byte array has the right element type and enough bytes, so it is the second
    // dimension that gets it refused.
    SAFEARRAYBOUND bounds[2] = {{4, 0}, {4, 0}};
    BlobVariant square;
    square.v.vt = VT_ARRAY | VT_UI1;
    square.v.parray = SafeArrayCreate(VT_UI1, 2, bounds);
    EXPECT_EQ(ShapeFromShapeData(&square.v, shape.put()), 0);
    // The same pointer went through all the refused calls and must still be null.
    EXPECT_FALSE(shape);
}

TEST(ShapeData, ReadsThroughAReferenceAndLeavesTheVariantAlone) {
    auto source = MakeShape(ShapeKind::Point, {{{7, 8}}});
    BlobVariant blob;
    ASSERT_EQ(ShapeToShapeData(source.get(), &blob.v), 1);
    VARIANT ref;
    VariantInit(&ref);
    ref.vt = VT_ARRAY | VT_UI1 | VT_BYREF;
    // The reference borrows the blob's array and owns nothing, so it is not cleared; blob must
    // outlive it.
    ref.pparray = &blob.v.parray;
    ComPtr<CShapeImpl> shape;
    ASSERT_EQ(ShapeFromShapeData(&ref, shape.put()), 1);
    EXPECT_EQ(PartsOf(shape.get()), (Parts{{{7, 8}}}));
    EXPECT_EQ(blob.v.parray->cLocks, 0u);  // unlocked again
    // Still the full 4 + 16 bytes: reading neither freed nor detached the caller's array. A lock
    // left behind would also keep VariantClear from releasing it.
    EXPECT_EQ(blob.Bytes().size(), 20u);
}

}  // namespace
