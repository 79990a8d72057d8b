// The MyRectangle automation object: Left, Top, Right, Bottom in map units,
// which also presents itself as a polygon IShape of its outline.
#ifndef KORVEL_GEOMETRY_OBJECTS_CMYRECTANGLEOBJ_H
#define KORVEL_GEOMETRY_OBJECTS_CMYRECTANGLEOBJ_H

#include <korvel/korvel.h>

#include "KorvelDispatch.h"
#include "geometry/DRect.h"
#include "geometry/shape/CSinglePartOfShape.h"
#include "platform/comrt/ComObject.h"
#include "geometry/shape/ShapeEditEpoch.h"

namespace korvel {

// A new rectangle holds the empty value (Left 1, Top 0, Right 0, Bottom 1).
// Setters store any value without reordering; Scale, Inflate and Deflate
// may leave it empty and nothing corrects that.
class CMyRectangleObj final : public CDispatchObject<CMyRectangleObj, IRectangle> {
public:
    static constexpr const CLSID& kClassId = CLSID_MyRectangle;

    CMyRectangleObj() = default;
    explicit CMyRectangleObj(const DRect& rect) : rect_(rect) {}

    HRESULT get_Top(double* pVal) override;
    HRESULT put_Top(double newVal) override;
    HRESULT get_Left(double* pVal) override;
    HRESULT put_Left(double newVal) override;
    HRESULT get_Bottom(double* pVal) override;
    HRESULT put_Bottom(double newVal) override;
    HRESULT get_Right(double* pVal) override;
    HRESULT put_Right(double newVal) override;
    HRESULT Scale(double Factor) override;
    HRESULT get_Width(double* pVal) override;
    HRESULT get_Height(double* pVal) override;
    HRESULT get_Center(IPoint** pVal) override;
    HRESULT IsPointIn(IPoint* Point, VARIANT_BOOL* pVal) override;
    HRESULT Inflate(double cx, double cy) override;
    HRESULT Deflate(double cx, double cy) override;
    HRESULT Union(IPoint* Point) override;
    HRESULT Offset(double cx, double cy) override;
    HRESULT UnionRectangle(IRectangle* Rectangle) override;
    HRESULT Intersects(IRectangle* rect, VARIANT_BOOL* pVal) override;

    // IID_IShape: the closed five-point ring of the rectangle as it is now
    // (kind 2), counted on this object. Setting the view's extent moves the
    // rectangle too, which is how coordinate transforms move it.
    bool QueryPrivateInterface(REFIID riid, void** object);

    [[nodiscard]] const DRect& Rect() const { return rect_; }

    // Counts the object's edits in the shape edit epoch from now on (a store
    // keeps it by reference).
    void WatchEdits() { editWatch_.Watch(); }

private:
    class RingView final : public CSinglePartOfShape {
    public:
        explicit RingView(CMyRectangleObj* owner) : CSinglePartOfShape(owner), owner_(owner) {}
        int SetExtent(const DRect& extent) override;

    private:
        CMyRectangleObj* owner_;
    };

    CShapeEditWatch editWatch_;
    DRect rect_;
    CPointFloat64 ring_[5];
    RingView view_{this};
};

// For the class table: a new MyRectangle with one reference, or null.
IDispatch* CreateMyRectangleObject();
// A new MyRectangle holding `rect` with one reference, or null when memory
// ran out.
IRectangle* NewRectangleObject(const DRect& rect);

}  // namespace korvel

#endif
