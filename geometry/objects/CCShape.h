// The Shape automation object: any geometry, either a list of parts (points
// objects) built by the host, or an internal shape attached as it came from
// a data source, a blob, WKT or GEOS.
#ifndef KORVEL_GEOMETRY_OBJECTS_CCSHAPE_H
#define KORVEL_GEOMETRY_OBJECTS_CCSHAPE_H

#include <korvel/korvel.h>

#include <vector>

#include "KorvelDispatch.h"
#include "geometry/IShape.h"
#include "geometry/objects/ShapeObjectServices.h"
#include "platform/comrt/ComObject.h"
#include "platform/comrt/ComPtr.h"
#include "geometry/shape/ShapeEditEpoch.h"

namespace korvel {

// While a shape is attached it is the geometry and the parts are unused;
// any member that edits the parts (ShapeType put, Part get and putref,
// AddPart, RemovePart) first turns it into parts of its own (copies, of the
// Shape's type). Parts are shared with the host, not copied: editing a
// points object handed in or out edits the Shape. A new Shape has type 0,
// no parts and the empty extent.
class CCShape final : public CDispatchObject<CCShape, ICShape> {
public:
    static constexpr const CLSID& kClassId = CLSID_Shape;

    CCShape() = default;

    HRESULT get_ShapeType(eShapeType* pVal) override;
    // 0 to 3 and 9; anything else is ignored.
    HRESULT put_ShapeType(eShapeType newVal) override;
    HRESULT get_PointCount(int32_t* pVal) override;
    HRESULT get_PartCount(int32_t* pVal) override;
    HRESULT get_Extent(IRectangle** pVal) override;
    // The part itself; E_INVALIDARG outside the parts.
    HRESULT get_Part(int32_t Part, IPoints** pVal) override;
    // E_INVALIDARG for null, a foreign points object, or an index outside
    // the parts.
    HRESULT putref_Part(int32_t Part, IPoints* points) override;
    HRESULT AddPart(IPoints* points, VARIANT_BOOL* pVal) override;
    HRESULT RemovePart(int32_t Part) override;
    // Drops the parts and any attached shape; the type stays.
    HRESULT Clear() override;
    HRESULT Contains(IDispatch* Shape, VARIANT_BOOL* pVal) override;
    HRESULT Intersects(IDispatch* Shape, VARIANT_BOOL* pVal) override;
    // Independent copies of the parts, with the same type.
    HRESULT Clone(ICShape** pVal) override;
    // An empty VARIANT when the shape cannot be encoded.
    HRESULT get_ShapeData(VARIANT* pVal) override;
    // A blob that cannot be read changes nothing and still answers S_OK.
    HRESULT put_ShapeData(VARIANT newVal) override;
    // 361 points counter-clockwise from the bottom, one degree apart.
    HRESULT MakeCircle(double X, double Y, double radius) override;
    HRESULT MakeRectangle(double Left, double Top, double Right, double Bottom) override;
    HRESULT get_Area(double* pVal) override;
    HRESULT get_Length(double* pVal) override;
    // E_OUTOFMEMORY, with no Point, when there is no centroid.
    HRESULT get_Centroid(IPoint** pVal) override;
    HRESULT GetCrossings(IDispatch* Shape, IPoints** pVal) override;
    // The point at an index counted over all parts; E_INVALIDARG when there
    // is none. The out-parameter may be null (the index is only checked).
    HRESULT GetPoint(int32_t nIndex, IPoint** pVal) override;
    HRESULT FindNearestPoint(IPoint* Point, IPoint** pVal) override;
    HRESULT get_WkbData(VARIANT* pVal) override;
    HRESULT put_WkbData(VARIANT newVal) override;
    // Where the shape's label would go; null when there is no room.
    HRESULT get_LabelPoint(IPoint** pVal) override;
    // The GEOS members answer a new Shape with the result attached, or
    // E_OUTOFMEMORY when GEOS gives nothing (an empty or mixed result too).
    HRESULT Buffer(double distance, ICShape** pVal) override;
    HRESULT Intersect(IDispatch* Shape, ICShape** pVal) override;
    HRESULT Union(IDispatch* Shape, ICShape** pVal) override;
    HRESULT Difference(IDispatch* Shape, ICShape** pVal) override;
    HRESULT ConvexHull(ICShape** pVal) override;
    // Attaches the argument's geometry by reference, not a copy.
    HRESULT Import(IDispatch* Shape) override;
    // Left and Top are the centre, Width and Height the radii; at most 360
    // points plus the closing one. Radii that are not positive numbers clear
    // the Shape and answer E_INVALIDARG.
    HRESULT MakeEllipse(double Left, double Top, double Width, double Height) override;
    HRESULT get_WktData(BSTR* pVal) override;
    HRESULT put_WktData(BSTR newVal) override;

    // IID_IShape: the effective shape with one reference.
    bool QueryPrivateInterface(REFIID riid, void** object);

    // Attaches `shape` (counted; the previous one is released) and takes its
    // type. Null detaches.
    void SetInternalShape(IShape* shape);
    // The attached shape, else the shape over the parts; no reference added.
    [[nodiscard]] IShape* GetInternalShape();

    // Counts the edits of the Shape and of its parts in the shape edit epoch
    // from now on (a store keeps it by reference); parts added later are
    // counted too.
    void WatchEdits();

private:
    friend ICShape* MakeShapeObject(IShape* shape);

    struct Part {
        ComPtr<IPoints> object;
        // The part's storage, counted on the part.
        ComPtr<IShape> shape;
    };

    // The IShape over the parts, counted on the Shape.
    class PartsView final : public IShape {
    public:
        explicit PartsView(CCShape* owner) : owner_(owner) {}
        HRESULT QueryInterface(REFIID, void** object) override;
        ULONG AddRef() override;
        ULONG Release() override;
        int GetShapeType() override;
        int GetExtent(DRect* extent) override;
        int GetCenter(CPointFloat64* center) override;
        int GetPartCount() override;
        int GetPartPointCount(int part, int* count) override;
        int GetPointCount(int* count) override;
        const CPointFloat64* GetPartPoints(int part) override;
        int GetPoints(int first, CPointFloat64* buffer, int maximum, int* copied) override;
        int SetExtent(const DRect& extent) override;
        int GetPartRingType(int part) override;

    private:
        IShape* PartShape(int part);
        CCShape* owner_;
    };

    // Turns an attached shape into parts; false (no parts left) when memory
    // ran out.
    bool DetachIntoParts();
    // Parts from `firstNew` on are new (all of them by default).
    void PartsChanged(size_t firstNew = 0);
    void WatchParts(size_t first);
    HRESULT Relate(IDispatch* argument, ShapeRelation relation, VARIANT_BOOL* result);
    HRESULT AppendPart(IPoints* points);
    void ReplaceWith(std::vector<Part> parts, int type);
    template <class Operation>
    HRESULT Overlay(IDispatch* argument, ICShape** result, Operation operation);

    CShapeEditWatch editWatch_;
    std::vector<Part> parts_;
    ComPtr<IShape> attached_;
    int type_ = ShapeKind::Point;
    // Bounds set through the view's SetExtent, kept until the parts change.
    DRect setExtent_;
    PartsView view_{this};
    // The search region of Contains and Intersects, kept until the geometry
    // changes.
    CShapeRegionCache regionCache_;
};

// For the class table: a new Shape with one reference, or null.
IDispatch* CreateShapeObject();
// A new Shape whose parts are copies of `shape`'s, with one reference, or
// null when memory ran out. For shapes handed to a host as its own.
ICShape* MakeShapeObject(IShape* shape);
// A new Shape with `shape` attached by reference, or null.
ICShape* WrapShapeObject(IShape* shape);

}  // namespace korvel

#endif
