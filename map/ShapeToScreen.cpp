#include "map/ShapeToScreen.h"

#include "drawing/IDrawer.h"
#include "drawing/IScaler.h"
#include "drawing/agg/CAggDC.h"
#include "drawing/scaler/CScaler.h"
#include "drawing/screen/CRectClipper.h"
#include "drawing/screen/CShape32scr.h"
#include "geometry/IShape.h"

#include <algorithm>
#include <cstdint>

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

// A buffer of at least `count` points; it only ever grows, so a warm buffer
// costs nothing (no allocation, no filling) for shapes no larger than the
// largest one seen.
template <class T>
T* Reserve(std::vector<T>& buffer, size_t count) {
    if (buffer.size() < count) buffer.resize(std::max(count, buffer.size() * 3 / 2));
    return buffer.data();
}

// The points without their repeats into `out`, at least `minimum` of them
// (copies of the first make up the rest): the screen shape of a part that
// an antialiased surface draws with its points inside a pixel, as the
// aliased surface has it. Written into room made once, not point by point.
int WithoutRepeats(const POINT* points, int count, int minimum, std::vector<POINT>& out) {
    if (count <= 0) return 0;
    POINT* kept = Reserve(out, static_cast<size_t>(std::max(count, minimum)));
    kept[0] = points[0];
    int n = 1;
    for (int i = 1; i < count; ++i)
        if (points[i].x != kept[n - 1].x || points[i].y != kept[n - 1].y) kept[n++] = points[i];
    for (; n < minimum; ++n) kept[n] = kept[0];
    return n;
}

// Lends the surface exact positions for the points of one draw.
class ExactPointsLent {
public:
    ExactPointsLent(CAggDC* surface, const POINT* points, const double* exact, int count) : m_surface(surface) {
        if (m_surface) m_surface->SetExactPoints(points, exact, count);
    }
    ~ExactPointsLent() {
        if (m_surface) m_surface->SetExactPoints(nullptr, nullptr, 0);
    }
    ExactPointsLent(const ExactPointsLent&) = delete;
    ExactPointsLent& operator=(const ExactPointsLent&) = delete;

private:
    CAggDC* m_surface;
};

enum class Placement { Inside, Outside, Crossing };

// Inside: every point strictly inside `r`, where the clipper keeps each
// one as it is. Outside: every point on or beyond one of its edge lines, so
// that no segment reaches into it.
Placement PlacementOf(const RECT& bounds, const RECT& r) {
    if (bounds.left > r.left && bounds.right < r.right && bounds.top > r.top && bounds.bottom < r.bottom)
        return Placement::Inside;
    if (bounds.right <= r.left || bounds.left >= r.right || bounds.bottom <= r.top || bounds.top >= r.bottom)
        return Placement::Outside;
    return Placement::Crossing;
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
                   ScreenPointBuffers& buffers, bool clip, CShape32scr* screen, ScreenShapeOptions options) {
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
            // Widened by the drawer's margin, in 64 bits and kept within
            // int32: a device or a margin near the ends of the range must
            // not wrap around.
            const int64_t margin = drawer->GetMargin();
            const auto widened = [](int64_t value) {
                return static_cast<LONG>(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX));
            };
            clipRect = RECT{widened(device.left - margin), widened(device.top - margin), widened(device.right + margin),
                            widened(device.bottom + margin)};
        }

        // The Map's scaler converts and drops repeated points in one tight
        // loop; any other scaler goes through the interface.
        CScaler* direct = dynamic_cast<CScaler*>(scaler);
        const bool repeatsDropped = !IsPointKind(kind) && kind != 8 && kind != 9;

        // An antialiased surface draws lines and polygons from their exact
        // positions, kept beside the whole points through conversion and
        // clipping. Not for drawers of several passes: their later passes
        // replay the screen shape's whole points, and the inner lines must
        // lie where the casing does.
        CAggDC* smooth = nullptr;
        if (direct && drawer && (kind == 1 || kind == 2) && drawer->GetPassCount() == 1) {
            smooth = dynamic_cast<CAggDC*>(surface);
            if (smooth && !smooth->DrawsPartialPixels()) smooth = nullptr;
        }
        const int screenStart = screen ? screen->GetPointCount() : 0;
        if (smooth) {
            buffers.exactShape.clear();
            buffers.smoothShape.clear();
            buffers.smoothCounts.clear();
        }

        for (int part = 0; part < parts; ++part) {
            int count = 0;
            shape->GetPartPointCount(part, &count);
            const CPointFloat64* world = shape->GetPartPoints(part);
            if (count <= 0 || !world) continue;
            // Room for the ring repairs below (up to three points, or the
            // closing point of a ring that needs no clipping).
            const size_t room = static_cast<size_t>(std::max(count, 3)) + 1;
            POINT* points = Reserve(buffers.converted, room);
            double* exact = smooth ? Reserve(buffers.exact, 2 * room) : nullptr;
            // Point `to` becomes a copy of point `from`, exactly too.
            const auto copyPoint = [&](int to, int from) {
                points[to] = points[from];
                if (exact) {
                    exact[2 * to] = exact[2 * from];
                    exact[2 * to + 1] = exact[2 * from + 1];
                }
            };
            if (repeatsDropped && direct) {
                count = direct->WorldToDeviceDistinct(world, points, count, exact, kind == 2);
            } else {
                scaler->WorldToDevice(world, points, count);
                if (repeatsDropped) count = RemoveRepeats(points, count);
            }

            // Where the part lies against the clip rectangle decides whether
            // the clipper has anything to do: a part strictly inside comes out
            // of it unchanged (a ring with its first point repeated at the
            // end), and a part wholly beyond one edge line only as runs along
            // the border.
            Placement placement = Placement::Crossing;
            if (clip && ((kind == 1 && count > 1) || (kind == 2 && count > 2))) placement = PlacementOf(BoundsOf(points, count), clipRect);
            if (placement == Placement::Outside && !options.keepOutsideParts) continue;

            // Clips the part (closed: a ring) into the clip buffer, which
            // then stands for it; a part the clipper cannot cut stays whole.
            const auto clipPart = [&](int closed) {
                const size_t capacity = static_cast<size_t>(count) * 5 + 2;
                CRectClipper clipper(clipRect, points, count, Reserve(buffers.clipped, capacity),
                                     static_cast<int>(capacity));
                clipper.SetMergeBorderRuns(!options.keepOutsideParts);
                double* cut = exact ? Reserve(buffers.exactClipped, 2 * capacity) : nullptr;
                clipper.SetExactPoints(exact, cut);
                int clipped = 0;
                if (clipper.Clip(closed, &clipped) && clipped > 0) {
                    points = buffers.clipped.data();
                    if (exact) exact = cut;
                    count = clipped;
                }
            };
            switch (kind) {
                case 0:
                case 3:
                    if (drawer)
                        for (int i = 0; i < count; ++i) drawer->DrawPoint(surface, points[i].x, points[i].y);
                    break;
                case 1: {
                    if (clip && count > 1 && placement != Placement::Inside) clipPart(0);
                    if (count == 1) {
                        copyPoint(1, 0);
                        count = 2;
                    }
                    if (drawer) {
                        const ExactPointsLent lent(exact ? smooth : nullptr, points, exact, count);
                        drawer->DrawPolyline(surface, points, count);
                    }
                    break;
                }
                case 2:
                    if (count > 2 && clip) {
                        if (placement == Placement::Inside) {
                            copyPoint(count++, 0);
                        } else {
                            clipPart(1);
                        }
                    }
                    if (count > 2) {
                        copyPoint(count - 1, 0);
                    } else {
                        copyPoint(1, 0);
                        copyPoint(2, 0);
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
            if (screen && exact && (kind == 1 || kind == 2)) {
                // Drawn from every point kept; the screen shape holds the
                // distinct ones.
                const int distinct = WithoutRepeats(points, count, kind == 1 ? 2 : 3, buffers.distinct);
                screen->SetPart(screen->BeginPart(), buffers.distinct.data(), distinct);
                if (kind == 2) {
                    buffers.smoothShape.insert(buffers.smoothShape.end(), points, points + count);
                    buffers.smoothCounts.push_back(count);
                    buffers.exactShape.insert(buffers.exactShape.end(), exact, exact + 2 * count);
                }
            } else if (screen) {
                screen->SetPart(screen->BeginPart(), points, count);
            }
        }

        if (kind == 2 && drawer && screen) {
            // The rings as kept for the antialiased surface when they are
            // the whole screen shape, else the screen shape's points.
            const bool smoothShape = smooth && screenStart == 0 &&
                                     buffers.smoothCounts.size() == static_cast<size_t>(screen->GetPartCount());
            const int drawn = screen->GetPartCount();
            const POINT* points = smoothShape ? buffers.smoothShape.data() : screen->GetPoints();
            const int total = smoothShape ? static_cast<int>(buffers.smoothShape.size()) : screen->GetPointCount();
            const ExactPointsLent lent(smoothShape ? smooth : nullptr, points, buffers.exactShape.data(), total);
            if (drawn > 1) {
                if (smoothShape) {
                    drawer->DrawPolyPolygon(surface, points, buffers.smoothCounts.data(), drawn);
                } else {
                    if (buffers.counts.size() < static_cast<size_t>(drawn))
                        buffers.counts.resize(static_cast<size_t>(drawn));
                    screen->GetPartCounts(buffers.counts.data());
                    drawer->DrawPolyPolygon(surface, points, buffers.counts.data(), drawn);
                }
            } else if (drawn == 1) {
                drawer->DrawPolygon(surface, points, total);
            }
        }
        return true;
    } catch (...) {
        return false;
    }
}

}  // namespace korvel
