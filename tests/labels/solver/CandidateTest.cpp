// Candidate positions: the eight point positions, the screen filter, and
// line labels along runs in every direction. Expected boxes are worked out
// by hand from the geometry of each case.
#include "labels/CLabelObject.h"
#include "labels/placer/CLabelResult.h"
#include "labels/solver/CLabelSolver.h"
#include "labels/solver/CLineLabelRect.h"
#include "labels/solver/CNonRotLabelRect.h"
#include "labels/solver/CPointLabelRect.h"

#include <gtest/gtest.h>

#include <vector>

namespace korvel {
namespace {

constexpr RECT kScreen{0, 0, 400, 300};

void ExpectRect(const RECT& got, const RECT& want) {
    EXPECT_EQ(got.left, want.left);
    EXPECT_EQ(got.top, want.top);
    EXPECT_EQ(got.right, want.right);
    EXPECT_EQ(got.bottom, want.bottom);
}

TEST(CPointLabelRectTest, EightPositionsInOrder) {
    CPointLabelRect generator;
    generator.SetGap(1);
    CPointLabelResult result;
    // Text 20 x 10 at (100, 100), marker offsets (3, 2).
    generator.Make({100, 100}, {20, 10}, {3, 2}, 8, &result);
    const POINT expected[8] = {
        {103, 88},  // upper right
        {103, 102},  // lower right
        {77, 88},   // upper left
        {77, 102},   // lower left
        {90, 88},   // above
        {90, 102},   // below
        {103, 95},  // right
        {77, 95},   // left
    };
    ASSERT_EQ(result.GetCount(), 8);
    for (int i = 0; i < 8; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(result.GetAnchor(i).x, expected[i].x);
        EXPECT_EQ(result.GetAnchor(i).y, expected[i].y);
        ExpectRect(*result.GetRect(i), {expected[i].x - 1, expected[i].y - 1, expected[i].x + 21, expected[i].y + 11});
        EXPECT_EQ(result.GetValue(i), 0);
    }
    generator.Make({100, 100}, {20, 10}, {0, 0}, 3, &result);
    ASSERT_EQ(result.GetCount(), 3);
    ExpectRect(*result.GetRect(0), {99, 89, 121, 101});
    EXPECT_THROW(result.GetRect(3), CException);
}

struct LineCase {
    const char* name;
    std::vector<POINT> points;
    SIZE box;
    POINT marker;
    int shortLines;
    int count;       // candidates expected
    POINT anchor;    // of the first
    int value;       // of the first
};

TEST(CLineLabelRectTest, DirectionsAndRuns) {
    const std::vector<LineCase> cases = {
        // Centre (100, 100); box 40 x 10, gap 1, my = 0: rows 89..101.
        {"horizontal run of 100, text 40: centred at 50", {{50, 100}, {150, 100}}, {40, 10}, {0, 0}, 0, 1, {80, 90}, 0},
        {"drawn right to left reads the same", {{150, 100}, {50, 100}}, {40, 10}, {0, 0}, 0, 1, {80, 90}, 0},
        // Down the screen: the text turns clockwise by 90 degrees about the
        // centre (100, 100); its top-left (80, 90) goes to (110, 80).
        {"vertical downwards", {{100, 50}, {100, 150}}, {40, 10}, {0, 0}, 0, 1, {110, 80}, -900},
        {"vertical upwards", {{100, 150}, {100, 50}}, {40, 10}, {0, 0}, 0, 1, {90, 120}, 900},
        {"falling to the right at 45 degrees", {{50, 50}, {150, 150}}, {40, 10}, {0, 0}, 0, 1, {93, 79}, -450},
        {"run of 30, text 40: nothing without the style flag", {{50, 100}, {80, 100}}, {40, 10}, {0, 0}, 0, 0, {}, 0},
        {"run of 30 with the flag: one (30 > 16)", {{50, 100}, {80, 100}}, {40, 10}, {0, 0}, 1, 1, {45, 90}, 0},
        {"run of 15 with the flag: too short (15 <= 16)", {{50, 100}, {65, 100}}, {40, 10}, {0, 0}, 1, 0, {}, 0},
        // Segments of 10, 100 and 90 (L = 200): the halfway point lies 90
        // along the middle segment, 10 before the bend. The text keeps its
        // marker distance from the bend instead of crossing it: centre at
        // 80 along the segment, x = 90.
        {"half point near the end of its segment", {{0, 100}, {10, 100}, {110, 100}, {110, 190}}, {40, 10}, {0, 0}, 0,
         1, {70, 90}, 0},
        // The mirror: segments of 90, 100, 10; halfway 10 after the bend.
        {"half point near the start of its segment", {{0, 100}, {90, 100}, {190, 100}, {190, 110}}, {40, 10}, {0, 0},
         0, 1, {90, 90}, 0},
        // First run: 100 along y = 280, then 19 down to the screen's last
        // row; its halfway point (59.5) lies on the long piece.
        {"leaves and re-enters the screen: two runs",
         {{50, 280}, {150, 280}, {150, 310}, {250, 310}, {250, 280}, {350, 280}}, {40, 10}, {0, 0}, 0, 2, {90, 270},
         0},
    };
    for (const LineCase& c : cases) {
        SCOPED_TRACE(c.name);
        CLineLabelRect generator;
        generator.Init(kScreen, 1, 8);
        CLineLabelResult result;
        ASSERT_TRUE(generator.AddPart(c.points.data(), static_cast<int>(c.points.size()), c.box, c.marker,
                                      c.shortLines, &result));
        ASSERT_EQ(result.GetCount(), c.count);
        if (c.count == 0) continue;
        EXPECT_EQ(result.GetAnchor(0).x, c.anchor.x);
        EXPECT_EQ(result.GetAnchor(0).y, c.anchor.y);
        EXPECT_EQ(result.GetValue(0), c.value);
    }
}

// The turned box's bounds hold the turned text: for a vertical label the
// box is 12 wide and 42 high about the centre.
TEST(CLineLabelRectTest, TurnedBoxBounds) {
    CLineLabelRect generator;
    generator.Init(kScreen, 1, 8);
    CLineLabelResult result;
    const POINT down[] = {{100, 50}, {100, 150}};
    ASSERT_TRUE(generator.AddPart(down, 2, {40, 10}, {0, 0}, 0, &result));
    ASSERT_EQ(result.GetCount(), 1);
    ExpectRect(*result.GetRect(0), {99, 79, 111, 121});
}

TEST(CNonRotLabelRectTest, CentredOnTheHalfwayPoint) {
    CNonRotLabelRect generator;
    generator.Init(kScreen, 1, 8);
    CNonRotLabelResult result;
    const POINT bent[] = {{0, 100}, {100, 100}, {100, 200}};  // L = 200, half at the bend
    ASSERT_TRUE(generator.AddPart(bent, 3, {40, 10}, 0, &result));
    ASSERT_EQ(result.GetCount(), 1);
    EXPECT_EQ(result.GetAnchor(0).x, 80);
    EXPECT_EQ(result.GetAnchor(0).y, 95);
    ExpectRect(*result.GetRect(0), {79, 94, 121, 106});
    const POINT shortRun[] = {{0, 100}, {30, 100}};
    result.Clear();
    ASSERT_TRUE(generator.AddPart(shortRun, 2, {40, 10}, 0, &result));
    EXPECT_EQ(result.GetCount(), 0);
    ASSERT_TRUE(generator.AddPart(shortRun, 2, {40, 10}, 1, &result));
    EXPECT_EQ(result.GetCount(), 1);
}

// The solver keeps only candidates wholly on screen, in their order.
class SolverLayer final : public CLabelLayerI {
public:
    explicit SolverLayer(int kind) : m_kind(kind) {}
    int GetShapeKind() override { return m_kind; }
    void GetLayerId(int* id) override { *id = 1; }
    int GetBatchSize() override { return 256; }
    int GetGap() override { return 1; }

private:
    int m_kind;
};

TEST(CLabelSolverTest, CandidatesOffScreenAreDropped) {
    CLabelSolver* solver = nullptr;
    ASSERT_TRUE(CreateLabelSolver(&solver));
    solver->Init(kScreen, 512);
    SolverLayer layer(0);
    ASSERT_TRUE(solver->BeginLayer(&layer, kScreen));
    ASSERT_TRUE(solver->StartBatch(256));
    // Near the right edge: upper right, lower right and right leave the
    // screen; the other five keep their order. An obstacle over the upper
    // left one makes lower left the first free candidate.
    solver->AddObstacle({360, 80, 385, 95});
    CLabelObject request;
    request.SetPointShape({385, 100});
    request.SetSize({20, 10});
    request.SetId(0);
    ASSERT_TRUE(solver->PlaceLabel(&request));
    solver->SolveBatch();
    CLabelResult* results = nullptr;
    ASSERT_TRUE(solver->GetResults(&results));
    CLabelInfo* info = nullptr;
    ASSERT_TRUE(results->Lookup(0, &info));
    EXPECT_EQ(info->GetPairB(0).x, 365);
    EXPECT_EQ(info->GetPairB(0).y, 100);
    results->Release();
    solver->EndLayer();

    // Wholly off screen: refused.
    ASSERT_TRUE(solver->BeginLayer(&layer, kScreen));
    ASSERT_TRUE(solver->StartBatch(256));
    request.SetPointShape({500, 100});
    EXPECT_FALSE(solver->PlaceLabel(&request));
    solver->EndLayer();
    solver->Release();
}


// A solver handed out again after its last Release remembers nothing of
// its earlier use: neither obstacles nor placed labels nor an open layer.
TEST(CLabelSolverTest, AReusedSolverStartsAsNew) {
    auto placeFirst = [](CLabelSolver* solver, bool withObstacles) {
        SolverLayer layer(0);
        EXPECT_TRUE(solver->BeginLayer(&layer, kScreen));
        EXPECT_TRUE(solver->StartBatch(256));
        if (withObstacles) solver->AddObstacle({205, 92, 215, 98});  // over the upper right position
        CLabelObject request;
        request.SetPointShape({200, 100});
        request.SetSize({20, 10});
        request.SetId(0);
        EXPECT_TRUE(solver->PlaceLabel(&request));
        solver->SolveBatch();
        CLabelResult* results = nullptr;
        EXPECT_TRUE(solver->GetResults(&results));
        CLabelInfo* info = nullptr;
        POINT at{-1, -1};
        if (results && results->Lookup(0, &info) && info->GetCount() > 0) at = info->GetPairB(0);
        if (results) results->Release();
        return at;
    };
    CLabelSolver* first = nullptr;
    ASSERT_TRUE(CreateLabelSolver(&first));
    first->Init(kScreen, 512);
    const POINT blocked = placeFirst(first, true);
    // Left open on purpose: a layer with an open batch.
    SolverLayer layer(0);
    first->BeginLayer(&layer, kScreen);
    first->StartBatch(256);
    first->Release();

    CLabelSolver* second = nullptr;
    ASSERT_TRUE(CreateLabelSolver(&second));
    second->Init(kScreen, 512);
    const POINT free = placeFirst(second, false);
    EXPECT_FALSE(blocked.x == free.x && blocked.y == free.y);
    EXPECT_EQ(free.x, 200);  // upper right of the anchor, as on a new solver
    EXPECT_EQ(free.y, 100 - 10);
    second->EndLayer();
    second->Release();
}

}  // namespace
}  // namespace korvel
