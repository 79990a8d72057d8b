// Renders one shapefile into a 1024 x 768 PNG file through the Map, as a
// host does, and prints the fastest of the renders after a warm one, in
// milliseconds (the fastest, because other load on the machine only ever
// adds time):
//
//   korvel_bench_map_render SHAPEFILE OUTPUT.png RUNS SMOOTHING [KIND]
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
#include <string>
#include <vector>

namespace {

BSTR Text(const std::string& text) {
    std::u16string wide(text.begin(), text.end());
    return SysAllocStringLen(wide.data(), static_cast<UINT>(wide.size()));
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

    BSTR output = Text(argv[2]);
    std::vector<double> times;
    for (int i = 0; i <= runs; ++i) {
        const auto start = std::chrono::steady_clock::now();
        VARIANT_BOOL saved = VARIANT_FALSE;
        map->SaveImage(output, &saved);
        const auto end = std::chrono::steady_clock::now();
        if (!saved) return 1;
        if (i > 0) times.push_back(std::chrono::duration<double, std::milli>(end - start).count());
    }
    SysFreeString(output);
    map->Release();
    std::sort(times.begin(), times.end());
    std::printf("%.2f\n", times.front());
    return 0;
}
