// A host built against an installed Korvel: links libkorvel directly (found
// through pkg-config or find_package), makes a Point and a Map, calls one
// member through the vtable and one by name through IDispatch, and encodes
// the Map's picture. Exits 0 when all of that works.
#include <korvel/korvel.h>

#include <cstdio>

int main() {
    IUnknown* unknown = nullptr;
    if (!CreateUtil(&CLSID_Point, &unknown) || !unknown) {
        std::fprintf(stderr, "host: no Point\n");
        return 1;
    }
    IPoint* point = nullptr;
    unknown->QueryInterface(IID_IPoint, reinterpret_cast<void**>(&point));
    unknown->Release();
    if (!point) return 1;
    point->put_X(12.5);

    // Y by name, as a script host would set it.
    OLECHAR name[] = u"Y";
    LPOLESTR names[] = {name};
    DISPID id = 0;
    VARIANT value;
    VariantInit(&value);
    value.vt = VT_R8;
    value.dblVal = -3.25;
    DISPID putId = DISPID_PROPERTYPUT;
    DISPPARAMS params{&value, &putId, 1, 1};
    if (point->GetIDsOfNames(IID_NULL, names, 1, 0, &id) != S_OK ||
        point->Invoke(id, IID_NULL, 0, DISPATCH_PROPERTYPUT, &params, nullptr, nullptr, nullptr) != S_OK) {
        std::fprintf(stderr, "host: Y could not be set by name\n");
        point->Release();
        return 1;
    }
    double x = 0, y = 0;
    point->get_X(&x);
    point->get_Y(&y);
    point->Release();
    if (x != 12.5 || y != -3.25) return 1;

    IUnknown* mapUnknown = nullptr;
    ICMap* map = nullptr;
    if (!CreateUtil(&CLSID_Map, &mapUnknown) || !mapUnknown) return 1;
    mapUnknown->QueryInterface(IID_ICMap, reinterpret_cast<void**>(&map));
    mapUnknown->Release();
    if (!map) return 1;
    map->put_Width(64);
    map->put_Height(48);
    map->put_ImageFormat(mcPNG);
    VARIANT image;
    VariantInit(&image);
    const HRESULT hr = map->get_Image(&image);
    map->Release();
    if (hr != S_OK || image.vt != (VT_ARRAY | VT_UI1)) {
        std::fprintf(stderr, "host: no picture\n");
        return 1;
    }
    LONG upper = -1;
    SafeArrayGetUBound(image.parray, 1, &upper);
    VariantClear(&image);
    std::printf("host: point (%g, %g), picture of %d bytes\n", x, y, upper + 1);
    return upper > 0 ? 0 : 1;
}
