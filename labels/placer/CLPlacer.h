// Chooses at most one candidate per label for a batch of up to 256 labels
// of up to 8 candidates each, so that no two chosen rectangles meet and no
// chosen rectangle meets an obstacle.
//
// The batch is a conflict graph: every pair of candidates of different
// labels whose rectangles meet is an edge, kept as dense bit sets allocated
// once (2048 x 2048 bits), so a batch allocates nothing. Solve places
// conflict-free candidates first and otherwise commits the first unplaced
// label to its candidate with the fewest conflicts.
//
// Obstacles last from the solver's Init over every batch and layer of the
// render. Every placed label becomes one, so later batches and layers never
// overlap it. Obstacles added while a batch is open (the marker of a later
// request) are checked against the batch's candidates when it is solved: a
// label placed earlier in the batch can never end up covering them.
#ifndef KORVEL_LABELS_PLACER_CLPLACER_H
#define KORVEL_LABELS_PLACER_CLPLACER_H

#include "labels/placer/CObstacleIndex.h"
#include "platform/gdil/Gdi.h"

#include <array>
#include <cstdint>
#include <vector>

namespace korvel {

class CLabelResult;

// Operations answering BOOL give 1 for success and 0 for refusal; a refusal
// changes nothing.
struct CLabelPlacerI {
    virtual BOOL Init() = 0;
    virtual BOOL Reset(int capacity) = 0;
    virtual BOOL AddLabel(int id, const RECT* rects, const POINT* anchors, const int* values, int count) = 0;
    virtual BOOL AddObstacle(const RECT& obstacle, int test) = 0;
    virtual void ClearObstacles() = 0;
    virtual BOOL IsFree(const RECT& rect) = 0;
    virtual int Solve() = 0;
    virtual BOOL EnumerateResults(CLabelResult* result) = 0;
    virtual ~CLabelPlacerI() = default;
    virtual void Free() = 0;
};

class CLPlacer final : public CLabelPlacerI {
public:
    static constexpr int kMaxLabels = 256;
    static constexpr int kMaxCandidates = 8;
    static constexpr int kSlots = kMaxLabels * kMaxCandidates;

    // Once; later calls answer 1 at once. 0 on memory failure.
    BOOL Init() override;
    // Starts a batch of at most `capacity` labels; refused above 256, below 1
    // or before Init.
    BOOL Reset(int capacity) override;
    // Candidates meeting an obstacle are left out; refused when the batch is
    // full, `count` (its low byte) is 0 or no candidate is left.
    BOOL AddLabel(int id, const RECT* rects, const POINT* anchors, const int* values, int count) override;
    // test = 1 refuses a rectangle meeting an existing obstacle.
    BOOL AddObstacle(const RECT& obstacle, int test) override;
    void ClearObstacles() override;
    BOOL IsFree(const RECT& rect) override { return m_obstacles.IsFree(rect); }
    // 0 for an empty batch, else 1.
    int Solve() override;
    BOOL EnumerateResults(CLabelResult* result) override;
    void Free() override;

    int GetLabelCount() const { return m_count; }
    size_t GetObstacleCount() const { return m_obstacles.GetCount(); }
    const RECT& GetObstacle(size_t i) const { return m_obstacles.GetAt(i); }

private:
    struct LabelRecord {
        int32_t id;
        RECT rects[kMaxCandidates];
        int32_t values[kMaxCandidates];
        POINT anchors[kMaxCandidates];
        int16_t conflicts[kMaxCandidates];  // -1: eliminated
        int32_t placed;
        uint8_t candidateCount;
        uint8_t chosen;
    };
    static constexpr int kWords = kSlots / 64;

    uint64_t* ConflictSet(int slot) { return &m_conflicts[static_cast<size_t>(slot) * kWords]; }
    void Eliminate(int slot);
    void Place(int label, int candidate);
    bool PlaceFreeCandidate();
    bool Commit();
    void DropCandidatesUnderNewObstacles();

    int m_capacity = 0;
    int m_count = 0;
    bool m_initialised = false;
    std::vector<LabelRecord> m_labels;
    std::vector<uint64_t> m_conflicts;
    // Candidate rectangles by slot, side by side, so recording conflicts is
    // one tight loop over the batch.
    std::vector<int32_t> m_left, m_top, m_right, m_bottom;
    std::vector<uint8_t> m_meets;
    CObstacleIndex m_obstacles;
    // Obstacles from this position on were added after the batch started.
    size_t m_batchObstacleStart = 0;
    // Where the next search for a free candidate starts.
    int m_scanFrom = 0;
};

}  // namespace korvel

#endif
