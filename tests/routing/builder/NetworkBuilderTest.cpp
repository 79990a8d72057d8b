// The network builder over small road layers written with shapelib: each
// case builds a network file and reads it back.
#include "routing/builder/CRouteNetBuilder.h"

#include "geometry/common/Exceptions.h"
#include "routing/net/CRouteNetImpl.h"
#include "routing/support/RoadLayer.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using namespace korvel;
using testsupport::SRoad;
using testsupport::SRoadField;
using testsupport::TempFolder;

// Values in each test road are given in this order: name, one-way mark, speed, class. Speed is a
// numeric field but is still written as text, such as "90".
const std::vector<SRoadField> kFields = {{"NAME", FTString, 20, 0}, {"ONEWAY", FTString, 5, 0},
                                         {"SPEED", FTDouble, 10, 2}, {"CLASS", FTString, 12, 0}};

// Each inner vector is one part as a flat x, y list, so {0, 0, 10, 0} is a line from (0, 0) to
// (10, 0). The default values leave the one-way mark and class empty and the speed 0, so a test of
// geometry alone can omit them.
SRoad Road(std::vector<std::vector<double>> parts, std::vector<std::string> values = {"road", "", "0", ""}) {
    SRoad road;
    for (auto& p : parts) road.parts.push_back({std::move(p)});
    road.values = std::move(values);
    return road;
}

// The result stays -1 when the build throws, and error then holds the message. The network is null
// when the output file could not be loaded, so tests assert it before using it.
struct Built {
    int result = -1;
    std::u16string error;
    ComPtr<CRouteNetImpl> network;
};

// Writes the roads to a fresh folder, builds the network and loads it back while that folder is
// still in scope. The configure callback runs after the map unit is set to 9001, so a test can
// replace the unit as well as add settings.
Built BuildFrom(const std::vector<SRoad>& roads, const std::function<void(CRouteNetBuilder&)>& configure = {},
                int shapeType = SHPT_ARC) {
    TempFolder folder;
    testsupport::WriteRoadLayer(folder.Path() / "roads", kFields, roads, shapeType);
    CRouteNetBuilder builder;
    builder.SetMapUnit(9001);
    if (configure) configure(builder);
    Built built;
    try {
        built.result = builder.BuildNetwork(folder.Wide("roads.shp"), folder.Wide("roads.RTN"), nullptr);
    } catch (const CException& e) {
        built.error = e.Message();
    }
    // Loading is tried even after a throw, which lets the failure tests check that no readable
    // network was left behind.
    built.network = ComPtr<CRouteNetImpl>(new CRouteNetImpl());
    if (!built.network->Load(folder.Wide("roads.RTN"))) built.network = nullptr;
    return built;
}

// The case and blanks here differ on purpose from the layer's field name and the roads' values: "
// FT " must still match a road holding " ft ".
void OneWaySettings(CRouteNetBuilder& b) {
    b.SetOneWayRoadField(u"oneway");
    b.SetFromToValue(u" FT ");
    b.SetToFromValue(u"TF");
    b.SetClosedRoadValue(u"N");
}

TEST(NetworkBuilder, ChainedPartsMakeOneLinkAndAGapMakesNone) {
    auto built = BuildFrom({Road({{0, 0, 10, 0}, {10, 0, 10, 10}}),           // chained: 20 m
                            Road({{0, 0, 0, 10}, {1e-9, 10, 5, 10}}),         // 1e-9 gap
                            Road({{100, 100, 100, 105}})});                   // alone
    ASSERT_TRUE(built.network) << ToUtf8(built.error);
    EXPECT_EQ(built.result, 1);
    // Lengths are in decimetres: two chained parts of 10 m each give 200. A road without a link
    // reads as length 0.
    EXPECT_EQ(built.network->GetLinkLength(1), 200);
    EXPECT_EQ(built.network->GetLinkLength(2), 0);
    EXPECT_EQ(built.network->GetLinkLength(3), 50);
    const auto counts = built.network->GetGraphCounts();
    EXPECT_EQ(counts.edges, 2);
    EXPECT_EQ(counts.nodes, 4);  // the gapped road adds no nodes
}

TEST(NetworkBuilder, OneWayValues) {
    auto built = BuildFrom({Road({{0, 0, 10, 0}}, {"a", " ft ", "0", ""}),
                            Road({{10, 0, 20, 0}}, {"b", "tf", "0", ""}),
                            Road({{20, 0, 30, 0}}, {"c", "n", "0", ""}),
                            Road({{30, 0, 40, 0}}, {"d", "yes", "0", ""}),
                            Road({{40, 0, 50, 0}}, {"e", "", "0", ""})},
                           OneWaySettings);
    ASSERT_TRUE(built.network) << ToUtf8(built.error) << " " << built.result;
    struct Case {
        // The stored id is negative when travel runs against the digitised direction, so the "tf"
        // road 2 becomes -2. Roads 4 and 5, with an unknown or empty value, stay two-way, and
        // closed road 3 has no edge, so its id comes back unchanged.
        int32_t link, stored, oneWay;
    } cases[] = {{1, 1, 1}, {2, -2, 1}, {3, 3, 0}, {4, 4, 0}, {5, 5, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.link);
        EXPECT_EQ(built.network->NormalizeLinkId(c.link), c.stored);
        EXPECT_EQ(built.network->IsOneWay(c.link), c.oneWay);
    }
    EXPECT_EQ(built.network->GetLinkLength(3), 0);  // closed: no link
    EXPECT_EQ(built.network->GetGraphCounts().directedEdges, 2);
}

// A closed road gives result 1 although no edge is made, unlike roads with unusable geometry,
// which give 0.
TEST(NetworkBuilder, AClosedRoadAloneStillCountsAsHandled) {
    auto built = BuildFrom({Road({{0, 0, 10, 0}}, {"a", "N", "0", ""})}, OneWaySettings);
    EXPECT_EQ(built.result, 1);
    ASSERT_TRUE(built.network);
    EXPECT_EQ(built.network->GetGraphCounts().edges, 0);
}

// A positive speed field wins, then a matching class with a positive speed, then the default. The
// choice is made before rounding: road 5 has 1 km/h, or 0.28 m/s, which is stored as 0 and does
// not fall back to the default.
TEST(NetworkBuilder, SpeedPrecedence) {
    auto configure = [](CRouteNetBuilder& b) {
        b.SetSpeedField(u"SPEED");
        b.SetRoadClassField(u"class");
        b.SetSpeedUnit(kSpeedKilometresPerHour);
        b.SetDefaultSpeed(36);  // 10 m/s
        b.AddRoadClass(u"primary", 72);  // 20 m/s
        b.AddRoadClass(u"Track ", 18);   // the key keeps its blank
        b.AddRoadClass(u"closedclass", 0);
    };
    auto built = BuildFrom({Road({{0, 0, 10, 0}}, {"a", "", "90", "primary"}),      // speed field: 25 m/s
                            Road({{10, 0, 20, 0}}, {"b", "", "0", " Primary "}),    // class, trimmed
                            Road({{20, 0, 30, 0}}, {"c", "", "0", "track"}),        // no match: default
                            Road({{30, 0, 40, 0}}, {"d", "", "-5", "closedclass"}), // class speed 0: default
                            Road({{40, 0, 50, 0}}, {"e", "", "1", ""})},            // 1 km/h rounds to 0
                           configure);
    ASSERT_TRUE(built.network);
    const uint16_t expected[] = {25, 20, 10, 10, 0};
    for (int32_t link = 1; link <= 5; ++link) EXPECT_EQ(built.network->GetLinkSpeed(link), expected[link - 1]) << link;
    EXPECT_EQ(built.network->GetDefaultSpeed(), 10);
    // The stored speed of 0 must not become a divisor, so travel time uses at least 1 m/s: 10 m
    // takes 10 s.
    EXPECT_EQ(built.network->LinkTravelTime(5), 10);  // 10 m at the 1 m/s floor
}

TEST(NetworkBuilder, WithoutSpeedFieldsTheFileKeepsNoSpeedTable) {
    auto built = BuildFrom({Road({{0, 0, 10, 0}})}, [](CRouteNetBuilder& b) {
        b.SetSpeedField(u"nosuchfield");
        // The unit is left at miles per hour, where 1 mph is 0.447 m/s and rounds down to 0.
        b.SetDefaultSpeed(1);  // 1 mph is 0 m/s: the network keeps 1 m/s
    });
    ASSERT_TRUE(built.network);
    EXPECT_TRUE(built.network->SpeedTable().empty());
    EXPECT_EQ(built.network->GetDefaultSpeed(), 1);
}

TEST(NetworkBuilder, ALengthBeyondTheCostRangeIsClamped) {
    // Costs are 32-bit decimetres: 215 km fits; a road whose length in
    // metres passes 214,748 km (coordinates in metres read as miles here)
    // would wrap into a negative cost.
    auto built = BuildFrom({Road({{0, 0, 215000, 0}}), Road({{215000, 0, 215000, 10}}),
                            Road({{0, 10, 0, 300000000}})});
    ASSERT_TRUE(built.network);
    EXPECT_EQ(built.network->GetLinkLength(1), 2150000);
    EXPECT_EQ(built.network->GetLinkLength(2), 100);
    EXPECT_EQ(built.network->GetLinkLength(3), INT32_MAX);
    // The total is summed in 64 bits, so it can pass the limit that clamps a single link:
    // INT32_MAX + 2150000 + 100.
    EXPECT_EQ(built.network->GetGraphCounts().totalCost, int64_t(INT32_MAX) + 2150100);
    // 140,000 miles is about 225,308 km, or 2.25 billion decimetres, just over the 32-bit limit of
    // 2,147,483,647. The same number read as metres would fit.
    auto miles = BuildFrom({Road({{0, 0, 140000, 0}})}, [](CRouteNetBuilder& b) { b.SetMapUnit(9093); });
    ASSERT_TRUE(miles.network);
    EXPECT_EQ(miles.network->GetLinkLength(1), INT32_MAX);
}

TEST(NetworkBuilder, LengthsInDegreesAreGeodesic) {
    auto built = BuildFrom({Road({{0, 0, 0, 1}})}, [](CRouteNetBuilder& b) { b.SetMapUnit(9102); });
    ASSERT_TRUE(built.network);
    // One degree of latitude at the equator: about 110.57 km on WGS 84,
    // 111.2 km on a sphere; either way far from the planar 1.
    EXPECT_NEAR(built.network->GetLinkLength(1) / 10.0, 111000.0, 1000.0);
    EXPECT_EQ(built.network->GetMapUnit(), 9102);
}

TEST(NetworkBuilder, Failures) {
    auto polygons = BuildFrom({Road({{0, 0, 10, 0, 10, 10, 0, 0}})}, {}, SHPT_POLYGON);
    EXPECT_EQ(polygons.error, u"Only road/line map files are supported.");
    EXPECT_FALSE(polygons.network);

    // An empty layer is an error that throws, so the result keeps its initial -1 and no network
    // can be loaded.
    auto empty = BuildFrom({});
    EXPECT_EQ(empty.result, -1);
    EXPECT_EQ(empty.error, u"The map file has no roads.");
    EXPECT_FALSE(empty.network);

    // The builder is called directly because BuildFrom always writes a layer first and so cannot
    // produce a missing map file.
    CRouteNetBuilder builder;
    try {
        builder.BuildNetwork(u"/nonexistent/roads.shp", u"/nonexistent/roads.RTN", nullptr);
        ADD_FAILURE();
    } catch (const CRouteEx& e) {
        EXPECT_EQ(e.Message(), u"Can't open map file.");
    }
}

TEST(NetworkBuilder, RoadsWithoutUsableEndsWriteAnEmptyNetwork) {
    // The first road is a single point and the second has a gap between (1, 1) and (2, 2), so
    // neither yields a link. The result is 0, yet a valid file without edges is written.
    auto built = BuildFrom({Road({{0, 0}}), Road({{0, 0, 1, 1}, {2, 2, 3, 3}})});
    EXPECT_EQ(built.result, 0);
    ASSERT_TRUE(built.network);
    EXPECT_EQ(built.network->GetGraphCounts().edges, 0);
}

TEST(NetworkBuilder, SettersIgnoreWhatTheyDoNotAccept) {
    CRouteNetBuilder b;
    b.SetDefaultSpeed(30);
    // Zero and negative speeds leave the earlier 30 in place, and the unknown unit 2 below
    // likewise leaves unit 1.
    b.SetDefaultSpeed(0);
    b.SetDefaultSpeed(-5);
    EXPECT_EQ(b.DefaultSpeed(), 30);
    b.SetSpeedUnit(1);
    b.SetSpeedUnit(2);
    EXPECT_EQ(b.SpeedUnit(), 1);
    b.SetFromToValue(u"  FT\t");
    EXPECT_EQ(b.FromToValue(), u"FT");
    // Speeds round to the nearest whole metre per second: 25 mph is 11.18 and gives 11, while 1.2
    // mph is 0.54 and gives 1. A value too large for 16 bits is held at 65535 instead of wrapping.
    const std::pair<double, uint16_t> mph[] = {{25, 11}, {1, 0}, {1.2, 1}, {1e9, 65535}};
    CRouteNetBuilder m;
    for (const auto& [speed, metres] : mph) EXPECT_EQ(m.ToMetresPerSecond(speed), metres) << speed;
    b.SetSpeedUnit(1);
    // 50 km/h is 13.89 m/s, which rounds to 14.
    EXPECT_EQ(b.ToMetresPerSecond(50), 14);
}

TEST(NetworkBuilder, RoadClassesFromAnIniFile) {
    TempFolder folder;
    // Only the [RoadClasses] section may count: the 99 under [Other] would give 28 m/s for primary
    // instead of 20. The text after a number is ignored, and the lines with no value or no key
    // must not stop the loading.
    folder.Write("classes.ini",
                 "[Other]\nprimary=99\n[RoadClasses]\nprimary = 72.5 km/h\nresidential=18\nnovalue=\n=5\nbad=x\n");
    const std::vector<SRoadField> fields = {{"CLASS", FTString, 12, 0}};
    testsupport::WriteRoadLayer(folder.Path() / "roads", fields,
                                {{{{{0, 0, 10, 0}}}, {"PRIMARY"}}, {{{{10, 0, 20, 0}}}, {"bad"}},
                                 {{{{20, 0, 30, 0}}}, {"Residential"}}});
    CRouteNetBuilder builder;
    builder.SetMapUnit(9001);
    builder.SetSpeedUnit(kSpeedKilometresPerHour);
    builder.SetRoadClassField(u"CLASS");
    builder.SetDefaultSpeed(36);
    // A missing file is reported as 0 without a throw, and the same builder can load another file
    // afterwards.
    EXPECT_EQ(builder.LoadRoadClasses(folder.Wide("missing.ini")), 0);
    ASSERT_EQ(builder.LoadRoadClasses(folder.Wide("classes.ini")), 1);
    ASSERT_EQ(builder.BuildNetwork(folder.Wide("roads.shp"), folder.Wide("roads.RTN"), nullptr), 1);
    auto net = ComPtr<CRouteNetImpl>(new CRouteNetImpl());
    ASSERT_EQ(net->Load(folder.Wide("roads.RTN")), 1);
    EXPECT_EQ(net->GetLinkSpeed(1), 20);  // 72 km/h
    EXPECT_EQ(net->GetLinkSpeed(2), 10);  // "x" reads as 0: the default
    EXPECT_EQ(net->GetLinkSpeed(3), 5);
}

// Counts steps and cancels after a number of questions.
struct CountingProgress final : IRouteProgress {
    // A negative cancelAfter means never cancel, and questions are then not counted.
    int steps = 0, asked = 0, cancelAfter = -1;
    void Step() override { ++steps; }
    // The count rises before the comparison, so with cancelAfter 10 the first ten questions answer
    // 0 and the eleventh answers 1.
    int IsCancelled() override { return cancelAfter >= 0 && ++asked > cancelAfter; }
};

TEST(NetworkBuilder, ProgressAndCancelling) {
    TempFolder folder;
    std::vector<SRoad> roads;
    // A hundred end-to-end roads of 1 m each; the step counts expected below depend on this
    // number.
    for (int i = 0; i < 100; ++i) roads.push_back(Road({{double(i), 0, double(i + 1), 0}}));
    testsupport::WriteRoadLayer(folder.Path() / "roads", kFields, roads);
    CRouteNetBuilder builder;
    CountingProgress progress;
    ASSERT_EQ(builder.BuildNetwork(folder.Wide("roads.shp"), folder.Wide("roads.RTN"), &progress), 1);
    // ceil(100/30) = 4 per step: 25 steps, 1 + 2 after the sorts, ceil(100/62)
    // = 2 per step: 50 steps, 3 + 3 at the end.
    EXPECT_EQ(progress.steps, 25 + 3 + 50 + 6);
    CountingProgress cancel;
    cancel.cancelAfter = 10;
    // Cancelling surfaces as an exception, not a result code. The output has its own name because
    // roads.RTN already exists from the first build and would hide a leftover file.
    EXPECT_THROW(builder.BuildNetwork(folder.Wide("roads.shp"), folder.Wide("other.RTN"), &cancel), CUserException);
    EXPECT_FALSE(folder.Has("other.RTN"));
}

}  // namespace
