// Turn restrictions: XML to ".tri" index files, their exact error texts,
// the index bytes and the turn check's windows.
#include "routing/turns/CTurnRestrictionsImpl.h"

#include "geometry/common/Exceptions.h"
#include "platform/comrt/ComPtr.h"
#include "platform/comrt/WideString.h"

#include "routing/support/RoadLayer.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

namespace {

using namespace korvel;
using testsupport::ByteWriter;
using testsupport::ReadBytes;
using testsupport::TempFolder;
using testsupport::WriteBytes;

// A road layer whose SEGID field holds "s0" .. "s<count-1>" in record order.
class TurnFixture : public ::testing::Test {
protected:
    // 300 roads make record 256 exist, which IndexGoldenBytes needs: it is the first number whose
    // low byte is 0, so byte order and numeric order disagree.
    void SetUp() override { WriteRoads(300); }

    void WriteRoads(int count) {
        std::vector<testsupport::SRoad> roads;
        // Road i is the vertical line from (i, 0) to (i, 1), so "s256" is record 256 and that
        // number is what the index stores.
        for (int i = 0; i < count; ++i) roads.push_back({{{{double(i), 0, double(i), 1}}}, {"s" + std::to_string(i)}});
        testsupport::WriteRoadLayer(folder.Path() / "roads", {{"SEGID", FTString, 10, 0}}, roads);
    }

    // Builds the index of the XML; answers the count, the error in `error`.
    int64_t Build(const std::string& xml, std::u16string* error = nullptr, const char16_t* field = u"segid") {
        folder.Write("turns.xml", xml);
        // A new object for each call, so no records or state carry over from an earlier Build.
        auto index = ComPtr<CTurnRestrictionsImpl>::Adopt(new CTurnRestrictionsImpl());
        CIStr message;
        const int64_t count = index->BuildIndex(folder.Wide("roads.shp"), field, folder.Wide("turns.xml"),
                                                folder.Wide("turns.tri"), &message, nullptr);
        // Assigned after a success too, so a caller can check that the text is empty.
        if (error) *error = message.Text();
        // Building only writes the file; the object holds no records until LoadIndex reads them.
        EXPECT_TRUE(index->Records().empty());
        return count;
    }

    // Shared by the Build calls of one test: turns.xml is overwritten each time, while turns.tri
    // stays unless BuildIndex removes it.
    TempFolder folder;
};

// Texts are compared whole, so the newline after "is not defined at line: 2" and the period after
// a range error belong to them. In the "XML:line:column" form lines count from 1 and columns from
// 0: <TurnRestrictions> takes 18 characters and the tr tag 22, so the stray text after them is
// reported at 1:40.
TEST_F(TurnFixture, XmlErrorTexts) {
    struct Case {
        const char* xml;
        const char16_t* message;
    } cases[] = {
        {"<TurnRestrictions>\n<tr from='s1' to='s2' dayOn='Mon'/>\n</TurnRestrictions>",
         u"XML error: dayOn(dayOff) is not defined at line: 2\n"},
        {"<TurnRestrictions>\n\n<tr from='s1' to='s2' dayOn='1' timeOff='7:00'/>\n</TurnRestrictions>",
         u"XML error: timeOn(dayOff) is not defined at line: 3\n"},
        {"<TurnRestrictions><tr from='s1' to='s2' dayOn='7' dayOff='1'/></TurnRestrictions>",
         u"XML error: dayOn(dayOff) value is out of range (0-6) or (Sun-Sat): 7."},
        {"<TurnRestrictions><tr from='s1' to='s2' dayOn='1' dayOff='x'/></TurnRestrictions>",
         u"XML error: dayOn(dayOff) value is out of range (0-6) or (Sun-Sat): x."},
        {"<TurnRestrictions><tr from='s1' to='s2' timeOn='7' timeOff='8:00'/></TurnRestrictions>",
         u"XML error: timeOn(timeOff) value is out of range min. (00:00) max. (23:59): 7."},
        {"<TurnRestrictions><tr from='s1' to='s2' timeOn='7:00' timeOff='24:00'/></TurnRestrictions>",
         u"XML error: timeOn(timeOff) value is out of range min. (00:00) max. (23:59): 24:00."},
        {"<TurnRestrictions>\n<tr from='s1' to='s2' via='s3'/>\n</TurnRestrictions>",
         u"XML:2:0: error: unexpected attribute 'via'"},
        {"<TurnRestrictions>\n  <tr from='s1' to='s2' mode='car'/>\n</TurnRestrictions>",
         u"XML:2:2: error: invalid value 'car'"},
        {"<TurnRestrictions>\n<turn/>\n</TurnRestrictions>", u"XML:2:0: error: start element 'tr' expected"},
        {"<TurnRestrictions>\n", u"XML:2:0: error: no element found"},
        {"<Restrictions/>", u"XML:1:0: error: start element 'TurnRestrictions' expected"},
        {"<TurnRestrictions><tr from='s1' to='s2'>text</tr></TurnRestrictions>",
         u"XML:1:40: error: character in empty content"},
        {"<TurnRestrictions>left<tr from='s1' to='s2'/></TurnRestrictions>",
         u"XML:1:18: error: character in complex content"},
        {"<TurnRestrictions><tr from='s1' to='s2'><x/></tr></TurnRestrictions>",
         u"XML:1:40: error: element in empty content"},
        {"<TurnRestrictions>\n<tr from='s1' to='s2'/>\n<tr from='s1' to=s2/>\n</TurnRestrictions>",
         u"XML:3:17: error: not well-formed (invalid token)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.xml);
        std::u16string error;
        EXPECT_EQ(Build(c.xml, &error), -1);
        EXPECT_EQ(error, c.message);
        // The cases share one folder, so an index left by one case would also fail those after it.
        EXPECT_FALSE(folder.Has("turns.tri"));
    }
}

TEST_F(TurnFixture, LayerErrorTexts) {
    std::u16string error;
    EXPECT_EQ(Build("<TurnRestrictions><tr from='s1' to='s2'/></TurnRestrictions>", &error, u"NOSUCH"), -1);
    EXPECT_EQ(error, u"Segment ID field no found");
    // Build always passes roads.shp, so the missing layer needs a direct call. turns.xml is still
    // there from the Build above, which leaves the layer as the only missing input.
    auto index = ComPtr<CTurnRestrictionsImpl>::Adopt(new CTurnRestrictionsImpl());
    CIStr message;
    EXPECT_EQ(index->BuildIndex(folder.Wide("none.shp"), u"SEGID", folder.Wide("turns.xml"), folder.Wide("t.tri"),
                                &message, nullptr),
              -1);
    EXPECT_EQ(message.Text(), u"Cannot open the map file: " + folder.Wide("none.shp") + u".");
}

// Indexes 256 and 1 as from-links: bytes 00 01 00 00 sort before 01 00 00 00.
TEST_F(TurnFixture, IndexGoldenBytes) {
    // The third entry names an unknown road and is dropped before its 'via' is judged; the same
    // attribute on known roads is an error in XmlErrorTexts. 'S1' finds "s1" and the default field
    // name "segid" finds SEGID, so both lookups ignore case.
    ASSERT_EQ(Build("<TurnRestrictions>\n"
                    "<tr from='S1' to='s2'/>\n"
                    "<tr from='s256' to='s0' mode='258' dayOn='fri' dayOff='MONDAY' timeOn=' 7:05' timeOff='9:30'/>\n"
                    "<tr from='nowhere' to='s2' via='ignored'/>\n"
                    "</TurnRestrictions>\n"),
              2);
    ByteWriter w;
    w.Text("TRI1") << uint32_t(2);
    // Listed second in the XML but stored first, by the byte order of the from-link. Mode 258 is
    // 0x102 and keeps its low byte 2, fri and MONDAY become 5 and 1, and the space before 7:05 is
    // skipped.
    w << int32_t(256) << int32_t(0) << uint8_t(2) << int8_t(5) << int8_t(1) << int8_t(7) << int8_t(5) << int8_t(9)
      << int8_t(30);
    // Days and times that were not given are stored as -1, a missing mode as 0. A record takes 4 +
    // 4 + 1 + 6 = 15 bytes, so the whole file has 8 + 2 * 15 = 38.
    w << int32_t(1) << int32_t(2) << uint8_t(0) << int8_t(-1) << int8_t(-1) << int8_t(-1) << int8_t(-1) << int8_t(-1)
      << int8_t(-1);
    EXPECT_EQ(ReadBytes(folder.Path() / "turns.tri"), w.bytes);
}

// Lists that hold no restriction of the layer's roads: an earlier index
// goes, and none is written.
TEST_F(TurnFixture, ListsWithoutRestrictionsWriteNoIndex) {
    // In the first list each entry has one known and one unknown road: both ends must be in the
    // layer for a restriction to count.
    for (const char* xml : {"<TurnRestrictions><tr from='x' to='s1'/><tr from='s1' to='y'/></TurnRestrictions>",
                            "<TurnRestrictions/>", "<TurnRestrictions>\n  </TurnRestrictions>"}) {
        SCOPED_TRACE(xml);
        // Written anew for each list, so every pass shows the removal and not just the absence of
        // a file.
        folder.Write("turns.tri", "old");
        std::u16string error;
        // 0 with an empty message means nothing to restrict, as opposed to -1 for a failure.
        EXPECT_EQ(Build(xml, &error), 0);
        EXPECT_TRUE(error.empty()) << ToUtf8(error);
        EXPECT_FALSE(folder.Has("turns.tri"));
    }
}

TEST(TurnValues, DaysAndTimes) {
    // Empty text means no day and gives -1. Leading spaces are skipped, a digit may be followed by
    // other characters ("3rd" is 3), and two letters are enough for a name, while the single "m"
    // below is refused.
    const std::pair<const char16_t*, int> days[] = {{u"", -1}, {u"Monday", 1}, {u"MON", 1}, {u"1", 1},
                                                    {u"sa", 6}, {u" 0", 0}, {u"3rd", 3}};
    for (const auto& [text, day] : days) EXPECT_EQ(ParseDay(text), day) << ToUtf8(text);
    for (const char16_t* bad : {u"7", u"x", u"-1", u"m"}) EXPECT_THROW(ParseDay(bad), CGenericEx) << ToUtf8(bad);
    int8_t hour = 0, minute = 0;
    ParseTime(u"7:05", &hour, &minute);
    EXPECT_EQ(hour, 7);
    EXPECT_EQ(minute, 5);
    // The variables still hold 7 and 5, so this shows that empty text overwrites both with -1 and
    // does not leave them alone.
    ParseTime(u"", &hour, &minute);
    EXPECT_EQ(hour, -1);
    EXPECT_EQ(minute, -1);
    // In turn: no minutes, hour past 23, minute past 59, a space before the colon, no hour, a
    // negative hour.
    for (const char16_t* bad : {u"7", u"24:00", u"7:60", u"7 :00", u":30", u"-1:00"})
        EXPECT_THROW(ParseTime(bad, &hour, &minute), CGenericEx) << ToUtf8(bad);
}

// An index file of the records as given (sorted by the caller).
std::vector<uint8_t> IndexFile(const std::vector<SRestriction>& records) {
    ByteWriter w;
    w.Text("TRI1") << uint32_t(records.size());
    // Copies each record's memory as it stands, so this works only while SRestriction is laid out
    // like the file's record: the same field order, no padding, and little-endian integers.
    for (const auto& r : records)
        w.bytes.insert(w.bytes.end(), reinterpret_cast<const uint8_t*>(&r), reinterpret_cast<const uint8_t*>(&r + 1));
    return w.bytes;
}

// The arguments follow the field order of SRestriction, which the braces fill by position. -1
// leaves a day or time open, and mode 0 applies to all modes.
SRestriction Restriction(int32_t from, int32_t to, uint8_t mode, int8_t dayOn, int8_t dayOff, int8_t onHour,
                         int8_t onMinute, int8_t offHour, int8_t offMinute) {
    return {from, to, mode, dayOn, dayOff, onHour, onMinute, offHour, offMinute};
}

TEST(TurnCheck, WindowsModesAndDays) {
    TempFolder folder;
    // The records must be in ascending byte order of their links, or LoadIndex refuses the file.
    // The two records for 5 to 6 share a key, so the check has to look at both.
    WriteBytes(folder.Path() / "t.tri",
               IndexFile({
                   Restriction(1, 2, 0, 5, 1, -1, -1, -1, -1),     // Friday to Monday
                   Restriction(2, 3, 0, -1, -1, 22, 0, 6, 0),      // 22:00 to 06:00
                   Restriction(3, 4, 2, -1, -1, -1, -1, -1, -1),   // mode 2 only
                   Restriction(4, 5, 0, 1, 5, 7, 0, 9, 0),         // weekdays 7-9
                   Restriction(5, 6, 0, -1, -1, -1, -1, -1, -1),   // always, and...
                   Restriction(5, 6, 0, -1, -1, 1, 0, 2, 0),       // ...a night window
               }));
    auto index = ComPtr<CTurnRestrictionsImpl>::Adopt(new CTurnRestrictionsImpl());
    ASSERT_EQ(index->LoadIndex(folder.Wide("t.tri")), 1);
    struct Case {
        // -1 stands for a weekday, hour or minute that the caller does not give. A window whose
        // start is after its end wraps: for days 5 to 1, day 0 is inside because it is not past 1,
        // while day 3 is neither from 5 on nor up to 1. With both days and times in a record, the
        // turn is forbidden only when both match.
        int32_t from, to, mode, weekday, hour, minute, allowed;
        const char* why;
    } cases[] = {
        {1, 2, 0, 5, -1, -1, 0, "Friday is inside"},
        {1, 2, 0, 0, -1, -1, 0, "Sunday is inside, across the week's end"},
        {1, 2, 0, 1, -1, -1, 0, "Monday, the last day, is inside"},
        {1, 2, 0, 3, -1, -1, 1, "Wednesday is outside"},
        {1, 2, 0, -1, 12, 0, 0, "no weekday given: no check possible, forbidden"},
        {2, 3, 0, -1, 23, 30, 0, "23:30 is inside, across midnight"},
        {2, 3, 0, -1, 5, 0, 0, "05:00 is inside"},
        {2, 3, 0, -1, 6, 0, 0, "06:00, the end, is inside"},
        {2, 3, 0, -1, 12, 0, 1, "noon is outside"},
        {3, 4, 2, -1, -1, -1, 0, "mode 2 applies to mode 2"},
        {3, 4, 3, -1, -1, -1, 1, "mode 2 does not apply to mode 3"},
        {3, 4, 258, -1, -1, -1, 0, "the low byte of the mode is compared"},
        {4, 5, 0, 2, 8, 0, 0, "Tuesday 8:00 is inside both"},
        {4, 5, 0, 2, 10, 0, 1, "Tuesday 10:00 is outside the times"},
        {4, 5, 0, 6, 8, 0, 1, "Saturday 8:00 is outside the days"},
        {5, 6, 0, 3, 12, 0, 0, "the unconditional record forbids whatever the other says"},
        {6, 5, 0, 3, 12, 0, 1, "the reverse turn is not restricted"},
        {256, 1, 0, 3, 12, 0, 1, "no record"},
    };
    for (const auto& c : cases) {
        SRouteOptions options;
        options.transportationMode = c.mode;
        options.weekday = c.weekday;
        options.hour = c.hour;
        options.minute = c.minute;
        EXPECT_EQ(index->IsTurnAllowed(c.from, c.to, options), c.allowed) << c.why;
    }
}

TEST(TurnCheck, DamagedIndexFilesDoNotLoad) {
    TempFolder folder;
    // Two records in order, the base that the damaged variants below change in one place.
    const auto good = IndexFile({Restriction(1, 2, 0, -1, -1, -1, -1, -1, -1), Restriction(2, 3, 0, -1, -1, -1, -1, -1, -1)});
    auto index = ComPtr<CTurnRestrictionsImpl>::Adopt(new CTurnRestrictionsImpl());
    WriteBytes(folder.Path() / "good.tri", good);
    ASSERT_EQ(index->LoadIndex(folder.Wide("good.tri")), 1);

    auto wrongMagic = good;
    // The magic becomes "TRI2". This is refused before the loaded records are touched, unlike the
    // faults in the table below, which leave the object empty.
    wrongMagic[3] = '2';
    WriteBytes(folder.Path() / "magic.tri", wrongMagic);
    EXPECT_EQ(index->LoadIndex(folder.Wide("magic.tri")), 0);
    EXPECT_EQ(index->Records().size(), 2u);  // a wrong magic keeps what was loaded

    // Bytes 4 to 7 hold the count, low byte first. Setting byte 4 to 3 claims one record more than
    // follows; setting byte 7 to 0x7f makes the count 0x7f000002, whose size in bytes no longer
    // fits 32 bits. The 6-byte file ends after two of the count's four bytes.
    struct Case {
        const char* fault;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"count 0", IndexFile({})},
        {"count beyond the file", [&] { auto b = good; b[4] = 3; return b; }()},
        {"huge count", [&] { auto b = good; b[7] = 0x7f; return b; }()},
        {"cut inside a record", std::vector<uint8_t>(good.begin(), good.end() - 1)},
        {"cut inside the count", std::vector<uint8_t>(good.begin(), good.begin() + 6)},
        {"out of order", IndexFile({Restriction(2, 3, 0, -1, -1, -1, -1, -1, -1), Restriction(1, 2, 0, -1, -1, -1, -1, -1, -1)})},
    };
    for (const auto& c : cases) {
        WriteBytes(folder.Path() / "bad.tri", c.bytes);
        // Loads the good file before each bad one, so the empty list checked afterwards comes from
        // the failed load and not from an earlier case.
        ASSERT_EQ(index->LoadIndex(folder.Wide("good.tri")), 1);
        EXPECT_EQ(index->LoadIndex(folder.Wide("bad.tri")), 0) << c.fault;
        EXPECT_TRUE(index->Records().empty()) << c.fault;
    }
    // A file that does not exist answers 0 as well, without an exception.
    EXPECT_EQ(index->LoadIndex(folder.Wide("missing.tri")), 0);
}

}  // namespace
