/*
 * Drives label placement for a render, layer by layer and batch by batch. After Init, BeginLayer
 * picks the generators for the layer's shape kind, StartBatch opens a batch, PlaceLabel turns
 * requests into candidates for the placer, and SolveBatch appends the chosen places to the layer's
 * result. GetResults then hands that result over, or EndLayer drops it. Obstacles stay in the
 * placer across layers until Init or the last Release clears them.
 */
#include "labels/solver/CLabelSolver.h"

#include "drawing/screen/CShape32scr.h"
#include "geometry/IShape.h"
#include "labels/CLabelLayerI.h"
#include "labels/placer/CLabelResult.h"
#include "labels/placer/LabelRect.h"

#include <exception>
#include <new>
#include <utility>

namespace korvel {

namespace {

// Gives back the shape reference on every way out of Generate, including an exception.
struct ShapeReference {
    CShape32scr* shape = nullptr;
    ~ShapeReference() {
        if (shape) shape->Release();
    }
};

}  // namespace

// One finished solver per thread is kept for the next CreateLabelSolver:
// building a placer clears its conflict table of half a megabyte, which
// dominated a render of many queued labels (each is placed by a solver of
// its own).
struct CLabelSolver::Parked {
    CLabelSolver* solver = nullptr;
    ~Parked() { delete solver; }
};

thread_local CLabelSolver::Parked CLabelSolver::t_parked;

BOOL CreateLabelSolver(CLabelSolver** solver) {
    if (!solver) return 0;
    *solver = nullptr;
    // Emptying the slot while taking the solver keeps a second call on this thread from handing
    // out the same one.
    if (CLabelSolver* kept = std::exchange(CLabelSolver::t_parked.solver, nullptr)) {
        kept->AddRef();
        *solver = kept;
        return 1;
    }
    auto* made = new (std::nothrow) CLabelSolver();
    if (!made) return 0;
    made->AddRef();
    if (!made->Create()) {
        // Create has failed, so m_created is still false and Release deletes the solver instead of
        // parking it.
        made->Release();
        return 0;
    }
    *solver = made;
    return 1;
}

CLabelSolver::~CLabelSolver() {
    if (m_results) m_results->Release();
}

ULONG CLabelSolver::Release() {
    const ULONG left = --m_refs;
    if (left != 0) return left;
    // The slot belongs to the thread making the last Release and holds one solver; a further one
    // is deleted, as is one whose placer was not built.
    if (t_parked.solver || !m_created) {
        delete this;
        return 0;
    }
    // Back to the state of a new solver, its placer kept.
    EndLayer();
    m_placer.ClearObstacles();
    // m_created stays true, so the next user gets the placer's tables without another Create. A
    // member added to this class that carries render state must be reset here too, or it leaks
    // into the next render.
    m_screen = RECT{0, 0, 0, 0};
    m_blockSize = 512;
    m_batchCount = 0;
    m_kind = 0;
    m_gap = 1;
    m_layerId = 0;
    m_layerRect = RECT{0, 0, 0, 0};
    m_initialised = false;
    m_points = {};
    t_parked.solver = this;
    return 0;
}

BOOL CLabelSolver::Create() {
    if (m_created) return 1;
    if (!m_placer.Init()) return 0;
    m_created = true;
    return 1;
}

// Clears the obstacles, so AddObstacle calls for the render must come after it.
BOOL CLabelSolver::Init(const RECT& screen, int blockSize) {
    m_screen = screen;
    m_blockSize = blockSize;
    m_layerOpen = false;
    m_batchOpen = false;
    m_batchCount = 0;
    m_placer.ClearObstacles();
    m_initialised = true;
    return 1;
}

BOOL CLabelSolver::AddObstacle(const RECT& obstacle) { return m_placer.AddObstacle(obstacle, 0); }

// Results of an earlier layer that were not collected are released here. Obstacles are left alone,
// so labels placed in earlier layers still block this one.
BOOL CLabelSolver::BeginLayer(CLabelLayerI* layer, const RECT& rect) {
    if (!layer || !m_created) return 0;
    m_layerOpen = true;
    m_batchOpen = false;
    m_batchCount = 0;
    m_gap = layer->GetGap();
    m_kind = layer->GetShapeKind();
    layer->GetLayerId(&m_layerId);
    m_layerRect = rect;
    if (m_results) m_results->Release();
    m_results = new (std::nothrow) CLabelResult();
    if (!m_results) {
        m_layerOpen = false;
        return 0;
    }
    // A line layer prepares both generators because each request chooses between them by its
    // horizontal flag.
    switch (m_kind) {
        case ShapeKind::Line:
            m_lineRect.Init(rect, m_gap, CLabelPositions::kMax);
            m_nonRotRect.Init(rect, m_gap, CLabelPositions::kMax);
            break;
        case ShapeKind::Polygon:
            m_polygonRect.Init(rect, m_gap, CLabelPositions::kMax);
            break;
        default:
            m_pointRect.SetGap(m_gap);
            break;
    }
    return 1;
}

// A refused size leaves no batch open, so PlaceLabel and SolveBatch answer 0 until a later call
// succeeds.
BOOL CLabelSolver::StartBatch(int size) {
    m_batchOpen = m_placer.Reset(size) != 0;
    return m_batchOpen ? 1 : 0;
}

BOOL CLabelSolver::Generate(CLabelObjectI* request, CLabelPositions* candidates) {
    ShapeReference shape;
    if (!request->GetShape(&shape.shape) || !shape.shape) return 0;
    SIZE box{0, 0};
    POINT marker{0, 0};
    request->GetSize(&box);
    request->GetMarkerSize(&marker);
    const int horizontal = request->GetHorizontal();
    const int styleFlag = request->GetStyleFlag();
    CShape32scr& s = *shape.shape;
    // Overwrites m_points with the part, so the points must be used before the next part is read.
    // A part without points or one that cannot be copied gives false, and the callers skip it.
    auto readPart = [&](int part) -> bool {
        int count = 0;
        if (!s.GetPartPointCount(part, &count) || count <= 0) return false;
        m_points.resize(static_cast<size_t>(count));
        return s.CopyPart(part, m_points.data(), count) != 0;
    };
    switch (m_kind) {
        case ShapeKind::Line:
            for (int part = 0; part < s.GetPartCount() && !candidates->IsFull(); ++part) {
                if (!readPart(part)) continue;
                const int n = static_cast<int>(m_points.size());
                const bool sound = horizontal ? m_nonRotRect.AddPart(m_points.data(), n, box, styleFlag, candidates)
                                              : m_lineRect.AddPart(m_points.data(), n, box, marker, styleFlag, candidates);
                // One part refused by the generator rejects the whole label, even if earlier parts
                // had already given candidates.
                if (!sound) return 0;
            }
            return 1;
        case ShapeKind::Polygon: {
            RECT bounds{0, 0, 0, 0};
            s.GetBounds(&bounds);
            if (!m_polygonRect.Begin(box.cx, box.cy, bounds)) return 0;
            // Candidates depend on the polygon as a whole, so the rings are gathered first and
            // MakeResult runs once after them.
            for (int part = 0; part < s.GetPartCount(); ++part)
                if (readPart(part)) m_polygonRect.AddRing(m_points.data(), static_cast<int>(m_points.size()), bounds);
            return m_polygonRect.MakeResult(candidates);
        }
        default: {
            POINT anchor{0, 0};
            if (!s.GetLabelPoint(&anchor)) return 0;
            int maximum = request->GetMaxCandidates();
            // Out-of-range limits mean the full number: -1 and 20 both become 8, while 0 is passed
            // on as it is.
            if (maximum < 0 || maximum > CLabelPositions::kMax) maximum = CLabelPositions::kMax;
            m_pointRect.Make(anchor, box, marker, maximum, candidates);
            return 1;
        }
    }
}

BOOL CLabelSolver::PlaceLabel(CLabelObjectI* request) {
    if (!request || !m_layerOpen || !m_batchOpen) return 0;
    try {
        CLabelPositions generated;
        if (!Generate(request, &generated)) return 0;
        CLabelPositions kept;
        // Candidates are tested against the screen of Init, not the layer's rectangle. One
        // touching the screen edge from inside is kept, one reaching a pixel beyond is dropped,
        // and the order of the rest is preserved.
        for (int i = 0; i < generated.GetCount(); ++i)
            if (RectInside(*generated.GetRect(i), m_screen))
                kept.Add(*generated.GetRect(i), generated.GetAnchor(i), generated.GetValue(i));
        if (kept.GetCount() == 0) return 0;
        RECT rects[CLabelPositions::kMax];
        POINT anchors[CLabelPositions::kMax];
        int values[CLabelPositions::kMax];
        kept.CopyRects(rects);
        kept.CopyAnchors(anchors);
        kept.CopyValues(values);
        int id = 0;
        request->GetId(&id);
        ++m_batchCount;
        return m_placer.AddLabel(id, rects, anchors, values, kept.GetCount());
    } catch (const std::exception&) {
        return 0;
    }
}

BOOL CLabelSolver::SolveBatch() {
    if (!m_batchOpen) return 0;
    // Closed before solving, so a second call answers 0 instead of adding the same placements
    // again.
    m_batchOpen = false;
    m_batchCount = 0;
    // Placements of successive batches gather in the same m_results. An empty batch makes Solve
    // answer 0 and still counts as success here.
    if (m_placer.Solve() == 1 && m_results) return m_placer.EnumerateResults(m_results);
    return 1;
}

// Passes the solver's reference to the caller, who must release it. The layer closes as well, so a
// batch still open is dropped unsolved, and a second call gives null and 0.
BOOL CLabelSolver::GetResults(CLabelResult** results) {
    if (!results) return 0;
    *results = m_results;
    m_results = nullptr;
    m_layerOpen = false;
    m_batchOpen = false;
    m_lineRect.FreeBuffers();
    m_nonRotRect.FreeBuffers();
    m_polygonRect.FreeBuffers();
    m_points = {};
    return *results != nullptr;
}

// Nulling the pointer lets Release and the destructor run after this without releasing the result
// twice.
void CLabelSolver::EndLayer() {
    m_layerOpen = false;
    m_batchOpen = false;
    if (m_results) {
        m_results->Release();
        m_results = nullptr;
    }
}

}  // namespace korvel
