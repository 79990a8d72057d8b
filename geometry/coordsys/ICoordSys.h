// The internal coordinate-system interface that Maps, layers, data sources
// and the CoordSystem object hold, and the helpers that transform between
// two of them.
//
// A system is set from an EPSG or ESRI code, WKT text or a projection file
// (".prj", ".tpj"); it is projected, geographic or unknown (never set).
// Every transform converts from the system given as `from` into this one,
// in place: geographic coordinates are degrees (longitude first), projected
// ones in the system's linear unit. Operations answer 1 for success and 0
// for failure and never let an exception out.
#ifndef KORVEL_GEOMETRY_COORDSYS_ICOORDSYS_H
#define KORVEL_GEOMETRY_COORDSYS_ICOORDSYS_H

#include <korvel/automation.h>

#include "geometry/CPointFloat64.h"
#include "geometry/DRect.h"
#include "geometry/IShape.h"

#include <string>

namespace korvel {

class CNativeProjection;

// Counted; internal, so QueryInterface answers E_ABORT for everything.
struct ICoordSys : IUnknown {
    // A failed set leaves the previous system exactly as it was.
    virtual int SetCode(int code) = 0;
    // The projected system's code when projected, else the geographic
    // system's; 0 when unknown or when the description carried no code.
    virtual int GetCode() = 0;
    virtual int SetWKT(const char16_t* wkt) = 0;
    virtual int LoadFromFile(const char16_t* path) = 0;
    virtual int IsProjected() = 0;
    // Not projected: also true for an unknown system.
    virtual int IsGeographic() = 0;
    virtual int IsUnknown() = 0;
    // Transforms every part of the shape and stores the new extent, which
    // leaves out points PROJ could not transform (they stay HUGE_VAL in the
    // shape). A failing part fails the call; parts before it stay
    // transformed. Succeeds without work when either system is unknown.
    virtual int TransformShape(ICoordSys* from, IShape* shape) = 0;
    // The bounding box of the transformed rectangle, found by sampling its
    // edges (and its interior when an edge point fails). 0 and the
    // rectangle unchanged when no sample transforms.
    virtual int TransformRect(ICoordSys* from, DRect* rect) = 0;
    // One point; 0 and the point unchanged when it cannot be transformed.
    virtual int TransformPoint(ICoordSys* from, CPointFloat64* point) = 0;
    // EPSG unit code: linear when projected, else angular; 0 when unknown.
    virtual int GetUnit() = 0;
    // Frees the transform scratch arrays.
    virtual void ReleaseBuffers() = 0;
    // The PROJ side of the system, made first; null when PROJ refuses the
    // system or it is unknown. Owned by the system.
    virtual CNativeProjection* GetNativeProjection() = 0;
    // A new system with one reference and the same description, its PROJ
    // side made. 0 (out untouched) for an unknown system or one PROJ
    // refuses.
    virtual int Clone(ICoordSys** out) = 0;
    virtual ~ICoordSys() = default;
};

// A new unknown system with one reference for the caller. 0 when it could
// not be made (out untouched).
int CreateCoordSys(ICoordSys** out);
// A new system set from a projection file. 0 (out untouched) when the file
// cannot be read or describes no usable system; when the file itself is
// refused (missing, not a regular file, larger than a projection file can
// be), `refusal` receives why.
int CreateCoordSysFromFile(const char16_t* path, ICoordSys** out, std::u16string* refusal = nullptr);

// The same object, or both present with the same non-zero code.
bool SameCoordSys(ICoordSys* a, ICoordSys* b);

// True at once when SameCoordSys; false when either is missing or unknown
// (nothing changes); else the target's transform.
bool TransformShapeBetween(ICoordSys* from, ICoordSys* to, IShape* shape);
bool TransformRectBetween(ICoordSys* from, ICoordSys* to, DRect* rect);
bool TransformPointsBetween(ICoordSys* from, ICoordSys* to, CPointFloat64* point);

// The shape in the target system without altering it: `shape` itself when
// no transformation applies or it fails, else `scratch` holding the
// transformed copy. No reference is added to what is returned. The copy is
// made to be drawn: points the target cannot hold are left out of it
// (unless none is left), where TransformShape keeps them as HUGE_VAL.
IShape* TransformShapeCopy(ICoordSys* from, ICoordSys* to, IShape* shape, IShapeEx* scratch);

// Frees the scratch arrays of a target system when the scope ends.
class ReleaseTransformBuffers {
public:
    explicit ReleaseTransformBuffers(ICoordSys* target) : target_(target) {}
    ReleaseTransformBuffers(const ReleaseTransformBuffers&) = delete;
    ReleaseTransformBuffers& operator=(const ReleaseTransformBuffers&) = delete;
    ~ReleaseTransformBuffers() {
        if (target_) target_->ReleaseBuffers();
    }

private:
    ICoordSys* target_;
};

}  // namespace korvel

#endif
