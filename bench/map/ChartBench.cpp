// Renders a polygon shapefile with a chart of three fields at every
// feature into a 1024 x 768 PNG file through the Map, as a host does, and
// prints the median milliseconds of the renders after a warm one:
//
//   korvel_bench_map_charts SHAPEFILE OUTPUT.png RUNS SMOOTHING CHART FIELD...
//
// CHART: "pie" (30 pixels across), "bar" (30 x 30) or "none" (the layer
// alone). Styling: fill 0xD0D0D0, outline 0x505050 one pixel wide, white
// background; chart items red, green and blue with a black outline.
#include <korvel/korvel.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

BSTR Text(const std::string& text) {
    std::u16string wide(text.begin(), text.end());
    return SysAllocStringLen(wide.data(), static_cast<UINT>(wide.size()));
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 6) {
        std::fprintf(stderr, "usage: %s SHAPEFILE OUTPUT.png RUNS SMOOTHING pie|bar|none FIELD...\n", argv[0]);
        return 2;
    }
    const int runs = std::max(1, std::atoi(argv[3]));
    const std::string chart = argv[5];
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
    ISymbol* symbol = nullptr;
    layer->get_Symbol(&symbol);
    symbol->put_FillColor(0xD0D0D0);
    symbol->put_LineColor(0x505050);
    symbol->put_Size(1);
    symbol->Release();
    if (chart != "none") {
        ICChartRenderer* charts = nullptr;
        if (FAILED(layer->get_ChartRenderer(&charts)) || !charts) return 1;
        const OLE_COLOR colours[] = {0x0000FF, 0x00FF00, 0xFF0000};
        for (int i = 6; i < argc; ++i) {
            BSTR field = Text(argv[i]);
            charts->AddItem(field, colours[(i - 6) % 3]);
            SysFreeString(field);
        }
        charts->put_ChartType(chart == "bar" ? mcBar : mcPie);
        charts->put_MinPieSize(30);
        charts->put_MaxPieSize(30);
        charts->put_BarWidth(30);
        charts->put_BarHeight(30);
        charts->put_OutlineColor(0);
        charts->put_OutlineWidth(1);
        charts->Release();
    }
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
    std::printf("%.2f\n", times[times.size() / 2]);
    return 0;
}
