// Turns label requests into candidate positions (at most 8 per label) and
// hands them to the batch placer, which picks one per label. One solver
// serves a render (or a callout pass): Init, then per label layer
// BeginLayer, batches of StartBatch, PlaceLabel..., SolveBatch, and
// GetResults to collect what was placed; EndLayer closes the layer.
//
// Obstacles added to the solver and every placed label constrain every
// later batch and layer until the next Init.
//
// Counted: the last Release deletes, or keeps the solver (as good as new)
// for the thread's next CreateLabelSolver. Operations answering BOOL give 1 for
// success and 0 for refusal.
#ifndef KORVEL_LABELS_SOLVER_CLABELSOLVER_H
#define KORVEL_LABELS_SOLVER_CLABELSOLVER_H

#include "labels/area/CPolygonLabelRect.h"
#include "labels/placer/CLPlacer.h"
#include "labels/solver/CLineLabelRect.h"
#include "labels/solver/CNonRotLabelRect.h"
#include "labels/solver/CPointLabelRect.h"

#include <atomic>
#include <memory>
#include <vector>

namespace korvel {

class CLabelResult;
struct CLabelLayerI;
struct CLabelObjectI;

class CLabelSolver {
public:
    ULONG AddRef() { return ++m_refs; }
    ULONG Release();

    // Stores the screen rectangle and the block size of the result tables,
    // clears the flags and empties the obstacles.
    BOOL Init(const RECT& screen, int blockSize);
    // An obstacle for every later label (no free test).
    BOOL AddObstacle(const RECT& obstacle);
    BOOL BeginLayer(CLabelLayerI* layer, const RECT& rect);
    BOOL StartBatch(int size);
    // 1 when the request's label went to the batch.
    BOOL PlaceLabel(CLabelObjectI* request);
    BOOL SolveBatch();
    // The open layer's placements (one reference for the caller); closes
    // the layer and frees the generators' buffers.
    BOOL GetResults(CLabelResult** results);
    void EndLayer();
    // Builds the placer and the generators once; 0 on memory failure.
    BOOL Create();

    CLPlacer& GetPlacer() { return m_placer; }

private:
    friend BOOL CreateLabelSolver(CLabelSolver** solver);
    struct Parked;
    static thread_local Parked t_parked;
    CLabelSolver() = default;
    ~CLabelSolver();
    BOOL Generate(CLabelObjectI* request, CLabelPositions* candidates);

    std::atomic<ULONG> m_refs{0};
    RECT m_screen{0, 0, 0, 0};
    int m_blockSize = 512;
    int m_batchCount = 0;
    int m_kind = 0;
    int m_gap = 1;
    int m_layerId = 0;
    RECT m_layerRect{0, 0, 0, 0};
    bool m_created = false;
    bool m_initialised = false;
    bool m_layerOpen = false;
    bool m_batchOpen = false;
    CLabelResult* m_results = nullptr;
    CLPlacer m_placer;
    CPointLabelRect m_pointRect;
    CLineLabelRect m_lineRect;
    CNonRotLabelRect m_nonRotRect;
    CPolygonLabelRect m_polygonRect;
    std::vector<POINT> m_points;
};

// A new solver with one reference, created; 0 on failure.
BOOL CreateLabelSolver(CLabelSolver** solver);

}  // namespace korvel

#endif
