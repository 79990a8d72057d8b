// The render's callout pass: a private solver places the balloons around
// their anchors, then each balloon is drawn where it was placed (or beside
// its anchor when no place was free).
#include "labels/ICalloutList.h"

#include "drawing/CDrawDC.h"
#include "drawing/IScaler.h"
#include "drawing/text/CTrueFont.h"
#include "geometry/DRect.h"
#include "labels/CLabelLayerI.h"
#include "labels/CLabelObject.h"
#include "labels/callouts/CFlag.h"
#include "labels/callouts/SCalloutInfo.h"
#include "labels/placer/CLabelResult.h"
#include "labels/solver/CLabelSolver.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace korvel {

namespace {

constexpr int kBlockSize = 512;
constexpr int kBatchSize = 256;
// The four corners around the anchor: upper right, lower right, upper left,
// lower left.
constexpr int kCandidates = 4;

// The callouts' label layer.
class CCalloutList final : public CLabelLayerI {
public:
    int GetShapeKind() override { return 0; }
    void GetLayerId(int* id) override { *id = 0xFFFF0; }
    int GetBatchSize() override { return kBatchSize; }
    int GetGap() override { return 0; }
};

// The solver of one pass, its layer closed and released however the pass
// ends.
class SolverScope {
public:
    SolverScope() {
        if (!CreateLabelSolver(&m_solver)) m_solver = nullptr;
    }
    ~SolverScope() {
        if (!m_solver) return;
        m_solver->EndLayer();
        m_solver->Release();
    }
    SolverScope(const SolverScope&) = delete;
    SolverScope& operator=(const SolverScope&) = delete;
    CLabelSolver* operator->() const { return m_solver; }
    explicit operator bool() const { return m_solver != nullptr; }

private:
    CLabelSolver* m_solver = nullptr;
};

struct ResultsHolder {
    CLabelResult* results = nullptr;
    ~ResultsHolder() {
        if (results) results->Release();
    }
};

// A callout of the pass: its record and its anchor in pixels.
struct SVisibleCallout {
    int index;
    SCalloutInfo* info;
    POINT anchor;
};

// The text's size with the callout's font; (0, 0) when the font cannot
// attach to the surface.
// The indents as placement and drawing use them. Callouts store any value
// a host puts; an indent beyond this many pixels puts the balloon off any
// surface just the same, and keeps the sums made with it inside int32.
constexpr int32_t kFarthestIndent = 1 << 24;

int DrawnIndent(int32_t indent) { return std::clamp(indent, -kFarthestIndent, kFarthestIndent); }

SIZE MeasureCallout(CDrawDC* surface, const SCalloutInfo& info) {
    if (!info.font) return SIZE{0, 0};
    CTrueFont* font = CTrueFont::FromInterface(info.font.get());
    if (!font->Attach(surface)) return SIZE{0, 0};
    const SIZE size = font->GetTextSize(surface, info.text);
    font->Detach(surface);
    return size;
}

}  // namespace

void PlaceAndDrawCallouts(CDrawDC* surface, const RECT& device, const DRect& worldExtent, IScaler* scaler,
                          ICalloutList* callouts) {
    if (!surface || !scaler || !callouts) return;
    const int32_t count = callouts->GetCount();
    if (count <= 0) return;

    SolverScope solver;
    if (!solver) return;
    CCalloutList layer;
    std::vector<SVisibleCallout> visible;
    ResultsHolder placed;
    try {
        solver->Init(device, kBlockSize);
        if (!solver->BeginLayer(&layer, device) || !solver->StartBatch(kBatchSize)) return;

        // Every anchor is an obstacle, so no balloon hides another's anchor.
        for (int32_t i = 0; i < count; ++i) {
            SCalloutInfo* info = nullptr;
            if (!callouts->GetItem(i, &info, 1) || !info) continue;
            info->visible = worldExtent.ContainsPoint(CPointFloat64{info->X, info->Y}) && !info->text.empty();
            if (!info->visible) {
                SetRectEmpty(&info->drawn);
                continue;
            }
            const CPointFloat64 world{info->X, info->Y};
            POINT anchor{0, 0};
            scaler->WorldToDevice(&world, &anchor, 1);
            visible.push_back(SVisibleCallout{i, info, anchor});
            RECT obstacle{anchor.x, anchor.y, anchor.x, anchor.y};
            InflateRect(&obstacle, DrawnIndent(info->xIndent) / 2, DrawnIndent(info->yIndent) / 2);
            solver->AddObstacle(obstacle);
        }

        int inBatch = 0;
        for (const SVisibleCallout& callout : visible) {
            const SIZE text = MeasureCallout(surface, *callout.info);
            if (text.cx <= 0 || text.cy <= 0) continue;
            if (inBatch == kBatchSize) {
                solver->SolveBatch();
                if (!solver->StartBatch(kBatchSize)) return;
                inBatch = 0;
            }
            CLabelObject object;
            object.SetId(callout.index);
            // The solver is given the balloon's box, not the bare text, so
            // placed balloons never overlap.
            object.SetSize(SIZE{text.cx + 3, text.cy + 2});
            object.SetMarkerSize(POINT{DrawnIndent(callout.info->xIndent), DrawnIndent(callout.info->yIndent)});
            object.SetHorizontal(0);
            object.SetMaxCandidates(kCandidates);
            object.SetPointShape(callout.anchor);
            if (solver->PlaceLabel(&object)) ++inBatch;
        }
        solver->SolveBatch();
        if (!solver->GetResults(&placed.results)) placed.results = nullptr;
    } catch (...) {
        // A pass that cannot place draws no callout.
        return;
    }

    CFontFlag flag(device.right - device.left, device.bottom - device.top);
    try {
        for (const SVisibleCallout& callout : visible) {
            SCalloutInfo& info = *callout.info;
            flag.SetAnchor(callout.anchor);
            flag.SetIndents(DrawnIndent(info.xIndent), DrawnIndent(info.yIndent));
            flag.SetText(info.text);
            flag.SetColors(info.backColor, info.lineColor);
            flag.SetAlignment(info.textAlignment);
            flag.SetFont(info.font.get());
            POINT at{0, 0};
            const POINT* placement = nullptr;
            CLabelInfo* where = nullptr;
            if (placed.results && placed.results->Lookup(static_cast<UINT>(callout.index), &where) && where &&
                where->GetCount() > 0) {
                at = where->GetPairB(0);
                placement = &at;
            }
            info.drawn = flag.Draw(surface, placement);
            surface->SetDrawn();
        }
    } catch (...) {
        // The callouts drawn so far stay.
    }
}

}  // namespace korvel
