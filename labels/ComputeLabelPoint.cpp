#include "labels/ComputeLabelPoint.h"

#include "drawing/scaler/CScaler.h"
#include "drawing/screen/CShape32scr.h"
#include "geometry/IShape.h"
#include "labels/CLabeler.h"
#include "labels/SLABEL.h"

#include <cmath>
#include <exception>
#include <vector>

namespace korvel {

namespace {

constexpr int kCanvas = 1000;

LONG RoundHalfAway(double v) { return static_cast<LONG>(v >= 0 ? std::floor(v + 0.5) : std::ceil(v - 0.5)); }

struct ArrayReference {
    ILabelArray* array = nullptr;
    ~ArrayReference() {
        if (array) array->Release();
    }
};

// The label point with the canvas showing `extent`; rings reaching beyond
// it are clipped to it by the area search.
BOOL LabelPointOnCanvas(IShape* shape, int kind, const DRect& extent, CPointFloat64* point) {
    const double width = extent.Width(), height = extent.Height();
    const RECT canvas = width > height ? RECT{0, 0, kCanvas, RoundHalfAway(height / width * kCanvas)}
                                       : RECT{0, 0, RoundHalfAway(width / height * kCanvas), kCanvas};
    if (canvas.right < 1 || canvas.bottom < 1) {
        *point = extent.Center();
        return 1;
    }
    CScaler scaler;
    // A country a few metres across must still fill the canvas.
    scaler.SetMinUnitsPerPixel(0.0);
    scaler.SetView(canvas, extent);

    CShape32scr* screen = new CShape32scr();
    screen->AddRef();
    struct Releaser {
        CShape32scr* s;
        ~Releaser() { s->Release(); }
    } releaser{screen};
    screen->SetKind(kind);
    DRect bounds = extent;
    RECT deviceBounds{0, 0, 0, 0};
    scaler.TransformRect(&bounds, &deviceBounds, 1);
    screen->SetBounds(deviceBounds);
    std::vector<POINT> devicePoints;
    for (int part = 0; part < shape->GetPartCount(); ++part) {
        int count = 0;
        const CPointFloat64* world = shape->GetPartPoints(part);
        if (!shape->GetPartPointCount(part, &count) || count <= 0 || !world) continue;
        devicePoints.resize(static_cast<size_t>(count));
        scaler.WorldToDevice(world, devicePoints.data(), count);
        if (!screen->SetPart(screen->BeginPart(), devicePoints.data(), count)) return 0;
    }

    CLabeler labeler;
    if (!labeler.Init(canvas, 512) || !labeler.BeginLayer(kind, 1, 256)) return 0;
    const SIZE box{2, 2};
    labeler.AddLabel(screen, u" ", &box, nullptr, 0, 0, nullptr);
    ArrayReference labels;
    if (!labeler.EndLayer(&labels.array) || !labels.array || labels.array->GetCount() == 0) return 0;
    const SLABEL* label = labels.array->GetAt(0);
    if (!label->visible) return 0;
    const POINT anchor{label->x, label->y};
    scaler.DeviceToWorld(&anchor, point, 1);
    return 1;
}

// The extent of the ring enclosing the largest area.
bool LargestRingExtent(IShape* shape, DRect* extent) {
    double best = 0;
    for (int part = 0; part < shape->GetPartCount(); ++part) {
        int count = 0;
        const CPointFloat64* p = shape->GetPartPoints(part);
        if (!shape->GetPartPointCount(part, &count) || count < 3 || !p) continue;
        double twiceArea = 0;
        DRect ring(p[0].x, p[0].y, p[0].x, p[0].y);
        for (int i = 0; i < count; ++i) {
            const CPointFloat64& a = p[i];
            const CPointFloat64& b = p[(i + 1) % count];
            twiceArea += a.x * b.y - b.x * a.y;
            ring.Union(DRect(a.x, a.y, a.x, a.y));
        }
        if (std::fabs(twiceArea) > best) {
            best = std::fabs(twiceArea);
            *extent = ring;
        }
    }
    return best > 0;
}

}  // namespace

BOOL ComputeLabelPoint(IShape* shape, CPointFloat64* point) {
    if (!shape || !point) return 0;
    const int kind = shape->GetShapeType();
    if (kind == ShapeKind::Point || kind == ShapeKind::Line || kind == ShapeKind::MultiPoint)
        return shape->GetCenter(point) ? 1 : 0;
    try {
        DRect extent;
        if (!shape->GetExtent(&extent) || extent.IsEmpty()) return 0;
        // The canvas keeps the extent's aspect; a flat extent has none.
        if (!(extent.Width() > 0) || !(extent.Height() > 0)) {
            *point = extent.Center();
            return 1;
        }
        if (LabelPointOnCanvas(shape, kind, extent, point)) return 1;
        // Parts scattered over a wide extent (islands on both sides of the
        // date line) can each be too small on the canvas for the label box:
        // the canvas then shows only the largest ring and its surroundings.
        DRect largest;
        if (shape->GetPartCount() > 1 && LargestRingExtent(shape, &largest) && largest.Width() > 0 &&
            largest.Height() > 0 && !(largest == extent))
            return LabelPointOnCanvas(shape, kind, largest, point);
        return 0;
    } catch (const std::exception&) {
        return 0;
    }
}

}  // namespace korvel
