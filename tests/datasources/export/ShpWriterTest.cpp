// The shapefile writer on hand-made records: bytes checked against the
// format, values read back through GDAL, and failures that leave nothing.
#include "datasources/export/CShpFile.h"
#include "datasources/export/ExportShapefile.h"
#include "datasources/export/RowsCursor.h"
#include "datasources/support/DataSourceTestSupport.h"
#include "datasources/support/OgrOracle.h"
#include "geometry/geos/GeosBridge.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>

namespace korvel {
namespace {

namespace fs = std::filesystem;
using testsupport::ReadFile;
using testsupport::Row;
using testsupport::RowField;
using testsupport::RowsCursor;

// Writes shapefile sets into a directory of the test's own and checks them byte by byte and
// through GDAL. Geometry tests drive CShpFile directly through WriteShapes, while tests of values
// and failures pass a RowsCursor to ExportShapefile. Two readers are needed because the format
// mixes byte orders: record numbers, offsets and lengths are big-endian, types, counts and
// coordinates little-endian. Neither reader checks its offset against the size of the bytes.
int32_t BigEndianAt(const std::string& bytes, size_t offset) {
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data() + offset);
    return static_cast<int32_t>(uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]);
}
template <class T>
T LittleAt(const std::string& bytes, size_t offset) {
    T v;
    // Copied rather than read through a cast pointer, since an offset such as 36 need not be
    // aligned for a double. The bytes are taken in the host's order, so the host has to be
    // little-endian.
    std::memcpy(&v, bytes.data() + offset, sizeof v);
    return v;
}

ComPtr<IShape> Wkt(const char* text) {
    ComPtr<IShape> shape;
    // A bad text is reported here but does not stop the test, so the caller goes on with whatever
    // the pointer holds.
    EXPECT_EQ(ShapeFromWkt(text, shape.put()), 1) << text;
    return shape;
}

class ShpWriterTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id and the test name keep tests that run at the same time out of each
        // other's files. The directory is emptied first in case an earlier run with the same id
        // left something behind.
        dir_ = fs::temp_directory_path() /
               ("korvel-writer-" + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }

    // Writes the shapes, one record each, with no attribute columns.
    std::string WriteShapes(std::initializer_list<const char*> wkts) {
        // The order matters: Create, BeginRecords, then NextRecord before each shape or null, and
        // Close before the file is read back. A nullptr in the list stands for a null record. A
        // second call in the same test writes to the same path again.
        CShpFile file;
        file.Create(FromUtf8(Path("set.shp")), 1252);
        file.BeginRecords();
        for (const char* wkt : wkts) {
            file.NextRecord();
            if (wkt)
                file.WriteShape(Wkt(wkt).get());
            else
                file.WriteNull();
        }
        file.Close();
        return ReadFile(Path("set.shp"));
    }
    std::string Path(const char* name) const { return (dir_ / name).string(); }
    std::vector<std::string> Files() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(dir_)) names.push_back(entry.path().filename().string());
        // A directory is listed in no particular order, so the names are sorted to compare with a
        // fixed list.
        std::sort(names.begin(), names.end());
        return names;
    }

    fs::path dir_;
};

TEST_F(ShpWriterTest, PolygonWithTwoRings) {
    const std::string shp = WriteShapes({"POLYGON ((0 0, 0 10, 10 10, 10 0, 0 0), (2 2, 4 2, 4 4, 2 2))"});
    // The file header takes 100 bytes and the record header 8, so the contents start at 108: type
    // at 108, box at 112 to 143, part count at 144, point count at 148, then the part starts from
    // 152.
    EXPECT_EQ(BigEndianAt(shp, 100), 1) << "record number";
    EXPECT_EQ(BigEndianAt(shp, 104), 98) << "(44 + 4 * 2 + 16 * 9) / 2 words";
    EXPECT_EQ(LittleAt<int32_t>(shp, 108), 5);
    EXPECT_EQ(LittleAt<int32_t>(shp, 144), 2) << "parts";
    EXPECT_EQ(LittleAt<int32_t>(shp, 148), 9) << "points";
    // Part starts are point indexes. The outer ring has five points, 0 to 4, so the second ring
    // starts at 5.
    EXPECT_EQ(LittleAt<int32_t>(shp, 152), 0);
    EXPECT_EQ(LittleAt<int32_t>(shp, 156), 5);
    // Lengths count 16-bit words: 50 for the file header, 4 for the record header and 98 for the
    // contents make 152 words, or 304 bytes.
    EXPECT_EQ(BigEndianAt(shp, 24), 50 + 4 + 98) << "file length in words";
    EXPECT_EQ(shp.size(), size_t(2 * (50 + 4 + 98)));
    const auto read = testsupport::ReadWithOgr(Path("set.shp"));
    EXPECT_EQ(read.count, 1);
    EXPECT_EQ(read.extent, DRect(0, 10, 10, 0));
}

TEST_F(ShpWriterTest, BoxesStartAtTheFirstPointEvenAtTheOrigin) {
    // The first point is the origin, so a zero coordinate has to count as a real value and cannot
    // mark a box that is still empty.
    const std::string shp = WriteShapes({"LINESTRING (0 0, 5 5)"});
    // File box at 36 and record box at 112: x-min, y-min, x-max, y-max.
    for (size_t at : {size_t(36), size_t(112)}) {
        EXPECT_EQ(LittleAt<double>(shp, at), 0);
        EXPECT_EQ(LittleAt<double>(shp, at + 8), 0);
        EXPECT_EQ(LittleAt<double>(shp, at + 16), 5);
        EXPECT_EQ(LittleAt<double>(shp, at + 24), 5);
    }
    // The box starts as the single point (-3, -4) and must grow to (0, 0). The file box starts at
    // 36, which puts x-max at 52 and y-max at 60.
    const std::string negative = WriteShapes({"POINT (-3 -4)", "POINT (0 0)"});
    EXPECT_EQ(LittleAt<double>(negative, 52), 0) << "x-max grows to 0";
    EXPECT_EQ(LittleAt<double>(negative, 60), 0) << "y-max grows to 0";
}

TEST_F(ShpWriterTest, NullRecordsAreNullShapesAndTheTypeComesFromTheShapes) {
    // Nulls stand on both sides of the polygon: the type is not known at the first record, and the
    // last one must not reset it.
    const std::string shp = WriteShapes({nullptr, "POLYGON ((0 0, 0 1, 1 1, 0 0))", nullptr});
    EXPECT_EQ(LittleAt<int32_t>(shp, 32), 5) << "a polygon file, whatever the last record";
    EXPECT_EQ(BigEndianAt(shp, 104), 2) << "a null record is its type only";
    EXPECT_EQ(LittleAt<int32_t>(shp, 108), 0);
    testsupport::OgrDataset ds(Path("set.shp"));
    ASSERT_TRUE(ds);
    // Flattening drops the Z and M variants, so only the base type is compared.
    EXPECT_EQ(wkbFlatten(OGR_L_GetGeomType(ds.Layer())), wkbPolygon);
    EXPECT_EQ(OGR_L_GetFeatureCount(ds.Layer(), TRUE), 3);
    // GDAL numbers shapefile records from 0, so this is the leading null. The feature belongs to
    // the caller and has to be destroyed.
    OGRFeatureH first = OGR_L_GetFeature(ds.Layer(), 0);
    ASSERT_TRUE(first);
    EXPECT_EQ(OGR_F_GetGeometryRef(first), nullptr);
    OGR_F_Destroy(first);
}

TEST_F(ShpWriterTest, PointsOnly) {
    WriteShapes({"POINT (1 2)", "POINT (3 4)", "MULTIPOINT ((5 6), (7 8))"});
    const std::string shp = ReadFile(Path("set.shp"));
    const std::string shx = ReadFile(Path("set.shx"));
    EXPECT_EQ(LittleAt<int32_t>(shp, 32), 1);
    EXPECT_EQ(BigEndianAt(shx, 24), 50 + 4 * 3);
    EXPECT_EQ(shx.size(), size_t(100 + 8 * 3));
    // Index entries: offsets and lengths in words.
    EXPECT_EQ(BigEndianAt(shx, 100), 50);
    // A point is 4 bytes of type and 16 of coordinates, 10 words. With the 4 words of its record
    // header, each point moves the next offset by 14: 50, 64, 78.
    EXPECT_EQ(BigEndianAt(shx, 104), 10);
    EXPECT_EQ(BigEndianAt(shx, 108), 50 + 14);
    EXPECT_EQ(BigEndianAt(shx, 116), 50 + 28);
    // A multipoint has 40 bytes before its points (type, box and count) and 16 for each point, so
    // two points give 72 bytes, or 36 words.
    EXPECT_EQ(BigEndianAt(shx, 120), (40 + 16 * 2) / 2);
    EXPECT_EQ(Files(), (std::vector<std::string>{"set.cpg", "set.dbf", "set.shp", "set.shx"}));
}

// Values the table cannot hold as given are written as well as the column
// allows, not failed.
TEST_F(ShpWriterTest, ValuesThatDoNotFit) {
    Variant nullValue;
    // GetString answers 0 for this value, and the export has to turn that into a blank text
    // instead of failing.
    nullValue.ptr()->vt = VT_NULL;
    std::vector<Row> rows;
    rows.push_back({Wkt("POINT (1 1)"),
                    {Variant(u"Z\u00fcrich"), Variant(int32_t{12345}), Variant(1.5e15), Variant(u"Y"),
                     Variant(u"2020-01-02"), Variant(u"a memo"), Variant(u"blob")}});
    rows.push_back({Wkt("POINT (2 2)"),
                    {Variant(u"ab"), Variant(int32_t{7}), Variant(2.25), Variant(u"N"), Variant(u"x"), nullValue,
                     Variant(u"blob")}});
    // ShapeData has the same type number as MEMO, so the type alone cannot be what leaves it out.
    ComPtr<IRecset> cursor(new RowsCursor({{u"NAME", 1, 4, 0},
                                           {u"N", 2, 3, 0},
                                           {u"R", 3, 16, 6},
                                           {u"FLAG", 4, 1, 0},
                                           {u"WHEN", 5, 8, 0},
                                           {u"MEMO", 0, 0, 0},
                                           {u"ShapeData", 0, 10, 0}},
                                          std::move(rows)));
    ASSERT_EQ(ExportShapefile(cursor.get(), FromUtf8(Path("values.shp")), 65001), 1);
    const auto read = testsupport::ReadWithOgr(Path("values.shp"));
    // Asserted, because the lines below index fields and values and would read past the end of a
    // shorter result.
    ASSERT_EQ(read.fields.size(), 6u) << "the blob column is left out";
    EXPECT_EQ(read.fields[5].name, "MEMO");
    ASSERT_EQ(read.values.size(), 2u);
    struct Cell {
        size_t row, field;
        bool isNull;
        const char* text;
        const char* reason;
    };
    // For the real column, 1.5e15 has 16 digits, and six decimals with their point would need 23
    // characters, more than the source's width of 16.
    const Cell cells[] = {
        {0, 0, false, "Z\xC3\xBCr", "cut at a character boundary"},
        {0, 1, true, "", "too wide for N(3): null, not a wrong number"},
        {0, 2, false, "1500000000000000", "room beyond the source's 16.6, then fewer decimals"},
        {0, 3, false, "T", "Y is true"},
        {0, 4, false, "2020-01-02", "dates as their text"},
        {0, 5, false, "a memo", "an unknown type as text"},
        {1, 1, false, "7", ""},
        {1, 2, false, "2.25", ""},
        {1, 3, false, "F", "N is false"},
        {1, 5, false, "", "a null text is blank"},
    };
    for (const Cell& c : cells) {
        SCOPED_TRACE(std::string(read.fields[c.field].name) + " " + c.reason);
        const auto& v = read.values[c.row][c.field];
        if (c.isNull) {
            EXPECT_TRUE(v.isNull);
        } else if (read.fields[c.field].type == OFTReal) {
            // Compared as numbers, so the count of decimals the column was written with does not
            // matter.
            EXPECT_EQ(v.real, std::stod(c.text));
        } else {
            EXPECT_EQ(v.text, c.text);
        }
    }
}

TEST_F(ShpWriterTest, NegativeCodePageWritesLowBytes) {
    std::vector<Row> rows;
    // U+00E9 keeps its low byte E9, and U+0141 is reduced to 41, the letter A.
    rows.push_back({Wkt("POINT (1 1)"), {Variant(u"\u00e9\u0141")}});
    ComPtr<IRecset> cursor(new RowsCursor({{u"NAME", 1, 10, 0}}, std::move(rows)));
    ASSERT_EQ(ExportShapefile(cursor.get(), FromUtf8(Path("low.shp")), -1), 1);
    const std::string dbf = ReadFile(Path("low.dbf"));
    // The table header stores its own length as 16 bits at offset 8. The first record follows it
    // and opens with a one-byte deletion flag, hence the + 1 before the text.
    const size_t header = static_cast<size_t>(LittleAt<uint16_t>(dbf, 8));
    EXPECT_EQ(dbf.substr(header + 1, 2), "\xE9\x41");
    EXPECT_EQ(ReadFile(Path("low.cpg")), "ISO-8859-1");
}

TEST_F(ShpWriterTest, FailuresLeaveNothingAndKeepAnOlderSet) {
    testsupport::WriteFile(dir_ / "set.shp", "old");
    ComPtr<IRecset> empty(new RowsCursor({{u"N", 2, 5, 0}}, {}));
    EXPECT_EQ(ExportShapefile(empty.get(), FromUtf8(Path("set.shp")), 1252), 0);
    // The whole directory is compared, so a leftover temporary or side file fails the test as
    // surely as a lost old one.
    EXPECT_EQ(Files(), (std::vector<std::string>{"set.shp"}));
    EXPECT_EQ(ReadFile(Path("set.shp")), "old");

    // A value that cannot be read as a number fails on the second record.
    std::vector<Row> rows;
    rows.push_back({Wkt("POINT (1 1)"), {Variant(int32_t{1})}});
    rows.push_back({Wkt("POINT (2 2)"), {Variant(u"abc")}});
    // The first record is good, so the failure comes when output may already exist, and that has
    // to go without touching the older set.
    ComPtr<IRecset> bad(new RowsCursor({{u"N", 2, 5, 0}}, std::move(rows)));
    EXPECT_EQ(ExportShapefile(bad.get(), FromUtf8(Path("set.shp")), 1252), 0);
    EXPECT_EQ(Files(), (std::vector<std::string>{"set.shp"}));
    EXPECT_EQ(ReadFile(Path("set.shp")), "old");

    EXPECT_EQ(ExportShapefile(bad.get(), FromUtf8(Path("missing-directory/set.shp")), 1252), 0);
    // A code page nothing can be narrowed to would blank every text.
    std::vector<Row> one;
    one.push_back({Wkt("POINT (1 1)"), {Variant(int32_t{1})}});
    ComPtr<IRecset> single(new RowsCursor({{u"N", 2, 5, 0}}, std::move(one)));
    EXPECT_EQ(ExportShapefile(single.get(), FromUtf8(Path("other.shp")), 12345), 0);
    // The same cursor and path succeed with 1252, which shows that the code page alone made the
    // call before it fail.
    EXPECT_EQ(ExportShapefile(single.get(), FromUtf8(Path("other.shp")), 1252), 1);
    EXPECT_EQ(Files(), (std::vector<std::string>{"other.cpg", "other.dbf", "other.shp", "other.shx", "set.shp"}));
    EXPECT_EQ(ExportShapefile(nullptr, FromUtf8(Path("set.shp")), 1252), 0);
}

}  // namespace
}  // namespace korvel
