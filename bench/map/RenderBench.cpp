// Renders one shapefile into a 1024 x 768 PNG file through the Map, as a
// host does, and prints the fastest of the renders after a warm one, in
// milliseconds per draw (the fastest, because other load on the machine
// only ever adds time), then the minor page faults per draw over all timed
// runs (getrusage):
//
//   korvel_bench_map_render SHAPEFILE OUTPUT.png RUNS SMOOTHING [KIND [VIEWS [index]]]
//
// VIEWS is "full" (the layer's whole extent) or views in map units,
// "xmin,ymin,xmax,ymax" separated by ';': one run draws every view in turn
// (a user panning and zooming) and the time per draw is the run's time
// divided by the number of views. "index" builds the layer's spatial index
// first (Tools.BuildIndex) so that the draws search through it.
//
// KIND is how the layer is styled, on a white background:
//   polygon (default)  fill 0xD0D0D0, outline 0x505050 one pixel wide
//   line               0x505050, one pixel wide
//   points             red circles of 6 pixels with a black outline,
//                      labelled with the field "name" in DejaVu Sans 8 (black)
#include <korvel/korvel.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <sys/resource.h>
#include <vector>

namespace {

BSTR Text(const std::string& text) {
    std::u16string wide(text.begin(), text.end());
    return SysAllocStringLen(wide.data(), static_cast<UINT>(wide.size()));
}

struct View {
    double left, bottom, right, top;
};

std::vector<View> ParseViews(const std::string& text) {
    std::vector<View> views;
    if (text.empty() || text == "full") return views;
    std::stringstream list(text);
    std::string item;
    while (std::getline(list, item, ';')) {
        View v{};
        if (std::sscanf(item.c_str(), "%lf,%lf,%lf,%lf", &v.left, &v.bottom, &v.right, &v.top) == 4) views.push_back(v);
    }
    return views;
}

long MinorFaults() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_minflt;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 5) {
        std::fprintf(stderr, "usage: %s SHAPEFILE OUTPUT.png RUNS SMOOTHING\n", argv[0]);
        return 2;
    }
    const int runs = std::max(1, std::atoi(argv[3]));
    IUnknown* object = nullptr;
    if (!CreateUtil(&CLSID_Map, &object) || !object) return 1;
    ICMap* map = nullptr;
    object->QueryInterface(IID_ICMap, reinterpret_cast<void**>(&map));
    object->Release();
    map->put_Width(1024);
    map->put_Height(768);
    map->put_BackColor(0xFFFFFF);
    map->put_ImageFormat(mcPNG);
    map->put_SmoothingMode(static_cast<eSmoothingMode>(std::atoi(argv[4])));

    const std::vector<View> views = ParseViews(argc > 6 ? argv[6] : "");
    if (argc > 7 && std::string(argv[7]) == "index") {
        IUnknown* toolsObject = nullptr;
        ITools* tools = nullptr;
        if (!CreateUtil(&CLSID_Tools, &toolsObject) || !toolsObject) return 1;
        toolsObject->QueryInterface(IID_ITools, reinterpret_cast<void**>(&tools));
        toolsObject->Release();
        BSTR file = Text(argv[1]);
        VARIANT_BOOL built = VARIANT_FALSE;
        tools->BuildIndex(file, 8, &built);
        SysFreeString(file);
        tools->Release();
        if (!built) {
            std::fprintf(stderr, "no index was built for %s\n", argv[1]);
            return 1;
        }
    }

    VARIANT source;
    VariantInit(&source);
    source.vt = VT_BSTR;
    source.bstrVal = Text(argv[1]);
    VARIANT_BOOL added = VARIANT_FALSE;
    map->AddLayer(source, &added);
    VariantClear(&source);
    if (!added) {
        std::fprintf(stderr, "%s was not added\n", argv[1]);
        return 1;
    }
    VARIANT index;
    VariantInit(&index);
    index.vt = VT_I4;
    ICLayer* layer = nullptr;
    map->get_Layer(index, &layer);
    const std::string kind = argc > 5 ? argv[5] : "polygon";
    ISymbol* symbol = nullptr;
    layer->get_Symbol(&symbol);
    if (kind == "points") {
        symbol->put_PointStyle(static_cast<ePointStyle>(0));
        symbol->put_Size(6);
        symbol->put_FillColor(0x0000FF);
        symbol->put_LineColor(0x000000);
        BSTR field = Text("name");
        layer->put_LabelField(field);
        SysFreeString(field);
        layer->put_ShowLabels(VARIANT_TRUE);
        ICFont* font = nullptr;
        layer->get_LabelFont(&font);
        BSTR face = Text("DejaVu Sans");
        font->put_Name(face);
        SysFreeString(face);
        font->put_Size(8);
        font->put_Color(0x000000);
        font->Release();
        map->put_FontQuality(static_cast<eFontQuality>(1));
    } else {
        symbol->put_FillColor(0xD0D0D0);
        symbol->put_LineColor(0x505050);
        symbol->put_Size(1);
    }
    symbol->Release();
    layer->Release();

    IUnknown* rectObject = nullptr;
    IRectangle* rect = nullptr;
    if (!CreateUtil(&CLSID_MyRectangle, &rectObject) || !rectObject) return 1;
    rectObject->QueryInterface(IID_IRectangle, reinterpret_cast<void**>(&rect));
    rectObject->Release();
    BSTR output = Text(argv[2]);
    const size_t draws = std::max<size_t>(1, views.size());
    std::vector<double> times;
    long faults = 0;
    for (int i = 0; i <= runs; ++i) {
        const long faultsBefore = MinorFaults();
        const auto start = std::chrono::steady_clock::now();
        for (size_t v = 0; v < draws; ++v) {
            if (!views.empty()) {
                rect->put_Left(views[v].left);
                rect->put_Right(views[v].right);
                rect->put_Top(views[v].top);
                rect->put_Bottom(views[v].bottom);
                map->putref_Extent(rect);
            }
            VARIANT_BOOL saved = VARIANT_FALSE;
            map->SaveImage(output, &saved);
            if (!saved) return 1;
        }
        const auto end = std::chrono::steady_clock::now();
        if (i > 0) {
            times.push_back(std::chrono::duration<double, std::milli>(end - start).count() / static_cast<double>(draws));
            faults += MinorFaults() - faultsBefore;
        }
    }
    SysFreeString(output);
    rect->Release();
    map->Release();
    std::sort(times.begin(), times.end());
    std::printf("%.2f %.1f\n", times.front(), static_cast<double>(faults) / static_cast<double>(runs * draws));
    return 0;
}
