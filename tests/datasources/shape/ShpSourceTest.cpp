// The shapefile source on small sets made here: opening errors, companion
// files in any letter case, the index's freshness, null shapes and code
// pages.
#include "datasources/IRecset.h"
#include "datasources/index/BuildSpatialIndex.h"
#include "datasources/shape/CShpDS.h"
#include "datasources/shape/OpenVectorDataSource.h"
#include "datasources/support/DataSourceTestSupport.h"
#include "datasources/support/ShapefileFixture.h"
#include "datasources/files/CSysFile.h"
#include "geometry/shape/CShapeImpl.h"
#include "support/DiskFull.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>

namespace korvel {
namespace {

using namespace testsupport;

// Each test starts from a small point set written into its own temporary folder, then damages,
// renames, ages or replaces the files beside it and checks what the source makes of that. Opening
// goes through Open, which yields the source and, if asked, the message; Shp gives access to the
// calls of the concrete class. Because companions and the index are looked up at opening, a test
// changes the files first and opens afterwards. Results of 1 and 0 stand for success and failure
// throughout.
class ShpSourceTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Ten points on a diagonal; record 3 is a null shape.
        std::vector<std::optional<FixturePoint>> points;
        // The coordinate equals the record number, so record 7 lies at (7, 7), and the ids a
        // rectangle should find can be read off its edges.
        for (int i = 0; i < 10; ++i) points.push_back(i == 3 ? std::nullopt : std::optional<FixturePoint>({double(i), double(i)}));
        WritePointShapefile(temp_.Path() / "pts.shp", points, {"zero", "one", "two"});
    }
    std::u16string Path(const std::string& name) const { return temp_.Wide(name); }
    // A failed open is not an error here, so tests can provoke one and look at the message. What
    // is checked is that success and a non-null source go together: a failure must not leave an
    // object behind.
    ComPtr<IGeoDS> Open(const std::string& name, std::u16string* error = nullptr) {
        ComPtr<IGeoDS> source;
        // Zeroed, so a success that writes no message yields an empty string.
        char16_t buffer[kOpenErrorCapacity] = {};
        const int ok = CreateShapefileSource(Path(name), u"", source.put(), buffer);
        if (error) *error = buffer;
        EXPECT_EQ(ok == 1, static_cast<bool>(source));
        return source;
    }
    // Valid only for a shapefile source. The pointer is borrowed from the smart pointer passed in.
    CShpDS* Shp(const ComPtr<IGeoDS>& s) { return static_cast<CShpDS*>(s.get()); }
    // Sets a file's time relative to that of pts.shp: a positive value makes it older than the
    // main file, a negative one newer, so -5 puts it five seconds ahead. An ASSERT that fails here
    // leaves only this helper, not the test.
    void Age(const std::string& name, std::chrono::seconds by) {
        std::chrono::system_clock::time_point t;
        ASSERT_TRUE(GetLastWriteTime(Path("pts.shp"), &t));
        ASSERT_TRUE(SetLastWriteTime(Path(name), t - by));
    }

    TempFolder temp_;
};

TEST_F(ShpSourceTest, OpensWithAttributesAndNullShapes) {
    auto source = Open("pts.shp");
    ASSERT_TRUE(source);
    EXPECT_EQ(source->GetSourceKind(), 1);
    EXPECT_EQ(source->GetShapeKind(), ShapeKind::Point);
    EXPECT_EQ(Shp(source)->GetRecordCount(), 10);
    EXPECT_EQ(source->GetFieldCount(), 2);
    EXPECT_EQ(FieldName(source.get(), 1), "LABEL");
    EXPECT_EQ(source->GetFieldType(0), FieldType::Integer);
    // The source is its own field description: the same object comes back through its other
    // interface.
    EXPECT_EQ(source->GetFieldDesc(), static_cast<IFieldDesc*>(source.get()));
    DRect bounds;
    EXPECT_EQ(Shp(source)->GetBounds(3, &bounds), 0) << "a null shape";
    // Ten records are numbered 0 to 9, so 10 is the first number past the end. Out of range and
    // null shape give the same 0.
    EXPECT_EQ(Shp(source)->GetBounds(10, &bounds), 0);
    EXPECT_EQ(Shp(source)->GetBounds(-1, &bounds), 0);
    ASSERT_EQ(Shp(source)->GetBounds(9, &bounds), 1);
    // A point's bounds are a rectangle of no width and no height.
    EXPECT_EQ(bounds, DRect(9, 9, 9, 9));

    DRect extent;
    source->GetExtent(&extent);
    // The header's box gives every record, the null shape included; one a
    // little smaller filters by bounds, which skips it.
    ComPtr<IRecset> all, fewer;
    ASSERT_EQ(source->SearchRect(extent, all.put()), 1);
    EXPECT_EQ(WalkIds(all.get()).size(), 10u);
    DRect smaller = extent;
    // The right edge moves from 9 to 8. Record 9 falls out, while record 8, lying exactly on the
    // edge, stays: touching counts as meeting. Record 3 has no bounds to meet anything with.
    smaller.xmax -= 1;
    ASSERT_EQ(source->SearchRect(smaller, fewer.put()), 1);
    EXPECT_EQ(WalkIds(fewer.get()), (std::vector<int32_t>{0, 1, 2, 4, 5, 6, 7, 8}));
    // The corners are -1, 10, 10, -1 in the order left, top, right, bottom.
    DRect larger(extent.xmin - 1, extent.ymax + 1, extent.xmax + 1, extent.ymin - 1);
    ComPtr<IRecset> around;
    ASSERT_EQ(source->SearchRect(larger, around.put()), 1);
    EXPECT_EQ(WalkIds(around.get()).size(), 10u) << "each edge strictly outside";
}

TEST_F(ShpSourceTest, OpenErrorsCarryTheirReason) {
    std::u16string error;
    EXPECT_FALSE(Open("absent.shp", &error));
    // The message starts with the full path as it was asked for, followed by the reason.
    EXPECT_EQ(error, Path("absent.shp") + u" was not found.");

    std::filesystem::remove(temp_.Path() / "pts.shx");
    EXPECT_FALSE(Open("pts.shp", &error));
    // The file named is the one that was not found, here the record index and not the .shp the
    // caller passed.
    EXPECT_EQ(error, Path("pts.shx") + u" was not found.");

    // 100 bytes is the length of a shapefile header, so this file is long enough to hold one and
    // has to be refused for its content.
    temp_.Write("bad.shp", std::string(100, 'x'));
    temp_.Write("bad.shx", std::string(100, '\0'));
    EXPECT_FALSE(Open("bad.shp", &error));
    EXPECT_EQ(error, Path("bad.shp") + u" has a bad format.");

    // Shorter than a header. No short.shx is written, and still the message is about the .shp, so
    // the main file has to be judged before its record index is looked for.
    temp_.Write("short.shp", std::string(60, '\0'));
    EXPECT_FALSE(Open("short.shp", &error));
    EXPECT_EQ(error, Path("short.shp") + u" has a bad format.");

    // A long path is cut to the buffer.
    const std::string longName = std::string(300, 'n') + ".shp";
    EXPECT_FALSE(Open(longName.substr(0, 250), &error));
    // Strictly less, since the buffer also has to hold the closing null.
    EXPECT_LT(error.size(), kOpenErrorCapacity);
}

TEST_F(ShpSourceTest, RecordIndexOfOnlyAHeaderGivesNoRecords) {
    // The first 100 bytes of a .shx are its header; the entries, eight bytes for each record, come
    // after it.
    std::string shx = ReadFile(temp_.Path() / "pts.shx").substr(0, 100);
    temp_.Write("pts.shx", shx);
    auto source = Open("pts.shp");
    ASSERT_TRUE(source);
    EXPECT_EQ(Shp(source)->GetRecordCount(), 0);
    ComPtr<IRecset> all;
    ASSERT_EQ(source->GetAllRecords(all.put()), 1);
    // On an empty result the cursor exists but has no first record to stand on.
    EXPECT_EQ(all->MoveFirst(), 0);
    // Shorter than its header it is damaged.
    temp_.Write("pts.shx", shx.substr(0, 50));
    std::u16string error;
    EXPECT_FALSE(Open("pts.shp", &error));
    EXPECT_EQ(error, Path("pts.shx") + u" has a bad format.");
}

TEST_F(ShpSourceTest, DamagedRecordOffsetsAnswerZero) {
    std::string shx = ReadFile(temp_.Path() / "pts.shx");
    // Record 1 points far past the end, record 2 before the start.
    const uint8_t far[4] = {0x7F, 0xFF, 0xFF, 0xFF}, negative[4] = {0xFF, 0xFF, 0xFF, 0xF0};
    // Entry r starts at byte 100 + 8 * r, so records 1 and 2 are at 108 and 116. Its first four
    // bytes are the record's offset, big-endian and counted in 16-bit words. 0x7FFFFFFF words are
    // 4294967294 bytes, which no longer fits a signed 32-bit number; 0xFFFFFFF0 read as signed is
    // -16 words.
    std::memcpy(shx.data() + 108, far, 4);
    std::memcpy(shx.data() + 116, negative, 4);
    temp_.Write("pts.shx", shx);
    auto source = Open("pts.shp");
    // Offsets are not a reason to refuse the set: opening succeeds, and the damage shows only when
    // one of those records is asked for.
    ASSERT_TRUE(source);
    DRect bounds;
    EXPECT_EQ(Shp(source)->GetBounds(1, &bounds), 0);
    EXPECT_EQ(Shp(source)->GetBounds(2, &bounds), 0);
    // The records around the damaged ones still read.
    EXPECT_EQ(Shp(source)->GetBounds(5, &bounds), 1);
    ComPtr<CShapeImpl> shape(new CShapeImpl());
    EXPECT_EQ(Shp(source)->ReadShape(1, shape.get()), 0);
    EXPECT_EQ(Shp(source)->ReadShape(5, shape.get()), 1);
}

// Records sought in any order (the answers of an index search) read as
// they do one after another; the record index is read once, at the first.
TEST_F(ShpSourceTest, RecordsReadInAnyOrderReadTheSame) {
    // Two separate sources, so the scattered one starts with nothing read by the forward pass.
    auto forward = Open("pts.shp");
    auto scattered = Open("pts.shp");
    ASSERT_TRUE(forward && scattered);
    std::vector<DRect> expected(10);
    std::vector<int> found(10);
    // The return values are kept as well, because record 3 is a null shape and has to answer 0 in
    // either order.
    for (int r = 0; r < 10; ++r) found[size_t(r)] = Shp(forward)->GetBounds(r, &expected[size_t(r)]);
    // Starts at the last record, jumps both ways over the null shape and asks for record 9 a
    // second time at the end.
    for (int r : {9, 0, 5, 3, 8, 1, 7, 2, 6, 4, 9}) {
        SCOPED_TRACE(r);
        DRect bounds;
        ASSERT_EQ(Shp(scattered)->GetBounds(r, &bounds), found[size_t(r)]);
        if (found[size_t(r)]) {
            EXPECT_EQ(bounds, expected[size_t(r)]);
        }
    }
    // Records past the index stay out of reach.
    DRect bounds;
    EXPECT_EQ(Shp(scattered)->GetBounds(10, &bounds), 0);
    EXPECT_EQ(Shp(scattered)->GetBounds(-1, &bounds), 0);
}

// Cursors of one source share the object they read shapes into only one
// after another: a cursor made while another is alive reads into its own.
TEST_F(ShpSourceTest, LiveCursorsReadIntoTheirOwnShapes) {
    auto source = Open("pts.shp");
    ASSERT_TRUE(source);
    // Lies outside the extent on every side, so the search gives all ten records, the null shape
    // among them. That is why four steps from record 0 arrive at record 4 below and not at 5.
    const DRect some(-0.5, 9.5, 9.5, -0.5);
    // Steps from the first record and hands back the shape with a reference of its own, so it
    // stays valid while the cursor moves on or goes away.
    auto shapeAt = [&](IRecset* cursor, int steps) {
        EXPECT_EQ(cursor->MoveFirst(), 1);
        for (int i = 0; i < steps; ++i) EXPECT_EQ(cursor->MoveNext(), 1);
        ComPtr<IShape> shape;
        EXPECT_EQ(cursor->GetShape(shape.put(), 0), 1);
        return shape;
    };
    // x alone identifies the record, since x and y are equal in this set.
    auto centre = [](IShape* shape) {
        CPointFloat64 c{};
        shape->GetCenter(&c);
        return c.x;
    };
    ComPtr<IRecset> first, second;
    ASSERT_EQ(source->SearchRect(some, first.put()), 1);
    ComPtr<IShape> a = shapeAt(first.get(), 0);
    ASSERT_EQ(source->SearchRect(some, second.put()), 1);
    ComPtr<IShape> b = shapeAt(second.get(), 4);
    EXPECT_NE(a.get(), b.get());
    // Checked only after the second cursor has read: with a shared object this would by now be 4,
    // the centre of the other cursor's record.
    EXPECT_EQ(centre(a.get()), 0.0);
    EXPECT_EQ(centre(b.get()), 4.0);
    // Once both are gone, a new cursor reads right again.
    a = nullptr;
    b = nullptr;
    // The shapes were let go first, as a reference held outside would keep a cursor's shape alive
    // beyond the cursor.
    first = nullptr;
    second = nullptr;
    ComPtr<IRecset> third;
    ASSERT_EQ(source->SearchRect(some, third.put()), 1);
    EXPECT_EQ(centre(shapeAt(third.get(), 1).get()), 1.0);
}

TEST_F(ShpSourceTest, MissingOrDamagedTableOpensWithoutAttributes) {
    // Both rounds work in the same folder, so the order counts: the table is removed first and
    // then written anew as garbage.
    for (const char* damage : {"remove", "garbage"}) {
        SCOPED_TRACE(damage);
        if (std::string(damage) == "remove")
            std::filesystem::remove(temp_.Path() / "pts.dbf");
        else
            temp_.Write("pts.dbf", "not a table at all, not even close to one");
        auto source = Open("pts.shp");
        ASSERT_TRUE(source);
        EXPECT_EQ(source->GetFieldCount(), 0);
        CIStr name;
        // With no table even field 0 is out of range.
        EXPECT_EQ(source->GetFieldName(0, &name), 0);
        ComPtr<IShapeAttr> record;
        EXPECT_EQ(Shp(source)->GetAttributes(0, record.put()), 0);
        // The record count comes from the shapefile side and does not depend on the table.
        EXPECT_EQ(Shp(source)->GetRecordCount(), 10);
    }
}

TEST_F(ShpSourceTest, CompanionsAreFoundWhateverTheirCase) {
    for (const char* ext : {".shp", ".shx", ".dbf"}) {
        std::string upper = std::string("PTS") + ext;
        // The extension is raised with the name, giving PTS.SHP. The cast to unsigned char is
        // needed because toupper is undefined for negative values.
        for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        std::filesystem::rename(temp_.Path() / (std::string("pts") + ext), temp_.Path() / upper);
    }
    auto upper = Open("PTS.SHP");
    ASSERT_TRUE(upper);
    EXPECT_EQ(upper->GetFieldCount(), 2);
    // Asked for in lower case, the upper-case set still opens.
    auto lower = Open("pts.shp");
    ASSERT_TRUE(lower);
    EXPECT_EQ(lower->GetFieldCount(), 2);
    // An index built for it lands beside it and is used.
    ASSERT_EQ(BuildSpatialIndex(Path("PTS.SHP"), 0), 1);
    // The index takes its base name from the main file as it is spelled on disk, but its extension
    // is in lower case.
    EXPECT_TRUE(temp_.Has("PTS.stx"));
    // The temporary source lives until the end of the full expression, long enough for HasIndex.
    EXPECT_TRUE(Shp(Open("pts.shp"))->HasIndex());
    // Named in lower case this time, the build still has to find PTS.stx and write over it. A
    // second file would leave two candidates differing only in letter case.
    ASSERT_EQ(BuildSpatialIndex(Path("pts.shp"), 3), 1);
    EXPECT_FALSE(temp_.Has("pts.stx")) << "an existing index is replaced, not doubled";
}

TEST_F(ShpSourceTest, IndexIsUsedOnlyWhenNotOlderThanTheMainFile) {
    ASSERT_EQ(BuildSpatialIndex(Path("pts.shp"), 0), 1);
    // Sets the time outright, as otherwise the result would hang on how fast the build ran and how
    // finely the file system keeps time.
    Age("pts.stx", std::chrono::seconds(0));
    EXPECT_TRUE(Shp(Open("pts.shp"))->HasIndex()) << "the same time";
    Age("pts.stx", std::chrono::seconds(1));
    EXPECT_FALSE(Shp(Open("pts.shp"))->HasIndex()) << "one second older";
    // Not used when asked not to.
    Age("pts.stx", std::chrono::seconds(-5));
    ComPtr<IGeoDS> source;
    // The index is newer than the main file at this point, so only the choice of function can keep
    // it from being used. The call also shows that the error buffer may be null.
    ASSERT_EQ(CreateShapefileSourceWithoutIndex(Path("pts.shp"), u"", source.put(), nullptr), 1);
    EXPECT_FALSE(Shp(source)->HasIndex());
}

TEST_F(ShpSourceTest, DamagedOrForeignIndexFallsBackToScanning) {
    const DRect query(1.5, 5.5, 5.5, 1.5);
    // The edges 1.5 and 5.5 enclose records 2 to 5; record 3 is the null shape and drops out.
    const std::vector<int32_t> expected = {2, 4, 5};
    ASSERT_EQ(BuildSpatialIndex(Path("pts.shp"), 0), 1);
    std::string stx = ReadFile(temp_.Path() / "pts.stx");

    struct Case {
        const char* name;
        std::string bytes;
        // False where the index is turned down at opening. The negative size is found later: the
        // index opens, and the search itself has to cope with it.
        bool opensIndex;
    };
    std::string negative = stx;
    const int32_t minus = -1000;
    std::memcpy(negative.data() + 13, &minus, 4);
    std::string foreign = stx;
    // The set has ten records, so a count of eleven marks an index that belongs to another file.
    const int32_t other = 11;
    std::memcpy(foreign.data() + 5, &other, 4);
    const Case cases[] = {
        {"sound", stx, true},
        {"negative root size", negative, true},
        {"built for eleven records", foreign, false},
        {"not an index", "STX9 and some", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        temp_.Write("pts.stx", c.bytes);
        // Makes the index newer than the main file in every case, so its age is never the reason
        // for turning it down.
        Age("pts.stx", std::chrono::seconds(-5));
        auto source = Open("pts.shp");
        ASSERT_TRUE(source);
        EXPECT_EQ(Shp(source)->HasIndex(), c.opensIndex);
        ComPtr<IRecset> found;
        ASSERT_EQ(source->SearchRect(query, found.put()), 1);
        std::vector<int32_t> ids = WalkIds(found.get());
        // The index answers by cells; filter them by bounds to compare.
        std::vector<int32_t> meeting;
        for (int32_t id : ids) {
            DRect b;
            if (Shp(source)->GetBounds(id, &b) && RectsIntersect(b, query)) meeting.push_back(id);
        }
        // All four cases have to end in the same records, whether the index answered or the source
        // scanned.
        EXPECT_EQ(meeting, expected);
    }
}

TEST_F(ShpSourceTest, CodePageCanBeChanged) {
    // The label is the three bytes CF F0 E8, each of which is a letter in both code pages used
    // below.
    WritePointShapefile(temp_.Path() / "cyr.shp", {FixturePoint{0, 0}}, {"\xCF\xF0\xE8"});
    temp_.Write("cyr.cpg", "1251");
    auto source = Open("cyr.shp");
    ASSERT_TRUE(source);
    EXPECT_EQ(source->GetCodePage(), 1251);
    ComPtr<IShapeAttr> record;
    ASSERT_EQ(Shp(source)->GetAttributes(0, record.put()), 1);
    CIStr text;
    ASSERT_EQ(record->GetString(1, &text), 1);
    EXPECT_EQ(text.Text(), u"При");
    // The record was fetched before the change and still gives the new reading, so text has to be
    // decoded when it is asked for and not when the record is made.
    source->SetCodePage(1252);
    ASSERT_EQ(record->GetString(1, &text), 1);
    EXPECT_EQ(text.Text(), u"Ïðè");
    // A negative number is ignored and the earlier code page stays.
    source->SetCodePage(-1);
    EXPECT_EQ(source->GetCodePage(), 1252);
}

TEST_F(ShpSourceTest, ClosedSourceAnswersNothing) {
    auto source = Open("pts.shp");
    ComPtr<IRecset> cursor;
    ASSERT_EQ(source->GetAllRecords(cursor.put()), 1);
    // The cursor is still held here: closing the source must leave it usable as an object that
    // answers 0, not as a dangling one.
    source->Close();
    EXPECT_EQ(cursor->MoveFirst(), 0);
    DRect bounds;
    EXPECT_EQ(Shp(source)->GetBounds(0, &bounds), 0);
    EXPECT_EQ(source->GetFieldCount(), 0);
}

TEST_F(ShpSourceTest, OpenVectorDataSourceKeepsTheShapefileMessage) {
    temp_.Write("table.TAB", "!table\n!version 300\n");
    ComPtr<IGeoDS> source;
    char16_t error[kOpenErrorCapacity] = {};
    EXPECT_EQ(OpenVectorDataSource(Path("table.TAB"), u"", source.put(), error), 0);
    // The wording is the one CreateShapefileSource gives for a damaged .shp, although the file has
    // the extension and opening lines of another format.
    EXPECT_EQ(std::u16string(error), Path("table.TAB") + u" has a bad format.");
    // The same pointer and buffer serve again after the failure, so a refused open must leave both
    // fit for the next one.
    ASSERT_EQ(OpenVectorDataSource(Path("pts.shp"), u"", source.put(), error), 1);
    EXPECT_TRUE(source);
}

TEST_F(ShpSourceTest, BuildIndexRefusals) {
    // The table of a sound set is refused as well: the build wants the path of the .shp.
    EXPECT_EQ(BuildSpatialIndex(Path("pts.dbf"), 0), 0);
    EXPECT_EQ(BuildSpatialIndex(Path("absent.shp"), 0), 0);
    // A refused build creates nothing on disk.
    EXPECT_FALSE(temp_.Has("absent.stx"));
    temp_.Write("bad.shp", std::string(100, 'x'));
    temp_.Write("bad.shx", std::string(100, '\0'));
    // Put there so that the failed build has something to lose: it has to find the damage before
    // it touches the existing index.
    temp_.Write("bad.stx", "an old index");
    EXPECT_EQ(BuildSpatialIndex(Path("bad.shp"), 0), 0);
    EXPECT_EQ(ReadFile(temp_.Path() / "bad.stx"), "an old index") << "a failed build leaves the earlier index as it was";
    // The set is sound here, so the refusal is due to the negative second argument alone; 0 and 3
    // are accepted elsewhere.
    EXPECT_EQ(BuildSpatialIndex(Path("pts.shp"), -1), 0);
}

// On a full disk the earlier index stays as it was, with no temporary file
// beside it; a target that is a folder is left alone.
TEST_F(ShpSourceTest, FailedIndexWriteKeepsTheEarlierIndex) {
    temp_.Write("pts.stx", "an old index");
    // The folder's entries are counted beforehand, so a leftover file of whatever name shows as a
    // difference.
    const auto entries = std::distance(std::filesystem::directory_iterator(temp_.Path()), {});
    {
        // Confined to this block so that the disk is writable again for the build that has to
        // succeed afterwards.
        testsupport::DiskFull full(8);
        EXPECT_EQ(BuildSpatialIndex(Path("pts.shp"), 0), 0);
    }
    EXPECT_EQ(ReadFile(temp_.Path() / "pts.stx"), "an old index");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(temp_.Path()), {}), entries);
    EXPECT_EQ(BuildSpatialIndex(Path("pts.shp"), 0), 1);
    // The successful build replaces the very file that the failed one had to leave alone.
    EXPECT_NE(ReadFile(temp_.Path() / "pts.stx"), "an old index");

    // The file has to go first, as a folder cannot be created under a name already taken by a
    // file.
    std::filesystem::remove(temp_.Path() / "pts.stx");
    std::filesystem::create_directory(temp_.Path() / "pts.stx");
    EXPECT_EQ(BuildSpatialIndex(Path("pts.shp"), 0), 0);
    EXPECT_TRUE(std::filesystem::is_directory(temp_.Path() / "pts.stx"));
}

}  // namespace
}  // namespace korvel
