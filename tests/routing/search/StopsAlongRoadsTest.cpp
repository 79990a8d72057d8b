// Routes between stops anywhere along real and synthetic road layers,
// against networkx's Dijkstra over a graph built independently from the same
// lines: nodes at the ends of every open road, whole roads at their stored
// decimetres, one-way roads one way, closed roads left out. A stop lies on
// every open road nearest to it: each such road is split where the stop
// lies on it (its pieces at their exact lengths), or joins the stop at no
// cost where the stop is the road's end.
#include "routing/builder/CRouteNetBuilder.h"
#include "routing/net/CRouteLoader.h"
#include "routing/route/CRouteListImpl.h"
#include "routing/support/PythonOracle.h"
#include "routing/support/RoadLayer.h"
#include "routing/support/TypeFieldNetwork.h"
#include "support/TempFolder.h"
#include "support/TestData.h"

#include <shapefil.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace korvel;
using testsupport::SRoad;

// Edges: "kind n x0 y0 ... x(n-1) y(n-1)" per road, kind 0 both ways, 1 with
// the digitised order, -1 against it, 9 closed. Queries: "x0 y0 x1 y1", the
// two stops.
constexpr const char* kOracle = R"(
import sys, math, networkx as nx
roads = []
for line in open(sys.argv[1]):
    f = line.split()
    kind, n = int(f[0]), int(f[1])
    roads.append((kind, [(float(f[2 + 2 * i]), float(f[3 + 2 * i])) for i in range(n)]))
def dist(a, b): return math.hypot(b[0] - a[0], b[1] - a[1])
def foot(p, a, b):
    dx, dy = b[0] - a[0], b[1] - a[1]
    n2 = dx * dx + dy * dy
    t = 0.0 if n2 == 0 else min(1.0, max(0.0, ((p[0] - a[0]) * dx + (p[1] - a[1]) * dy) / n2))
    return (a[0] + t * dx, a[1] + t * dy)
def place(p, pts):
    best, along = None, 0.0
    for a, b in zip(pts, pts[1:]):
        q = foot(p, a, b)
        if best is None or dist(p, q) < best[0]:
            best = (dist(p, q), along + dist(a, q))
        along += dist(a, b)
    return best[0], best[1], along
for line in open(sys.argv[2]):
    f = [float(v) for v in line.split()]
    stops = [(f[0], f[1]), (f[2], f[3])]
    if stops[0] == stops[1]:
        print(0)
        continue
    g = nx.DiGraph()
    g.add_nodes_from([("S", 0), ("S", 1)])
    def add(u, v, w, kind):
        for a, b in ([(u, v)] if kind == 1 else [(v, u)] if kind == -1 else [(u, v), (v, u)]):
            if not g.has_edge(a, b) or g[a][b]["w"] > w:
                g.add_edge(a, b, w=w)
    cuts = {}
    for s, p in enumerate(stops):
        placed = [(place(p, pts), r) for r, (kind, pts) in enumerate(roads) if kind != 9 and len(pts) > 1]
        # Ties as the rounding of a foot point allows, far below any gap
        # between roads.
        nearest = min(d for (d, _, _), _ in placed) + 1e-13 * max(1.0, abs(p[0]), abs(p[1]))
        for (d, at, length), r in placed:
            if d > nearest:
                continue
            pts = roads[r][1]
            if p == pts[0] or at <= 0:
                add(("S", s), pts[0], 0.0, 0)
            elif p == pts[-1] or at >= length:
                add(("S", s), pts[-1], 0.0, 0)
            else:
                cuts.setdefault(r, []).append((at, ("S", s)))
    for r, (kind, pts) in enumerate(roads):
        if kind == 9 or len(pts) < 2:
            continue
        length = sum(dist(a, b) for a, b in zip(pts, pts[1:]))
        if r not in cuts:
            add(pts[0], pts[-1], math.trunc(length * 10) / 10, kind)
            continue
        chain = [(0.0, pts[0])] + sorted(cuts[r]) + [(length, pts[-1])]
        for (a, u), (b, v) in zip(chain, chain[1:]):
            add(u, v, b - a, kind)
    try:
        print("%.9f" % nx.shortest_path_length(g, ("S", 0), ("S", 1), weight="w"))
    except nx.NetworkXNoPath:
        print(-1)
)";

std::string Text(double v) {
    char text[40];
    std::snprintf(text, sizeof text, "%.17g", v);
    return text;
}

struct SLayer {
    std::vector<std::vector<CPointFloat64>> lines;
    std::vector<int> kinds;  // as in the oracle's edges
    // Where two roads cross without a node, and roads worth routing between
    // two stops of their own.
    std::vector<CPointFloat64> crossings;
    std::vector<int> pairRoads;
};

// The layer at `shp` (every part's points in order), kinds from a text field
// holding FT or TF, or "yes" for one-way.
SLayer ReadLayer(const std::filesystem::path& shp, const char* oneWayField) {
    SLayer layer;
    SHPHandle handle = SHPOpen(shp.string().c_str(), "rb");
    DBFHandle dbf = DBFOpen(shp.string().c_str(), "rb");
    if (!handle || !dbf) return layer;
    const int field = DBFGetFieldIndex(dbf, oneWayField);
    int count = 0;
    SHPGetInfo(handle, &count, nullptr, nullptr, nullptr);
    for (int i = 0; i < count; ++i) {
        SHPObject* o = SHPReadObject(handle, i);
        std::vector<CPointFloat64> line;
        for (int k = 0; o && k < o->nVertices; ++k) line.push_back({o->padfX[k], o->padfY[k]});
        if (o) SHPDestroyObject(o);
        const std::string tag = field >= 0 ? DBFReadStringAttribute(dbf, i, field) : "";
        layer.lines.push_back(line);
        layer.kinds.push_back(tag == "FT" || tag == "yes" ? 1 : tag == "TF" ? -1 : 0);
    }
    SHPClose(handle);
    DBFClose(dbf);
    return layer;
}

// A grid of n x n blocks whose sides are 100.37 m, so every road's stored
// length has decimetres; every seventh road is one-way.
SLayer Grid(int n) {
    SLayer layer;
    const double side = 100.37;
    for (int i = 0; i <= n; ++i) {
        for (int j = 0; j < n; ++j) {
            layer.lines.push_back({{j * side, i * side}, {(j + 1) * side, i * side}});
            layer.lines.push_back({{i * side, j * side}, {i * side, (j + 1) * side}});
        }
    }
    for (size_t r = 0; r < layer.lines.size(); ++r) layer.kinds.push_back(r % 7 == 3 ? (r % 2 ? 1 : -1) : 0);
    return layer;
}

// The grid with closed rings and roads that pass through its nodes: at
// every other node a ring into the block below and to the right of it
// (two-way, with or against its digitised order in turn), and at every
// fourth node along the diagonals a road from the block corner south-west
// of the node, through it, to the corner north-east of it, not split there.
// Half of those come before the grid's roads in the layer, half after.
SLayer GridWithRingsAndRoadsThroughNodes(int n) {
    const double side = 100.37;
    const SLayer grid = Grid(n);
    SLayer layer;
    auto add = [&layer](std::vector<CPointFloat64> line, int kind) {
        layer.lines.push_back(std::move(line));
        layer.kinds.push_back(kind);
    };
    std::vector<std::vector<CPointFloat64>> after;
    for (int i = 1; i < n; ++i) {
        for (int j = 1; j < n; ++j) {
            if ((i + j) % 4 != 0) continue;
            std::vector<CPointFloat64> line{
                {(i - 1) * side, (j - 1) * side}, {i * side, j * side}, {(i + 1) * side, (j + 1) * side}};
            if (i % 2) add(std::move(line), 0);
            else after.push_back(std::move(line));
        }
    }
    for (size_t r = 0; r < grid.lines.size(); ++r) add(grid.lines[r], grid.kinds[r]);
    for (auto& line : after) add(std::move(line), 0);
    int rings = 0;
    for (int i = 0; i < n; ++i) {
        for (int j = 1; j <= n; ++j) {
            if ((i + j) % 2) continue;
            const double x = i * side, y = j * side;
            add({{x, y}, {x + 30, y - 10}, {x + 40, y - 40}, {x + 10, y - 30}, {x, y}}, (rings++ % 3) - 1);
        }
    }
    return layer;
}

// The grid with roads that share its lines or cross them:
// - a copy of every fifth road, one-way against the original's way or
//   either way, half stored before the grid's roads and half after;
// - on every other row, roads over two block sides from the middle of one
//   (a dead end) through a node to the next, one-way either way or two-way;
// - in some blocks a U-shaped road joining the two nodes of the block's
//   lower side, more than twice as long as that side;
// - in others a road from the block's lower left corner through the middle
//   of its upper side, without a node there, to the upper right corner of
//   the block above.
SLayer GridWithSharedAndCrossingRoads(int n) {
    const double side = 100.37;
    const SLayer grid = Grid(n);
    SLayer layer, after;
    const auto add = [](SLayer* to, std::vector<CPointFloat64> line, int kind) {
        to->lines.push_back(std::move(line));
        to->kinds.push_back(kind);
    };
    constexpr int kKinds[] = {1, -1, 0};
    for (size_t r = 1; r < grid.lines.size(); r += 5) {
        const int kind = grid.kinds[r] != 0 ? -grid.kinds[r] : kKinds[(r / 5) % 3];
        add((r / 5) % 2 ? &after : &layer, grid.lines[r], kind);
    }
    for (size_t r = 0; r < grid.lines.size(); ++r) add(&layer, grid.lines[r], grid.kinds[r]);
    for (size_t r = 0; r < after.lines.size(); ++r) add(&layer, after.lines[r], after.kinds[r]);
    int count = 0;
    for (int i = 0; i <= n; i += 2) {
        for (int j = 0; j + 2 <= n; j += 3) {
            const double y = i * side;
            add(&layer, {{(j + 0.5) * side, y}, {(j + 1) * side, y}, {(j + 2) * side, y}}, kKinds[count++ % 3]);
        }
    }
    constexpr int kUKinds[] = {0, 0, 1, -1};
    count = 0;
    for (int i = 0; i < n; ++i) {
        for (int j = 0; j < n; ++j) {
            const double x = j * side, y = i * side, middle = (j + 0.5) * side;
            if ((i + 2 * j) % 5 == 0) {
                layer.pairRoads.push_back(int(layer.lines.size()));
                add(&layer, {{x, y}, {x + 5, y + 45}, {x + side - 5, y + 45}, {(j + 1) * side, y}},
                    kUKinds[count++ % 4]);
            } else if ((i + 2 * j) % 5 == 2 && i > 0) {
                add(&layer,
                    {{x, (i - 1) * side}, {middle, (i - 0.5) * side}, {middle, (i + 0.5) * side},
                     {(j + 1) * side, (i + 1) * side}},
                    kKinds[count++ % 3]);
                layer.crossings.push_back({middle, y});
            }
        }
    }
    return layer;
}

class StopsAlongRoads : public ::testing::Test {
protected:
    // Writes the layer with a TYPE field (FT, TF, or X for closed), builds
    // and opens its network.
    void Open(const SLayer& layer) {
        std::vector<SRoad> roads;
        for (size_t r = 0; r < layer.lines.size(); ++r) {
            SRoad road;
            road.parts.emplace_back();
            for (const CPointFloat64& p : layer.lines[r]) {
                road.parts.back().xy.push_back(p.x);
                road.parts.back().xy.push_back(p.y);
            }
            const int kind = layer.kinds[r];
            road.values = {kind == 1 ? "FT" : kind == -1 ? "TF" : kind == 9 ? "X" : ""};
            roads.push_back(road);
        }
        testsupport::WriteRoadLayer(folder.Path() / "roads", {{"TYPE", FTString, 4, 0}}, roads);
        ASSERT_EQ(testsupport::BuildTypeFieldNetwork(folder.Wide("roads.shp"), folder.Wide("roads.RTN")), 1);
        ASSERT_EQ(loader.OpenNetwork(folder.Wide("roads.shp"), nullptr, u""), 1);
        ASSERT_EQ(CreateRouteList(loader, list.put()), 1);
        list->SetDistanceUnit(9001);
        list->SetMaxDistance(0.01);
        layer_ = layer;
    }

    struct SStop {
        int road = 0;
        int segment = -1;  // -1: the road's end
        CPointFloat64 at;
    };

    // A stop part-way along a random open road, or at one of its ends; on
    // the given road and segment when they are not negative.
    SStop RandomStop(std::mt19937& random, bool atEnd, int road = -1, int segment = -1) {
        std::uniform_int_distribution<int> pick(0, int(layer_.lines.size()) - 1);
        while (true) {
            SStop stop;
            stop.road = road >= 0 ? road : pick(random);
            const auto& line = layer_.lines[size_t(stop.road)];
            if (layer_.kinds[size_t(stop.road)] == 9 || line.size() < 2) continue;
            if (atEnd) {
                stop.at = random() % 2 ? line.front() : line.back();
                return stop;
            }
            stop.segment = segment >= 0 ? segment : std::uniform_int_distribution<int>(0, int(line.size()) - 2)(random);
            const CPointFloat64 a = line[size_t(stop.segment)], b = line[size_t(stop.segment) + 1];
            if (a == b) continue;
            const double t = std::uniform_real_distribution<double>(0.05, 0.95)(random);
            stop.at = {a.x + t * (b.x - a.x), a.y + t * (b.y - a.y)};
            return stop;
        }
    }

    // Routes `count` random pairs of stops (`atEnds`: one in three stops at
    // a road's end) and compares every route length with networkx's. With
    // `featured`, one pair in three lies on one of the layer's pair roads,
    // on its first and its last segment, and one stop in five lies on a
    // crossing.
    void CompareWithNetworkx(unsigned seed, int count, bool atEnds, bool featured = false) {
        std::mt19937 random(seed);
        std::vector<double> ours;
        {
            std::ofstream edges(folder.Path() / "edges.txt");
            for (size_t r = 0; r < layer_.lines.size(); ++r) {
                edges << layer_.kinds[r] << ' ' << layer_.lines[r].size();
                for (const CPointFloat64& p : layer_.lines[r]) edges << ' ' << Text(p.x) << ' ' << Text(p.y);
                edges << '\n';
            }
            std::ofstream queries(folder.Path() / "queries.txt");
            for (int q = 0; q < count; ++q) {
                SStop from = RandomStop(random, atEnds && random() % 3 == 0);
                SStop to = RandomStop(random, atEnds && random() % 3 == 0);
                if (featured) {
                    const auto& pairs = layer_.pairRoads;
                    const auto& crossings = layer_.crossings;
                    const unsigned kind = random() % 15;
                    if (kind < 5 && !pairs.empty()) {
                        const int road = pairs[random() % pairs.size()];
                        const int last = int(layer_.lines[size_t(road)].size()) - 2;
                        from = RandomStop(random, false, road, kind % 2 ? 0 : last);
                        to = RandomStop(random, false, road, kind % 2 ? last : 0);
                    } else if (kind < 8 && !crossings.empty()) {
                        from.at = crossings[random() % crossings.size()];
                    } else if (kind < 11 && !crossings.empty()) {
                        to.at = crossings[random() % crossings.size()];
                    }
                }
                for (const SStop& s : {from, to}) queries << Text(s.at.x) << ' ' << Text(s.at.y) << ' ';
                queries << '\n';
                ours.push_back(list->FindRoute(from.at, to.at) ? list->GetRouteDistance() : -1);
            }
        }
        int status = 0;
        const std::vector<double> theirs =
            testsupport::RunPythonOracle(folder.Path(), kOracle, {"edges.txt", "queries.txt"}, &status);
        EXPECT_EQ(status, 0);
        ASSERT_EQ(theirs.size(), ours.size());
        int routed = 0, wrong = 0;
        for (size_t q = 0; q < ours.size(); ++q) {
            routed += ours[q] >= 0;
            // Whole roads count their stored decimetres, and the search
            // weighs the pieces at the ends to the decimetre.
            if (std::fabs(ours[q] - theirs[q]) > 0.1 + 1e-9 * theirs[q]) {
                if (++wrong <= 5) ADD_FAILURE() << "route " << q << ": " << ours[q] << " m, networkx " << theirs[q] << " m";
            }
        }
        EXPECT_EQ(wrong, 0) << "of " << ours.size();
        EXPECT_GT(routed, count / 2);
    }

    testsupport::TempFolder folder;
    CRouteLoader loader;
    ComPtr<IRouteList> list;
    SLayer layer_;
};

std::filesystem::path TestLayer(const char* relative) {
    const char* root = std::getenv("KORVEL_TEST_DATA");
    return root ? std::filesystem::path(root) / relative : std::filesystem::path();
}

bool HaveNetworkx() { return testsupport::HavePythonModule("networkx"); }

TEST_F(StopsAlongRoads, WestOakland) {
    const auto roads = TestLayer("routing/west-oakland/roads.shp");
    if (roads.empty() || !std::filesystem::exists(roads)) KORVEL_DATA_SKIP() << "run scripts/fetch-test-data";
    if (!HaveNetworkx()) GTEST_SKIP() << "python3-networkx missing";
    const SLayer layer = ReadLayer(roads, "oneway");
    ASSERT_FALSE(layer.lines.empty());
    Open(layer);
    CompareWithNetworkx(3, 200, true);
}

// Every fifth road closed: stops at the junctions it shares with open roads
// still route over the open ones.
TEST_F(StopsAlongRoads, WestOaklandWithClosedRoads) {
    const auto roads = TestLayer("routing/west-oakland/roads.shp");
    if (roads.empty() || !std::filesystem::exists(roads)) KORVEL_DATA_SKIP() << "run scripts/fetch-test-data";
    if (!HaveNetworkx()) GTEST_SKIP() << "python3-networkx missing";
    SLayer layer = ReadLayer(roads, "oneway");
    for (size_t r = 0; r < layer.kinds.size(); r += 5) layer.kinds[r] = 9;
    Open(layer);
    CompareWithNetworkx(5, 200, true);
}

// The piece of a road at either end of a route measures the line it is
// drawn with, to the last bit, on a layer in metres.
TEST_F(StopsAlongRoads, PiecesMeasureTheLinesTheyAreDrawnWith) {
    const auto roads = TestLayer("routing/west-oakland/roads.shp");
    if (roads.empty() || !std::filesystem::exists(roads)) KORVEL_DATA_SKIP() << "run scripts/fetch-test-data";
    Open(ReadLayer(roads, "oneway"));
    std::mt19937 random(11);
    int pieces = 0;
    for (int q = 0; q < 300; ++q) {
        const SStop from = RandomStop(random, false), to = RandomStop(random, false);
        if (!list->FindRoute(from.at, to.at)) continue;
        const int last = list->GetSegmentCount() - 1;
        for (const int s : {0, last}) {
            ComPtr<IShape> shape;
            ASSERT_EQ(list->GetSegmentShape(s, shape.put()), 1);
            int count = 0;
            ASSERT_EQ(shape->GetPartCount(), 1);
            ASSERT_TRUE(shape->GetPartPointCount(0, &count));
            const CPointFloat64* p = shape->GetPartPoints(0);
            const std::vector<CPointFloat64> line(p, p + count);
            // A piece ends at its stop; a whole road does not.
            if (!(line.back() == (s == 0 ? list->GetStartPoint() : list->GetEndPoint()))) continue;
            EXPECT_EQ(list->GetSegmentDistance(s), LineLengthMetres(line, 9001)) << "route " << q << " segment " << s;
            ++pieces;
        }
    }
    EXPECT_GT(pieces, 200);
}

TEST_F(StopsAlongRoads, PgRoutingSample) {
    const auto edges = TestLayer("routing/pgrouting/edges.shp");
    if (edges.empty() || !std::filesystem::exists(edges)) KORVEL_DATA_SKIP() << "run scripts/fetch-test-data";
    if (!HaveNetworkx()) GTEST_SKIP() << "python3-networkx missing";
    Open(ReadLayer(edges, "oneway"));
    CompareWithNetworkx(7, 120, true);
}

TEST_F(StopsAlongRoads, GridWithOneWayAndClosedRoads) {
    if (!HaveNetworkx()) GTEST_SKIP() << "python3-networkx missing";
    SLayer layer = Grid(10);
    for (size_t r = 0; r < layer.kinds.size(); r += 11) layer.kinds[r] = 9;
    Open(layer);
    CompareWithNetworkx(9, 200, true);
}

// Stops on roads drawn twice or overlapping, where roads cross without a
// node, and two stops on one road whose way out through its ends is the
// shorter.
TEST_F(StopsAlongRoads, GridWithSharedAndCrossingRoads) {
    if (!HaveNetworkx()) GTEST_SKIP() << "python3-networkx missing";
    Open(GridWithSharedAndCrossingRoads(8));
    CompareWithNetworkx(17, 400, true, true);
}

// Stops on rings, one-way either way or two-way, and stops on nodes that
// lie inside roads of lower and of higher record numbers.
TEST_F(StopsAlongRoads, GridWithRingsAndRoadsThroughNodes) {
    if (!HaveNetworkx()) GTEST_SKIP() << "python3-networkx missing";
    Open(GridWithRingsAndRoadsThroughNodes(8));
    CompareWithNetworkx(13, 400, true);
}

}  // namespace
