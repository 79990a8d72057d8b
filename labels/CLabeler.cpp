/*
 * Turns the label requests of a layer into an array of positioned records. Requests go to the
 * solver in batches; an accepted one appends a record at the index it carried as its id, and
 * EndLayer uses that index to copy the solved positions back. The order is Init, BeginLayer, the
 * labels, EndLayer, and a layer or label call out of turn answers 0. The labeler passes itself to
 * the solver both as the open layer and as the current request, so its fields must be set before
 * those calls.
 */
#include "labels/CLabeler.h"

#include "drawing/screen/CShape32scr.h"
#include "geometry/IShape.h"
#include "labels/CLabelArray.h"
#include "labels/CLabelObject.h"
#include "labels/placer/CLabelResult.h"
#include "labels/solver/CLabelSolver.h"

#include <algorithm>
#include <exception>
#include <new>

namespace korvel {

namespace {

// Label styles that change what happens to a polygon label.
constexpr int kStyleAroundPoint = 2;  // a second try on a box around the label point
constexpr int kStyleForced = 4;       // drawn at the label point when nothing fits
// Sets the style flag for polygons like the two above, but PlaceFallback has no second try for it.
constexpr int kStylePolygon16 = 16;
constexpr int kStyleShortLines = 8;  // mcLabelShortLines

bool IsPointKind(int kind) { return kind == ShapeKind::Point || kind == ShapeKind::MultiPoint; }

}  // namespace

std::unique_ptr<ILabeler> CreateLabeler() { return std::make_unique<CLabeler>(); }

// A layer abandoned midway is closed in the order EndLayer uses: solve the open batch, fetch and
// release the results, then end the solver's layer.
CLabeler::~CLabeler() {
    if (m_solver) {
        if (m_batchOpen) m_solver->SolveBatch();
        if (m_layerOpen) {
            CLabelResult* results = nullptr;
            if (m_solver->GetResults(&results) && results) results->Release();
        }
        m_solver->EndLayer();
        m_solver->Release();
    }
    if (m_shape) m_shape->Release();
    if (m_array) m_array->Release();
}

BOOL CLabeler::Init(const RECT& screen, int blockSize) {
    // A second call answers 0 and leaves the first solver and its obstacles in place.
    if (m_solver) return 0;
    if (!CreateLabelSolver(&m_solver)) return 0;
    m_solver->Init(screen, blockSize);
    m_screen = screen;
    return 1;
}

void CLabeler::AddObstacle(const RECT* obstacle) {
    if (m_solver && obstacle) m_solver->AddObstacle(*obstacle);
}

BOOL CLabeler::BeginLayer(int shapeKind, int gap, int batchSize) {
    if (!m_solver || m_layerOpen || m_batchOpen) return 0;
    ++m_layerCounter;
    m_gap = gap;
    // A batch of 0 would divide by zero when counting batches, and one above
    // what the placer holds would refuse every request of the layer.
    m_batchSize = std::clamp(batchSize, 1, kMaxBatchSize);
    m_kind = shapeKind;
    m_id = 0;
    // Polygon styles are compared as whole values, while the short-line style is tested as a bit:
    // 8 gives flag 1 for lines and 0 for polygons, and 12 gives the same.
    if (shapeKind == ShapeKind::Polygon)
        m_styleFlag = (m_labelStyle == kStyleAroundPoint || m_labelStyle == kStyleForced ||
                       m_labelStyle == kStylePolygon16)
                          ? 1
                          : 0;
    else
        m_styleFlag = (m_labelStyle & kStyleShortLines) ? 1 : 0;
    if (!m_solver->BeginLayer(this, m_screen)) return 0;
    auto* array = new (std::nothrow) CLabelArray(shapeKind);
    // The solver's layer is already open here, so it is closed again. m_layerOpen is still false,
    // which lets another BeginLayer follow.
    if (!array) {
        CLabelResult* results = nullptr;
        if (m_solver->GetResults(&results) && results) results->Release();
        m_solver->EndLayer();
        return 0;
    }
    if (m_array) m_array->Release();
    m_array = array;
    m_texts.clear();
    m_layerOpen = true;
    return 1;
}

void CLabeler::SetMarkerSize(const POINT* offset) {
    if (!offset) return;
    // Kept apart from m_marker, which AddLabel reloads from here for each request and may then
    // replace with half the symbol size.
    m_markerSet = *offset;
    m_marker = *offset;
}

void CLabeler::SetHorizontal(int horizontal) {
    if (horizontal == 0 || horizontal == 1) m_horizontal = horizontal;
}

BOOL CLabeler::GetShape(CShape32scr** shape) {
    if (!shape) return 0;
    *shape = m_shape;
    if (!m_shape) return 0;
    m_shape->AddRef();
    return 1;
}

bool CLabeler::Refuses(const char16_t* text, const SIZE* box) const {
    if (!m_solver || !m_layerOpen || !box || box->cx <= 0 || box->cy <= 0 || !text || !*text) return true;
    // Texts are remembered by Append, so one whose placement failed may be tried again.
    return !m_allowDuplicates && m_texts.count(std::u16string(text)) != 0;
}

bool CLabeler::EnsureBatch() {
    if (!m_batchOpen) {
        m_batchOpen = m_solver->StartBatch(m_batchSize) != 0;
        return m_batchOpen;
    }
    const int count = m_array->GetCount();
    // With a batch size of 50, a request arriving when 50 or 100 records exist first solves the
    // batch so far and then starts the next.
    if (count > 0 && count % m_batchSize == 0) {
        m_solver->SolveBatch();
        m_batchOpen = m_solver->StartBatch(m_batchSize) != 0;
    }
    return m_batchOpen;
}

// The new record's index must equal the id its request carried, so nothing else may be appended
// between placing and this call. The position given here stands unless EndLayer finds a solved
// one.
void CLabeler::Append(const char16_t* text, ITrueFontOut* font, IDrawer* shield, int visible, POINT at) {
    SLABEL label;
    label.text = text;
    label.horizontal = m_horizontal;
    label.width = m_box.cx;
    label.height = m_box.cy;
    label.font = ComPtr<ITrueFontOut>(font);
    label.shield = ComPtr<IDrawer>(shield);
    label.visible = visible;
    label.x = at.x;
    label.y = at.y;
    m_array->Append(std::move(label));
    m_texts.insert(text);
}

bool CLabeler::PlaceObject(CLabelObject& object) {
    object.SetSize(m_box);
    object.SetStyleFlag(m_styleFlag);
    object.SetHorizontal(m_horizontal);
    // The current count is the index that the next Append fills.
    object.SetId(m_array->GetCount());
    return m_solver->PlaceLabel(&object) != 0;
}

void CLabeler::PlaceFallback(CShape32scr* shape, const char16_t* text, ITrueFontOut* font, IDrawer* shield) {
    POINT point{0, 0};
    if (!shape->GetLabelPoint(&point)) return;
    if (m_labelStyle == kStyleAroundPoint) {
        CLabelObject object;
        RECT around{point.x, point.y, point.x, point.y};
        // Grows by the whole text box on every side: a 40 by 10 text at 100,50 gives a rectangle
        // from 60,40 to 140,60.
        InflateRect(&around, m_box.cx, m_box.cy);
        if (object.SetRectShape(around) && PlaceObject(object)) Append(text, font, shield);
    } else if (m_labelStyle == kStyleForced && (point.x != 0 || point.y != 0)) {
        // Neither tested against other labels nor an obstacle for them.
        Append(text, font, shield, 1, POINT{point.x - m_box.cx / 2, point.y - m_box.cy / 2});
    }
}

BOOL CLabeler::AddLabel(CShape32scr* shape, const char16_t* text, const SIZE* box, ITrueFontOut* font,
                        int symbolWidth, int symbolHeight, IDrawer* shield) {
    if (!shape || Refuses(text, box) || shape->GetKind() != m_kind) return 0;
    try {
        if (!EnsureBatch()) return 0;
        m_box = *box;
        // The new reference is taken before the old one is dropped, in case both are the same
        // shape.
        shape->AddRef();
        if (m_shape) m_shape->Release();
        m_shape = shape;
        m_id = m_array->GetCount();
        m_marker = m_markerSet;
        POINT first{0, 0};
        if (IsPointKind(m_kind) && m_avoidMarkers && shape->GetPoint(0, 0, &first)) {
            // A symbol 10 wide gives an offset of 5 and an obstacle reaching 4 to each side of the
            // point.
            m_marker = {symbolWidth / 2, symbolHeight / 2};
            RECT marker{first.x, first.y, first.x, first.y};
            InflateRect(&marker, symbolWidth / 2 - 1, symbolHeight / 2 - 1);
            m_solver->AddObstacle(marker);
        }
        if (m_solver->PlaceLabel(this))
            Append(text, font, shield);
        else if (m_kind == ShapeKind::Polygon)
            PlaceFallback(shape, text, font, shield);
        m_shape->Release();
        m_shape = nullptr;
        // Answers 1 even when no place was found; 0 means the request was refused or failed.
        return 1;
    } catch (const std::exception&) {
        if (m_shape) m_shape->Release();
        m_shape = nullptr;
        return 0;
    }
}

// Searches a box around the point as the fallback does, but a label that does not fit is dropped
// without another try. The symbol sizes are ignored.
BOOL CLabeler::AddLabelAtPoint(const POINT* point, const char16_t* text, const SIZE* box, ITrueFontOut* font, int,
                               int, IDrawer* shield) {
    if (!point || Refuses(text, box) || m_kind != ShapeKind::Polygon) return 0;
    try {
        if (!EnsureBatch()) return 0;
        m_box = *box;
        CLabelObject object;
        RECT around{point->x, point->y, point->x, point->y};
        InflateRect(&around, box->cx, box->cy);
        if (object.SetRectShape(around) && PlaceObject(object)) Append(text, font, shield);
        return 1;
    } catch (const std::exception&) {
        return 0;
    }
}

BOOL CLabeler::EndLayer(ILabelArray** labels) {
    if (!labels) return 0;
    *labels = nullptr;
    if (!m_solver || !m_layerOpen) return 0;
    if (m_batchOpen) m_solver->SolveBatch();
    m_batchOpen = false;
    CLabelResult* results = nullptr;
    m_solver->GetResults(&results);
    m_solver->EndLayer();
    m_layerOpen = false;
    // Taken before the loop, because the copies appended below have no request of their own to
    // look up.
    const int count = m_array->GetCount();
    for (int i = 0; results && i < count; ++i) {
        CLabelInfo* info = nullptr;
        // A record without a solved place stays as it was appended, which is how a forced label
        // keeps its position and visibility.
        if (!results->Lookup(static_cast<UINT>(i), &info) || info->GetCount() == 0) continue;
        SLABEL* label = m_array->GetAt(i);
        const POINT anchor = info->GetPairB(0);
        label->x = anchor.x;
        label->y = anchor.y;
        label->visible = 1;
        if (m_kind == ShapeKind::Line) label->angle = info->GetValue(0);
        // Further places become extra records only when duplicates are allowed.
        if (!m_allowDuplicates) continue;
        for (int k = 1; k < info->GetCount(); ++k) {
            // Copied by value and fetched anew each round, since Append may move the records and
            // leave label dangling.
            SLABEL copy = *m_array->GetAt(i);
            copy.x = info->GetPairB(k).x;
            copy.y = info->GetPairB(k).y;
            if (m_kind == ShapeKind::Line) copy.angle = info->GetValue(k);
            copy.visible = 1;
            m_array->Append(std::move(copy));
        }
    }
    if (results) results->Release();
    *labels = m_array;
    // The caller takes over the array's reference, so the destructor must not release it too.
    m_array = nullptr;
    m_batchSize = 0;
    m_gap = 0;
    m_id = 0;
    m_texts.clear();
    return 1;
}

}  // namespace korvel
