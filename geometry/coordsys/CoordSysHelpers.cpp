// Creation of systems and the transforms between two of them.
#include "geometry/coordsys/CCommonCoordSysImpl.h"
#include "geometry/coordsys/ICoordSys.h"

#include <new>

namespace korvel {

namespace {

bool Usable(ICoordSys* system) { return system && !system->IsUnknown(); }

}  // namespace

int CreateCoordSys(ICoordSys** out) {
    if (!out) return 0;
    auto* system = new (std::nothrow) CCommonCoordSysImpl();
    if (!system) return 0;
    system->AddRef();
    *out = system;
    return 1;
}

int CreateCoordSysFromFile(const char16_t* path, ICoordSys** out) {
    if (!out) return 0;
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
    return scratch;
}

}  // namespace korvel
