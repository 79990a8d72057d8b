// Stand-ins for the geometry automation objects a search takes as
// arguments: a Point, a MyRectangle, and a shape object handing out its
// internal shape. Each answers only what the searches ask of it.
#ifndef KORVEL_TESTS_DATASOURCES_SUPPORT_AUTOMATIONFAKES_H
#define KORVEL_TESTS_DATASOURCES_SUPPORT_AUTOMATIONFAKES_H

#include <korvel/korvel.h>

#include "geometry/IShape.h"
#include "platform/comrt/ComPtr.h"

#include <atomic>

namespace korvel::testsupport {

// Counting, IDispatch stubs and QueryInterface for the object's own
// interface plus, when one is held, the internal shape.
template <class Interface>
class FakeAutomation : public Interface {
public:
    // A null shape is allowed: the points and rectangles below pass one, and it turns off the
    // IID_IShape answer in QueryInterface.
    FakeAutomation(const IID& iid, IShape* shape) : iid_(iid), shape_(shape) {}
    // Virtual because Release deletes through this base class; the derived part and the held shape
    // reference must go with it.
    virtual ~FakeAutomation() = default;

    HRESULT QueryInterface(REFIID riid, void** object) override {
        if (!object) return E_POINTER;
        *object = nullptr;
        // One pointer serves all three ids, since Interface derives from IDispatch and that from
        // IUnknown. Any other id leaves the null stored above, so a failed query never hands back
        // a stale pointer.
        if (riid == IID_IUnknown || riid == IID_IDispatch || riid == iid_) {
            *object = static_cast<Interface*>(this);
            this->AddRef();
            return S_OK;
        }
        // The caller receives the shape itself, not this object, so the reference is added to the
        // shape: the caller's later Release will land there.
        if (riid == IID_IShape && shape_) {
            shape_->AddRef();
            *object = shape_.get();
            return S_OK;
        }
        return E_NOINTERFACE;
    }
    ULONG AddRef() override { return ++refs_; }
    ULONG Release() override {
        // The new count is kept in a local because refs_ no longer exists once the object has
        // deleted itself.
        const ULONG n = --refs_;
        if (n == 0) delete this;
        return n;
    }
    // Late binding is refused throughout, so code under test has to reach these objects through
    // their typed interfaces.
    HRESULT GetTypeInfoCount(UINT*) override { return E_NOTIMPL; }
    HRESULT GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    HRESULT GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
    HRESULT Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override {
        return E_NOTIMPL;
    }

private:
    // Starts at zero, not one: a new object belongs to nobody until its first AddRef. One AddRef
    // and one Release take it 0, 1, 0 and delete it, so these objects must live on the heap.
    std::atomic<ULONG> refs_{0};
    IID iid_;
    ComPtr<IShape> shape_;
};

// A Shape object: an IDispatch whose only other interface is the shape.
class FakeShapeObject final : public FakeAutomation<IDispatch> {
public:
    // Passing IID_IDispatch as the own id adds no further interface to the base's list.
    explicit FakeShapeObject(IShape* shape) : FakeAutomation(IID_IDispatch, shape) {}
};

class FakePoint final : public FakeAutomation<IPoint> {
public:
    FakePoint(double x, double y) : FakeAutomation(IID_IPoint, nullptr), x_(x), y_(y) {}
    // The comma expression stores first and then yields S_OK as the result.
    HRESULT get_X(double* v) override { return *v = x_, S_OK; }
    HRESULT put_X(double v) override { return x_ = v, S_OK; }
    HRESULT get_Y(double* v) override { return *v = y_, S_OK; }
    HRESULT put_Y(double v) override { return y_ = v, S_OK; }
    HRESULT DistanceTo(IDispatch*, double*) override { return E_NOTIMPL; }

private:
    double x_, y_;
};

class FakeRectangle final : public FakeAutomation<IRectangle> {
public:
    // Edges are kept exactly as given, without sorting or checking, so a test can also pass an
    // inverted rectangle.
    FakeRectangle(double left, double top, double right, double bottom)
        : FakeAutomation(IID_IRectangle, nullptr), left_(left), top_(top), right_(right), bottom_(bottom) {}
    HRESULT get_Top(double* v) override { return *v = top_, S_OK; }
    HRESULT put_Top(double v) override { return top_ = v, S_OK; }
    HRESULT get_Left(double* v) override { return *v = left_, S_OK; }
    HRESULT put_Left(double v) override { return left_ = v, S_OK; }
    HRESULT get_Bottom(double* v) override { return *v = bottom_, S_OK; }
    HRESULT put_Bottom(double v) override { return bottom_ = v, S_OK; }
    HRESULT get_Right(double* v) override { return *v = right_, S_OK; }
    HRESULT put_Right(double v) override { return right_ = v, S_OK; }
    // From here on nothing is computed: the width, for instance, is not derived from the edges,
    // and output arguments stay unwritten.
    HRESULT Scale(double) override { return E_NOTIMPL; }
    HRESULT get_Width(double*) override { return E_NOTIMPL; }
    HRESULT get_Height(double*) override { return E_NOTIMPL; }
    HRESULT get_Center(IPoint**) override { return E_NOTIMPL; }
    HRESULT IsPointIn(IPoint*, VARIANT_BOOL*) override { return E_NOTIMPL; }
    HRESULT Inflate(double, double) override { return E_NOTIMPL; }
    HRESULT Deflate(double, double) override { return E_NOTIMPL; }
    HRESULT Union(IPoint*) override { return E_NOTIMPL; }
    HRESULT Offset(double, double) override { return E_NOTIMPL; }
    HRESULT UnionRectangle(IRectangle*) override { return E_NOTIMPL; }
    HRESULT Intersects(IRectangle*, VARIANT_BOOL*) override { return E_NOTIMPL; }

private:
    double left_, top_, right_, bottom_;
};

// The arguments go to the constructor of T, as in MakeFake<FakePoint>(1.0, 2.0).
template <class T, class... Args>
ComPtr<T> MakeFake(Args&&... args) {
    return ComPtr<T>(new T(std::forward<Args>(args)...));
}

}  // namespace korvel::testsupport

#endif
