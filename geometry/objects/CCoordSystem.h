// The CoordSystem automation object: the host's handle on a coordinate
// system. It owns one internal ICoordSys and forwards to it; Maps and
// Layers take that internal system from the object (GetCoordSysImpl).
#ifndef KORVEL_GEOMETRY_OBJECTS_CCOORDSYSTEM_H
#define KORVEL_GEOMETRY_OBJECTS_CCOORDSYSTEM_H

#include <korvel/korvel.h>

#include "KorvelDispatch.h"
#include "geometry/coordsys/ICoordSys.h"
#include "platform/comrt/ComObject.h"
#include "platform/comrt/ComPtr.h"

namespace korvel {

// Private identifier under which a CoordSystem hands out itself (counted),
// so that code holding an ICoordSystem can tell ours from a host's.
// {90F208D6-53A7-4FB9-810E-8FD61DEC52F8}
inline constexpr IID IID_CCoordSystem = {0x90F208D6, 0x53A7, 0x4FB9, {0x81, 0x0E, 0x8F, 0xD6, 0x1D, 0xEC, 0x52, 0xF8}};

// Every transform member answers a new object in this system, transformed
// from `fromCoordSystem` when one is given; a transform that cannot happen
// leaves the coordinates as they were and is no error. Sets report success
// only through their VARIANT_BOOL (Code put not at all): a failed set keeps
// the previous system.
class CCoordSystem final : public CDispatchObject<CCoordSystem, ICoordSystem> {
public:
    static constexpr const CLSID& kClassId = CLSID_CoordSystem;
    static constexpr bool kSupportsErrorInfo = true;

    // Takes a reference to `system`, which must not be null.
    explicit CCoordSystem(ICoordSys* system) : system_(system) {}

    HRESULT get_Code(eCoordSystemCode* pVal) override;
    HRESULT put_Code(eCoordSystemCode newVal) override;
    HRESULT get_IsGeographic(VARIANT_BOOL* pVal) override;
    HRESULT get_IsProjected(VARIANT_BOOL* pVal) override;
    // E_POINTER for a null shape; the error "Shape required." (526) and
    // E_INVALIDARG for an object that is no shape.
    HRESULT TransformShape(ICoordSystem* fromCoordSystem, IDispatch* fromShape, ICShape** pVal) override;
    HRESULT TransformPoint(ICoordSystem* fromCoordSystem, double X, double Y, IPoint** pVal) override;
    HRESULT SetWKT(BSTR wkt, VARIANT_BOOL* pVal) override;
    HRESULT LoadFromFile(BSTR Filename, VARIANT_BOOL* pVal) override;
    HRESULT get_Unit(eMeasureUnit* pVal) override;
    // Accepted and ignored: the unit is the system's.
    HRESULT put_Unit(eMeasureUnit newVal) override;
    // E_OUTOFMEMORY when the system cannot be cloned (unknown, or refused
    // by PROJ).
    HRESULT Clone(ICoordSystem** pVal) override;
    // The internal ICoordSys as a pointer-sized value, with one reference
    // for the caller.
    HRESULT GetICoordSys(intptr_t* sys) override;
    HRESULT TransformRect(ICoordSystem* fromCoordSystem, IRectangle* fromRect, IRectangle** pVal) override;

    bool QueryPrivateInterface(REFIID riid, void** object);

    [[nodiscard]] ICoordSys* CoordSys() const { return system_.get(); }

private:
    ComPtr<ICoordSys> system_;
};

// For the class table: a new, unknown CoordSystem with one reference, or
// null.
IDispatch* CreateCoordSystemObject();
// A new CoordSystem around `system` itself (not a copy), with one
// reference; null when `system` is null or memory ran out. A Layer uses it
// to present its source's system.
ICoordSystem* NewCoordSystemObject(ICoordSys* system);
// The internal system of a CoordSystem object, without a reference (the
// object keeps it alive); null for null and for objects that are not ours.
ICoordSys* GetCoordSysImpl(ICoordSystem* object);

}  // namespace korvel

#endif
