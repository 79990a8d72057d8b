// Making objects through the factory, reading error info, and calling
// members by name, for the geometry object tests.
#ifndef KORVEL_TESTS_GEOMETRY_SUPPORT_OBJECTTESTSUPPORT_H
#define KORVEL_TESTS_GEOMETRY_SUPPORT_OBJECTTESTSUPPORT_H

#include <korvel/korvel.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "geometry/objects/ObjectConversions.h"
#include "platform/comrt/ComPtr.h"

namespace korvel::testsupport {

// Creates objects through CreateUtil and calls them either through their interfaces or by member
// name, as a script would. Create adopts the reference it is given, so that it is not counted
// twice, and then queries for the wanted interface. The VARIANT helpers make the arguments for
// CallByName, while Coordinates and ErrorReported turn results into plain values that a test can
// compare.
template <class T>
ComPtr<T> Create(const CLSID& clsid, const IID& iid) {
    IUnknown* object = nullptr;
    EXPECT_EQ(CreateUtil(&clsid, &object), 1);
    return ComPtr<IUnknown>::Adopt(object).query<T>(iid);
}

inline ComPtr<IPoint> NewPointAt(double x, double y) {
    auto point = Create<IPoint>(CLSID_Point, IID_IPoint);
    point->put_X(x);
    point->put_Y(y);
    return point;
}

inline CPointFloat64 Coordinates(IPoint* point) {
    // A null point comes back as NaN, which equals nothing, so it cannot pass for a real
    // coordinate.
    CPointFloat64 p{NAN, NAN};
    if (point) { EXPECT_EQ(GetPointFromIPoint(point, &p), S_OK); }
    return p;
}

// "source: description" of the thread's error info, cleared by reading.
inline std::u16string ErrorReported() {
    IErrorInfo* info = nullptr;
    // With no error pending the call returns S_FALSE, which is a success code, hence the
    // comparison with S_OK.
    if (GetErrorInfo(0, &info) != S_OK || !info) return u"<none>";
    BSTR text = nullptr;
    BSTR source = nullptr;
    info->GetDescription(&text);
    info->GetSource(&source);
    // A string can be null, and building a u16string from null is undefined; with both null the
    // result is ": ".
    std::u16string result = std::u16string(source ? source : u"") + u": " + (text ? text : u"");
    SysFreeString(text);
    SysFreeString(source);
    info->Release();
    return result;
}

// A dispatch object that hands out no shape.
struct NotAShape final : IDispatch {
    HRESULT QueryInterface(REFIID, void** o) override {
        *o = nullptr;
        return E_NOINTERFACE;
    }
    // The constant counts mean that references do not control its life; whoever declares the
    // object must keep it alive.
    ULONG AddRef() override { return 1; }
    ULONG Release() override { return 1; }
    HRESULT GetTypeInfoCount(UINT*) override { return E_NOTIMPL; }
    HRESULT GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    HRESULT GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
    HRESULT Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override {
        return E_NOTIMPL;
    }
};

// Members by name, as a script host calls them; arguments in their natural
// order.
inline HRESULT CallByName(IDispatch* object, const char16_t* name, WORD flags, std::vector<VARIANT> args,
                          VARIANT* result) {
    // GetIDsOfNames takes names as pointers to non-const characters, so the text is copied into a
    // writable buffer.
    std::u16string text(name);
    LPOLESTR names[] = {text.data()};
    DISPID id = DISPID_UNKNOWN;
    // An unknown name returns here, before result has been initialised.
    if (HRESULT hr = object->GetIDsOfNames(IID_NULL, names, 1, LOCALE_USER_DEFAULT, &id); FAILED(hr)) return hr;
    // DISPPARAMS holds arguments last to first, so (1, 2, 3) is passed as 3, 2, 1. The vector is a
    // copy, and the caller's order is unchanged.
    std::reverse(args.begin(), args.end());
    DISPID put = DISPID_PROPERTYPUT;
    const bool isPut = flags == DISPATCH_PROPERTYPUT || flags == DISPATCH_PROPERTYPUTREF;
    // A property put must name its new value DISPID_PROPERTYPUT. Named arguments come first in the
    // array: {2, 5} for Item(2) = 5 is reversed to {5, 2}, so the one name covers the 5.
    DISPPARAMS params{args.data(), isPut ? &put : nullptr, UINT(args.size()), isPut ? 1u : 0u};
    // Sets the result to empty without freeing what it held, so the caller must clear an earlier
    // value first.
    if (result) VariantInit(result);
    return object->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, flags, &params, result, nullptr, nullptr);
}

inline VARIANT DoubleArg(double d) {
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_R8;
    v.dblVal = d;
    return v;
}

inline VARIANT LongArg(int32_t n) {
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_I4;
    v.lVal = n;
    return v;
}

inline VARIANT ObjectArg(IDispatch* d) {
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_DISPATCH;
    // Borrowed without AddRef: the object must outlive the call, and clearing this VARIANT would
    // release a reference that it does not own.
    v.pdispVal = d;
    return v;
}

}  // namespace korvel::testsupport

#endif
