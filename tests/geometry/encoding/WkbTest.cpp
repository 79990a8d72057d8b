// WKB written and read: element layouts, ring grouping, byte orders, and
// blobs that announce more than they hold.
#include "geometry/encoding/ShapeBlobs.h"
#include "geometry/encoding/WkbReader.h"
#include "geometry/encoding/WkbWriter.h"
#include "geometry/planar/Measures.h"

#include "geometry/support/GeosOracle.h"
#include "geometry/support/ShapeTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <limits>
#include <memory>

using namespace korvel;
using namespace korvel::testsupport;

namespace {

// Builds WKB by hand in either byte order.
class WkbBuilder {
public:
    // The order chosen here holds for the whole blob: Header, U32 and F64 all read big_, so one
    // builder cannot mix byte orders between nested elements.
    explicit WkbBuilder(bool bigEndian) : big_(bigEndian) {}

    // Writes the five bytes that open a WKB element: the order mark (0 for big-endian, 1 for
    // little-endian), then the type. Elements nested in a multi type have such a header of their
    // own, so chains call this again for each of them.
    WkbBuilder& Header(uint32_t type) {
        bytes_.push_back(big_ ? 0 : 1);
        return U32(type);
    }
    WkbBuilder& U32(uint32_t v) {
        // Shifting the value instead of copying its memory makes the output independent of the
        // host's byte order. For v = 6 the bytes are 00 00 00 06 in big-endian and 06 00 00 00 in
        // little-endian.
        for (int i = 0; i < 4; ++i) bytes_.push_back(uint8_t(big_ ? v >> (24 - 8 * i) : v >> (8 * i)));
        return *this;
    }
    WkbBuilder& F64(double d) {
        uint64_t v;
        // The double's bit pattern is copied into an integer because shifts need one. NaN is
        // written like any other value.
        std::memcpy(&v, &d, 8);
        for (int i = 0; i < 8; ++i) bytes_.push_back(uint8_t(big_ ? v >> (56 - 8 * i) : v >> (8 * i)));
        return *this;
    }
    // Writes a point count and the x, y pairs but no header, which is the layout of a polygon ring
    // and also of a LineString's body. A LineString therefore needs Header(2) before this call.
    WkbBuilder& Points(const Ring& r) {
        U32(uint32_t(r.size()));
        for (const auto& p : r) F64(p.x).F64(p.y);
        return *this;
    }
    // Unlike Points, this writes its own header, so a MultiPolygon is Header(6), a count and then
    // one Polygon call per member. A polygon of kSquare alone takes 5 + 4 + 4 + 5 * 16 = 93 bytes.
    WkbBuilder& Polygon(const Parts& rings) {
        Header(3).U32(uint32_t(rings.size()));
        for (const Ring& r : rings) Points(r);
        return *this;
    }
    // The reference points into the builder. At the end of a chain on a temporary builder it must
    // be copied or compared within the same statement.
    const std::vector<uint8_t>& bytes() const { return bytes_; }

private:
    bool big_;
    std::vector<uint8_t> bytes_;
};

// The rings are closed, with the first point repeated at the end, and their nesting is what the
// grouping tests rely on. Their areas are 100 for kSquare, 36 for kLake, 4 for kLakeIsland, 1 for
// kFarIsland and 0.36 for kFarLake.
const Ring kSquare = {{0, 0}, {0, 10}, {10, 10}, {10, 0}, {0, 0}};       // clockwise
const Ring kLake = {{2, 2}, {8, 2}, {8, 8}, {2, 8}, {2, 2}};             // counter-clockwise, in the square
const Ring kLakeIsland = {{4, 4}, {4, 6}, {6, 6}, {6, 4}, {4, 4}};       // clockwise, in the lake
const Ring kFarIsland = {{20, 20}, {20, 21}, {21, 21}, {21, 20}, {20, 20}};  // clockwise, apart
// Counter-clockwise, 0.6 on a side, and inside kFarIsland.
const Ring kFarLake = {{20.2, 20.2}, {20.8, 20.2}, {20.8, 20.8}, {20.2, 20.8}, {20.2, 20.2}};

// Returns null for a refused blob, after checking that an answer of 1 and a shape come together
// and that any other answer leaves none. The check does not stop the test, so callers assert on
// the pointer before using it.
ComPtr<CShapeImpl> Parse(const std::vector<uint8_t>& bytes) {
    ComPtr<CShapeImpl> shape;
    const int result = ParseWkbShape(bytes.data(), bytes.size(), shape.put());
    EXPECT_EQ(result == 1, bool(shape));
    return shape;
}

// Besides writing, this holds WkbSize to the number of bytes really produced, so each shape
// written through it also tests the size calculation.
std::vector<uint8_t> Write(IShape* shape) {
    std::vector<uint8_t> wkb;
    EXPECT_EQ(ShapeToWkbBuffer(shape, wkb), 1);
    EXPECT_EQ(wkb.size(), WkbSize(shape));
    return wkb;
}

// A polygon whose parts carry the given ring types (0 included, which no
// stored shape mixes with known types).
class TypedPolygon final : public IShape {
public:
    // The types need one entry per part, in part order, because GetPartRingType looks them up by
    // part index.
    TypedPolygon(const Parts& parts, std::vector<int> types)
        : inner_(MakeShape(ShapeKind::Polygon, parts)), types_(std::move(types)) {}
    HRESULT QueryInterface(REFIID, void**) override { return E_ABORT; }
    // The count is constant because the object lives on the test's stack: releasing it must not
    // delete it, and it has to outlive whatever uses it.
    ULONG AddRef() override { return 1; }
    ULONG Release() override { return 1; }
    int GetShapeType() override { return inner_->GetShapeType(); }
    int GetExtent(DRect* e) override { return inner_->GetExtent(e); }
    int GetCenter(CPointFloat64* c) override { return inner_->GetCenter(c); }
    int GetPartCount() override { return inner_->GetPartCount(); }
    int GetPartPointCount(int part, int* n) override { return inner_->GetPartPointCount(part, n); }
    int GetPointCount(int* n) override { return inner_->GetPointCount(n); }
    const CPointFloat64* GetPartPoints(int part) override { return inner_->GetPartPoints(part); }
    int GetPoints(int f, CPointFloat64* b, int m, int* c) override { return inner_->GetPoints(f, b, m, c); }
    int SetExtent(const DRect& e) override { return inner_->SetExtent(e); }
    // The one answer that differs from the inner shape. A part without an entry in types_ throws
    // instead of reading beyond the vector.
    int GetPartRingType(int part) override { return types_.at(size_t(part)); }

private:
    ComPtr<CGenericShape> inner_;
    std::vector<int> types_;
};

TEST(WkbWriter, ElementLayoutsAndSizes) {
    const Ring line = {{0, 0}, {1, 2}, {3, 4}};
    std::vector<uint8_t> wkb = Write(MakeShape(ShapeKind::Line, {line}).get());
    // Even a single part is written as a MultiLineString (5) that holds one LineString (2).
    EXPECT_EQ(wkb, WkbBuilder(false).Header(5).U32(1).Header(2).Points(line).bytes());
    // 66 bytes: header and count of the outer element, header and count of the LineString, then
    // three points of two doubles.
    EXPECT_EQ(wkb.size(), 9u + 9 + 16 * 3);

    wkb = Write(MakeShape(ShapeKind::Point, {{{5, 6}, {7, 8}}}).get());
    // A Point has no count, so only the first of the two points is written: 5 + 16 = 21 bytes.
    EXPECT_EQ(wkb, WkbBuilder(false).Header(1).F64(5).F64(6).bytes());

    wkb = Write(MakeShape(ShapeKind::MultiPoint, {{{1, 2}, {3, 4}}}).get());
    // Each member is a complete Point with its own header, which makes 9 + 2 * 21 = 51 bytes.
    EXPECT_EQ(wkb, WkbBuilder(false).Header(4).U32(2).Header(1).F64(1).F64(2).Header(1).F64(3).F64(4).bytes());

    // Parts without points become empty LineStrings, still readable WKB.
    wkb = Write(MakeShape(ShapeKind::Line, {{}, line}).get());
    EXPECT_EQ(wkb, WkbBuilder(false).Header(5).U32(2).Header(2).U32(0).Header(2).Points(line).bytes());
    Geos geos;
    // GEOS parses the bytes as a second opinion, since the comparison above only shows that writer
    // and builder agree.
    EXPECT_TRUE(geos.FromWkb(wkb));

    std::vector<uint8_t> none;
    EXPECT_EQ(ShapeToWkbBuffer(MakeShape(ShapeKind::Point, {}).get(), none), 0);
    // A point is present here, so the refusal comes from the kind of the shape and not from its
    // being empty.
    EXPECT_EQ(ShapeToWkbBuffer(MakeShape(ShapeKind::Null, {{{1, 1}}}).get(), none), 0);
    EXPECT_EQ(ShapeToWkbBuffer(MakeShape(ShapeKind::Unmeasured, {{{1, 1}}}).get(), none), 0);
    EXPECT_EQ(WkbSize(MakeShape(ShapeKind::Null, {}).get()), 0u);
}

TEST(WkbWriter, KnownRingTypesGroupAsWritten) {
    // In the type lists below, 2 is an outer ring, 1 a hole and 0 unknown. With every type known
    // and an outer ring first, each 2 opens a polygon that takes the holes after it, so {2, 1, 2,
    // 1} splits into two polygons of two rings. A leading hole or a missing type gives up the
    // grouping and keeps all rings, in order, in one Polygon.
    const Parts four = {kSquare, kLake, kFarIsland, kFarLake};
    struct Case {
        const char* why;
        Parts parts;
        std::vector<int> types;
        // The row with types {2, 0} tells this rule from grouping by geometry: kSquare and
        // kFarIsland lie apart and would become two polygons if orientation and containment
        // decided.
        std::vector<uint8_t> expected;
    } cases[] = {
        {"outer, hole, outer, hole: two polygons", four, {2, 1, 2, 1},
         WkbBuilder(false).Header(6).U32(2).Polygon({kSquare, kLake}).Polygon({kFarIsland, kFarLake}).bytes()},
        {"one outer and its holes: a MultiPolygon of one", {kSquare, kLake}, {2, 1},
         WkbBuilder(false).Header(6).U32(1).Polygon({kSquare, kLake}).bytes()},
        {"a hole first: one Polygon in order", {kLake, kSquare}, {1, 2},
         WkbBuilder(false).Polygon({kLake, kSquare}).bytes()},
        {"a type missing: one Polygon in order", {kSquare, kFarIsland}, {2, 0},
         WkbBuilder(false).Polygon({kSquare, kFarIsland}).bytes()},
        {"one ring of unknown type", {kLake}, {0}, WkbBuilder(false).Polygon({kLake}).bytes()},
    };
    for (const Case& c : cases) {
        TypedPolygon shape(c.parts, c.types);
        EXPECT_EQ(Write(&shape), c.expected) << c.why;
    }
}

// Shapefile polygons carry no ring types: rings are grouped by orientation
// and containment, so islands stay islands in every WKB consumer.
TEST(WkbWriter, ShapefilePolygonsGroupIslandsAndLakes) {
    Geos geos;
    struct Case {
        const char* why;
        Parts parts;
        // Shells keep the order in which they are listed and each hole moves behind its own shell:
        // kFarLake, listed second in the row with the lake island, ends up in the third polygon. A
        // single resulting polygon is written as a plain Polygon here, while known ring types give
        // a MultiPolygon of one.
        std::vector<uint8_t> expected;
        // Shells minus holes. With the lake island the sum is 100 - 36 + 4 + 1 - 0.36 = 68.64;
        // treating that island as a second hole of the square would subtract its 4 instead of
        // adding it.
        double area;
    } cases[] = {
        {"a hole in its shell", {kSquare, kLake}, WkbBuilder(false).Polygon({kSquare, kLake}).bytes(), 64},
        {"a hole listed before its shell", {kLake, kSquare}, WkbBuilder(false).Polygon({kSquare, kLake}).bytes(), 64},
        {"an island apart",
         {kSquare, kFarIsland},
         WkbBuilder(false).Header(6).U32(2).Polygon({kSquare}).Polygon({kFarIsland}).bytes(),
         101},
        {"an island in a lake, and a lake in the far island",
         {kSquare, kFarLake, kLake, kLakeIsland, kFarIsland},
         WkbBuilder(false)
             .Header(6)
             .U32(3)
             .Polygon({kSquare, kLake})
             .Polygon({kLakeIsland})
             .Polygon({kFarIsland, kFarLake})
             .bytes(),
         100 - 36 + 4 + 1 - 0.36},
        {"counter-clockwise rings inside no shell stand alone",
         {kLake, {{30, 30}, {31, 30}, {31, 31}, {30, 31}, {30, 30}}},
         WkbBuilder(false).Header(6).U32(2).Polygon({kLake}).Polygon({{{30, 30}, {31, 30}, {31, 31}, {30, 31}, {30, 30}}}).bytes(),
         37},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        auto shape = MakeShape(ShapeKind::Polygon, c.parts);
        const std::vector<uint8_t> wkb = Write(shape.get());
        EXPECT_EQ(wkb, c.expected);
        auto g = geos.FromWkb(wkb);
        ASSERT_TRUE(g);
        // Validity catches what an area cannot, such as a hole that lies outside its shell. The
        // area then shows that GEOS sees the same shells and holes as the table.
        EXPECT_TRUE(geos.Valid(g.get()));
        EXPECT_NEAR(geos.Area(g.get()), c.area, 1e-9);
    }
}

TEST(WkbReader, RingTypesFromPolygons) {
    std::vector<uint8_t> wkb = WkbBuilder(false).Polygon({kSquare, kLake, kLakeIsland}).bytes();
    auto shape = Parse(wkb);
    ASSERT_TRUE(shape);
    EXPECT_EQ(shape->GetShapeType(), ShapeKind::Polygon);
    // Position alone decides the type: the first ring of a polygon is outer and the others are
    // holes. kLakeIsland runs clockwise like the shell and still reads as 1.
    EXPECT_EQ(RingTypesOf(shape.get()), (std::vector<int>{2, 1, 1}));

    wkb = WkbBuilder(false).Header(6).U32(2).Polygon({kSquare}).Polygon({kFarIsland, kFarLake}).bytes();
    shape = Parse(wkb);
    ASSERT_TRUE(shape);
    // The polygons are flattened into one list of parts, and only the 2 at the start of each marks
    // where a new polygon begins.
    EXPECT_EQ(RingTypesOf(shape.get()), (std::vector<int>{2, 2, 1}));
    EXPECT_EQ(PartsOf(shape.get()), (Parts{kSquare, kFarIsland, kFarLake}));
    DRect extent;
    shape->GetExtent(&extent);
    // The extent covers all polygons together: the zeros come from kSquare and the 21s from
    // kFarIsland.
    EXPECT_EQ(extent, DRect(0, 21, 21, 0));
    // Read ring types make the writer give back the same bytes.
    EXPECT_EQ(Write(shape.get()), wkb);
}

TEST(WkbReader, BothByteOrdersReadAlike) {
    // Signs and magnitudes are mixed so that a double put together in the wrong byte order cannot
    // come out equal by chance.
    const Ring line = {{-1.5, 2.25}, {1e10, -3e-7}, {0, 0}};
    const Parts rings = {kSquare, kLake};
    // One list serves both orders, so the same index means the same geometry in little and big.
    auto build = [&](bool big) {
        return std::vector<std::vector<uint8_t>>{
            WkbBuilder(big).Header(1).F64(-1.5).F64(2.25).bytes(),
            WkbBuilder(big).Header(2).Points(line).bytes(),
            WkbBuilder(big).Polygon(rings).bytes(),
            WkbBuilder(big).Header(4).U32(2).Header(1).F64(1).F64(2).Header(1).F64(-3).F64(4).bytes(),
            WkbBuilder(big).Header(5).U32(2).Header(2).Points(line).Header(2).Points(kLake).bytes(),
            WkbBuilder(big).Header(6).U32(2).Polygon({kSquare}).Polygon({kLake}).bytes(),
        };
    };
    const auto little = build(false);
    const auto big = build(true);
    // The expected shape kind of each blob in build, in the same order, so the two lists must
    // change together. Single and multi types share a kind: types 2 and 5 read as 1 (lines), types
    // 3 and 6 as 2 (polygons).
    const int kinds[] = {0, 1, 2, 3, 1, 2};
    for (size_t i = 0; i < little.size(); ++i) {
        SCOPED_TRACE(i);
        auto a = Parse(little[i]);
        auto b = Parse(big[i]);
        ASSERT_TRUE(a && b);
        EXPECT_EQ(a->GetShapeType(), kinds[i]);
        EXPECT_EQ(b->GetShapeType(), kinds[i]);
        EXPECT_EQ(PartsOf(a.get()), PartsOf(b.get()));
        EXPECT_EQ(RingTypesOf(a.get()), RingTypesOf(b.get()));
        DRect ea;
        DRect eb;
        EXPECT_EQ(a->GetExtent(&ea), 1);
        b->GetExtent(&eb);
        EXPECT_EQ(ea, eb);
    }
    // The loop only shows that both orders agree with each other. This ties one big-endian result
    // to the coordinates that went in.
    EXPECT_EQ(PartsOf(Parse(big[1]).get()), Parts{line});
}

TEST(WkbReader, EmptyElementsAndRefusedTypes) {
    struct Case {
        const char* why;
        // The refused rows with a known layout carry all the values their type calls for, so it is
        // the type that is refused and not a blob cut short. 0x800003E9 is 1001, the ISO code of
        // Point Z, with the Z flag set as well; 4001 lies beyond the ISO ranges, which end with
        // the 3000s for ZM.
        std::vector<uint8_t> wkb;
        // The kind is compared only for rows with result 1; in refused rows its 0 has no meaning.
        int result, kind;
    } cases[] = {
        {"empty LineString", WkbBuilder(false).Header(2).U32(0).bytes(), 1, ShapeKind::Line},
        {"empty Polygon", WkbBuilder(true).Header(3).U32(0).bytes(), 1, ShapeKind::Polygon},
        {"empty MultiPoint", WkbBuilder(false).Header(4).U32(0).bytes(), 1, ShapeKind::MultiPoint},
        {"empty MultiPolygon", WkbBuilder(false).Header(6).U32(0).bytes(), 1, ShapeKind::Polygon},
        {"GeometryCollection", WkbBuilder(false).Header(7).U32(0).bytes(), 0, 0},
        {"ISO Point Z and the Z flag at once", WkbBuilder(false).Header(0x800003E9).F64(1).F64(2).F64(3).bytes(), 0, 0},
        {"ISO code 4001", WkbBuilder(false).Header(4001).F64(1).F64(2).F64(3).F64(4).F64(5).bytes(), 0, 0},
        {"EWKB Point with SRID", WkbBuilder(false).Header(0x20000001).U32(4326).F64(1).F64(2).bytes(), 0, 0},
        {"type 0", WkbBuilder(false).Header(0).bytes(), 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        auto shape = Parse(c.wkb);
        ASSERT_EQ(bool(shape), c.result == 1);
        if (!shape) continue;
        EXPECT_EQ(shape->GetShapeType(), c.kind);
        EXPECT_EQ(shape->GetPartCount(), 0);
        DRect extent;
        // An accepted shape without points has no extent to give and answers 0, where the shapes
        // in the byte order test answer 1.
        EXPECT_EQ(shape->GetExtent(&extent), 0);
    }
}

// Z and M values are skipped: every type in both conventions for Z, M and
// ZM, in both byte orders, reads as the x and y of the same type without
// them. The extra values are NaN, so copying one would show.
TEST(WkbReader, ZAndMReadAsXY) {
    const Ring line = {{-1.5, 2.25}, {1e10, -3e-7}, {0, 0}};
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const struct {
        const char* name;
        uint32_t iso;    // added to the type
        uint32_t flags;  // or'ed into it
        // The number of doubles after x and y in each point: one for Z or M, two for both. The XY
        // row adds nothing and serves as a control, since its measured blobs equal the flat ones.
        int extra;
    } dimensions[] = {{"XY", 0, 0, 0},          {"ISO Z", 1000, 0, 1},           {"ISO M", 2000, 0, 1},
                      {"ISO ZM", 3000, 0, 2},  {"Z flag", 0, 0x80000000u, 1}, {"M flag", 0, 0x40000000u, 1},
                      {"ZM flags", 0, 0xC0000000u, 2}};
    for (const auto& d : dimensions) {
        for (bool big : {false, true}) {
            SCOPED_TRACE(std::string(d.name) + (big ? ", big-endian" : ", little-endian"));
            WkbBuilder b(big);
            // Nested elements go through this as well, so each header in a blob states the same
            // dimensions. A Point becomes 1001 as ISO Z, 3001 as ISO ZM and 0xC0000001 with both
            // flags.
            auto header = [&](uint32_t type) -> WkbBuilder& { return b.Header((type + d.iso) | d.flags); };
            auto points = [&](const Ring& r) -> WkbBuilder& {
                b.U32(uint32_t(r.size()));
                for (const auto& p : r) {
                    b.F64(p.x).F64(p.y);
                    for (int i = 0; i < d.extra; ++i) b.F64(nan);
                }
                return b;
            };
            auto point = [&](double x, double y) {
                header(1).F64(x).F64(y);
                for (int i = 0; i < d.extra; ++i) b.F64(nan);
            };
            auto polygon = [&](const Parts& rings) {
                header(3).U32(uint32_t(rings.size()));
                for (const Ring& r : rings) points(r);
            };
            std::vector<std::pair<std::vector<uint8_t>, std::vector<uint8_t>>> pairs;
            auto add = [&](const std::vector<uint8_t>& flat, const std::function<void()>& write) {
                // The helpers hold b by reference, so it is reset by assignment and they go on
                // writing to the same object. Without the reset each blob would begin with the
                // bytes of the one before.
                b = WkbBuilder(big);
                write();
                // The bytes are copied into the pair here, before the next call clears the
                // builder.
                pairs.emplace_back(flat, b.bytes());
            };
            add(WkbBuilder(big).Header(1).F64(-1.5).F64(2.25).bytes(), [&] { point(-1.5, 2.25); });
            add(WkbBuilder(big).Header(2).Points(line).bytes(), [&] { header(2); points(line); });
            add(WkbBuilder(big).Polygon({kSquare, kLake}).bytes(), [&] { polygon({kSquare, kLake}); });
            add(WkbBuilder(big).Header(4).U32(2).Header(1).F64(1).F64(2).Header(1).F64(-3).F64(4).bytes(), [&] {
                header(4).U32(2);
                point(1, 2);
                point(-3, 4);
            });
            add(WkbBuilder(big).Header(5).U32(2).Header(2).Points(line).Header(2).Points(kLake).bytes(), [&] {
                header(5).U32(2);
                header(2);
                points(line);
                header(2);
                points(kLake);
            });
            add(WkbBuilder(big).Header(6).U32(2).Polygon({kSquare}).Polygon({kFarIsland, kFarLake}).bytes(), [&] {
                header(6).U32(2);
                polygon({kSquare});
                polygon({kFarIsland, kFarLake});
            });
            for (const auto& [flat, measured] : pairs) {
                auto expected = Parse(flat);
                auto read = Parse(measured);
                ASSERT_TRUE(expected && read);
                EXPECT_EQ(read->GetShapeType(), expected->GetShapeType());
                EXPECT_EQ(PartsOf(read.get()), PartsOf(expected.get()));
                EXPECT_EQ(RingTypesOf(read.get()), RingTypesOf(expected.get()));
                DRect a, e;
                read->GetExtent(&a);
                expected->GetExtent(&e);
                EXPECT_EQ(a, e);
                // Every prefix is refused without reading past it.
                for (size_t n = 0; n < measured.size(); ++n) {
                    std::unique_ptr<uint8_t[]> prefix(new uint8_t[n ? n : 1]);
                    std::memcpy(prefix.get(), measured.data(), n);
                    ComPtr<CShapeImpl> shape;
                    // The skipped values must be present too. A Point with Z takes 29 bytes, and
                    // its first 21 already hold x and y but are still refused.
                    EXPECT_EQ(ParseWkbShape(prefix.get(), n, shape.put()), 0) << "prefix " << n;
                }
            }
        }
    }
}

// Every prefix of a valid blob, and counts that promise more than follows,
// are refused; none reads past the end (the sanitizers watch).
TEST(WkbReader, RefusesBlobsThatAnnounceMoreThanTheyHold) {
    const std::vector<std::vector<uint8_t>> blobs = {
        WkbBuilder(false).Header(1).F64(1).F64(2).bytes(),
        WkbBuilder(true).Header(2).Points(kSquare).bytes(),
        WkbBuilder(false).Polygon({kSquare, kLake}).bytes(),
        WkbBuilder(true).Header(4).U32(2).Header(1).F64(1).F64(2).Header(1).F64(3).F64(4).bytes(),
        WkbBuilder(false).Header(5).U32(2).Header(2).Points(kLake).Header(2).Points(kSquare).bytes(),
        WkbBuilder(true).Header(6).U32(2).Polygon({kSquare}).Polygon({kLake, kLakeIsland}).bytes(),
    };
    for (const auto& blob : blobs) {
        // The whole blob has to be readable first, or the refusal of its prefixes would prove
        // nothing about the cut.
        ASSERT_TRUE(Parse(blob));
        for (size_t n = 0; n < blob.size(); ++n) {
            // A copy of exactly n bytes, so that reading on would leave the allocation.
            std::unique_ptr<uint8_t[]> prefix(new uint8_t[n ? n : 1]);
            // The allocation has at least one byte, so the empty prefix passes a valid pointer
            // with size 0 and not null.
            std::memcpy(prefix.get(), blob.data(), n);
            ComPtr<CShapeImpl> shape;
            EXPECT_EQ(ParseWkbShape(prefix.get(), n, shape.put()), 0) << "prefix " << n << " of " << blob.size();
        }
    }
    // Several counts are picked so that a length worked out in 32 bits would wrap: 0x10000000
    // points of 16 bytes, or 0x40000000 rings with a count of 4 bytes each, come to 2^32, which is
    // 0. The last blob has an ordinary count, but only one of its three polygons follows.
    const std::vector<std::vector<uint8_t>> liars = {
        WkbBuilder(false).Header(2).U32(0xFFFFFFFF).F64(1).F64(2).bytes(),
        WkbBuilder(false).Header(3).U32(0x40000000).U32(1).F64(1).F64(2).bytes(),
        WkbBuilder(false).Header(3).U32(1).U32(0x10000000).bytes(),
        WkbBuilder(true).Header(4).U32(0x7FFFFFFF).bytes(),
        WkbBuilder(false).Header(6).U32(3).Polygon({kSquare}).bytes(),
    };
    for (const auto& liar : liars) EXPECT_FALSE(Parse(liar));
}

TEST(WkbBlobs, VariantsCarryTheSameBytes) {
    auto source = MakeShape(ShapeKind::Polygon, {kSquare, kFarIsland});
    VARIANT blob;
    VariantInit(&blob);
    ASSERT_EQ(ShapeToWkb(source.get(), &blob), 1);
    ASSERT_EQ(blob.vt, VT_ARRAY | VT_UI1);
    // The array holds exactly the WKB without spare bytes: 9 for the MultiPolygon and 93 for each
    // of its two squares, 195 in all.
    EXPECT_EQ(blob.parray->rgsabound[0].cElements, WkbSize(source.get()));
    ComPtr<CShapeImpl> shape;
    ASSERT_EQ(ShapeFromWkb(&blob, shape.put()), 1);
    EXPECT_EQ(PartsOf(shape.get()), (Parts{kSquare, kFarIsland}));
    // The source was given no ring types. Both rings are clockwise and lie apart, so the writer
    // makes two polygons of them and the reader marks the first ring of each as outer.
    EXPECT_EQ(RingTypesOf(shape.get()), (std::vector<int>{2, 2}));
    // Clearing frees the array and leaves the variant VT_EMPTY, which the next line offers to the
    // reader as input that is no byte array.
    VariantClear(&blob);
    EXPECT_EQ(ShapeFromWkb(&blob, shape.put()), 0);
    EXPECT_EQ(ShapeToWkb(MakeShape(ShapeKind::Null, {}).get(), &blob), 0);
    // A failed write leaves the variant empty, so there is nothing to clear at the end.
    EXPECT_EQ(blob.vt, VT_EMPTY);
}

}  // namespace
