// The network's own search between two links' nodes: turn checks that find
// a costlier legal arrival, one node for both ends, quickest costs.
#include "routing/builder/CRouteNetBuilder.h"
#include "routing/net/CRouteLoader.h"
#include "routing/support/RoadLayer.h"
#include "routing/turns/CTurnRestrictionsImpl.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

using namespace korvel;
using testsupport::TempFolder;

std::vector<int32_t> Arcs(IRouteRes* result) {
    std::vector<int32_t> arcs;
    for (int i = 0; i < result->GetArcCount(); ++i) arcs.push_back(result->GetArcLinkId(i));
    return arcs;
}

// S (-10,0)-(0,0) leads to A; P (A-X, 10 m) and R (A-X, 12 m, bent) reach
// X; Q (X-D, 10 m) leaves it. Links: S 1, P 2, R 3, Q 4.
class TurnSearchTest : public ::testing::Test {
protected:
    void Build(const std::string& restrictions) {
        const double bend = std::sqrt(11.0);
        testsupport::WriteRoadLayer(folder.Path() / "roads", {{"ID", FTString, 8, 0}},
                                    {{{{{-10, 0, 0, 0}}}, {"S"}},
                                     {{{{0, 0, 10, 0}}}, {"P"}},
                                     {{{{0, 0, 5, bend, 10, 0}}}, {"R"}},
                                     {{{{10, 0, 20, 0}}}, {"Q"}}});
        CRouteNetBuilder builder;
        builder.SetMapUnit(9001);
        ASSERT_EQ(builder.BuildNetwork(folder.Wide("roads.shp"), folder.Wide("roads.RTN"), nullptr), 1);
        if (!restrictions.empty()) {
            folder.Write("t.xml", "<TurnRestrictions>" + restrictions + "</TurnRestrictions>");
            auto turns = ComPtr<CTurnRestrictionsImpl>::Adopt(new CTurnRestrictionsImpl());
            ASSERT_GE(turns->BuildIndex(folder.Wide("roads.shp"), u"ID", folder.Wide("t.xml"),
                                        folder.Wide("roads.tri"), nullptr, nullptr),
                      1);
        }
        ASSERT_EQ(loader.OpenNetwork(folder.Wide("roads.shp"), nullptr, u""), 1);
    }

    // From S's end at A to Q's end at D.
    std::vector<int32_t> Search(const SRouteOptions& options) {
        int32_t startLink = 1, startSide = 0, endLink = 4, endSide = 0;
        ComPtr<IRouteRes> result;
        if (!loader.Network()->FindRoute(&startLink, &startSide, &endLink, &endSide, options, result.put()))
            return {-999};
        return Arcs(result.get());
    }

    TempFolder folder;
    CRouteLoader loader;
};

TEST_F(TurnSearchTest, AForbiddenTurnIsPassedByTheCostlierLegalArrival) {
    Build("<tr from='P' to='Q'/>");
    SRouteOptions options;
    EXPECT_EQ(Search(options), (std::vector<int32_t>{3, 4}));
    options.routeType = 1;
    EXPECT_EQ(Search(options), (std::vector<int32_t>{3, 4}));
    options.routeType = 0;
    options.restrictionsEnabled = 0;
    EXPECT_EQ(Search(options), (std::vector<int32_t>{2, 4}));
}

TEST_F(TurnSearchTest, RestrictionsThatDoNotApplyLeaveTheShortestRoute) {
    struct Case {
        const char* xml;
        int32_t mode, weekday, hour;
        std::vector<int32_t> arcs;
    } cases[] = {
        {"<tr from='P' to='Q' mode='2'/>", 1, -1, -1, {2, 4}},
        {"<tr from='P' to='Q' mode='2'/>", 2, -1, -1, {3, 4}},
        {"<tr from='P' to='Q' timeOn='7:00' timeOff='9:00'/>", 0, 1, 12, {2, 4}},
        {"<tr from='P' to='Q' timeOn='7:00' timeOff='9:00'/>", 0, 1, 8, {3, 4}},
        {"<tr from='R' to='Q'/>", 0, -1, -1, {2, 4}},
        {"<tr from='P' to='Q'/><tr from='R' to='Q'/>", 0, -1, -1, {-999}},
        // Barred from P at A and from R at X: R, back along P, and P again
        // (a turn-around at A is no turn from S).
        {"<tr from='S' to='P'/><tr from='R' to='Q'/>", 0, -1, -1, {3, 2, 2, 4}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.xml);
        loader.Close();
        std::filesystem::remove(folder.Path() / "roads.tri");
        Build(c.xml);
        SRouteOptions options;
        options.transportationMode = c.mode;
        options.weekday = c.weekday;
        options.hour = c.hour;
        options.minute = c.hour < 0 ? -1 : 0;
        EXPECT_EQ(Search(options), c.arcs);
    }
}

TEST_F(TurnSearchTest, WithoutRestrictionsTheNetworkGraphIsSearched) {
    Build("");
    SRouteOptions options;
    EXPECT_EQ(Search(options), (std::vector<int32_t>{2, 4}));
}

// Triangle A (n1-n2), B (n2-n3), C (n1-n3): both ends at n2 join there.
TEST(GraphSearchTest, EndsAtOneNodeGiveAPathOfNoArcs) {
    TempFolder folder;
    testsupport::WriteRoadLayer(folder.Path() / "tri", {{"ID", FTString, 8, 0}},
                                {{{{{0, 0, 10, 0}}}, {"A"}}, {{{{10, 0, 5, 8}}}, {"B"}}, {{{{0, 0, 5, 8}}}, {"C"}}});
    CRouteNetBuilder builder;
    ASSERT_EQ(builder.BuildNetwork(folder.Wide("tri.shp"), folder.Wide("tri.RTN"), nullptr), 1);
    CRouteLoader loader;
    ASSERT_EQ(loader.OpenNetwork(folder.Wide("tri.shp"), nullptr, u""), 1);
    int32_t startLink = 1, startSide = 0, endLink = 2, endSide = 1;
    ComPtr<IRouteRes> result;
    ASSERT_EQ(loader.Network()->FindRoute(&startLink, &startSide, &endLink, &endSide, SRouteOptions(), result.put()), 1);
    EXPECT_EQ(result->GetArcCount(), 0);
    // Between the two other ends the search goes along C.
    startSide = 1;
    endSide = 0;
    ASSERT_EQ(loader.Network()->FindRoute(&startLink, &startSide, &endLink, &endSide, SRouteOptions(), result.put()), 1);
    EXPECT_EQ(Arcs(result.get()), (std::vector<int32_t>{3}));
}

}  // namespace
