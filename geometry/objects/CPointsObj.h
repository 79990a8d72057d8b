// The points automation object: an editable run of points with a shape
// type (a line, a ring, a point or a multipoint), and the part type of the
// Shape object.
#ifndef KORVEL_GEOMETRY_OBJECTS_CPOINTSOBJ_H
#define KORVEL_GEOMETRY_OBJECTS_CPOINTSOBJ_H

#include <korvel/korvel.h>

#include "KorvelDispatch.h"
#include "geometry/shape/COnePartShape.h"
#include "platform/comrt/ComObject.h"
#include "geometry/shape/ShapeEditEpoch.h"

namespace korvel {

// A new object has type 0 (point), no points and ring type 0. ShapeType put
// accepts 0 to 3 and 9 and ignores anything else. Indices outside the
// points are ignored by Point putref and RemovePoint; Point get answers
// E_INVALIDARG for them, as Insert does for an index below 0 or above Count.
class CPointsObj final : public CDispatchObject<CPointsObj, IPoints> {
public:
    static constexpr const CLSID& kClassId = CLSID_points;
    static constexpr bool kSupportsErrorInfo = true;

    CPointsObj() = default;

    HRESULT get_Extent(IRectangle** pVal) override;
    HRESULT get_Count(int32_t* pVal) override;
    HRESULT get_ShapeType(eShapeType* pVal) override;
    HRESULT put_ShapeType(eShapeType newVal) override;
    HRESULT get_Point(int32_t Index, IPoint** pVal) override;
    HRESULT putref_Point(int32_t Index, IPoint* Point) override;
    HRESULT AddPoint(double X, double Y) override;
    HRESULT RemovePoint(int32_t Index) override;
    HRESULT Clear() override;
    HRESULT Intersects(IDispatch* Shape, VARIANT_BOOL* pVal) override;
    // Strict for points on the outline of a ring.
    HRESULT Contains(IDispatch* Shape, VARIANT_BOOL* pVal) override;
    HRESULT Clone(IPoints** pVal) override;
    // Signed: positive for a clockwise ring of type 2; 0 for other types.
    HRESULT get_Area(double* pVal) override;
    HRESULT get_Length(double* pVal) override;
    // E_INVALIDARG, with no Point, when there is no centroid.
    HRESULT get_Centroid(IPoint** pVal) override;
    // A new multipoint (type 3) of the crossings; null when there are none
    // or the argument is no shape.
    HRESULT GetCrossings(IDispatch* Shape, IPoints** pVal) override;
    // The nearest point on the points taken as a polyline; null with fewer
    // than two points.
    HRESULT FindNearestPoint(IPoint* Point, IPoint** pVal) override;
    HRESULT Insert(int32_t Index, IPoint* Point) override;

    // IID_IShape: the storage itself, counted on this object.
    bool QueryPrivateInterface(REFIID riid, void** object);

    // The storage, for the Shape object that holds this one as a part.
    [[nodiscard]] COnePartShape& Storage() { return shape_; }

    // Counts the object's edits in the shape edit epoch from now on (a store
    // keeps it by reference).
    void WatchEdits() { editWatch_.Watch(); }

private:
    CShapeEditWatch editWatch_;
    COnePartShape shape_{ShapeKind::Point, this};
};

// For the class table: a new points object with one reference, or null.
IDispatch* CreatePointsObject();
// A new points object of `kind` holding a copy of `count` points and the
// ring type, with one reference; null when memory ran out.
CPointsObj* NewPointsObject(int kind, const CPointFloat64* points, int count, int ringType);
// The crossings of `shape` with the shape behind `argument` as a new
// multipoint points object, or null (none, or no shape).
IPoints* CrossingsObject(IShape* shape, IDispatch* argument);
// A new Point at the nearest point of `shape` to the Point `point`, or null
// when the shape has no segment. Fails only when `point` cannot be read.
HRESULT NearestPointObject(IShape* shape, IPoint* point, IPoint** result);

}  // namespace korvel

#endif
