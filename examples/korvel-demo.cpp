// A host program: loads libkorvel.so.1 at run time, reaches the factory
// through dlsym and reports what the library offers.
//
//   korvel-demo PATH/TO/libkorvel.so.1 OUTPUT-FOLDER
#include <korvel/korvel.h>

#include <dlfcn.h>

#include <cstdio>
#include <string>

namespace {

struct Library {
    decltype(&CreateUtil) createUtil = nullptr;
    decltype(&InitUtil) initUtil = nullptr;
    decltype(&LatLongToDouble) latLongToDouble = nullptr;
    decltype(&SysFreeString) sysFreeString = nullptr;
};

template <class F>
bool Bind(void* handle, const char* name, F& target) {
    target = reinterpret_cast<F>(dlsym(handle, name));
    if (!target) std::fprintf(stderr, "korvel-demo: %s is not exported\n", name);
    return target != nullptr;
}

struct NamedClass {
    const char* name;
    const CLSID& clsid;
};

const NamedClass kClasses[] = {
    {"Map", CLSID_Map}, {"MyRectangle", CLSID_MyRectangle}, {"Symbol", CLSID_Symbol},
    {"CoordSystem", CLSID_CoordSystem}, {"DynamicLayer", CLSID_DynamicLayer},
    {"DynamicPoints", CLSID_DynamicPoints}, {"Font", CLSID_Font}, {"Legend", CLSID_Legend},
    {"Network", CLSID_Network}, {"points", CLSID_points}, {"Point", CLSID_Point}, {"Shape", CLSID_Shape},
    {"Tools", CLSID_Tools}, {"Callout", CLSID_Callout}, {"Callouts", CLSID_Callouts},
    {"Statistics", CLSID_Statistics}, {"Feature", CLSID_Feature}, {"FeatureRenderer", CLSID_FeatureRenderer},
    {"Layer", CLSID_Layer}, {"NetworkBuilder", CLSID_NetworkBuilder}, {"Recordset", CLSID_Recordset},
    {"Route", CLSID_Route}, {"CChartRenderer", CLSID_CChartRenderer}, {"WmsLayer", CLSID_WmsLayer},
    {"CTileLayer", CLSID_CTileLayer}, {"CTurnRestrictions", CLSID_CTurnRestrictions},
    {"dataSource", CLSID_dataSource},
};

}  // namespace

int main(int argc, char** argv) {
    const char* path = argc > 1 ? argv[1] : "libkorvel.so.1";
    void* handle = dlopen(path, RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        std::fprintf(stderr, "korvel-demo: %s\n", dlerror());
        return 1;
    }
    Library lib;
    if (!Bind(handle, "CreateUtil", lib.createUtil) || !Bind(handle, "InitUtil", lib.initUtil) ||
        !Bind(handle, "LatLongToDouble", lib.latLongToDouble) || !Bind(handle, "SysFreeString", lib.sysFreeString))
        return 1;

    std::printf("Korvel loaded from %s; InitUtil() = %d\n", path, lib.initUtil());

    int available = 0;
    std::printf("Classes:\n");
    for (const NamedClass& cls : kClasses) {
        IUnknown* object = nullptr;
        const int known = lib.createUtil(&cls.clsid, &object);
        std::printf("  %-18s %s\n", cls.name, known ? (object ? "available" : "out of memory") : "not yet built");
        if (object) {
            ++available;
            object->Release();
        }
    }
    std::printf("%d of %zu classes available\n", available, sizeof(kClasses) / sizeof(kClasses[0]));

    const char* samples[] = {"45 30 0 N", "122\xC2\xB0" "15'30 W", "-73.5", "10.5S"};
    std::printf("LatLongToDouble:\n");
    for (const char* text : samples) std::printf("  %-14s -> %.7f\n", text, lib.latLongToDouble(text));
    return 0;
}
