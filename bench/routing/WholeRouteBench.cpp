// korvel_bench_whole_route ROADS.shp PAIRS.txt WORK_FOLDER: whole routes
// through the automation objects, as a host asks for them. The network of
// ROADS (map unit metres, one-way by the OSM "oneway" tag) is built into
// WORK_FOLDER first, untimed; then a Network made by CreateUtil opens it and
// one Route answers every line "x0 y0 x1 y1" of PAIRS: FindRoute (snapping
// both points to the nearest road within 100 m, then the search) and the
// reading of every piece (its length and end points). Prints
//   korvel ROUTES FOUND MS_PER_ROUTE TOTAL_METRES
// with the time of the timed loop divided by the number of routes.
#include <korvel/korvel.h>

#include "platform/comrt/WideString.h"
#include "routing/builder/CRouteNetBuilder.h"

#include "BenchArguments.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

using namespace korvel;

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

BSTR Text(const std::u16string& text) { return SysAllocStringLen(text.data(), static_cast<UINT>(text.size())); }

}  // namespace

constexpr const char* kUsage =
    "usage: korvel_bench_whole_route ROADS.shp PAIRS.txt WORK_FOLDER\n"
    "  ROADS.shp    the road layer, in metres, one-way by its \"oneway\" field\n"
    "  PAIRS.txt    one route a line: x0 y0 x1 y1\n"
    "  WORK_FOLDER  where the network file is written\n";

int main(int argc, char** argv) {
    bench::AnswerHelp(argc, argv, kUsage);
    if (argc != 4) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    const std::u16string roads = FromUtf8(argv[1]);
    const std::u16string networkFile = FromUtf8((std::filesystem::path(argv[3]) / "roads.RTN").string());
    CRouteNetBuilder builder;
    builder.SetMapUnit(9001);
    builder.SetOneWayRoadField(u"oneway");
    builder.SetFromToValue(u"yes");
    builder.SetToFromValue(u"-1");
    if (builder.BuildNetwork(roads, networkFile, nullptr) != 1) return 1;

    struct SPair {
        double x0, y0, x1, y1;
    };
    std::vector<SPair> pairs;
    std::ifstream in(argv[2]);
    for (SPair p{}; in >> p.x0 >> p.y0 >> p.x1 >> p.y1;) pairs.push_back(p);
    if (pairs.empty()) return 1;

    INetwork* network = Make<INetwork>(CLSID_Network, IID_INetwork);
    BSTR path = Text(roads), rtn = Text(networkFile);
    VARIANT_BOOL opened = VARIANT_FALSE;
    if (network->Open(path, rtn, &opened) != S_OK || opened != VARIANT_TRUE) return 1;
    IRoute* route = nullptr;
    if (network->CreateRoute(&route) != S_OK || !route) return 1;
    route->put_DistanceUnit(static_cast<eMeasureUnit>(9001));
    route->put_MaxDistance(100);

    int found = 0;
    double metres = 0;
    const auto start = std::chrono::steady_clock::now();
    for (const SPair& p : pairs) {
        VARIANT_BOOL ok = VARIANT_FALSE;
        route->FindRoute(p.x0, p.y0, p.x1, p.y1, &ok);
        if (ok != VARIANT_TRUE) continue;
        ++found;
        int32_t count = 0;
        route->get_SegmentCount(&count);
        for (int32_t s = 0; s < count; ++s) {
            double length = 0, x = 0, y = 0;
            route->get_SegmentDistance(s, &length);
            route->get_SegmentStartX(s, &x);
            route->get_SegmentStartY(s, &y);
            route->get_SegmentEndX(s, &x);
            route->get_SegmentEndY(s, &y);
            metres += length;
        }
    }
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    std::printf("korvel %zu %d %.4f %.1f\n", pairs.size(), found, ms / double(pairs.size()), metres);
    route->Release();
    network->Dispose();
    network->Release();
    SysFreeString(path);
    SysFreeString(rtn);
    return 0;
}
