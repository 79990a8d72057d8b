// Routes found by the route list over small road layers: pieces, joins at a
// shared node, turn restrictions, shapes, angles, directions and streets.
#include "routing/net/CRouteLoader.h"
#include "routing/route/CRouteListImpl.h"
#include "routing/support/RoadLayer.h"
#include "routing/support/TypeFieldNetwork.h"
#include "routing/turns/CTurnRestrictionsImpl.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <vector>

namespace {

using namespace korvel;
using testsupport::SRoad;
using testsupport::TempFolder;

using Points = std::vector<CPointFloat64>;

class RouteListTest : public ::testing::Test {
protected:
    // Builds roads.shp (fields NAME, TYPE) in metres, optionally with turn
    // restrictions by NAME, and opens a route list on it.
    void Open(const std::vector<SRoad>& roads, const std::string& restrictions = "") {
        testsupport::WriteRoadLayer(folder.Path() / "roads", {{"NAME", FTString, 12, 0}, {"TYPE", FTString, 6, 0}},
                                    roads);
        ASSERT_EQ(testsupport::BuildTypeFieldNetwork(folder.Wide("roads.shp"), folder.Wide("roads.RTN")), 1);
        if (!restrictions.empty()) {
            folder.Write("t.xml", "<TurnRestrictions>" + restrictions + "</TurnRestrictions>");
            auto turns = ComPtr<CTurnRestrictionsImpl>::Adopt(new CTurnRestrictionsImpl());
            ASSERT_GE(turns->BuildIndex(folder.Wide("roads.shp"), u"NAME", folder.Wide("t.xml"),
                                        folder.Wide("roads.tri"), nullptr, nullptr),
                      1);
        }
        ASSERT_EQ(loader.OpenNetwork(folder.Wide("roads.shp"), nullptr, u""), 1);
        ASSERT_EQ(CreateRouteList(loader, list.put()), 1);
        list->SetDistanceUnit(9001);
        list->SetMaxDistance(3);
    }

    std::vector<int32_t> SegmentIds() {
        std::vector<int32_t> ids;
        for (int i = 0; i < list->GetSegmentCount(); ++i) ids.push_back(list->GetSegmentId(i));
        return ids;
    }

    Points SegmentPoints(int i) {
        ComPtr<IShape> shape;
        Points points;
        if (!list->GetSegmentShape(i, shape.put())) return points;
        for (int k = 0; k < shape->GetPartCount(); ++k) {
            int count = 0;
            shape->GetPartPointCount(k, &count);
            const CPointFloat64* p = shape->GetPartPoints(k);
            points.insert(points.end(), p, p + count);
        }
        return points;
    }

    // The route's line runs from `from` to `to` and is `metres` long, within
    // `within`.
    void ExpectRouteLine(CPointFloat64 from, CPointFloat64 to, double metres, double within) {
        Points shape;
        ASSERT_EQ(list->GetRouteShape(&shape), 1);
        ASSERT_FALSE(shape.empty());
        EXPECT_EQ(shape.front(), from);
        EXPECT_EQ(shape.back(), to);
        double length = 0;
        for (size_t k = 1; k < shape.size(); ++k)
            length += std::hypot(shape[k].x - shape[k - 1].x, shape[k].y - shape[k - 1].y);
        EXPECT_NEAR(length, metres, within);
    }

    TempFolder folder;
    CRouteLoader loader;
    ComPtr<IRouteList> list;
};

SRoad Road(std::vector<double> xy, const std::string& name, const std::string& type = "") {
    return SRoad{{{std::move(xy)}}, {name, type}};
}

// Triangle A (n1-n2), B (n2-n3), C (n1-n3) with both points near n2: the
// route joins the two pieces at n2, about 2 m, not a trip around C.
TEST_F(RouteListTest, EndsOnRoadsThatMeetAreJoinedWhereTheyMeet) {
    Open({Road({0, 0, 10, 0}, "A"), Road({10, 0, 5, 8}, "B"), Road({0, 0, 5, 8}, "C")});
    ASSERT_EQ(list->FindRoute({9, 0.3}, {9.5, 0.8}), 1);
    EXPECT_EQ(SegmentIds(), (std::vector<int32_t>{0, 1}));
    EXPECT_NEAR(list->GetRouteDistance(), 1.0 + std::hypot(0.5, 0.8), 1e-9);
    EXPECT_EQ(SegmentPoints(0), (Points{{10, 0}, {9, 0}}));
    EXPECT_EQ(list->GetStartPoint(), (CPointFloat64{9, 0}));
    EXPECT_EQ(list->GetEndPoint(), (CPointFloat64{9.5, 0.8}));
}

// A one-way road with the end behind the start: around the block, leaving
// the road at its far end and coming back onto it at its near end.
TEST_F(RouteListTest, BehindTheStartOnAOneWayRoadIsReachedAroundTheBlock) {
    for (const char* kind : {"FT", "TF"}) {
        SCOPED_TRACE(kind);
        const bool against = std::string(kind) == "TF";
        Open({Road(against ? std::vector<double>{10, 0, 0, 0} : std::vector<double>{0, 0, 10, 0}, "A", kind),
              Road({10, 0, 10, 10}, "B"), Road({10, 10, 0, 10}, "C"), Road({0, 10, 0, 0}, "D")});
        ASSERT_EQ(list->FindRoute({8, 0.1}, {2, 0.1}), 1);
        EXPECT_EQ(SegmentIds(), (std::vector<int32_t>{0, 1, 2, 3, 0}));
        EXPECT_DOUBLE_EQ(list->GetRouteDistance(), 2 + 30 + 2);
        // Forwards it is the direct piece.
        ASSERT_EQ(list->FindRoute({2, 0.1}, {8, 0.1}), 1);
        EXPECT_EQ(SegmentIds(), (std::vector<int32_t>{0}));
        list = nullptr;
        loader.Close();
    }
}

// A stop exactly on a junction starts or ends the route at that node,
// whichever of the roads meeting there comes first in the layer.
TEST_F(RouteListTest, AStopOnAJunctionUsesTheJunction) {
    // The closed road C comes first: the stop takes the open road A.
    Open({Road({0, 0, 0, 10}, "C", "X"), Road({0, 0, 10, 0}, "A"), Road({10, 0, 20, 0}, "B")});
    ASSERT_EQ(list->FindRoute({0, 0}, {15, 0.5}), 1);
    EXPECT_EQ(SegmentIds(), (std::vector<int32_t>{1, 2}));
    EXPECT_DOUBLE_EQ(list->GetRouteDistance(), 15);
    // Two stops on the closed road still give the piece between them.
    ASSERT_EQ(list->FindRoute({0.5, 2}, {0.5, 7}), 1);
    EXPECT_EQ(SegmentIds(), (std::vector<int32_t>{0}));
    list = nullptr;
    loader.Close();

    // The end stop on the tail of the one-way O: arriving there by A, not
    // around the block to O's head and along O.
    Open({Road({0, 0, 10, 0}, "O", "FT"), Road({10, 0, 10, 10}, "A"), Road({10, 10, 20, 10}, "B"),
          Road({10, 10, 0, 10}, "C"), Road({0, 10, 0, 0}, "D")});
    ASSERT_EQ(list->FindRoute({15, 10.5}, {10, 0}), 1);
    EXPECT_EQ(SegmentIds(), (std::vector<int32_t>{2, 1}));
    EXPECT_DOUBLE_EQ(list->GetRouteDistance(), 15);
}

// The stop's nearest point on E is E's end, computed a rounding step short
// of it: the route ends at the node with no piece of E at all.
TEST_F(RouteListTest, NoPieceOfZeroLength) {
    Open({Road({0, 0, 3.3, 7.7}, "E"), Road({3.3, 7.7, 13.3, 7.7}, "F")});
    ASSERT_EQ(list->FindRoute({8.3, 7.8}, {3.162128245497291, 7.759087894786875}), 1);
    EXPECT_EQ(SegmentIds(), (std::vector<int32_t>{1}));
    EXPECT_NEAR(list->GetRouteDistance(), 5, 1e-12);
    EXPECT_EQ(list->GetEndPoint(), (CPointFloat64{3.3, 7.7}));
}

// Whole roads count their stored decimetres, not whole metres each.
TEST_F(RouteListTest, WholeRoadsAddTheirStoredLengths) {
    Open({Road({0, 0, 100.37, 0}, "A"), Road({100.37, 0, 200.74, 0}, "B"), Road({200.74, 0, 301.11, 0}, "C"),
          Road({301.11, 0, 401.48, 0}, "D")});
    ASSERT_EQ(list->FindRoute({50, 0.5}, {351.11, 0.5}), 1);
    EXPECT_EQ(SegmentIds(), (std::vector<int32_t>{0, 1, 2, 3}));
    EXPECT_NEAR(list->GetSegmentDistance(1), 100.3, 1e-9);
    EXPECT_NEAR(list->GetRouteDistance(), 50.37 + 100.3 + 100.3 + 50, 1e-9);
    // From node to node: every road whole.
    ASSERT_EQ(list->FindRoute({0, 0}, {401.48, 0}), 1);
    EXPECT_EQ(SegmentIds(), (std::vector<int32_t>{0, 1, 2, 3}));
    EXPECT_NEAR(list->GetRouteDistance(), 4 * 100.3, 1e-9);
}

// A stop part-way along a two-way road may leave (or reach) it through
// either end. From (600, 1) on A the nearer end is (1000, 0), whence G leads
// to W's far end: 400 + 1280.6 + 100 m. Through A's other end: 600 + 700 m.
TEST_F(RouteListTest, AStopUsesWhicheverEndOfItsRoadIsShorter) {
    Open({Road({0, 0, 1000, 0}, "A"), Road({0, 0, 0, -800}, "W"), Road({1000, 0, 0, -800}, "G")});
    ASSERT_EQ(list->FindRoute({600, 1}, {1, -700}), 1);
    EXPECT_EQ(SegmentIds(), (std::vector<int32_t>{0, 1}));
    EXPECT_DOUBLE_EQ(list->GetRouteDistance(), 1300);
    EXPECT_EQ(SegmentPoints(0), (Points{{0, 0}, {600, 0}}));
    ASSERT_EQ(list->FindRoute({1, -700}, {600, 1}), 1);
    EXPECT_EQ(SegmentIds(), (std::vector<int32_t>{1, 0}));
    EXPECT_DOUBLE_EQ(list->GetRouteDistance(), 1300);
    // Quickest routes weigh the ends by their time the same way.
    list->SetRouteType(1);
    ASSERT_EQ(list->FindRoute({600, 1}, {1, -700}), 1);
    EXPECT_EQ(SegmentIds(), (std::vector<int32_t>{0, 1}));
}

TEST_F(RouteListTest, PointsOnOneRoadGiveThePieceBetweenThem) {
    Open({Road({0, 0, 10, 0, 10, 10}, "A"), Road({10, 10, 20, 10}, "B")});
    ASSERT_EQ(list->FindRoute({5, 1}, {11, 5}), 1);
    ASSERT_EQ(list->GetSegmentCount(), 1);
    EXPECT_EQ(SegmentPoints(0), (Points{{5, 0}, {10, 0}, {10, 5}}));
    EXPECT_DOUBLE_EQ(list->GetRouteDistance(), 10);
    // The end before the start: the same piece, in the road's order.
    ASSERT_EQ(list->FindRoute({11, 5}, {5, 1}), 1);
    EXPECT_EQ(SegmentPoints(0), (Points{{5, 0}, {10, 0}, {10, 5}}));
    EXPECT_EQ(list->GetStartPoint(), (CPointFloat64{10, 5}));
}

TEST_F(RouteListTest, FailuresLeaveNoRoute) {
    Open({Road({0, 0, 10, 0}, "A"), Road({10, 0, 20, 0}, "B"), Road({50, 50, 60, 50}, "Z")});
    ASSERT_EQ(list->FindRoute({1, 0.5}, {19, 0.5}), 1);
    EXPECT_EQ(list->FindRoute({1, 0.5}, {19, 5}), 0);  // nothing within the radius
    EXPECT_EQ(list->GetSegmentCount(), 0);
    EXPECT_EQ(list->GetRouteDistance(), 0);
    EXPECT_EQ(list->FindRoute({1, 0.5}, {55, 50.5}), 0);  // no path
    EXPECT_EQ(list->FindMultipointRoute({{1, 0.5}}), 0);
    list->SetMaxDistance(6);
    EXPECT_EQ(list->FindRoute({1, 0.5}, {19, 5}), 1);
    list->SetDistanceUnit(9002);  // feet: 6 ft is too short
    EXPECT_EQ(list->FindRoute({1, 0.5}, {19, 5}), 0);
}

// S leads to A; P (10 m) and R (12 m) join A and X; Q leaves X. P then Q is
// forbidden: the route takes R.
TEST_F(RouteListTest, AForbiddenTurnIsDrivenAroundByTheLongerRoad) {
    Open({Road({-10, 0, 0, 0}, "S"), Road({0, 0, 10, 0}, "P"), Road({0, 0, 5, std::sqrt(11.0), 10, 0}, "R"),
          Road({10, 0, 20, 0}, "Q")},
         "<tr from='P' to='Q'/>");
    ASSERT_EQ(list->FindRoute({-5, 0.2}, {15, 0.2}), 1);
    EXPECT_EQ(SegmentIds(), (std::vector<int32_t>{0, 2, 3}));
    EXPECT_DOUBLE_EQ(list->GetRouteDistance(), 5 + 12 + 5);
    list->SetEnableRestrictions(0);
    ASSERT_EQ(list->FindRoute({-5, 0.2}, {15, 0.2}), 1);
    EXPECT_EQ(SegmentIds(), (std::vector<int32_t>{0, 1, 3}));
}

// M is digitised westwards in two chained parts and travelled eastwards:
// each of its parts comes out reversed, last part first.
TEST_F(RouteListTest, RouteShapeFollowsTravelThroughAReversedMultiPartRoad) {
    Open({Road({0, 0, 10, 0}, "W"), SRoad{{{{30, 0, 20, 0}}, {{20, 0, 10, 0}}}, {"M", ""}},
          Road({30, 0, 40, 0}, "E")});
    ASSERT_EQ(list->FindRoute({5, 0.1}, {35, 0.1}), 1);
    EXPECT_EQ(SegmentIds(), (std::vector<int32_t>{0, 1, 2}));
    Points shape;
    ASSERT_EQ(list->GetRouteShape(&shape), 1);
    EXPECT_EQ(shape, (Points{{5, 0}, {10, 0}, {10, 0}, {20, 0}, {20, 0}, {30, 0}, {30, 0}, {35, 0}}));
    EXPECT_EQ(SegmentPoints(1), (Points{{30, 0}, {20, 0}, {20, 0}, {10, 0}}));
    CPointFloat64 start, end;
    ASSERT_EQ(list->GetSegmentEnds(1, &start, &end), 1);
    EXPECT_EQ(start, (CPointFloat64{10, 0}));
    EXPECT_EQ(end, (CPointFloat64{30, 0}));
    EXPECT_EQ(list->GetSegmentDirection(1), Compass::East);
}

TEST_F(RouteListTest, TurnAnglesAndDirectionsAlongARoute) {
    // East, then left (north), then right (east), then a road that is not
    // joined to the previous one is never reached.
    Open({Road({0, 0, 10, 0}, "A"), Road({10, 0, 10, 10}, "B"), Road({10, 10, 20, 10}, "C"),
          Road({20, 10, 30, 10}, "D")});
    ASSERT_EQ(list->FindRoute({2, 0.1}, {28, 10.1}), 1);
    ASSERT_EQ(SegmentIds(), (std::vector<int32_t>{0, 1, 2, 3}));
    const double angles[] = {0, 90, -90, 0};
    const int directions[] = {Compass::East, Compass::North, Compass::East, Compass::East};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(list->GetSegmentTurnAngle(i), angles[i]) << i;
        EXPECT_EQ(list->GetSegmentDirection(i), directions[i]) << i;
    }
    EXPECT_EQ(list->GetSegmentTurnAngle(4), -1);
    EXPECT_EQ(list->GetSegmentDirection(4), -1);
    EXPECT_EQ(list->GetSegmentDistance(4), -1);
    EXPECT_EQ(list->GetSegmentTime(4), -1);
}

// Stops on a closed ring road (its first and last point are the node where
// it meets the rest) and stops exactly on a node that is an inner vertex of
// another road, each against the shortest legal route. The ring R runs
// (0 0, 100 0, 100 100, 0 100, 0 0); S leads west from its node. The road T
// runs (0 0, 100 0, 200 0) past V's end (100 0) without being split there;
// W and P close the block. Every route's shape runs from its start to its
// end point and is as long as the route.
TEST_F(RouteListTest, StopsOnRingsAndOnNodesInsideOtherRoadsTakeTheShortestLegalRoute) {
    const auto ring = [](const std::string& type) {
        return std::vector<SRoad>{Road({0, 0, 100, 0, 100, 100, 0, 100, 0, 0}, "R", type), Road({0, 0, -100, 0}, "S")};
    };
    const SRoad t = Road({0, 0, 100, 0, 200, 0}, "T"), v = Road({100, 0, 100, 100}, "V"),
                w = Road({0, 0, 0, 100}, "W"), p = Road({0, 100, 100, 100}, "P");
    const struct {
        const char* name;
        std::vector<SRoad> roads;
        std::vector<std::pair<CPointFloat64, CPointFloat64>> stops;
        std::vector<double> metres;  // one per pair of stops
    } layers[] = {
        {"two-way ring", ring(""),
         {{{0, 10}, {-50, 0}}, {{-50, 0}, {0, 10}}, {{10, 0}, {-50, 0}}, {{-50, 0}, {10, 0}}, {{10, 0}, {0, 10}},
          {{0, 10}, {10, 0}}, {{100, 50}, {-50, 0}}},
         {60, 60, 60, 60, 20, 20, 200}},
        // Travelled in its digitised order: out after the stop, in before it.
        {"one-way ring", ring("FT"),
         {{{0, 10}, {-50, 0}}, {{-50, 0}, {0, 10}}, {{10, 0}, {-50, 0}}, {{-50, 0}, {10, 0}}, {{10, 0}, {0, 10}},
          {{0, 10}, {10, 0}}},
         {60, 440, 440, 60, 380, 20}},
        {"one-way ring against its digitised order", ring("TF"),
         {{{0, 10}, {-50, 0}}, {{-50, 0}, {0, 10}}, {{10, 0}, {-50, 0}}, {{-50, 0}, {10, 0}}, {{10, 0}, {0, 10}},
          {{0, 10}, {10, 0}}},
         {440, 60, 60, 440, 20, 380}},
        {"node inside a lower record", {t, v, w, p},
         {{{100, 0}, {100, 100}}, {{100, 100}, {100, 0}}, {{50, 0}, {100, 100}}},
         {100, 100, 250}},
        {"node inside a higher record", {v, w, p, t},
         {{{100, 0}, {100, 100}}, {{100, 100}, {100, 0}}, {{50, 0}, {100, 100}}},
         {100, 100, 250}},
        // V one-way away from the node: the node cannot be reached by V, so
        // the end stop is reached along T.
        {"node of a one-way road inside another", {t, Road({100, 0, 100, 100}, "V", "FT"), w, p},
         {{{100, 0}, {100, 100}}, {{100, 100}, {100, 0}}},
         {100, 300}},
    };
    for (const auto& layer : layers) {
        SCOPED_TRACE(layer.name);
        Open(layer.roads);
        for (size_t i = 0; i < layer.stops.size(); ++i) {
            const auto& [from, to] = layer.stops[i];
            SCOPED_TRACE(testing::Message() << "(" << from.x << " " << from.y << ") to (" << to.x << " " << to.y << ")");
            ASSERT_EQ(list->FindRoute(from, to), 1);
            EXPECT_NEAR(list->GetRouteDistance(), layer.metres[i], 1e-9);
            ExpectRouteLine(from, to, layer.metres[i], 1e-9);
        }
        list = nullptr;
        loader.Close();
    }
}

// Start and end snapped to one point: a route of no segments and no length,
// as for stops on either side of a node, also on a one-way road.
TEST_F(RouteListTest, StopsAtOnePointGiveARouteOfNoSegments) {
    Open({Road({0, 0, 100, 0}, "A"), Road({100, 0, 200, 0}, "B", "FT"), Road({0, 0, 0, 100}, "C")});
    const struct {
        CPointFloat64 from, to, at;
    } cases[] = {{{50, 0}, {50, 0}, {50, 0}},     {{50, 1}, {50, -1}, {50, 0}}, {{150, 0}, {150, 0}, {150, 0}},
                 {{100, 0}, {100, 0}, {100, 0}}, {{0, 0}, {0, 0}, {0, 0}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.from.x << " " << c.from.y);
        ASSERT_EQ(list->FindRoute(c.from, c.to), 1);
        EXPECT_EQ(list->GetSegmentCount(), 0);
        EXPECT_EQ(list->GetRouteDistance(), 0);
        EXPECT_EQ(list->GetRouteTime(), 0);
        EXPECT_EQ(list->GetStartPoint(), c.at);
        EXPECT_EQ(list->GetEndPoint(), c.at);
    }
}

// Stops with more than one place on the roads, each against the shortest
// legal route: two stops on the two-way road U, whose way out through its
// ends and S can beat the way along it; a stop on roads drawn twice or
// overlapping, one-way each way; a stop where V and H cross without a node;
// a stop on a node that the dead end D (or E) ends at and other roads pass
// through; a stop on a node whose roads a turn restriction tells apart.
TEST_F(RouteListTest, StopsWithSeveralPlacesTakeTheShortestLegalRoute) {
    const SRoad u = Road({0, 0, 0, 100, 10, 100, 10, 0}, "U"), s = Road({0, 0, 10, 0}, "S");
    const SRoad a = Road({0, 0, 100, 0}, "A", "FT"), a2 = Road({0, 0, 100, 0}, "A2", "TF");
    const SRoad v = Road({0, -100, 0, 0, 0, 100}, "V", "TF"), h = Road({-100, 0, 0, 0, 100, 0}, "H", "FT"),
                j = Road({100, 0, 0, 100}, "J");
    const SRoad t1 = Road({0, 0, 100, 0, 200, 0}, "T1"), t2 = Road({100, -100, 100, 0, 100, 100}, "T2"),
                d = Road({100, 0, 60, 30}, "D"), r = Road({200, 0, 200, 100, 100, 100}, "R");
    const SRoad e = Road({100, 0, 200, 0}, "E"), f = Road({200, 0, 200, 150}, "F"), g = Road({200, 150, 100, 150}, "G"),
                t3 = Road({100, -100, 100, 0, 100, 150}, "T3");
    const SRoad x = Road({0, 0, 100, 0}, "X"), y = Road({100, 0, 100, 100}, "Y"), z = Road({100, 0, 200, 0}, "Z");
    const struct {
        const char* name;
        std::vector<SRoad> roads;
        std::string restrictions;
        CPointFloat64 from, to;
        double metres;
    } cases[] = {
        {"out of U through both ends and S", {u, s}, "", {0, 5}, {10, 5}, 20},
        {"the same the other way", {u, s}, "", {10, 5}, {0, 5}, 20},
        {"along U where that is shorter", {u, s}, "", {0, 60}, {10, 60}, 90},
        {"along U where S is one-way against the way out", {u, Road({0, 0, 10, 0}, "S", "TF")}, "", {0, 5}, {10, 5},
         200},
        {"out of U where S is one-way along the way out", {u, Road({0, 0, 10, 0}, "S", "TF")}, "", {10, 5}, {0, 5},
         20},
        {"A one-way first, A2 the other way", {a, a2}, "", {50, 0}, {0, 0}, 50},
        {"A2 first", {a2, a}, "", {50, 0}, {0, 0}, 50},
        {"A2 overlapping A and going on", {a, Road({0, 0, 100, 0, 150, 0}, "A2", "TF")}, "", {50, 0}, {0, 0}, 50},
        {"from a crossing, V first", {v, h, j}, "", {0, 0}, {0, 100}, 241.4},
        {"from a crossing, H first", {h, v, j}, "", {0, 0}, {0, 100}, 241.4},
        {"to a crossing", {h, v, j}, "", {0, 100}, {0, 0}, 100},
        {"a node D ends at and T1, T2 pass", {t1, t2, d, r}, "", {100, 0}, {100, 100}, 100},
        {"the same, D first", {d, r, t1, t2}, "", {100, 0}, {100, 100}, 100},
        {"a node E ends at and T3 passes", {e, f, g, t3}, "", {100, 0}, {100, 150}, 150},
        {"a node of X, Y and Z with X to Z forbidden", {x, y, z}, "<tr from='X' to='Z'/>", {100, 0}, {150, 0}, 50},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Open(c.roads, c.restrictions);
        ASSERT_EQ(list->FindRoute(c.from, c.to), 1);
        EXPECT_NEAR(list->GetRouteDistance(), c.metres, 1e-9);
        // The route's line runs from stop to stop and is as long as the
        // route but for whole roads' stored decimetres.
        ExpectRouteLine(c.from, c.to, c.metres, 0.1);
        list = nullptr;
        loader.Close();
        std::filesystem::remove(folder.Path() / "roads.tri");
    }
}

// A stop equally near two roads is one place for both legs it joins: the
// route leaves it from the road it came by. P and Q run side by side, 2 m
// apart, joined only by R at their far end; the middle stop lies between
// them. Leg by leg the route would reach it on P and leave it on Q, 80 m
// with a jump between the roads; through one place it is 40 + 62 m either
// way round, and nothing where no road joins P and Q.
TEST_F(RouteListTest, AStopBetweenTwoRoadsIsLeftFromTheRoadItWasReachedBy) {
    const SRoad p = Road({0, 0, 100, 0}, "P"), q = Road({0, 2, 100, 2}, "Q"), r = Road({100, 0, 100, 2}, "R");
    const struct {
        const char* name;
        std::vector<SRoad> roads;
        Points stops;
        double metres;  // negative: no route
        CPointFloat64 middle;
    } cases[] = {
        {"reached along P", {p, q, r}, {{10, 0}, {50, 1}, {90, 2}}, 102, {50, 0}},
        {"the other way round", {p, q, r}, {{90, 2}, {50, 1}, {10, 0}}, 102, {50, 0}},
        {"Q listed first", {q, p, r}, {{10, 0}, {50, 1}, {90, 2}}, 102, {50, 0}},
        {"P and Q not joined", {p, q}, {{10, 0}, {50, 1}, {90, 2}}, -1, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Open(c.roads);
        if (c.metres < 0) {
            EXPECT_EQ(list->FindMultipointRoute(c.stops), 0);
            EXPECT_EQ(list->GetSegmentCount(), 0);
        } else {
            ASSERT_EQ(list->FindMultipointRoute(c.stops), 1);
            EXPECT_NEAR(list->GetRouteDistance(), c.metres, 1e-9);
            EXPECT_EQ(list->IsStopPoint(c.middle), 1);
            // One line from stop to stop, as long as the route: a jump
            // between roads would lengthen it.
            ExpectRouteLine(c.stops.front(), c.stops.back(), c.metres, 0.1);
        }
        list = nullptr;
        loader.Close();
    }
}

TEST(CompassDirectionTest, TheFirstMatchingRangeWins) {
    const struct {
        double degrees;
        int direction;
    } cases[] = {{0, Compass::East},       {22.4, Compass::East},      {22.5, Compass::NorthEast},
                 {45, Compass::NorthEast}, {67.5, Compass::NorthEast}, {67.6, Compass::North},
                 {112.5, Compass::North},  {157.5, Compass::NorthWest}, {202.5, Compass::West},
                 {247.5, Compass::SouthWest}, {292.5, Compass::South}, {337.5, Compass::SouthEast},
                 {337.6, Compass::East},   {350, Compass::East}};
    for (const auto& c : cases) EXPECT_EQ(CompassDirection(c.degrees), c.direction) << c.degrees;
}

class StreetsTest : public RouteListTest {
protected:
    void SetUp() override {
        Open({Road({0, 0, 10, 0}, "Main", "St"), Road({10, 0, 20, 0}, "MAIN", "Ave"), Road({20, 0, 30, 0}, "", ""),
              Road({30, 0, 40, 0}, "", ""), Road({40, 0, 50, 0}, "Oak", "St")});
    }
    std::vector<std::u16string> Names() {
        std::vector<std::u16string> names;
        for (int s = 0; s < list->GetStreetCount(); ++s) names.push_back(list->GetStreetName(s));
        return names;
    }
};

TEST_F(StreetsTest, SegmentsMergeByTheChosenFields) {
    ASSERT_EQ(list->FindRoute({0, 0.1}, {50, 0.1}), 1);
    ASSERT_EQ(list->GetSegmentCount(), 5);
    ASSERT_EQ(list->MergeSegments(u"NAME"), 1);
    EXPECT_EQ(Names(), (std::vector<std::u16string>{u"Main", u"Unnamed", u"Oak"}));
    EXPECT_DOUBLE_EQ(list->GetStreetDistance(0), 20);
    int32_t first = 0, last = 0;
    ASSERT_EQ(list->GetStreetSegments(1, &first, &last), 1);
    EXPECT_EQ(first, 2);
    EXPECT_EQ(last, 3);
    CPointFloat64 start, end;
    ASSERT_EQ(list->GetStreetEnds(1, &start, &end), 1);
    EXPECT_EQ(start, (CPointFloat64{20, 0}));
    EXPECT_EQ(end, (CPointFloat64{40, 0}));
    ASSERT_EQ(list->MergeSegments(u" name ; TYPE"), 1);
    EXPECT_EQ(Names(), (std::vector<std::u16string>{u"Main St", u"MAIN Ave", u"Unnamed", u"Oak St"}));
    EXPECT_EQ(list->MergeSegments(u"NAME;NOPE"), 0);
    EXPECT_EQ(list->GetStreetCount(), 0);
    EXPECT_EQ(list->GetStreetName(0), u"");
    EXPECT_EQ(list->GetStreetDistance(0), -1);
}

TEST_F(StreetsTest, AStopSplitsAStreet) {
    ASSERT_EQ(list->FindMultipointRoute({{0, 0.1}, {10, 0.1}, {50, 0.1}}), 1);
    ASSERT_EQ(list->MergeSegments(u"NAME"), 1);
    EXPECT_EQ(Names(), (std::vector<std::u16string>{u"Main", u"MAIN", u"Unnamed", u"Oak"}));
    int32_t first = 0, last = 0;
    ASSERT_EQ(list->GetStreetSegments(1, &first, &last), 1);
    EXPECT_EQ(first, 1);
    EXPECT_EQ(list->IsStopPoint({10, 0}), 1);
    EXPECT_DOUBLE_EQ(list->GetRouteDistance(), 50);
}

}  // namespace
