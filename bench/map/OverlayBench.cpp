// Renders queued shapes or callouts into a 1024 x 768 PNG file through the
// Map, as a host does, and prints the median milliseconds of the renders
// after a warm one:
//
//   korvel_bench_map_overlays shapes   SHAPES.txt   OUTPUT.png RUNS SMOOTHING
//   korvel_bench_map_overlays callouts CALLOUTS.txt OUTPUT.png RUNS SMOOTHING
//   korvel_bench_map_overlays labels   CALLOUTS.txt OUTPUT.png RUNS SMOOTHING
//
// SHAPES.txt: one polygon per line, "x1 y1 x2 y2 ..." in map units; the
// view is (0, 0) to (1024, 768), so map units are pixels. The queue is
// emptied by every render, so each render queues the shapes again (the
// Shape objects are made once). Styling: fill 0xD0D0D0, outline 0x505050
// one pixel wide, white background.
//
// CALLOUTS.txt: one callout per line, "x y text"; 12-pixel DejaVu Sans,
// white boxes outlined in 0x505050. Callouts stay between renders. In the
// labels scene the same texts are queued as labels of their points before
// every render (each placed on its own, overlaps allowed).
#include <korvel/korvel.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

BSTR Text(const std::string& text) {
    std::u16string wide(text.begin(), text.end());
    return SysAllocStringLen(wide.data(), static_cast<UINT>(wide.size()));
}

template <class T>
T* New(const CLSID& clsid, const IID& iid) {
    IUnknown* object = nullptr;
    if (!CreateUtil(&clsid, &object) || !object) return nullptr;
    T* typed = nullptr;
    object->QueryInterface(iid, reinterpret_cast<void**>(&typed));
    object->Release();
    return typed;
}

std::vector<ICShape*> ReadShapes(const char* path) {
    std::vector<ICShape*> shapes;
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream values(line);
        IPoints* ring = New<IPoints>(CLSID_points, IID_IPoints);
        double x = 0, y = 0;
        while (values >> x >> y) ring->AddPoint(x, y);
        ICShape* shape = New<ICShape>(CLSID_Shape, IID_ICShape);
        VARIANT_BOOL added = VARIANT_FALSE;
        ring->put_ShapeType(mcPolygonShape);
        shape->AddPart(ring, &added);
        shape->put_ShapeType(mcPolygonShape);
        ring->Release();
        shapes.push_back(shape);
    }
    return shapes;
}

struct SLabelItem {
    IPoint* point;
    BSTR text;
};

std::vector<SLabelItem> ReadLabels(const char* path) {
    std::vector<SLabelItem> labels;
    std::ifstream in(path);
    double x = 0, y = 0;
    std::string text;
    while (in >> x >> y && std::getline(in >> std::ws, text)) {
        IPoint* point = New<IPoint>(CLSID_Point, IID_IPoint);
        point->put_X(x);
        point->put_Y(y);
        labels.push_back(SLabelItem{point, Text(text)});
    }
    return labels;
}

void AddCallouts(ICMap* map, const char* path) {
    ICallouts* callouts = nullptr;
    map->get_Callouts(&callouts);
    std::ifstream in(path);
    double x = 0, y = 0;
    std::string text;
    BSTR face = Text("DejaVu Sans");
    while (in >> x >> y && std::getline(in >> std::ws, text)) {
        ICallout* callout = nullptr;
        callouts->Add(&callout);
        callout->put_X(x);
        callout->put_Y(y);
        BSTR value = Text(text);
        callout->put_Text(value);
        SysFreeString(value);
        callout->put_LineColor(0x505050);
        ICFont* font = nullptr;
        callout->get_Font(&font);
        font->put_Name(face);
        font->put_Size(12);
        font->Release();
        callout->Release();
    }
    SysFreeString(face);
    callouts->Release();
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 6) {
        std::fprintf(stderr, "usage: %s shapes|callouts|labels INPUT OUTPUT.png RUNS SMOOTHING\n", argv[0]);
        return 2;
    }
    const std::string mode = argv[1];
    const int runs = std::max(1, std::atoi(argv[4]));
    ICMap* map = New<ICMap>(CLSID_Map, IID_ICMap);
    if (!map) return 1;
    map->put_Width(1024);
    map->put_Height(768);
    map->put_BackColor(0xFFFFFF);
    map->put_ImageFormat(mcPNG);
    map->put_SmoothingMode(static_cast<eSmoothingMode>(std::atoi(argv[5])));
    IRectangle* view = New<IRectangle>(CLSID_MyRectangle, IID_IRectangle);
    view->put_Left(0);
    view->put_Top(768);
    view->put_Right(1024);
    view->put_Bottom(0);
    map->putref_FullExtent(view);
    map->putref_Extent(view);
    view->Release();

    ISymbol* symbol = New<ISymbol>(CLSID_Symbol, IID_ISymbol);
    symbol->put_FillColor(0xD0D0D0);
    symbol->put_LineColor(0x505050);
    symbol->put_Size(1);
    std::vector<ICShape*> shapes;
    std::vector<SLabelItem> labels;
    ICFont* font = New<ICFont>(CLSID_Font, IID_ICFont);
    BSTR face = Text("DejaVu Sans");
    font->put_Name(face);
    font->put_Size(12);
    SysFreeString(face);
    if (mode == "shapes") {
        shapes = ReadShapes(argv[2]);
        if (shapes.empty()) return 1;
    } else if (mode == "labels") {
        labels = ReadLabels(argv[2]);
        if (labels.empty()) return 1;
    } else {
        AddCallouts(map, argv[2]);
    }

    BSTR output = Text(argv[3]);
    std::vector<double> times;
    for (int i = 0; i <= runs; ++i) {
        const auto start = std::chrono::steady_clock::now();
        for (ICShape* shape : shapes) map->DrawShape(shape, symbol);
        for (const SLabelItem& label : labels) map->DrawLabel(label.text, label.point, font);
        VARIANT_BOOL saved = VARIANT_FALSE;
        map->SaveImage(output, &saved);
        const auto end = std::chrono::steady_clock::now();
        if (!saved) return 1;
        if (i > 0) times.push_back(std::chrono::duration<double, std::milli>(end - start).count());
    }
    SysFreeString(output);
    for (ICShape* shape : shapes) shape->Release();
    for (const SLabelItem& label : labels) {
        label.point->Release();
        SysFreeString(label.text);
    }
    font->Release();
    symbol->Release();
    map->Release();
    std::sort(times.begin(), times.end());
    std::printf("%.2f\n", times[times.size() / 2]);
    return 0;
}
