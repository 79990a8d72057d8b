// Points added at run time, as a tracking host has them: adds 1,000,000
// points, renders a 1024 x 768 PNG of the world, moves 10,000 of them,
// renders again and searches 1,000 rectangles, printing the milliseconds
// of each step as CSV (step,ms,detail):
//
//   korvel_bench_dynamic layer|points|geos OUTPUT.png [POINTS]
//
// The first search after the adds builds the rectangle index and is timed
// as a step of its own (first_search); so are a search right after one
// Point of a DynamicLayer was moved in place (search_after_one_move) and
// one after an item was given a new Shape (search_after_one_replace).
//
// layer: a DynamicLayer of Point objects, moved by setting the Points'
// coordinates; points: a DynamicPoints (which has no way to move a point:
// that step is left out); geos: the searches alone, over a GEOS STRtree of
// the same points. Points and rectangles come from the same generator as
// the Mapnik peer in dynamic_peers.py.
#include <korvel/korvel.h>

#include <geos_c.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

constexpr int kMoved = 10000;
constexpr int kSearches = 1000;

// A 64-bit linear congruential generator, repeated in dynamic_peers.py.
struct Generator {
    uint64_t state = 88172645463325252ULL;
    double Next() {
        state = state * 6364136223846793005ULL + 1442695040888963407ULL;
        return static_cast<double>(state >> 11) / 9007199254740992.0;
    }
};

struct Point {
    double x, y;
};

std::vector<Point> MakePoints(int count, Generator& g) {
    std::vector<Point> points(static_cast<size_t>(count));
    for (Point& p : points) {
        p.x = g.Next() * 360.0 - 180.0;
        p.y = g.Next() * 180.0 - 90.0;
    }
    return points;
}

// Rectangles of 1 x 1 degree, as left, top, right, bottom.
struct Box {
    double left, top, right, bottom;
};

std::vector<Box> MakeBoxes(Generator& g) {
    std::vector<Box> boxes(kSearches);
    for (Box& b : boxes) {
        b.left = g.Next() * 359.0 - 180.0;
        b.bottom = g.Next() * 179.0 - 90.0;
        b.right = b.left + 1.0;
        b.top = b.bottom + 1.0;
    }
    return boxes;
}

using Clock = std::chrono::steady_clock;
double Since(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

template <class T>
T* Make(const CLSID& clsid, const IID& iid) {
    IUnknown* object = nullptr;
    if (!CreateUtil(&clsid, &object) || !object) std::exit(1);
    T* typed = nullptr;
    object->QueryInterface(iid, reinterpret_cast<void**>(&typed));
    object->Release();
    if (!typed) std::exit(1);
    return typed;
}

BSTR Text(const std::string& text) {
    std::u16string wide(text.begin(), text.end());
    return SysAllocStringLen(wide.data(), static_cast<UINT>(wide.size()));
}

ICMap* NewMap(IDispatch* source) {
    ICMap* map = Make<ICMap>(CLSID_Map, IID_ICMap);
    map->put_Width(1024);
    map->put_Height(768);
    map->put_BackColor(0xFFFFFF);
    map->put_ImageFormat(mcPNG);
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_DISPATCH;
    v.pdispVal = source;
    VARIANT_BOOL added = VARIANT_FALSE;
    map->AddLayer(v, &added);
    if (!added) std::exit(1);
    IRectangle* world = Make<IRectangle>(CLSID_MyRectangle, IID_IRectangle);
    world->put_Left(-180);
    world->put_Top(90);
    world->put_Right(180);
    world->put_Bottom(-90);
    map->putref_Extent(world);
    world->Release();
    VARIANT index;
    VariantInit(&index);
    index.vt = VT_I4;
    ICLayer* layer = nullptr;
    map->get_Layer(index, &layer);
    ISymbol* symbol = nullptr;
    layer->get_Symbol(&symbol);
    symbol->put_PointStyle(mcCirclePoint);
    symbol->put_FillColor(0x0000FF);
    symbol->put_LineColor(0x0000FF);
    symbol->put_Size(4);
    symbol->Release();
    layer->Release();
    return map;
}

void Render(ICMap* map, const char* output, const char* step) {
    BSTR path = Text(output);
    const auto start = Clock::now();
    VARIANT_BOOL saved = VARIANT_FALSE;
    map->SaveImage(path, &saved);
    std::printf("%s,%.1f,\n", step, Since(start));
    SysFreeString(path);
    if (!saved) std::exit(1);
}

void Search(ICMap* map, const std::vector<Box>& boxes, IPoint* moved, IDynamicLayer* items) {
    VARIANT index;
    VariantInit(&index);
    index.vt = VT_I4;
    ICLayer* layer = nullptr;
    map->get_Layer(index, &layer);
    IRectangle* rect = Make<IRectangle>(CLSID_MyRectangle, IID_IRectangle);
    int64_t found = 0;
    // The first search after the adds also builds the rectangle index:
    // timed on its own, as the peer's tree building is.
    auto start = Clock::now();
    rect->put_Left(0);
    rect->put_Top(1);
    rect->put_Right(1);
    rect->put_Bottom(0);
    IRecordset* first = nullptr;
    layer->SearchShape(rect, mcIntersect, nullptr, &first);
    if (first) first->Release();
    std::printf("first_search,%.1f,builds the index\n", Since(start));
    start = Clock::now();
    for (const Box& b : boxes) {
        rect->put_Left(b.left);
        rect->put_Top(b.top);
        rect->put_Right(b.right);
        rect->put_Bottom(b.bottom);
        IRecordset* records = nullptr;
        layer->SearchShape(rect, mcIntersect, nullptr, &records);
        if (records) {
            int32_t count = 0;
            records->get_RecordCount(&count);
            // An empty result has no records to count: -1.
            if (count > 0) found += count;
            records->Release();
        }
    }
    std::printf("search,%.1f,%lld found\n", Since(start), static_cast<long long>(found));
    if (moved) {
        // One point moved in place, then one search: the store reads every
        // item's bounds again first.
        moved->put_X(0.5);
        moved->put_Y(0.5);
        start = Clock::now();
        IRecordset* after = nullptr;
        layer->SearchShape(rect, mcIntersect, nullptr, &after);
        if (after) after->Release();
        std::printf("search_after_one_move,%.1f,\n", Since(start));
        // One item given a new Shape instead: the store knows which.
        ICShape* shape = Make<ICShape>(CLSID_Shape, IID_ICShape);
        IPoint* point = Make<IPoint>(CLSID_Point, IID_IPoint);
        point->put_X(0.25);
        point->put_Y(0.25);
        shape->Import(point);
        items->putref_ShapeID(7, shape);
        start = Clock::now();
        layer->SearchShape(rect, mcIntersect, nullptr, &after);
        if (after) after->Release();
        std::printf("search_after_one_replace,%.1f,\n", Since(start));
        point->Release();
        shape->Release();
    }
    rect->Release();
    layer->Release();
}

int RunLayer(const std::vector<Point>& points, const std::vector<Box>& boxes, Generator& g, const char* output) {
    IDynamicLayer* items = Make<IDynamicLayer>(CLSID_DynamicLayer, IID_IDynamicLayer);
    std::vector<IPoint*> objects;
    objects.reserve(points.size());
    VARIANT missing;
    VariantInit(&missing);
    missing.vt = VT_ERROR;
    missing.scode = DISP_E_PARAMNOTFOUND;
    auto start = Clock::now();
    for (const Point& p : points) {
        IPoint* point = Make<IPoint>(CLSID_Point, IID_IPoint);
        point->put_X(p.x);
        point->put_Y(p.y);
        int32_t id = 0;
        items->AddShape(point, nullptr, missing, &id);
        objects.push_back(point);
    }
    std::printf("add,%.1f,\n", Since(start));
    ICMap* map = NewMap(items);
    Render(map, output, "render");
    start = Clock::now();
    for (int i = 0; i < kMoved; ++i) {
        IPoint* point = objects[static_cast<size_t>(g.Next() * static_cast<double>(objects.size()))];
        point->put_X(g.Next() * 360.0 - 180.0);
        point->put_Y(g.Next() * 180.0 - 90.0);
    }
    std::printf("move,%.1f,\n", Since(start));
    Render(map, output, "render_after_move");
    Search(map, boxes, objects.front(), items);
    map->Release();
    for (IPoint* p : objects) p->Release();
    items->Release();
    return 0;
}

int RunPoints(const std::vector<Point>& points, const std::vector<Box>& boxes, const char* output) {
    IDynamicPoints* set = Make<IDynamicPoints>(CLSID_DynamicPoints, IID_IDynamicPoints);
    const auto start = Clock::now();
    for (const Point& p : points) set->AddPoint(p.x, p.y, nullptr, nullptr);
    std::printf("add,%.1f,\n", Since(start));
    ICMap* map = NewMap(set);
    Render(map, output, "render");
    Search(map, boxes, nullptr, nullptr);
    map->Release();
    set->Release();
    return 0;
}

int RunGeos(const std::vector<Point>& points, const std::vector<Box>& boxes) {
    GEOSContextHandle_t h = GEOS_init_r();
    std::vector<GEOSGeometry*> geometries;
    geometries.reserve(points.size());
    auto start = Clock::now();
    GEOSSTRtree* tree = GEOSSTRtree_create_r(h, 10);
    for (const Point& p : points) {
        GEOSGeometry* g = GEOSGeom_createPointFromXY_r(h, p.x, p.y);
        geometries.push_back(g);
        GEOSSTRtree_insert_r(h, tree, g, g);
    }
    // The tree is built at its first query.
    GEOSGeometry* nowhere = GEOSGeom_createPointFromXY_r(h, 1e300, 1e300);
    GEOSSTRtree_query_r(h, tree, nowhere, [](void*, void*) {}, nullptr);
    GEOSGeom_destroy_r(h, nowhere);
    std::printf("add,%.1f,points and tree\n", Since(start));
    int64_t found = 0;
    start = Clock::now();
    for (const Box& b : boxes) {
        GEOSGeometry* box = GEOSGeom_createRectangle_r(h, b.left, b.bottom, b.right, b.top);
        GEOSSTRtree_query_r(
            h, tree, box, [](void*, void* count) { ++*static_cast<int64_t*>(count); }, &found);
        GEOSGeom_destroy_r(h, box);
    }
    std::printf("search,%.1f,%lld found\n", Since(start), static_cast<long long>(found));
    GEOSSTRtree_destroy_r(h, tree);
    for (GEOSGeometry* g : geometries) GEOSGeom_destroy_r(h, g);
    GEOS_finish_r(h);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s layer|points|geos OUTPUT.png [POINTS]\n", argv[0]);
        return 2;
    }
    const int count = argc > 3 ? std::atoi(argv[3]) : 1000000;
    Generator g;
    const std::vector<Point> points = MakePoints(count, g);
    const std::vector<Box> boxes = MakeBoxes(g);
    const std::string mode = argv[1];
    if (mode == "layer") return RunLayer(points, boxes, g, argv[2]);
    if (mode == "points") return RunPoints(points, boxes, argv[2]);
    if (mode == "geos") return RunGeos(points, boxes);
    return 2;
}
