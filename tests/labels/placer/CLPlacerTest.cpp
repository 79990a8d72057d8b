// The batch placer: the greedy rules on small hand-made batches, obstacles
// that outlive batches, the batch limits, and the no-overlap invariant on
// thousands of random boxes.
#include "geometry/common/Exceptions.h"
#include "labels/placer/CLPlacer.h"
#include "labels/placer/CLabelResult.h"
#include "labels/placer/LabelRect.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <vector>

namespace korvel {
namespace {

// The candidates stand in order of preference, the best one first.
struct Label {
    int id;
    std::vector<RECT> candidates;
};

struct ResultDeleter {
    void operator()(CLabelResult* r) const { r->Release(); }
};
using ResultPtr = std::unique_ptr<CLabelResult, ResultDeleter>;

BOOL Add(CLPlacer& placer, const Label& label) {
    std::vector<POINT> anchors;
    std::vector<int> values;
    for (size_t i = 0; i < label.candidates.size(); ++i) {
        // The anchor is set one pixel inside the corner, so it can be told apart from the
        // rectangle's own position.
        anchors.push_back({label.candidates[i].left + 1, label.candidates[i].top + 1});
        values.push_back(static_cast<int>(i));  // the candidate's index, to read back the choice
    }
    // The three arrays run in parallel and share one count. An empty candidate list passes a count
    // of zero, which the placer refuses.
    return placer.AddLabel(label.id, label.candidates.data(), anchors.data(), values.data(),
                           static_cast<int>(label.candidates.size()));
}

// Chosen candidate index per label id; -1 when the label was not placed.
std::vector<int> Choices(CLPlacer& placer, int labels) {
    ResultPtr result(new CLabelResult());
    EXPECT_TRUE(placer.EnumerateResults(result.get()));
    std::vector<int> chosen(static_cast<size_t>(labels), -1);
    // An id without a result keeps its -1, whether its request was refused or it lost out in the
    // solving. A placed label has one result, so index 0 is the chosen candidate.
    for (int id = 0; id < labels; ++id) {
        CLabelInfo* info = nullptr;
        if (result->Lookup(static_cast<UINT>(id), &info)) chosen[static_cast<size_t>(id)] = info->GetValue(0);
    }
    return chosen;
}

constexpr RECT Box(int x, int y, int w = 10, int h = 10) { return {x, y, x + w, y + h}; }

struct BatchCase {
    const char* name;
    std::vector<RECT> obstacles;  // before the batch
    std::vector<Label> labels;
    std::vector<int> expected;  // chosen candidate per label id
};

// In the last case label 0's first candidate has one conflict and its second has two, so the first
// is committed. That rules out label 1's first candidate; its second now meets only label 2, and
// label 1 comes earlier, so it wins and label 2 is left out.
TEST(CLPlacerTest, GreedyRulesOnSmallBatches) {
    const std::vector<BatchCase> cases = {
        {"A's first candidate meets B's: A takes its free second one, which frees B's first",
         {},
         {{0, {Box(0, 0), Box(100, 0)}}, {1, {Box(5, 5), Box(200, 0)}}},
         {1, 0}},
        {"two single candidates that meet: the first label wins",
         {},
         {{0, {Box(0, 0)}}, {1, {Box(5, 5)}}},
         {0, -1}},
        {"rectangles touching along an edge do not conflict",
         {},
         {{0, {Box(0, 0)}}, {1, {Box(10, 0)}}, {2, {Box(0, 10)}}},
         {0, 0, 0}},
        {"every candidate under an obstacle: refused and never placed",
         {Box(0, 0, 50, 50)},
         {{0, {Box(0, 0), Box(20, 20)}}, {1, {Box(40, 40), Box(60, 0)}}},
         {-1, 1}},
        {"no free candidate anywhere: the fewest conflicts is committed",
         {},
         {{0, {Box(0, 0), Box(100, 0)}}, {1, {Box(5, 0), Box(105, 0)}}, {2, {Box(100, 5)}}},
         {0, 1, -1}},
    };
    for (const BatchCase& c : cases) {
        SCOPED_TRACE(c.name);
        CLPlacer placer;
        ASSERT_TRUE(placer.Init());
        // Obstacles go in before Reset and still count afterwards, since Reset starts a new batch
        // but keeps them. The 0 adds them without testing for overlap.
        for (const RECT& o : c.obstacles) placer.AddObstacle(o, 0);
        ASSERT_TRUE(placer.Reset(256));
        // The result is ignored because one case contains a label that is refused. In that same
        // case label 1 loses its first candidate to the obstacle, yet the choice still reads 1:
        // values keep their original index.
        for (const Label& l : c.labels) Add(placer, l);
        placer.Solve();
        EXPECT_EQ(Choices(placer, static_cast<int>(c.labels.size())), c.expected);
    }
}

TEST(CLPlacerTest, RefusalsChangeNothing) {
    CLPlacer placer;
    EXPECT_FALSE(placer.Reset(1)) << "before Init";
    ASSERT_TRUE(placer.Init());
    // A batch may hold 1 to 256 labels; one step outside either end is refused.
    EXPECT_FALSE(placer.Reset(257));
    EXPECT_FALSE(placer.Reset(0));
    ASSERT_TRUE(placer.Reset(2));
    // This refusal does not use up a place, as two more labels still fit in the batch of two.
    EXPECT_FALSE(Add(placer, {0, {}})) << "no candidates";
    EXPECT_TRUE(Add(placer, {0, {Box(0, 0)}}));
    EXPECT_TRUE(Add(placer, {1, {Box(50, 0)}}));
    EXPECT_FALSE(Add(placer, {2, {Box(100, 0)}})) << "batch full";
    EXPECT_EQ(placer.GetLabelCount(), 2);
    EXPECT_TRUE(placer.AddObstacle(Box(300, 0), 1));
    // With 1 as the second argument an obstacle that overlaps an existing one is refused; with 0
    // the same rectangle is added regardless.
    EXPECT_FALSE(placer.AddObstacle(Box(305, 5), 1)) << "meets an obstacle";
    EXPECT_TRUE(placer.AddObstacle(Box(305, 5), 0));
    CLPlacer empty;
    ASSERT_TRUE(empty.Init());
    // With no labels there is nothing to solve, and the answer is 0 and not an error.
    EXPECT_EQ(empty.Solve(), 0);
}

// Placed labels outlive their batch: the next batch (or layer) cannot
// overlap them, and a marker added after an earlier label of the same batch
// keeps that label off it.
TEST(CLPlacerTest, PlacedLabelsAndLateMarkersAreObstacles) {
    CLPlacer placer;
    ASSERT_TRUE(placer.Init());
    ASSERT_TRUE(placer.Reset(256));
    // Label 0 could sit on the marker of request 1, which arrives later.
    ASSERT_TRUE(Add(placer, {0, {Box(0, 0), Box(0, 30)}}));
    // The marker covers 2 to 6 both ways, inside label 0's first candidate, which was free when it
    // was requested. Solving therefore has to test the candidates again and not rely on the check
    // made on arrival.
    placer.AddObstacle(Box(2, 2, 4, 4), 0);
    ASSERT_TRUE(Add(placer, {1, {Box(40, 0)}}));
    ASSERT_EQ(placer.Solve(), 1);
    EXPECT_EQ(Choices(placer, 2), (std::vector<int>{1, 0}));
    const size_t obstacles = placer.GetObstacleCount();
    EXPECT_EQ(obstacles, 3u) << "the marker and both placed labels";

    ASSERT_TRUE(placer.Reset(256));
    // The first candidate, from (3, 33), overlaps label 0 at (0, 30); the second, from (45, 5),
    // overlaps label 1 at (40, 0).
    EXPECT_FALSE(Add(placer, {7, {Box(3, 33), Box(45, 5)}})) << "both candidates over placed labels";
    EXPECT_TRUE(Add(placer, {8, {Box(3, 33), Box(200, 0)}}));
    placer.Solve();
    // Nine entries are asked for so that id 8 has a slot.
    EXPECT_EQ(Choices(placer, 9)[8], 1);
}

// 10,000 random boxes in batches of 256 with random markers between the
// requests: no two placed labels meet, and no placed label meets a marker
// that existed when its batch was solved.
TEST(CLPlacerTest, RandomBatchesNeverOverlap) {
    // A fixed seed gives the same boxes on every run with the same standard library, so a failure
    // can be repeated.
    std::mt19937 random(20261212);
    std::uniform_int_distribution<int> coordinate(0, 2000), size(4, 60), candidateCount(1, 8), offset(-40, 40);
    std::bernoulli_distribution marker(0.3);
    CLPlacer placer;
    ASSERT_TRUE(placer.Init());
    std::vector<RECT> placed, markers;
    int requested = 0, accepted = 0;
    ResultPtr result(new CLabelResult());
    while (requested < 10000) {
        ASSERT_TRUE(placer.Reset(256));
        // Refused requests count too, so the loop is sure to end. After 39 full batches, 9984
        // requests, the last batch holds the remaining 16.
        for (int i = 0; i < 256 && requested < 10000; ++i, ++requested) {
            const int x = coordinate(random), y = coordinate(random), w = size(random), h = size(random) / 3 + 4;
            if (marker(random)) {
                // The marker is centred on the label's own point and becomes an obstacle after the
                // earlier requests of the batch were taken.
                markers.push_back(Box(x - 3, y - 3, 6, 6));
                placer.AddObstacle(markers.back(), 0);
            }
            Label label{requested, {}};
            for (int c = candidateCount(random); c > 0; --c)
                label.candidates.push_back(Box(x + offset(random), y + offset(random), w, h));
            accepted += Add(placer, label);
        }
        // Markers of later rounds may be put on top of labels placed now, so only those known at
        // the time of solving can be held against them.
        const size_t markersSoFar = markers.size();
        placer.Solve();
        ResultPtr batch(new CLabelResult());
        ASSERT_TRUE(placer.EnumerateResults(batch.get()));
        batch->BeginEnum();
        UINT id = 0;
        CLabelInfo* info = nullptr;
        while (batch->Next(&id, &info)) {
            ASSERT_EQ(info->GetCount(), 1);
            const RECT rect = info->At(0).rect;
            for (const RECT& other : placed) ASSERT_FALSE(RectsMeet(rect, other)) << id;
            for (size_t m = 0; m < markersSoFar; ++m) ASSERT_FALSE(RectsMeet(rect, markers[m])) << id;
            // Labels of all rounds are collected here, so a new one is compared with earlier
            // batches as well as with its own.
            placed.push_back(rect);
        }
    }
    // These lower limits keep the test from passing merely because nearly everything was refused.
    EXPECT_GT(accepted, 1000);
    EXPECT_GT(placed.size(), 1000u);
}

TEST(CLPlacerTest, ObstacleIndexAnswersAsTheScan) {
    std::mt19937 random(7);
    // Sizes from -5 to 200 also yield empty and inverted rectangles, for which the index must
    // still agree with RectsMeet.
    std::uniform_int_distribution<int> coordinate(-3000, 3000), size(-5, 200), big(0, 20);
    CObstacleIndex index;
    std::vector<RECT> all;
    for (int i = 0; i < 3000; ++i) {
        const int x = coordinate(random), y = coordinate(random);
        // About one obstacle in 21 is stretched, to a side of up to 200 * 4000 = 800000, far
        // beyond the range of the queries.
        const int grow = big(random) == 0 ? 4000 : 1;  // a few huge obstacles
        const RECT r{x, y, x + size(random) * grow, y + size(random) * grow};
        index.Add(r);
        all.push_back(r);
    }
    for (int q = 0; q < 5000; ++q) {
        const int x = coordinate(random), y = coordinate(random);
        const RECT query{x, y, x + size(random), y + size(random)};
        bool scan = true;
        for (const RECT& r : all) scan = scan && !RectsMeet(r, query);
        ASSERT_EQ(index.IsFree(query), scan) << q;
        // The number is a position in the order of adding: 0 tests all 3000 obstacles and 2999
        // just the last one.
        const size_t since = static_cast<size_t>(q % 3000);
        bool scanSince = true;
        for (size_t i = since; i < all.size(); ++i) scanSince = scanSince && !RectsMeet(all[i], query);
        ASSERT_EQ(index.IsFreeSince(query, since), scanSince) << q;
    }
}

TEST(CLabelResultTest, IdsSearchesAndBadIndices) {
    ResultPtr result(new CLabelResult());
    ASSERT_TRUE(result->AddResult(3, Box(0, 0), {0, 0}, {1, 1}, 0));
    // A second result under id 3 joins the first in one entry, so the count below is 2 ids for 3
    // results.
    ASSERT_TRUE(result->AddResult(3, Box(100, 0), {100, 0}, {101, 1}, -900));
    // This id has its top bit set and would be negative as a signed int; it must be found and
    // listed like any other.
    ASSERT_TRUE(result->AddResult(0x80000000u, Box(20, 0), {20, 0}, {21, 1}, 0));
    EXPECT_EQ(result->GetCount(), 2);
    CLabelInfo* info = nullptr;
    ASSERT_TRUE(result->Lookup(3, &info));
    EXPECT_EQ(info->GetCount(), 2);
    EXPECT_EQ(info->GetPairB(1).x, 101);
    EXPECT_EQ(info->GetValue(1), -900);
    EXPECT_EQ(info->GetWidth(0), 10);
    EXPECT_THROW(info->GetPairA(2), CException);
    EXPECT_THROW(info->GetValue(-1), CException);
    EXPECT_FALSE(result->Lookup(4, &info));
    EXPECT_FALSE(result->Lookup(0x80000001u, &info));

    SLabelPair pairs[4];
    // Left and top edges belong to a rectangle, right and bottom do not.
    EXPECT_EQ(result->FindAtPoint({100, 0}, pairs, 4), 1);
    EXPECT_EQ(pairs[0].id, 3u);
    EXPECT_EQ(pairs[0].index, 1);
    // x 10 is the right edge of the first box and so already outside it.
    EXPECT_EQ(result->FindAtPoint({10, 5}, pairs, 4), 0);
    // The strip from x 5 to 25 overlaps the boxes at 0 to 10 and 20 to 30, but not the one at 100.
    EXPECT_EQ(result->FindInRect(RECT{5, 5, 25, 6}, pairs, 4), 2);
    EXPECT_EQ(result->FindInRect(RECT{5, 5, 25, 6}, pairs, 1), 1) << "stops at the maximum";
    EXPECT_EQ(result->FindInRect(RECT{10, 0, 20, 10}, pairs, 4), 0) << "touching only";

    std::vector<UINT> ids;
    UINT id = 0;
    result->BeginEnum();
    while (result->Next(&id, &info)) ids.push_back(id);
    // Id 3 appears once although it has two results, and the large id comes after it, not before
    // it as a signed comparison would put it.
    EXPECT_EQ(ids, (std::vector<UINT>{3, 0x80000000u}));
    result->RemoveAll();
    EXPECT_EQ(result->GetCount(), 0);
    EXPECT_FALSE(result->Lookup(3, &info));
}

}  // namespace
}  // namespace korvel
