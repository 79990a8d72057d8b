// The index of the in-memory sources against a plain scan: after any
// sequence of sets, moves and removals (enough of them to rebuild the tree
// several times), a search finds exactly the keys whose bounds meet the
// query. Slot positions against a plain list of live flags.
#include "datasources/memory/CRecordIndex.h"
#include "datasources/memory/CSlotRanks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>
#include <vector>

namespace korvel {
namespace {

DRect RandomBox(std::mt19937& rng) {
    std::uniform_real_distribution<double> at(-1000.0, 1000.0);
    std::uniform_real_distribution<double> size(0.0, 40.0);
    const double x = at(rng), y = at(rng);
    // One box in four is a point, as the point sources' records are.
    if (rng() % 4 == 0) return DRect(x, y, x, y);
    return DRect(x, y + size(rng), x + size(rng), y);
}

std::set<uint32_t> Scan(const std::vector<DRect>& truth, const DRect& query) {
    std::set<uint32_t> keys;
    for (uint32_t k = 0; k < truth.size(); ++k)
        if (!truth[k].IsEmpty() && RectsIntersect(truth[k], query)) keys.insert(k);
    return keys;
}

std::set<uint32_t> Search(CRecordIndex& index, const DRect& query) {
    std::vector<uint32_t> found;
    index.Search(query, &found);
    std::set<uint32_t> keys(found.begin(), found.end());
    EXPECT_EQ(keys.size(), found.size()) << "a key was reported twice";
    return keys;
}

TEST(RecordIndex, SearchesEqualAScanThroughSetsMovesAndRemovals) {
    std::mt19937 rng(7);
    CRecordIndex index;
    std::vector<DRect> truth;
    for (int round = 0; round < 40; ++round) {
        // Grow, move and remove in bursts of different sizes, so searches
        // meet fresh trees, long waiting lists and many skipped entries.
        const int adds = round % 5 == 0 ? 3000 : 200;
        for (int i = 0; i < adds; ++i) {
            truth.push_back(RandomBox(rng));
            index.Set(static_cast<uint32_t>(truth.size() - 1), truth.back());
        }
        const int changes = static_cast<int>(rng() % 1500);
        for (int i = 0; i < changes; ++i) {
            const uint32_t key = static_cast<uint32_t>(rng() % truth.size());
            switch (rng() % 3) {
            case 0:
                truth[key] = DRect();
                index.Remove(key);
                break;
            case 1:
                // Removed, then set again before any search.
                index.Remove(key);
                [[fallthrough]];
            default:
                truth[key] = RandomBox(rng);
                index.Set(key, truth[key]);
            }
        }
        for (int q = 0; q < 5; ++q) {
            const DRect query = RandomBox(rng);
            DRect wide = query;
            wide.xmax += 300;
            wide.ymax += 300;
            ASSERT_EQ(Search(index, wide), Scan(truth, wide)) << "round " << round;
            ASSERT_EQ(Search(index, query), Scan(truth, query)) << "round " << round;
        }
    }
    const DRect all(-5000, 5000, 5000, -5000);
    EXPECT_EQ(Search(index, all), Scan(truth, all));
    index.Clear();
    EXPECT_TRUE(Search(index, all).empty());
}

TEST(RecordIndex, EdgesTouchingTheQueryCount) {
    CRecordIndex index;
    index.Set(0, DRect(0, 10, 10, 0));
    index.Set(1, DRect(10, 5, 10, 5));  // a point on the right edge
    index.Set(2, DRect(10.5, 5, 11, 4));
    EXPECT_EQ(Search(index, DRect(10, 20, 20, 5)), (std::set<uint32_t>{0, 1, 2}));
    EXPECT_EQ(Search(index, DRect(10.1, 20, 10.4, 5)), std::set<uint32_t>{});
    // Empty bounds never match.
    index.Set(1, DRect());
    EXPECT_EQ(Search(index, DRect(-100, 100, 100, -100)), (std::set<uint32_t>{0, 2}));
}

TEST(SlotRanks, PositionsFollowTheLiveSlots) {
    std::mt19937 rng(3);
    CSlotRanks ranks;
    std::vector<bool> live;
    auto check = [&] {
        std::vector<uint32_t> order;
        for (uint32_t s = 0; s < live.size(); ++s)
            if (live[s]) order.push_back(s);
        ASSERT_EQ(ranks.LiveCount(), order.size());
        for (uint32_t p = 0; p < order.size(); ++p) {
            ASSERT_EQ(ranks.SlotAt(p), order[p]);
            ASSERT_EQ(ranks.PositionOf(order[p]), p);
        }
    };
    for (int round = 0; round < 30; ++round) {
        for (int i = static_cast<int>(rng() % 200); i > 0; --i) {
            ranks.Append();
            live.push_back(true);
        }
        for (int i = static_cast<int>(rng() % 100); i > 0 && ranks.LiveCount() > 0; --i) {
            const uint32_t slot = ranks.SlotAt(static_cast<uint32_t>(rng() % ranks.LiveCount()));
            ranks.Kill(slot);
            live[slot] = false;
        }
        check();
    }
    ranks.Reset(5);
    live.assign(5, true);
    check();
}

}  // namespace
}  // namespace korvel
