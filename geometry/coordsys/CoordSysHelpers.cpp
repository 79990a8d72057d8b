// Creation of systems and the transforms between two of them.
#include "geometry/coordsys/CCommonCoordSysImpl.h"
#include "geometry/coordsys/ICoordSys.h"
#include "geometry/shape/CGenericShape.h"
#include "platform/comrt/ComPtr.h"
#include "platform/kernel/FileSystem.h"

#include <cmath>
#include <new>

namespace korvel {

namespace {

bool Usable(ICoordSys* system) { return system && !system->IsUnknown(); }

bool IsFailed(const CPointFloat64& p) { return p.x == HUGE_VAL || p.y == HUGE_VAL; }

// Points the target cannot hold come back as HUGE_VAL. A shape being drawn
// must not keep them: the screen conversion takes them to a corner far
// outside the device, and a ring through that corner fills a wedge across
// the map (a country on the far side of an orthographic globe, or beyond
// the reach of a transverse Mercator). The copy keeps the points that were
// transformed, as GDAL's partial reprojection does: parts left empty go,
// and a ring that lost its closing point is closed again. A copy with no
// point left stays as it is: every point at that one corner, nothing shows.
void DropFailedPoints(IShapeEx* copy) {
    const int parts = copy->GetPartCount();
    bool anyFailed = false;
    bool anyKept = false;
    for (int part = 0; part < parts; ++part) {
        int count = 0;
        const CPointFloat64* points = copy->GetPartPointCount(part, &count) ? copy->GetPartPoints(part) : nullptr;
        for (int i = 0; points && i < count; ++i) (IsFailed(points[i]) ? anyFailed : anyKept) = true;
    }
    if (!anyFailed || !anyKept) return;

    const int kind = copy->GetShapeType();
    ComPtr<CGenericShape> kept(new CGenericShape(kind));
    for (int part = 0; part < parts; ++part) {
        int count = 0;
        const CPointFloat64* points = copy->GetPartPointCount(part, &count) ? copy->GetPartPoints(part) : nullptr;
        bool started = false;
        CPointFloat64 first{}, last{};
        for (int i = 0; points && i < count; ++i) {
            if (IsFailed(points[i])) continue;
            if (!started) {
                kept->AddPart();
                first = points[i];
                started = true;
            }
            kept->AddPoint(points[i]);
            last = points[i];
        }
        if (started && kind == ShapeKind::Polygon && !(first == last)) kept->AddPoint(first);
    }
    copy->CopyFrom(kept.get(), 0);
}

}  // namespace

int CreateCoordSys(ICoordSys** out) {
    if (!out) return 0;
    auto* system = new (std::nothrow) CCommonCoordSysImpl();
    if (!system) return 0;
    system->AddRef();
    *out = system;
    return 1;
}

int CreateCoordSysFromFile(const char16_t* path, ICoordSys** out, std::u16string* refusal) {
    if (!out) return 0;
    if (refusal && path) {
        kernel::FileError why;
        if (!kernel::ReadRegularFile(path, CCommonCoordSysImpl::kMaximumFileSize, &why)) {
            *refusal = why.text;
            return 0;
        }
    }
    ICoordSys* system = nullptr;
    if (!CreateCoordSys(&system)) return 0;
    if (!system->LoadFromFile(path)) {
        system->Release();
        return 0;
    }
    *out = system;
    return 1;
}

bool SameCoordSys(ICoordSys* a, ICoordSys* b) {
    if (a == b) return true;
    if (!a || !b) return false;
    const int code = a->GetCode();
    return code != 0 && code == b->GetCode();
}

bool TransformShapeBetween(ICoordSys* from, ICoordSys* to, IShape* shape) {
    if (SameCoordSys(from, to)) return true;
    if (!Usable(from) || !Usable(to)) return false;
    return to->TransformShape(from, shape) != 0;
}

bool TransformRectBetween(ICoordSys* from, ICoordSys* to, DRect* rect) {
    if (SameCoordSys(from, to)) return true;
    if (!Usable(from) || !Usable(to)) return false;
    return to->TransformRect(from, rect) != 0;
}

bool TransformPointsBetween(ICoordSys* from, ICoordSys* to, CPointFloat64* point) {
    if (SameCoordSys(from, to)) return true;
    if (!Usable(from) || !Usable(to)) return false;
    return to->TransformPoint(from, point) != 0;
}

IShape* TransformShapeCopy(ICoordSys* from, ICoordSys* to, IShape* shape, IShapeEx* scratch) {
    if (SameCoordSys(from, to) || !Usable(from) || !Usable(to) || !shape || !scratch) return shape;
    if (!scratch->CopyFrom(shape, 0)) return shape;
    if (!to->TransformShape(from, scratch)) return shape;
    DropFailedPoints(scratch);
    return scratch;
}

}  // namespace korvel
