// The quad-tree index: building, the file it writes, searching it, and
// damaged files.
#include "datasources/index/CQuadTreeIndex.h"
#include "datasources/index/CQuadTreeWriter.h"
#include "datasources/index/QuadTreeFormat.h"
#include "datasources/support/DataSourceTestSupport.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <random>

namespace korvel {
namespace {

using testsupport::Bytes;
using testsupport::ReadFile;
using testsupport::TempFolder;
using testsupport::WriteFile;

// Copied with memcpy because the header puts its integers at offsets such as 5, 9 and 13, which
// aren't aligned for an int32_t. The bytes are taken in the machine's own order, and four of them
// must exist from the offset on.
int32_t I32At(const std::string& bytes, size_t at) {
    int32_t v;
    std::memcpy(&v, bytes.data() + at, 4);
    return v;
}

// Gathers the set bits as record ids, to be compared with sets built from the tree in memory.
std::set<int32_t> SetBits(const CShapeBitSet& bits) {
    std::set<int32_t> ids;
    for (int64_t b = bits.NextSet(0); b >= 0; b = bits.NextSet(static_cast<uint32_t>(b + 1))) ids.insert(static_cast<int32_t>(b));
    return ids;
}

TEST(QuadTreeWriterTest, AutomaticDepthGrowsWithTheCountAndStops) {
    struct Case {
        int32_t count;
        int32_t depth;
    };
    // The depths fit the smallest d for which 4 * 2^d reaches the count, with 10 as the ceiling.
    // For 100 records, 4 * 16 = 64 is too small and 4 * 32 = 128 is enough, so d is 5; 2048 is
    // just reached at 9, and 2049 needs 10.
    const Case cases[] = {{0, 0}, {4, 0}, {5, 1}, {8, 1}, {9, 2}, {100, 5}, {2048, 9}, {2049, 10}, {10'000'000, 10}};
    for (const Case& c : cases) EXPECT_EQ(CQuadTreeWriter::AutoDepth(c.count), c.depth) << c.count;
    CQuadTreeWriter writer;
    // A depth of 0 asks for the automatic one. A negative depth or count is refused with 0.
    ASSERT_EQ(writer.Init(DRect(0, 1, 1, 0), 100, 0), 1);
    EXPECT_EQ(writer.GetMaxDepth(), 5);
    EXPECT_EQ(writer.Init(DRect(0, 1, 1, 0), 100, -1), 0);
    EXPECT_EQ(writer.Init(DRect(0, 1, 1, 0), -1, 3), 0);
}

// Counts the node itself and everything below it. Only the first childCount entries of children
// are followed.
size_t CountNodes(const CQuadTreeWriter::Node& node) {
    size_t n = 1;
    for (int32_t i = 0; i < node.childCount; ++i) n += CountNodes(*node.children[static_cast<size_t>(i)]);
    return n;
}

// Left to grow with the count, 100,000 small boxes would get depth 15 and
// millions of nodes; the capped depth keeps the whole tree within the nodes
// of a full tree of depth 10.
TEST(QuadTreeWriterTest, AutomaticDepthKeepsLargeFilesInBoundedMemory) {
    std::mt19937 random(5);
    std::uniform_real_distribution<double> coordinate(0, 1000);
    CQuadTreeWriter writer;
    ASSERT_EQ(writer.Init(DRect(0, 1000, 1000, 0), 100000, 0), 1);
    EXPECT_EQ(writer.GetMaxDepth(), 10);
    for (int i = 0; i < 100000; ++i) {
        const double x = coordinate(random), y = coordinate(random);
        writer.Insert(i, DRect(x, y, x, y));
    }
    // Depth counts levels with the root as the first, so a full tree of depth 10 has 1 + 4 + ... +
    // 4^9 = 349525 nodes. The integer division drops the remainder of 1 and gives the same number.
    const size_t fullTree = (size_t{1} << 20) / 3;  // (4^10 - 1) / 3
    EXPECT_LE(CountNodes(*writer.Root()), fullTree);
}

// A deep depth asked for by a caller would give every point its own chain
// of nodes down to that depth; the node budget stops the splitting, and the
// written index still finds every point.
TEST(QuadTreeWriterTest, DeepDepthStaysWithinTheNodeBudget) {
    TempFolder temp;
    std::mt19937 random(11);
    std::uniform_real_distribution<double> coordinate(0, 1000);
    constexpr int32_t kCount = 60000;
    std::vector<DRect> points;
    CQuadTreeWriter writer;
    ASSERT_EQ(writer.Init(DRect(0, 1000, 1000, 0), kCount, 64), 1);
    for (int32_t i = 0; i < kCount; ++i) {
        const double x = coordinate(random), y = coordinate(random);
        points.emplace_back(x, y, x, y);
        writer.Insert(i, points.back());
    }
    // The budget depends on the record count, not on the depth asked for.
    EXPECT_LE(writer.GetNodeCount(), CQuadTreeWriter::NodeBudget(kCount));
    ASSERT_EQ(writer.Write(temp.Wide("deep.stx")), 1);
    CQuadTreeIndex index;
    ASSERT_EQ(index.Open(temp.Wide("deep.stx")), 1);
    // The file keeps the depth that was asked for, even though the budget may have stopped the
    // splitting earlier.
    EXPECT_EQ(index.GetMaxDepth(), 64);
    for (int q = 0; q < 20; ++q) {
        const double x = coordinate(random), y = coordinate(random);
        const DRect query(x, y + 40, x + 40, y);
        CShapeBitSet bits;
        ASSERT_EQ(index.Search(query, &bits), 1);
        // Checks one direction only: every point inside the query must be found. Others may be set
        // too, because a search takes all ids of a node it reaches.
        for (int32_t i = 0; i < kCount; ++i)
            if (RectsIntersect(points[static_cast<size_t>(i)], query)) {
                EXPECT_TRUE(bits.Test(static_cast<uint32_t>(i))) << i;
            }
    }
    // The automatic depth never meets the budget: its full tree fits.
    EXPECT_EQ(CQuadTreeWriter::NodeBudget(100), ((int64_t{1} << 20) - 1) / 3);
}

// Each half takes 55 percent of the side, so the two overlap in the middle tenth: a side of 10
// gives 0 to 5.5 and 4.5 to 10. A small box lying across the centre line can therefore still go
// down into a half and needn't stay in the parent.
TEST(QuadTreeWriterTest, SplitsAcrossTheLongerSide) {
    DRect a, b;
    CQuadTreeWriter::SplitRect(DRect(0, 10, 10, 0), &a, &b);  // square: along y
    EXPECT_EQ(a, DRect(0, 5.5, 10, 0));
    EXPECT_EQ(b, DRect(0, 10, 10, 4.5));
    CQuadTreeWriter::SplitRect(DRect(0, 10, 20, 0), &a, &b);  // wide: along x
    EXPECT_EQ(a, DRect(0, 10, 11, 0));
    EXPECT_EQ(b, DRect(9, 10, 20, 0));
}

TEST(QuadTreeWriterTest, PlacesIdsInTheFirstQuadrantThatHoldsThem) {
    CQuadTreeWriter writer;
    ASSERT_EQ(writer.Init(DRect(0, 10, 10, 0), 10, 2), 1);
    // Its x range of 4.6 to 5.4 lies within both 0 to 5.5 and 4.5 to 10. The first quadrant that
    // fits takes it, so an id is stored once.
    writer.Insert(0, DRect(4.6, 1, 5.4, 0.5));  // in the overlap of A1 and A2: A1
    writer.Insert(1, DRect(1, 9, 9, 1));        // larger than every quadrant: root
    writer.Insert(2, DRect(6, 9, 7, 8));        // B2
    const auto* root = writer.Root();
    // All four quadrants are present in memory, including the two that received nothing. They are
    // dropped only in the written file.
    ASSERT_EQ(root->childCount, 4);
    EXPECT_EQ(root->ids, std::vector<int32_t>{1});
    // The square is split along y first, giving a height of 5.5. The 10 by 5.5 half is then wider
    // than high and is split along x.
    EXPECT_EQ(root->children[0]->rect, DRect(0, 5.5, 5.5, 0));
    EXPECT_EQ(root->children[0]->ids, std::vector<int32_t>{0});
    EXPECT_EQ(root->children[3]->ids, std::vector<int32_t>{2});
    EXPECT_EQ(root->children[0]->childCount, 0) << "depth 2 stops there";

    // A second Init starts a new tree: the ids inserted before it are gone from the root checked
    // below.
    ASSERT_EQ(writer.Init(DRect(0, 10, 10, 0), 10, 1), 1);
    writer.Insert(7, DRect(1, 2, 2, 1));
    EXPECT_EQ(writer.Root()->childCount, 0) << "depth 1 keeps everything in the root";
    EXPECT_EQ(writer.Root()->ids, std::vector<int32_t>{7});
}

TEST(QuadTreeWriterTest, WritesSizesAndDropsEmptySubtrees) {
    TempFolder temp;
    CQuadTreeWriter writer;
    ASSERT_EQ(writer.Init(DRect(0, 10, 10, 0), 8, 2), 1);
    // Three ids go to one corner and five to the opposite one, so each surviving child can be told
    // by its id count.
    for (int i = 0; i < 3; ++i) writer.Insert(i, DRect(1, 1, 1, 1));        // A1
    for (int i = 3; i < 8; ++i) writer.Insert(i, DRect(9, 9, 9, 9));        // B2
    ASSERT_EQ(writer.Write(temp.Wide("t.stx")), 1);
    const std::string file = ReadFile(temp.Path() / "t.stx");
    ASSERT_EQ(file.substr(0, 5), "STX10");
    // Five bytes of signature come first, then the record count at 5, the depth at 9 and the root
    // node at 13.
    EXPECT_EQ(I32At(file, 5), 8);
    EXPECT_EQ(I32At(file, 9), 2);
    // A node takes 44 bytes plus 4 for each id. The root's size covers what lies below it and not
    // its own record: 44 + 12 for the child with three ids and 44 + 20 for the one with five, 120
    // in all.
    EXPECT_EQ(I32At(file, 13), 44 + 12 + 44 + 20) << "root size";
    EXPECT_EQ(I32At(file, 13 + 36), 0) << "no ids in the root";
    // The child count follows the ids, so it stands at offset 40 only in a node without any.
    EXPECT_EQ(I32At(file, 13 + 40), 2) << "two children left";
    // A2 and B1 were empty: B2 took A2's place, so the order is A1, B2.
    const size_t first = 13 + 44;
    EXPECT_EQ(I32At(file, first), 0) << "a leaf's size is 0";
    EXPECT_EQ(I32At(file, first + 36), 3);
    // The second child starts after the first one's 44 bytes and its three ids of 4 bytes each.
    const size_t second = first + 44 + 12;
    EXPECT_EQ(I32At(file, second + 36), 5);
    EXPECT_EQ(file.size(), 13 + 44 + 120u);
}

TEST(QuadTreeWriterTest, FailedWriteLeavesNoFile) {
    TempFolder temp;
    CQuadTreeWriter writer;
    ASSERT_EQ(writer.Init(DRect(0, 1, 1, 0), 1, 1), 1);
    EXPECT_EQ(writer.Write(temp.Wide("missing-folder/t.stx")), 0);
    EXPECT_FALSE(std::filesystem::exists(temp.Path() / "missing-folder"));
    // The folder must be quite empty, so a partly written or temporary file would fail the test as
    // well.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(temp.Path()), {}), 0);
}

// Random boxes, a written index, and queries compared with the tree held
// in memory and with the exact answer.
class QuadTreeSearchTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::mt19937 random(42);
        std::uniform_real_distribution<double> coordinate(0, 1000), size(0, 30);
        for (int i = 0; i < 3000; ++i) {
            const double x = coordinate(random), y = coordinate(random);
            // Every tenth box is a single point, with no width or height. The corners are given as
            // left, top, right, bottom, with top the larger y.
            boxes_.push_back(i % 10 == 0 ? DRect(x, y, x, y) : DRect(x, y + size(random), x + size(random), y));
        }
        // The corners stay below 1000 and the sides below 30, so a root of 1030 holds every box.
        ASSERT_EQ(writer_.Init(DRect(0, 1030, 1030, 0), static_cast<int32_t>(boxes_.size()), 6), 1);
        // A box's position in boxes_ is its record id, which the comparisons below rely on.
        for (size_t i = 0; i < boxes_.size(); ++i) writer_.Insert(static_cast<int32_t>(i), boxes_[i]);
        ASSERT_EQ(writer_.Write(temp_.Wide("t.stx")), 1);
        ASSERT_EQ(index_.Open(temp_.Wide("t.stx")), 1);
    }
    // States the search rule on the tree in memory: a node whose rectangle misses the query is
    // skipped with all its children, and one that meets it gives all its ids, whether or not each
    // box meets the query.
    static void Collect(const CQuadTreeWriter::Node& node, const DRect& query, std::set<int32_t>& out) {
        if (!RectsIntersect(node.rect, query)) return;
        out.insert(node.ids.begin(), node.ids.end());
        for (int32_t i = 0; i < node.childCount; ++i) Collect(*node.children[static_cast<size_t>(i)], query, out);
    }

    TempFolder temp_;
    std::vector<DRect> boxes_;
    // Kept after writing, since the tests walk its tree for the expected ids.
    CQuadTreeWriter writer_;
    CQuadTreeIndex index_;
};

TEST_F(QuadTreeSearchTest, FileAnswersAsTheTreeAndCoversTheExactAnswer) {
    EXPECT_EQ(index_.GetRecordCount(), 3000);
    EXPECT_EQ(index_.GetMaxDepth(), 6);
    std::mt19937 random(7);
    // Reaches 50 beyond the root on each side, so some queries lie partly or wholly outside it.
    std::uniform_real_distribution<double> coordinate(-50, 1050), size(0, 200);
    for (int q = 0; q < 300; ++q) {
        const double x = coordinate(random), y = coordinate(random);
        const DRect query(x, y + size(random), x + size(random), y);
        CShapeBitSet bits;
        ASSERT_EQ(index_.Search(query, &bits), 1);
        EXPECT_EQ(bits.GetBitCount(), 3000u);
        const std::set<int32_t> found = SetBits(bits);
        std::set<int32_t> tree;
        Collect(*writer_.Root(), query, tree);
        // The file must answer exactly as the tree does, with nothing missing and nothing extra.
        EXPECT_EQ(found, tree) << q;
        // Against the boxes themselves only omissions count. The search returns candidates, and a
        // caller wanting the exact answer has to test each box again.
        for (size_t i = 0; i < boxes_.size(); ++i)
            if (RectsIntersect(boxes_[i], query)) { EXPECT_TRUE(found.count(static_cast<int32_t>(i))) << i; }
    }
}

TEST_F(QuadTreeSearchTest, QueriesOutsideOrTouching) {
    CShapeBitSet bits;
    ASSERT_EQ(index_.Search(DRect(2000, 3000, 3000, 2000), &bits), 1);
    // Finding nothing is a success: the search returns 1 and the set has its full 3000 bits, all
    // clear. A failed search leaves it without any bits instead.
    EXPECT_EQ(bits.GetSetCount(), 0u);
    EXPECT_EQ(bits.GetBitCount(), 3000u);
    // Touching the root's edge searches it.
    ASSERT_EQ(index_.Search(DRect(1030, 2000, 2000, 1030), &bits), 1);
    std::set<int32_t> tree;
    Collect(*writer_.Root(), DRect(1030, 2000, 2000, 1030), tree);
    EXPECT_EQ(SetBits(bits), tree);
    EXPECT_FALSE(tree.empty()) << "the root keeps the boxes no quadrant holds";
}

// Damaged copies of a small index: each fails its search or its open,
// without a crash or a hang.
TEST(QuadTreeDamageTest, DamagedIndexesAreRefused) {
    TempFolder temp;
    CQuadTreeWriter writer;
    ASSERT_EQ(writer.Init(DRect(0, 10, 10, 0), 8, 3), 1);
    for (int i = 0; i < 8; ++i) writer.Insert(i, DRect(i, i + 0.5, i + 0.5, i));
    ASSERT_EQ(writer.Write(temp.Wide("good.stx")), 1);
    const std::string good = ReadFile(temp.Path() / "good.stx");
    const int32_t rootSize = I32At(good, 13);
    const int32_t rootIds = I32At(good, 49);
    const size_t rootChildCount = 13 + 44 + 4 * static_cast<size_t>(rootIds) - 4 + 4;
    // Without a subtree below the root, the cases that alter its size would have nothing to cut
    // short or overrun.
    ASSERT_GT(rootSize, 0);

    // Returns a copy with one integer replaced and leaves the good bytes as they are, so each case
    // has a single fault.
    auto patch = [&](size_t at, int32_t value) {
        std::string bad = good;
        std::memcpy(bad.data() + at, &value, 4);
        return bad;
    };
    struct Case {
        const char* name;
        std::string bytes;
        // Damage to the header is refused by Open. Damage to the nodes passes Open and must be
        // caught by Search, so even a file with nothing after its header opens.
        bool opens;
    };
    // The sizes are tried negative, 4 bytes too large and 44 too small. With a record count of 2,
    // ids up to 7 would fall outside the bit set, so they have to be checked against the header's
    // count.
    std::vector<Case> cases = {
        {"stx-bad-magic", "STX11" + good.substr(5), false},
        {"stx-negative-record-count", patch(5, -1), false},
        {"stx-absurd-depth", patch(9, 1000), false},
        {"stx-header-only", good.substr(0, 13), true},
        {"stx-truncated", good.substr(0, good.size() - 7), true},
        {"stx-negative-size", patch(13, -44), true},
        {"stx-size-past-the-end", patch(13, rootSize + 4), true},
        {"stx-size-too-small", patch(13, rootSize - 44), true},
        {"stx-negative-id-count", patch(49, -1), true},
        {"stx-huge-id-count", patch(49, 0x7FFFFFFF), true},
        {"stx-five-children", patch(rootChildCount, 5), true},
        {"stx-negative-children", patch(rootChildCount, -3), true},
        {"stx-fewer-records-than-ids", patch(5, 2), true},
    };
    // Offset 53 holds the first id only when the root has one.
    if (rootIds > 0) cases.push_back({"stx-negative-id", patch(53, -5), true});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteFile(temp.Path() / c.name, c.bytes);
        CQuadTreeIndex index;
        ASSERT_EQ(index.Open(temp.Wide(c.name)), c.opens ? 1 : 0);
        if (!c.opens) continue;
        CShapeBitSet bits;
        // The query covers the whole root, so no damaged node escapes by being skipped.
        EXPECT_EQ(index.Search(DRect(-100, 100, 100, -100), &bits), 0);
        // Ids collected before the damage was met must not be handed out as a partial answer.
        EXPECT_TRUE(bits.IsEmpty());
    }
}

TEST(QuadTreeDamageTest, RandomDamageNeverCrashesOrHangs) {
    TempFolder temp;
    CQuadTreeWriter writer;
    ASSERT_EQ(writer.Init(DRect(0, 100, 100, 0), 200, 5), 1);
    std::mt19937 random(3);
    std::uniform_real_distribution<double> coordinate(0, 95);
    for (int i = 0; i < 200; ++i) {
        const double x = coordinate(random), y = coordinate(random);
        writer.Insert(i, DRect(x, y + 2, x + 2, y));
    }
    ASSERT_EQ(writer.Write(temp.Wide("good.stx")), 1);
    const std::string good = ReadFile(temp.Path() / "good.stx");
    // Starts behind the five signature bytes. Changing those would only make Open refuse the file,
    // and the parsing after it would never be reached.
    std::uniform_int_distribution<size_t> at(5, good.size() - 1);
    std::uniform_int_distribution<int> byte(0, 255);
    for (int round = 0; round < 400; ++round) {
        std::string bad = good;
        // One to four bytes are overwritten, depending on the round. A byte may happen to get its
        // old value.
        for (int k = 0; k < 1 + round % 4; ++k) bad[at(random)] = static_cast<char>(byte(random));
        WriteFile(temp.Path() / "bad.stx", bad);
        CQuadTreeIndex index;
        if (!index.Open(temp.Wide("bad.stx"))) continue;
        CShapeBitSet bits;
        if (index.Search(DRect(-1e9, 1e9, 1e9, -1e9), &bits)) {
            // Some damage can't be recognised, such as a changed coordinate, so a successful
            // search is allowed. Its ids must still lie below the record count read from the
            // damaged header, which needn't be 200 any more.
            for (const int32_t id : SetBits(bits)) ASSERT_LT(id, index.GetRecordCount());
        } else {
            EXPECT_TRUE(bits.IsEmpty());
        }
    }
}

TEST(QuadTreeIndexTest, MissingFileDoesNotOpen) {
    TempFolder temp;
    CQuadTreeIndex index;
    EXPECT_EQ(index.Open(temp.Wide("none.stx")), 0);
    EXPECT_FALSE(index.IsOpen());
    CShapeBitSet bits;
    // Searching an index that never opened fails with 0, just as a damaged one does.
    EXPECT_EQ(index.Search(DRect(0, 1, 1, 0), &bits), 0);
}

}  // namespace
}  // namespace korvel
