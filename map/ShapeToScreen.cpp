#include "map/ShapeToScreen.h"

#include "drawing/IDrawer.h"
#include "drawing/IScaler.h"
#include "drawing/screen/CRectClipper.h"
#include "drawing/screen/CShape32scr.h"
#include "geometry/IShape.h"

#include <algorithm>

namespace korvel {

namespace {

bool IsPointKind(int kind) { return kind == 0 || kind == 3; }

// Edges included.
bool Overlaps(const RECT& a, const RECT& b) {
    return a.left <= b.right && b.left <= a.right && a.top <= b.bottom && b.top <= a.bottom;
}

// Drops every point equal to the one kept before it.
int RemoveRepeats(POINT* points, int count) {
    if (count == 0) return 0;
    int kept = 1;
    for (int i = 1; i < count; ++i) {
        if (points[i].x != points[kept - 1].x || points[i].y != points[kept - 1].y) points[kept++] = points[i];
    }
    return kept;
}

RECT BoundsOf(const POINT* points, int count) {
    RECT r{points[0].x, points[0].y, points[0].x, points[0].y};
    for (int i = 1; i < count; ++i) {
        r.left = std::min(r.left, points[i].x);
        r.right = std::max(r.right, points[i].x);
        r.top = std::min(r.top, points[i].y);
        r.bottom = std::max(r.bottom, points[i].y);
    }
    return r;
}

}  // namespace

bool ShapeToScreen(IShape* shape, CDrawDC* surface, const RECT& device, IScaler* scaler, IDrawer* drawer,
                   ScreenPointBuffers& buffers, bool clip, CShape32scr* screen) {
    try {
        const int parts = shape->GetPartCount();
        const int kind = shape->GetShapeType();
        DRect extent;
        shape->GetExtent(&extent);
        RECT bounds{0, 0, 0, 0};
        scaler->TransformRect(&extent, &bounds, 1);
        if (!Overlaps(bounds, device) && !IsPointKind(kind)) return false;

        if (screen) {
            screen->SetKind(kind);
            screen->SetBounds(bounds);
        }
        RECT clipRect = device;
        if (drawer) {
            const int margin = drawer->GetMargin();
            clipRect = RECT{device.left - margin, device.top - margin, device.right + margin, device.bottom + margin};
        }

        for (int part = 0; part < parts; ++part) {
            int count = 0;
            shape->GetPartPointCount(part, &count);
            const CPointFloat64* world = shape->GetPartPoints(part);
            if (count <= 0 || !world) continue;
            // Room for the ring repairs below (up to three points).
            buffers.converted.resize(static_cast<size_t>(std::max(count, 3)));
            POINT* points = buffers.converted.data();
            scaler->WorldToDevice(world, points, count);
            if (!IsPointKind(kind) && kind != 8 && kind != 9) count = RemoveRepeats(points, count);

            switch (kind) {
                case 0:
                case 3:
                    if (drawer)
                        for (int i = 0; i < count; ++i) drawer->DrawPoint(surface, points[i].x, points[i].y);
                    break;
                case 1: {
                    if (clip && count > 1) {
                        buffers.clipped.resize(static_cast<size_t>(count) * 5 + 2);
                        CRectClipper clipper(clipRect, points, count, buffers.clipped.data(),
                                             static_cast<int>(buffers.clipped.size()));
                        int clipped = 0;
                        if (clipper.Clip(0, &clipped) && clipped > 0) {
                            points = buffers.clipped.data();
                            count = clipped;
                        }
                    }
                    if (count == 1) {
                        points[1] = points[0];
                        count = 2;
                    }
                    if (drawer) drawer->DrawPolyline(surface, points, count);
                    break;
                }
                case 2:
                    if (count > 2 && clip) {
                        buffers.clipped.resize(static_cast<size_t>(count) * 5 + 2);
                        CRectClipper clipper(clipRect, points, count, buffers.clipped.data(),
                                             static_cast<int>(buffers.clipped.size()));
                        int clipped = 0;
                        if (clipper.Clip(1, &clipped) && clipped > 0) {
                            points = buffers.clipped.data();
                            count = clipped;
                        }
                    }
                    if (count > 2) {
                        points[count - 1] = points[0];
                    } else {
                        points[1] = points[0];
                        points[2] = points[0];
                        count = 3;
                    }
                    break;
                case 8:
                    if (count >= 2 && drawer) {
                        const RECT box{points[0].x, points[0].y, points[1].x, points[1].y};
                        drawer->DrawEllipse(surface, &box);
                    }
                    break;
                case 9:
                    if (drawer) {
                        const RECT box = BoundsOf(points, count);
                        drawer->DrawRectangle(surface, &box);
                    }
                    break;
                default: return false;
            }
            if (screen) screen->SetPart(screen->BeginPart(), points, count);
        }

        if (kind == 2 && drawer && screen) {
            const int drawn = screen->GetPartCount();
            if (drawn > 1) {
                std::vector<int> counts(static_cast<size_t>(drawn));
                screen->GetPartCounts(counts.data());
                drawer->DrawPolyPolygon(surface, screen->GetPoints(), counts.data(), drawn);
            } else if (drawn == 1) {
                drawer->DrawPolygon(surface, screen->GetPoints(), screen->GetPointCount());
            }
        }
        return true;
    } catch (...) {
        return false;
    }
}

}  // namespace korvel
