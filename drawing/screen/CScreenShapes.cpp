/*
 * Collects shapes paired with the drawers that paint them and replays the whole list onto a device
 * context in passes. Each entry holds the clone obtained from the shape's Create and a counted
 * reference to its drawer; both are released when the list is emptied or destroyed. Drawing walks
 * the entries in the order added, attaches each drawer to the context before its shapes and
 * detaches it afterwards, and the shape's kind picks the drawer call.
 */
#include "drawing/screen/CScreenShapes.h"

#include "drawing/CDrawDC.h"
#include "drawing/IDCInit.h"
#include "drawing/IDrawer.h"
#include "drawing/screen/CShape32scr.h"

#include <algorithm>
#include <new>

namespace korvel {

namespace {

void DrawShape(CDrawDC* dc, IDrawer* drawer, CShape32scr* shape) {
    int parts = shape->GetPartCount();
    switch (shape->GetKind()) {
    case 1: {
        std::vector<POINT> points;
        for (int i = 0; i < parts; ++i) {
            int n = 0;
            if (!shape->GetPartPointCount(i, &n) || n <= 0) continue;
            points.resize(static_cast<size_t>(n));
            if (shape->CopyPart(i, points.data(), n)) drawer->DrawPolyline(dc, points.data(), n);
        }
        break;
    }
    case 2: {
        // Flagged parts leave gaps in the buffer: gather the readable ones.
        std::vector<POINT> points;
        std::vector<int> counts;
        for (int i = 0; i < parts; ++i) {
            int n = 0;
            if (!shape->GetPartPointCount(i, &n) || n <= 0) continue;
            size_t at = points.size();
            points.resize(at + static_cast<size_t>(n));
            if (!shape->CopyPart(i, points.data() + at, n)) {
                // Dropping the failed part's points keeps points and counts in step: after a part
                // of 4 and a failed one of 3, the next part starts at index 4 again.
                points.resize(at);
                continue;
            }
            counts.push_back(n);
        }
        if (!counts.empty()) drawer->DrawPolyPolygon(dc, points.data(), counts.data(), static_cast<int>(counts.size()));
        break;
    }
    case 8: {
        if (shape->GetPointCount() != 2) break;
        const POINT* p = shape->GetPoints();
        // The two points are opposite corners in either order: (10, 40) and (30, 20) give the box
        // 10, 20, 30, 40.
        RECT box{std::min(p[0].x, p[1].x), std::min(p[0].y, p[1].y), std::max(p[0].x, p[1].x),
                 std::max(p[0].y, p[1].y)};
        drawer->DrawEllipse(dc, &box);
        break;
    }
    case 9: {
        int n = shape->GetPointCount();
        if (n <= 0) break;
        const POINT* p = shape->GetPoints();
        RECT box{p[0].x, p[0].y, p[0].x, p[0].y};
        for (int i = 1; i < n; ++i) {
            box.left = std::min(box.left, p[i].x);
            box.top = std::min(box.top, p[i].y);
            box.right = std::max(box.right, p[i].x);
            box.bottom = std::max(box.bottom, p[i].y);
        }
        drawer->DrawRectangle(dc, &box);
        break;
    }
    default:
        break;
    }
}

}  // namespace

CScreenShapes::~CScreenShapes() { RemoveAll(); }

BOOL CScreenShapes::Add(CShape32scr* shape, IDrawer* drawer) {
    if (!shape || !drawer) return 0;
    CShape32scr* clone = nullptr;
    if (!shape->Create(&clone)) return 0;
    try {
        m_entries.push_back(SShapeDrw{drawer, clone});
    } catch (const std::bad_alloc&) {
        clone->Release();
        return 0;
    }
    // The reference is taken only once the entry is stored, so the failure path above has just the
    // clone to release.
    drawer->AddRef();
    if (drawer->GetPassCount() == 3) m_threePasses = true;
    return 1;
}

void CScreenShapes::RemoveAll() {
    for (SShapeDrw& entry : m_entries) {
        entry.shape->Release();
        entry.drawer->Release();
    }
    m_entries.clear();
    m_threePasses = false;
}

void CScreenShapes::Draw(CDrawDC* dc) {
    DrawPass(dc, 2);
    if (m_threePasses) DrawPass(dc, 3);
    dc->SetPassNumber(1);
}

void CScreenShapes::DrawPass(CDrawDC* dc, int pass) {
    dc->SetPassNumber(pass);
    IDrawer* attached = nullptr;
    IDrawer* refused = nullptr;
    for (const SShapeDrw& entry : m_entries) {
        IDrawer* drawer = entry.drawer;
        // A drawer with fewer passes is skipped without detaching the current one, so A, A,
        // skipped, A attaches A once. Remembering the refused drawer avoids retrying Attach for
        // each entry of its run.
        if (drawer->GetPassCount() < pass || drawer == refused) continue;
        if (drawer != attached) {
            if (attached) attached->GetDCInit()->Detach(dc);
            // Cleared before Attach, so that a refusal is not followed by a second Detach of the
            // previous drawer.
            attached = nullptr;
            if (!drawer->GetDCInit()->Attach(dc)) {
                refused = drawer;
                continue;
            }
            attached = drawer;
        }
        DrawShape(dc, drawer, entry.shape);
    }
    if (attached) attached->GetDCInit()->Detach(dc);
}

}  // namespace korvel
