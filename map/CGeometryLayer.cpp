/*
 * Queues drawing items and paints them in two passes: pass 0 takes the items in map units through
 * the context's own scaler, pass 1 the items in pixels through a fake scaler wrapped around it.
 * Add grows the extent for shapes, texts and labels in map units; Draw culls by extent and then
 * dispatches on the kind. One screen shape and one set of point buffers serve the whole pass, so
 * the parts are cleared before each shape or label. Shapes whose drawer has more than one pass are
 * collected and finished after the loop.
 */
#include "map/CGeometryLayer.h"

#include "drawing/CDrawDC.h"
#include "drawing/IDCInit.h"
#include "drawing/scaler/CFakeScaler.h"
#include "drawing/scaler/DeviceCoordinate.h"
#include "drawing/screen/CScreenShapes.h"
#include "drawing/screen/CShape32scr.h"
#include "drawing/text/CTrueFont.h"
#include "labels/ILabeler.h"
#include "map/ILayer.h"
#include "map/ShapeToScreen.h"

#include <algorithm>
#include <utility>

namespace korvel {

namespace {

// Labels of queued items are placed one by one: batches of one label.
constexpr int kLabelBlockSize = 1;
constexpr int kLabelGap = 1;
constexpr int kLabelBatchSize = 256;
// Polygon labels of queued items go where the shape has room.
constexpr int kPolygonLabelStyle = 2;

// A shared edge or corner is enough, so the zero-size extent of a point on the border still meets.
// A NaN side fails its comparisons, and such a rectangle meets nothing.
bool MeetsClosed(const DRect& a, const DRect& b) {
    return a.xmin <= b.xmax && b.xmin <= a.xmax && a.ymin <= b.ymax && b.ymin <= a.ymax;
}

// Right and bottom count as inside here, unlike in GDI's half-open rectangles: a text at x = 800
// meets a device whose right is 800.
bool MeetsClosed(const RECT& a, const RECT& b) {
    return a.left <= b.right && b.left <= a.right && a.top <= b.bottom && b.top <= a.bottom;
}

// The clamp works on the 64-bit value, before it is narrowed to LONG, so a huge coordinate is
// limited instead of wrapping round.
LONG ToPixel(double v) { return ClampDevice(TruncToInt64(v)); }

// The extent of a pixel item as a pixel rectangle, sides in order.
RECT PixelRect(const DRect& extent) {
    // An extent running from x = 30 to x = 10 becomes left 10, right 30. MeetsClosed relies on
    // that order and would miss the item otherwise.
    const LONG x1 = ToPixel(extent.xmin), x2 = ToPixel(extent.xmax);
    const LONG y1 = ToPixel(extent.ymin), y2 = ToPixel(extent.ymax);
    return RECT{std::min(x1, x2), std::min(y1, y2), std::max(x1, x2), std::max(y1, y2)};
}

// Attaches a drawer or a font to the surface for one item.
class AttachScope {
public:
    // Neither pointer is counted, so both must outlive the scope. A null init simply reads as not
    // attached.
    AttachScope(IDCInit* init, CDrawDC* surface) : m_init(init), m_surface(surface) {
        m_attached = m_init && m_init->Attach(m_surface);
    }
    // Only a successful Attach is undone, which lets callers leave by break or return at any
    // point.
    ~AttachScope() {
        if (m_attached) m_init->Detach(m_surface);
    }
    // A copy would detach the same surface a second time.
    AttachScope(const AttachScope&) = delete;
    AttachScope& operator=(const AttachScope&) = delete;
    explicit operator bool() const { return m_attached; }

private:
    IDCInit* m_init;
    CDrawDC* m_surface;
    bool m_attached = false;
};

// The point a text item is drawn at: its shape's first point.
bool FirstPoint(IShape* shape, CPointFloat64* point) {
    // Looks at part 0 only. A shape whose first part is empty, or gives no direct pointer to its
    // points, falls back to its centre.
    int count = 0;
    if (shape->GetPartCount() > 0 && shape->GetPartPointCount(0, &count) && count > 0) {
        if (const CPointFloat64* points = shape->GetPartPoints(0)) {
            *point = points[0];
            return true;
        }
    }
    return shape->GetCenter(point) != 0;
}

// One label placed on its own and drawn at once: queued labels avoid
// nothing and nothing avoids them.
void DrawOwnLabel(const CGeomertyObject& item, CDrawDC* surface, const RECT& device, IScaler* scaler,
                  ScreenPointBuffers& buffers, CShape32scr* screen) {
    if (!item.font || item.text.empty()) return;
    screen->ResetParts();
    // With a null drawer this only fills in the screen parts that the labeler reads; the shape
    // itself is not painted.
    if (!ShapeToScreen(item.shape.get(), surface, device, scaler, nullptr, buffers, true, screen)) return;
    CTrueFont* font = CTrueFont::FromInterface(item.font.get());
    // Stays 0 by 0 when the font cannot be attached; the label is still offered to the labeler.
    SIZE size{0, 0};
    {
        AttachScope attached(font, surface);
        if (attached) size = font->GetTextSize(surface, item.text);
    }
    const int kind = item.shape->GetShapeType();
    std::unique_ptr<ILabeler> labeler = CreateLabeler();
    if (!labeler) return;
    POINT marker{0, 0};
    // Polygons (2) get the style that looks for room, lines (1) keep an empty marker, and other
    // kinds count as a marker of half the symbol size less 1: a size of 12 gives 5 by 5.
    if (kind == 2) {
        labeler->SetLabelStyle(kPolygonLabelStyle);
    } else if (kind != 1) {
        labeler->SetAvoidMarkers(0);
        marker = POINT{item.symbolSize / 2 - 1, item.symbolSize / 2 - 1};
    }
    labeler->SetMarkerSize(&marker);
    if (!labeler->Init(device, kLabelBlockSize)) return;
    if (!labeler->BeginLayer(kind, kLabelGap, kLabelBatchSize)) return;
    // The labeler only places the text here; EndLayer hands out the array that paints it.
    labeler->AddLabel(screen, item.text.c_str(), &size, item.font.get(), 0, 0, nullptr);
    ComPtr<ILabelArray> labels;
    if (labeler->EndLayer(labels.put()) && labels) labels->Draw(surface);
}

}  // namespace

void CGeometryLayer::Add(CGeomertyObject item) {
    // Pixel coordinates would spoil an extent in map units, so pixel items, and drawing objects in
    // either unit, are queued without touching it.
    if (item.units == 0 && item.kind >= kGeometryItemShape && item.kind <= kGeometryItemLabel && item.shape) {
        DRect extent;
        if (item.shape->GetExtent(&extent)) {
            // The union is made on a copy and stored after push_back, so a failed allocation
            // leaves the extent as it was.
            DRect grown = m_extent;
            grown.Union(extent);
            m_items.push_back(std::move(item));
            m_extent = grown;
            return;
        }
    }
    // A shape that gives no extent now is queued as well; Draw asks it again and skips it if it
    // still has none.
    m_items.push_back(std::move(item));
}

void CGeometryLayer::Draw(SLayerDrawContext* context, int pass) {
    if (m_items.empty() || !context || !context->surface || !context->scaler) return;
    CDrawDC* surface = context->surface;
    const RECT device = context->deviceRect;
    CFakeScaler pixelScaler(context->scaler);
    IScaler* scaler = pass == 0 ? context->scaler : static_cast<IScaler*>(&pixelScaler);

    CScreenShapes deferred;
    try {
        // On the heap: the labeler keeps references to the shape it is given.
        const ComPtr<CShape32scr> screen(new CShape32scr);
        ScreenPointBuffers buffers;
        // By index: an item that draws another Map runs that Map's passes,
        // which must not be able to pull the items from under this loop.
        for (size_t i = 0; i < m_items.size(); ++i) {
            // A copy, not a reference: it keeps the item's parts alive even if drawing an object
            // changes the queue and moves the vector's storage.
            const CGeomertyObject item = m_items[i];
            if (item.units != pass || !item.shape) continue;
            DRect extent;
            if (!item.shape->GetExtent(&extent)) continue;
            if (pass == 0) {
                if (!MeetsClosed(extent, context->drawExtent)) continue;
            } else if (!MeetsClosed(PixelRect(extent), device)) {
                continue;
            }

            switch (item.kind) {
                case kGeometryItemShape: {
                    // The breaks in these cases leave the switch, not the loop: an item that lacks
                    // a part or cannot be attached is skipped and the next one is drawn.
                    if (!item.drawer) break;
                    screen->ResetParts();
                    {
                        AttachScope attached(item.drawer->GetDCInit(), surface);
                        if (!attached) break;
                        ShapeToScreen(item.shape.get(), surface, device, scaler, item.drawer.get(), buffers, true,
                                      screen.get());
                    }
                    if (item.drawer->GetPassCount() > 1) deferred.Add(screen.get(), item.drawer.get());
                    break;
                }
                case kGeometryItemText: {
                    if (!item.font) break;
                    CTrueFont* font = CTrueFont::FromInterface(item.font.get());
                    AttachScope attached(font, surface);
                    if (!attached) break;
                    CPointFloat64 at;
                    if (!FirstPoint(item.shape.get(), &at)) break;
                    POINT point{0, 0};
                    scaler->WorldToDevice(&at, &point, 1);
                    font->TextOut(surface, point.x, point.y, item.text);
                    break;
                }
                case kGeometryItemLabel:
                    DrawOwnLabel(item, surface, device, scaler, buffers, screen.get());
                    break;
                case kGeometryItemObject: {
                    if (!item.object) break;
                    const CPointFloat64 centre = extent.Center();
                    POINT point{0, 0};
                    scaler->WorldToDevice(&centre, &point, 1);
                    item.object->Draw(surface, point.x, point.y);
                    break;
                }
                default: break;
            }
        }
    } catch (...) {
        // A failure ends the pass; what was drawn stays.
    }
    // Separate from the loop's try, so shapes collected before a failure still get their further
    // passes.
    try {
        deferred.Draw(surface);
    } catch (...) {
    }
}

}  // namespace korvel
