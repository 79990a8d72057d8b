/*
 * Chooses at most one position for each label of a batch, avoiding obstacles and the labels
 * already placed. Each candidate has a slot, label index * kMaxCandidates + candidate, which
 * addresses its rectangle, its conflict bit set and its conflict count. AddLabel builds this
 * conflict graph, Solve eliminates candidates until the survivors can be placed, and
 * EnumerateResults reports the choices. Init must come first, and Reset starts each further batch.
 * Placed labels become obstacles that survive Reset, so later batches keep clear of them until
 * ClearObstacles.
 */
#include "labels/placer/CLPlacer.h"

#include "labels/placer/CLabelResult.h"
#include "labels/placer/LabelRect.h"

#include <bit>
#include <cstring>
#include <new>

namespace korvel {

BOOL CLPlacer::Init() {
    // A repeated call changes nothing: labels and obstacles already added stay.
    if (m_initialised) return 1;
    try {
        m_labels.assign(kMaxLabels, LabelRecord{});
        // One bit set of kWords 64-bit words for each slot, with one bit for each slot it may
        // conflict with.
        m_conflicts.assign(static_cast<size_t>(kSlots) * kWords, 0);
        m_left.assign(kSlots, 0);
        m_top.assign(kSlots, 0);
        m_right.assign(kSlots, 0);
        m_bottom.assign(kSlots, 0);
        m_meets.assign(kSlots, 0);
    } catch (const std::bad_alloc&) {
        // Clears whatever was allocated before the failure, so Init can be tried again.
        Free();
        return 0;
    }
    m_capacity = kMaxLabels;
    m_count = 0;
    m_obstacles.Clear();
    m_batchObstacleStart = 0;
    m_initialised = true;
    return 1;
}

void CLPlacer::Free() {
    m_labels = {};
    m_conflicts = {};
    m_left = {};
    m_top = {};
    m_right = {};
    m_bottom = {};
    m_meets = {};
    m_obstacles.Clear();
    m_capacity = 0;
    m_count = 0;
    m_batchObstacleStart = 0;
    // From here Reset, AddLabel and Solve refuse to work until Init succeeds again.
    m_initialised = false;
}

// Obstacles are kept. Conflict sets need no clearing here, because AddLabel zeroes the set of each
// slot it fills.
BOOL CLPlacer::Reset(int capacity) {
    if (!m_initialised || capacity < 1 || capacity > kMaxLabels) return 0;
    for (int i = 0; i < m_count; ++i) m_labels[static_cast<size_t>(i)] = LabelRecord{};
    // Slots of the previous batch must not meet the next one's candidates.
    const size_t used = static_cast<size_t>(m_count) * kMaxCandidates;
    std::fill_n(m_left.begin(), used, 0);
    std::fill_n(m_top.begin(), used, 0);
    std::fill_n(m_right.begin(), used, 0);
    std::fill_n(m_bottom.begin(), used, 0);
    m_capacity = capacity;
    m_count = 0;
    // Marks where this batch's own obstacles begin, so that Solve can recheck candidates against
    // those alone.
    m_batchObstacleStart = m_obstacles.GetCount();
    return 1;
}

BOOL CLPlacer::AddLabel(int id, const RECT* rects, const POINT* anchors, const int* values, int count) {
    // Only the low byte of the count is used: 256 gives 0 and is refused.
    const int wanted = count & 0xFF;
    if (!m_initialised || m_count >= m_capacity || wanted == 0 || !rects || !anchors || !values) return 0;
    LabelRecord& label = m_labels[static_cast<size_t>(m_count)];
    const int firstSlot = m_count * kMaxCandidates;
    int kept = 0;
    for (int c = 0; c < wanted && kept < kMaxCandidates; ++c) {
        const RECT& r = rects[c];
        // Candidates under an obstacle are skipped and the rest packed together in the caller's
        // order, which later decides between equal candidates.
        if (!m_obstacles.IsFree(r)) continue;
        const int slot = firstSlot + kept;
        label.rects[kept] = r;
        label.anchors[kept] = anchors[c];
        label.values[kept] = values[c];
        label.conflicts[kept] = 0;
        std::memset(ConflictSet(slot), 0, kWords * sizeof(uint64_t));
        // Only slots of earlier labels: candidates of one label never
        // conflict. Unused slots hold empty rectangles and meet nothing.
        const int32_t l = r.left, t = r.top, rr = r.right, b = r.bottom;
        // First a branch-free pass the compiler vectorises, then only the
        // slots that meet are visited.
        const int32_t* __restrict lefts = m_left.data();
        const int32_t* __restrict tops = m_top.data();
        const int32_t* __restrict rights = m_right.data();
        const int32_t* __restrict bottoms = m_bottom.data();
        uint8_t* __restrict meets = m_meets.data();
        // Strict comparisons let rectangles touch: spans 0 to 10 and 10 to 20 give 10 < 10, no
        // conflict. The single & evaluates both axes without a branch.
        for (int other = 0; other < firstSlot; ++other)
            meets[other] = static_cast<uint8_t>((std::max(l, lefts[other]) < std::min(rr, rights[other])) &
                                                (std::max(t, tops[other]) < std::min(b, bottoms[other])));
        for (int other = 0; other < firstSlot; ++other) {
            if (!m_meets[static_cast<size_t>(other)]) continue;
            // Conflicts are recorded on both sides, and each count equals the number of bits in
            // its set; Eliminate relies on both. Slot 70, for example, is bit 6 of word 1.
            ConflictSet(slot)[other / 64] |= uint64_t{1} << (other % 64);
            ConflictSet(other)[slot / 64] |= uint64_t{1} << (slot % 64);
            ++label.conflicts[kept];
            ++m_labels[static_cast<size_t>(other / kMaxCandidates)].conflicts[other % kMaxCandidates];
        }
        ++kept;
    }
    if (kept == 0) {
        label = LabelRecord{};
        return 0;
    }
    // Stored only now, so a refused label leaves nothing behind.
    for (int k = 0; k < kept; ++k) {
        const int slot = firstSlot + k;
        m_left[slot] = label.rects[k].left;
        m_top[slot] = label.rects[k].top;
        m_right[slot] = label.rects[k].right;
        m_bottom[slot] = label.rects[k].bottom;
    }
    label.id = id;
    label.candidateCount = static_cast<uint8_t>(kept);
    ++m_count;
    return 1;
}

BOOL CLPlacer::AddObstacle(const RECT& obstacle, int test) {
    // Only a test value of 1 refuses an obstacle that overlaps an existing one; other values add
    // it unconditionally.
    if (test == 1 && !m_obstacles.IsFree(obstacle)) return 0;
    try {
        m_obstacles.Add(obstacle);
    } catch (const std::bad_alloc&) {
        return 0;
    }
    return 1;
}

void CLPlacer::ClearObstacles() {
    m_obstacles.Clear();
    // With the list empty, whatever is added next counts as new for the current batch.
    m_batchObstacleStart = 0;
}

// Takes one candidate out of the graph: its set is emptied, its bit is erased from each
// neighbour's set, and their counts drop by one.
void CLPlacer::Eliminate(int slot) {
    LabelRecord& label = m_labels[static_cast<size_t>(slot / kMaxCandidates)];
    uint64_t* set = ConflictSet(slot);
    for (int w = 0; w < kWords; ++w) {
        while (set[w]) {
            const int bit = std::countr_zero(set[w]);
            // Clears the lowest set bit, for example binary 1100 becomes 1000, which is what ends
            // the loop.
            set[w] &= set[w] - 1;
            const int other = w * 64 + bit;
            ConflictSet(other)[slot / 64] &= ~(uint64_t{1} << (slot % 64));
            int16_t& count = m_labels[static_cast<size_t>(other / kMaxCandidates)].conflicts[other % kMaxCandidates];
            // A neighbour whose count reaches 0 has become free, so the next scan must start no
            // later than its label.
            if (count > 0 && --count == 0) m_scanFrom = std::min(m_scanFrom, other / kMaxCandidates);
        }
    }
    // The value -1 marks an eliminated candidate, distinct from 0, which means free to place.
    label.conflicts[slot % kMaxCandidates] = -1;
}

// Expects a candidate without conflicts. Eliminating the label's other candidates can free
// candidates of its neighbours.
void CLPlacer::Place(int index, int candidate) {
    LabelRecord& label = m_labels[static_cast<size_t>(index)];
    label.placed = 1;
    label.chosen = static_cast<uint8_t>(candidate);
    // Appended without the free test: the candidate is free of every
    // obstacle (checked when added and when solving began) and of every
    // label placed before it, so it must always become an obstacle.
    AddObstacle(label.rects[candidate], 0);
    for (int c = 0; c < label.candidateCount; ++c)
        if (c != candidate && label.conflicts[c] >= 0) Eliminate(index * kMaxCandidates + c);
}

bool CLPlacer::PlaceFreeCandidate() {
    // Labels before m_scanFrom had no free candidate at the last scan and
    // none has become free since, so the first free one in batch order is
    // found without scanning the batch from its start every time.
    for (int i = m_scanFrom; i < m_count; ++i) {
        const LabelRecord& label = m_labels[static_cast<size_t>(i)];
        if (label.placed) continue;
        for (int c = 0; c < label.candidateCount; ++c) {
            if (label.conflicts[c] == 0) {
                // Set before Place, because the eliminations inside it may move the start further
                // back.
                m_scanFrom = i;
                Place(i, c);
                return true;
            }
        }
    }
    m_scanFrom = m_count;
    return false;
}

// Breaks a deadlock when no candidate is free: the first unplaced label that still has a candidate
// keeps its least conflicting one, at the expense of its neighbours. Counts of 3, -1, 2, 2 select
// the third, as ties go to the earlier candidate.
bool CLPlacer::Commit() {
    for (int i = 0; i < m_count; ++i) {
        const LabelRecord& label = m_labels[static_cast<size_t>(i)];
        if (label.placed) continue;
        int best = -1;
        for (int c = 0; c < label.candidateCount; ++c)
            if (label.conflicts[c] >= 0 && (best < 0 || label.conflicts[c] < label.conflicts[best])) best = c;
        // Every candidate of this label is eliminated, so it stays unplaced and is left out of the
        // results.
        if (best < 0) continue;
        for (int c = 0; c < label.candidateCount; ++c)
            if (c != best && label.conflicts[c] >= 0) Eliminate(i * kMaxCandidates + c);
        // Everything the kept candidate meets goes; it is placed by the
        // next free-candidate step.
        const int slot = i * kMaxCandidates + best;
        const uint64_t* set = ConflictSet(slot);
        for (int w = 0; w < kWords; ++w) {
            // Works on a copy of the word, since each Eliminate call clears the matching bit in
            // the set itself. Once all are gone, the kept candidate's count is 0 and m_scanFrom is
            // no later than this label.
            uint64_t bits = set[w];
            while (bits) {
                const int other = w * 64 + std::countr_zero(bits);
                bits &= bits - 1;
                Eliminate(other);
            }
        }
        return true;
    }
    return false;
}

// AddLabel tested candidates only against obstacles known at that moment; those added afterwards
// are caught here, before solving.
void CLPlacer::DropCandidatesUnderNewObstacles() {
    if (m_obstacles.GetCount() == m_batchObstacleStart) return;
    for (int i = 0; i < m_count; ++i) {
        const LabelRecord& label = m_labels[static_cast<size_t>(i)];
        for (int c = 0; c < label.candidateCount; ++c)
            if (label.conflicts[c] >= 0 && !m_obstacles.IsFreeSince(label.rects[c], m_batchObstacleStart))
                Eliminate(i * kMaxCandidates + c);
    }
}

int CLPlacer::Solve() {
    if (!m_initialised || m_count == 0) return 0;
    m_scanFrom = 0;
    DropCandidatesUnderNewObstacles();
    // Commit runs only when no free candidate is left, because it sacrifices candidates of other
    // labels. Each commit frees one candidate for the next step to place, so the loop ends when
    // every label is placed or out of candidates.
    while (PlaceFreeCandidate() || Commit()) {
    }
    // Answers 1 even if some labels found no place.
    return 1;
}

BOOL CLPlacer::EnumerateResults(CLabelResult* result) {
    if (!result) return 0;
    for (int i = 0; i < m_count; ++i) {
        const LabelRecord& label = m_labels[static_cast<size_t>(i)];
        if (!label.placed) continue;
        const RECT& r = label.rects[label.chosen];
        // Reports in batch order with the id given to AddLabel. A failure stops at once and does
        // not take back results already added.
        if (!result->AddResult(static_cast<UINT>(label.id), r, POINT{r.left, r.top}, label.anchors[label.chosen],
                               label.values[label.chosen]))
            return 0;
    }
    return 1;
}

}  // namespace korvel
