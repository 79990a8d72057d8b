// The Point automation object: a coordinate pair that also presents itself
// as a one-point IShape.
#ifndef KORVEL_GEOMETRY_OBJECTS_CPOINTOBJ_H
#define KORVEL_GEOMETRY_OBJECTS_CPOINTOBJ_H

#include <korvel/korvel.h>

#include "KorvelDispatch.h"
#include "geometry/shape/CSinglePartOfShape.h"
#include "platform/comrt/ComObject.h"
#include "geometry/shape/ShapeEditEpoch.h"

namespace korvel {

// A new Point starts at (0, 0). Setters store any value.
class CPointObj final : public CDispatchObject<CPointObj, IPoint> {
public:
    static constexpr const CLSID& kClassId = CLSID_Point;

    CPointObj() = default;
    CPointObj(double x, double y) : point_{x, y} {}

    HRESULT get_X(double* pVal) override;
    HRESULT put_X(double newVal) override;
    HRESULT get_Y(double* pVal) override;
    HRESULT put_Y(double newVal) override;
    // Distance to the argument's IShape (DistanceToShape); −1 when the
    // argument is null, hands out no shape, or has a kind without a rule.
    HRESULT DistanceTo(IDispatch* Shape, double* pVal) override;

    // IID_IShape: a one-point view (kind 0) of the coordinates as they are
    // now, counted on this object.
    bool QueryPrivateInterface(REFIID riid, void** object);

    // Counts the object's edits in the shape edit epoch from now on (a store
    // keeps it by reference).
    void WatchEdits() { editWatch_.Watch(); }

private:
    CShapeEditWatch editWatch_;
    CPointFloat64 point_;
    CPointFloat64 viewPoint_;
    CSinglePartOfShape view_{this};
};

// For the class table: a new Point with one reference, or null.
IDispatch* CreatePointObject();
// A new Point at `point` with one reference, or null when memory ran out.
IPoint* NewPointObject(const CPointFloat64& point);

}  // namespace korvel

#endif
