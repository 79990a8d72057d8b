// The flat graph a network is built as, made without the library's trees:
// byte for byte what the library's own dglAddEdgeX and dglFlatten make of
// the same edges added in the same order.
#include "routing/dgl/Dgl.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

namespace {

using namespace korvel;

struct SGraph {
    dglGraph_s graph{};
    bool made = false;
    SGraph() = default;
    SGraph(const SGraph&) = delete;
    SGraph& operator=(const SGraph&) = delete;
    ~SGraph() {
        if (made) ReleaseGraph(&graph);
    }
};

// The library's own build; false when it refuses an edge.
bool LibraryBuild(const std::vector<SDglEdge>& edges, SGraph* out) {
    dglInt32_t opaque[16] = {};
    if (dglInitialize(&out->graph, 3, 0, 0, opaque) != 0) return false;
    out->made = true;
    for (const SDglEdge& e : edges) {
        const int added = dglAddEdgeX(&out->graph, e.head, e.tail, e.cost, e.id, nullptr, nullptr, nullptr,
                                      e.directed ? kDglEdgeDirected : 0);
        if (added != 0 && !(e.directed && added == kDglEdgeAlreadyExists)) return false;
    }
    return FlattenGraph(&out->graph) == 0;
}

void ExpectSameGraph(dglGraph_s* expected, dglGraph_s* actual) {
    EXPECT_EQ(actual->Version, expected->Version);
    EXPECT_EQ(actual->Flags, expected->Flags);
    EXPECT_EQ(actual->cNode, expected->cNode);
    EXPECT_EQ(actual->cHead, expected->cHead);
    EXPECT_EQ(actual->cTail, expected->cTail);
    EXPECT_EQ(actual->cAlone, expected->cAlone);
    EXPECT_EQ(actual->cEdge, expected->cEdge);
    EXPECT_EQ(actual->nnCost, expected->nnCost);
    ASSERT_EQ(actual->iNodeBuffer, expected->iNodeBuffer);
    ASSERT_EQ(actual->iEdgeBuffer, expected->iEdgeBuffer);
    if (expected->iNodeBuffer > 0) {
        EXPECT_EQ(std::memcmp(actual->pNodeBuffer, expected->pNodeBuffer, size_t(expected->iNodeBuffer)), 0);
    }
    if (expected->iEdgeBuffer > 0) {
        EXPECT_EQ(std::memcmp(actual->pEdgeBuffer, expected->pEdgeBuffer, size_t(expected->iEdgeBuffer)), 0);
    }
    // The library finds its way around the graph made without it.
    for (dglInt32_t i = 0; i < expected->cEdge; ++i) {
        const dglInt32_t id = reinterpret_cast<dglInt32_t*>(expected->pEdgeBuffer)[i * kDglEdgeWords + 4];
        EXPECT_NE(dglGetEdge(actual, id), nullptr) << id;
    }
}

TEST(FlatGraph, MatchesTheLibrarysOwnBuildByteForByte) {
    struct Case {
        const char* what;
        int nodes, edges;
        dglInt32_t nodeStep, nodeBase;  // ids base + step * k
        bool negativeIds;
    } cases[] = {
        {"dense node ids from 0, as networks number them", 40, 120, 1, 0, true},
        {"few nodes: parallel edges and loops", 4, 30, 1, 0, true},
        {"sparse and negative node ids", 30, 80, 100003, -1500000, false},
        {"one edge", 2, 1, 1, 5, false},
    };
    std::mt19937 random(11);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (int round = 0; round < 5; ++round) {
            std::vector<SDglEdge> edges;
            std::vector<dglInt32_t> ids(size_t(c.edges));
            for (int i = 0; i < c.edges; ++i) ids[size_t(i)] = i + 1;
            std::shuffle(ids.begin(), ids.end(), random);  // added longest first, not by id
            for (int i = 0; i < c.edges; ++i) {
                const bool directed = random() % 3 == 0;
                const dglInt32_t id = c.negativeIds && directed && random() % 2 ? -ids[size_t(i)] : ids[size_t(i)];
                edges.push_back({c.nodeBase + c.nodeStep * dglInt32_t(random() % c.nodes),
                                 c.nodeBase + c.nodeStep * dglInt32_t(random() % c.nodes),
                                 dglInt32_t(random() % 1000), id, directed});
            }
            SGraph library, ours;
            ASSERT_TRUE(LibraryBuild(edges, &library));
            ASSERT_EQ(MakeFlatGraph(&ours.graph, edges), 0);
            ours.made = true;
            ExpectSameGraph(&library.graph, &ours.graph);
        }
    }
}

TEST(FlatGraph, EmptyAndRefusedGraphs) {
    SGraph library, ours;
    ASSERT_TRUE(LibraryBuild({}, &library));
    ASSERT_EQ(MakeFlatGraph(&ours.graph, {}), 0);
    ours.made = true;
    ExpectSameGraph(&library.graph, &ours.graph);
    // Two edges of one id: the library refuses the second, and so does the
    // build.
    dglGraph_s refused{};
    EXPECT_EQ(MakeFlatGraph(&refused, {{1, 2, 5, 7, false}, {2, 3, 5, 7, false}}), DGL_ERR_EdgeAlreadyExist);
}

}  // namespace
