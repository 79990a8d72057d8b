// What the Map tests share: objects made through CreateUtil as a host makes
// them, calls by name through IDispatch, the bytes of an Image, and a
// device context over the test's own pixels made with the public drawing
// functions.
#ifndef KORVEL_TESTS_MAP_OBJECT_MAPTESTSUPPORT_H
#define KORVEL_TESTS_MAP_OBJECT_MAPTESTSUPPORT_H

#include <gtest/gtest.h>

#include <korvel/hostdc.h>
#include <korvel/korvel.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "geometry/DRect.h"
#include "platform/comrt/BStr.h"
#include "platform/comrt/ComPtr.h"
#include "platform/comrt/WideString.h"

namespace korvel::test {

template <class T>
ComPtr<T> Create(const CLSID& clsid, const IID& iid) {
    IUnknown* object = nullptr;
    EXPECT_EQ(CreateUtil(&clsid, &object), 1);
    if (!object) return {};
    T* typed = nullptr;
    EXPECT_EQ(object->QueryInterface(iid, reinterpret_cast<void**>(&typed)), S_OK);
    object->Release();
    return ComPtr<T>::Adopt(typed);
}

inline BStr BStrOf(const std::u16string& text) { return BStr(std::u16string_view(text)); }

inline ComPtr<ICMap> NewMap() { return Create<ICMap>(CLSID_Map, IID_ICMap); }

// Adds the file at `path` as a layer, passing the path as a host does (a
// BSTR VARIANT); true when the Map took it. AddLayer itself is expected to
// answer S_OK either way.
inline bool AddLayerByPath(ICMap* map, const std::u16string& path) {
    BStr text = BStrOf(path);
    VARIANT source;
    VariantInit(&source);
    source.vt = VT_BSTR;
    source.bstrVal = text.get();
    VARIANT_BOOL added = VARIANT_FALSE;
    EXPECT_EQ(map->AddLayer(source, &added), S_OK);
    return added == VARIANT_TRUE;
}

inline ComPtr<IPoint> NewPoint(double x, double y) {
    ComPtr<IPoint> p = Create<IPoint>(CLSID_Point, IID_IPoint);
    p->put_X(x);
    p->put_Y(y);
    return p;
}

// Left, top, right, bottom as IRectangle has them.
inline ComPtr<IRectangle> NewRectangle(double left, double top, double right, double bottom) {
    ComPtr<IRectangle> r = Create<IRectangle>(CLSID_MyRectangle, IID_IRectangle);
    r->put_Left(left);
    r->put_Top(top);
    r->put_Right(right);
    r->put_Bottom(bottom);
    return r;
}

inline DRect ReadRect(IRectangle* r) {
    DRect out;
    r->get_Left(&out.xmin);
    r->get_Top(&out.ymax);
    r->get_Right(&out.xmax);
    r->get_Bottom(&out.ymin);
    return out;
}

inline DRect Extent(ICMap* map) {
    ComPtr<IRectangle> r;
    EXPECT_EQ(map->get_Extent(r.put()), S_OK);
    return r ? ReadRect(r.get()) : DRect();
}

inline double Scale(ICMap* map) {
    double s = -1;
    EXPECT_EQ(map->get_MapScale(&s), S_OK);
    return s;
}

// The bytes of a VT_ARRAY | VT_UI1 VARIANT; empty for anything else.
inline std::vector<uint8_t> BytesOf(const VARIANT& v) {
    if (v.vt != (VT_ARRAY | VT_UI1) || !v.parray) return {};
    LONG lower = 0, upper = -1;
    SafeArrayGetLBound(v.parray, 1, &lower);
    SafeArrayGetUBound(v.parray, 1, &upper);
    void* data = nullptr;
    if (FAILED(SafeArrayAccessData(v.parray, &data))) return {};
    std::vector<uint8_t> bytes(static_cast<const uint8_t*>(data),
                               static_cast<const uint8_t*>(data) + (upper - lower + 1));
    SafeArrayUnaccessData(v.parray);
    return bytes;
}

inline std::vector<uint8_t> ImageBytes(ICMap* map) {
    VARIANT v;
    VariantInit(&v);
    EXPECT_EQ(map->get_Image(&v), S_OK);
    std::vector<uint8_t> bytes = BytesOf(v);
    VariantClear(&v);
    return bytes;
}

// A 24-bit bottom-up section selected into a memory DC, as a host makes
// one; pixels read as 0xRRGGBB with y from the top.
class HostBitmap {
public:
    HostBitmap(int width, int height) : width_(width), height_(height) {
        BITMAPINFO info{};
        info.bmiHeader = {sizeof(BITMAPINFOHEADER), width, height, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
        dc_ = CreateCompatibleDC(nullptr);
        section_ = CreateDIBSection(dc_, &info, DIB_RGB_COLORS, &bits_, nullptr, 0);
        previous_ = SelectObject(dc_, section_);
    }
    ~HostBitmap() {
        SelectObject(dc_, previous_);
        DeleteObject(section_);
        DeleteDC(dc_);
    }
    HostBitmap(const HostBitmap&) = delete;
    HostBitmap& operator=(const HostBitmap&) = delete;

    bool Valid() const { return dc_ && section_ && bits_ && previous_; }
    intptr_t Handle() const { return reinterpret_cast<intptr_t>(dc_); }
    uint32_t At(int x, int y) const {
        GdiFlush();
        const size_t stride = (static_cast<size_t>(width_) * 3 + 3) & ~size_t{3};
        const uint8_t* p = static_cast<const uint8_t*>(bits_) + (height_ - 1 - y) * stride + x * 3;
        return (uint32_t{p[2]} << 16) | (uint32_t{p[1]} << 8) | p[0];
    }

private:
    int width_;
    int height_;
    HDC dc_ = nullptr;
    HBITMAP section_ = nullptr;
    HGDIOBJ previous_ = nullptr;
    void* bits_ = nullptr;
};

// 0x00BBGGRR as the decoders give colours, 0xRRGGBB.
constexpr uint32_t ToRgb(uint32_t colorref) {
    return ((colorref & 0xFF) << 16) | (colorref & 0xFF00) | ((colorref >> 16) & 0xFF);
}

inline VARIANT I4(int32_t value) {
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_I4;
    v.lVal = value;
    return v;
}

inline VARIANT R8(double value) {
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_R8;
    v.dblVal = value;
    return v;
}

// Borrows `object`: no reference is taken, so the VARIANT is not cleared.
// An optional argument the caller left out.
inline VARIANT Missing() {
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_ERROR;
    v.scode = DISP_E_PARAMNOTFOUND;
    return v;
}

inline VARIANT Dispatch(IDispatch* object) {
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_DISPATCH;
    v.pdispVal = object;
    return v;
}

inline VARIANT Bool(bool value) {
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_BOOL;
    v.boolVal = value ? VARIANT_TRUE : VARIANT_FALSE;
    return v;
}

// Calls by name, as a script host does.
class ByName {
public:
    explicit ByName(IDispatch* object) : object_(object) {}

    DISPID Id(const char16_t* name) {
        std::u16string text(name);
        LPOLESTR names[] = {text.data()};
        DISPID id = DISPID_UNKNOWN;
        EXPECT_EQ(object_->GetIDsOfNames(IID_NULL, names, 1, LOCALE_USER_DEFAULT, &id), S_OK) << ToUtf8(name);
        return id;
    }
    // Arguments in their natural order; `result` is initialised here.
    HRESULT Call(const char16_t* name, WORD flags, std::vector<VARIANT> args, VARIANT* result) {
        std::reverse(args.begin(), args.end());
        DISPID put = DISPID_PROPERTYPUT;
        const bool isPut = flags == DISPATCH_PROPERTYPUT || flags == DISPATCH_PROPERTYPUTREF;
        DISPPARAMS params{args.data(), isPut ? &put : nullptr, UINT(args.size()), isPut ? 1u : 0u};
        if (result) VariantInit(result);
        return object_->Invoke(Id(name), IID_NULL, LOCALE_USER_DEFAULT, flags, &params, result, nullptr, nullptr);
    }
    HRESULT Put(const char16_t* name, VARIANT value) { return Call(name, DISPATCH_PROPERTYPUT, {value}, nullptr); }
    // The property as a double (VARIANT_BOOL true reads -1).
    double GetNumber(const char16_t* name) {
        VARIANT v;
        EXPECT_EQ(Call(name, DISPATCH_PROPERTYGET, {}, &v), S_OK) << ToUtf8(name);
        VARIANT d;
        VariantInit(&d);
        EXPECT_EQ(VariantChangeType(&d, &v, 0, VT_R8), S_OK) << ToUtf8(name);
        VariantClear(&v);
        return d.dblVal;
    }

private:
    IDispatch* object_;
};

}  // namespace korvel::test

#endif
