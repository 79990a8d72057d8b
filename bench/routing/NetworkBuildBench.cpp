// korvel_bench_network_build [SIZE]: a SIZE x SIZE street grid (1000 by
// default: about 2 million links, 10% one-way, speeds 20-60) is written as a
// shapefile once, then each contender runs in its own child process, so
// that its peak resident memory is its own:
//   korvel build   CRouteNetBuilder::BuildNetwork, shapefile to ".RTN"
//   korvel load    CRouteNetImpl::Load of that file
//   boost csr      shapelib reading the same lines, the same node table,
//                  and a compressed_sparse_row_graph of the edges
//   grass import   v.in.ogr (GRASS's vector topology of the lines)
//   grass v.net    v.net.path over the imported map (GRASS's network graph
//                  and one search)
// Prints seconds and peak RSS per step, and the ratios to ours. With a
// second argument "build" it only builds our network, in-process.
#include "platform/comrt/WideString.h"
#include "routing/builder/CRouteNetBuilder.h"
#include "routing/net/CRouteNetImpl.h"

#include "BenchArguments.h"

#include <shapefil.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <boost/graph/compressed_sparse_row_graph.hpp>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <vector>

namespace {

using namespace korvel;
namespace fs = std::filesystem;

struct Result {
    double seconds = -1;
    double peakMb = -1;
    bool ok = false;
};

// Runs `work` in a child; its peak RSS comes from wait4, or for work that
// runs programs of its own, from the child's own view of its children.
Result Measure(const std::function<bool()>& work, bool childrenPeak = false) {
    int pipeFds[2];
    if (pipe(pipeFds) != 0) return {};
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
        close(pipeFds[0]);
        const bool ok = work();
        rusage usage{};
        getrusage(RUSAGE_CHILDREN, &usage);
        long peak = usage.ru_maxrss;
        if (write(pipeFds[1], &peak, sizeof peak) != sizeof peak) _exit(3);
        _exit(ok ? 0 : 1);
    }
    close(pipeFds[1]);
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    Result r;
    r.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    long childrenMax = 0;
    if (read(pipeFds[0], &childrenMax, sizeof childrenMax) != sizeof childrenMax) childrenMax = 0;
    close(pipeFds[0]);
    r.peakMb = double(childrenPeak ? std::max(childrenMax, long(usage.ru_maxrss)) : usage.ru_maxrss) / 1024.0;
    r.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return r;
}

void WriteGrid(const fs::path& base, int size) {
    std::mt19937 random(42);
    std::uniform_real_distribution<double> jitter(-0.3, 0.3);
    std::vector<double> xs(size_t(size) * size), ys(xs.size());
    for (int j = 0; j < size; ++j)
        for (int i = 0; i < size; ++i) {
            xs[size_t(j) * size + i] = i * 100.0 + jitter(random);
            ys[size_t(j) * size + i] = j * 100.0 + jitter(random);
        }
    SHPHandle shp = SHPCreate(base.string().c_str(), SHPT_ARC);
    DBFHandle dbf = DBFCreate(base.string().c_str());
    DBFAddField(dbf, "ONEWAY", FTString, 2, 0);
    DBFAddField(dbf, "SPEED", FTInteger, 3, 0);
    int record = 0;
    auto add = [&](size_t a, size_t b) {
        double x[2] = {xs[a], xs[b]}, y[2] = {ys[a], ys[b]};
        SHPObject* o = SHPCreateSimpleObject(SHPT_ARC, 2, x, y, nullptr);
        SHPWriteObject(shp, -1, o);
        SHPDestroyObject(o);
        const unsigned r = random() % 20;
        DBFWriteStringAttribute(dbf, record, 0, r == 0 ? "FT" : r == 1 ? "TF" : "");
        DBFWriteIntegerAttribute(dbf, record, 1, int(20 + random() % 41));
        ++record;
    };
    for (int j = 0; j < size; ++j)
        for (int i = 0; i + 1 < size; ++i) add(size_t(j) * size + i, size_t(j) * size + i + 1);
    for (int j = 0; j + 1 < size; ++j)
        for (int i = 0; i < size; ++i) add(size_t(j) * size + i, size_t(j + 1) * size + i);
    SHPClose(shp);
    DBFClose(dbf);
}

bool BuildOurs(const fs::path& grid, const fs::path& network) {
    CRouteNetBuilder builder;
    builder.SetMapUnit(9001);
    builder.SetSpeedUnit(kSpeedKilometresPerHour);
    builder.SetSpeedField(u"SPEED");
    builder.SetOneWayRoadField(u"ONEWAY");
    builder.SetFromToValue(u"FT");
    builder.SetToFromValue(u"TF");
    return builder.BuildNetwork(FromUtf8(grid.string()), FromUtf8(network.string()), nullptr) == 1;
}

bool LoadOurs(const fs::path& network) {
    auto net = ComPtr<CRouteNetImpl>(new CRouteNetImpl());
    return net->Load(FromUtf8(network.string())) == 1 && net->GetGraphCounts().edges > 0;
}

// The peer: the same lines read with shapelib, the same sorted node table,
// the same decimetre costs and one-way rule, into Boost's CSR graph.
bool BuildBoost(const fs::path& grid) {
    SHPHandle shp = SHPOpen(grid.string().c_str(), "rb");
    DBFHandle dbf = DBFOpen(grid.string().c_str(), "rb");
    if (!shp || !dbf) return false;
    int count = 0;
    SHPGetInfo(shp, &count, nullptr, nullptr, nullptr);
    struct Line {
        double x0, y0, x1, y1;
        int32_t cost;
        int kind;
    };
    std::vector<Line> lines;
    lines.reserve(size_t(count));
    std::vector<std::pair<double, double>> points;
    points.reserve(size_t(count) * 2);
    for (int i = 0; i < count; ++i) {
        SHPObject* o = SHPReadObject(shp, i);
        if (o && o->nVertices >= 2) {
            double length = 0;
            for (int k = 1; k < o->nVertices; ++k)
                length += std::hypot(o->padfX[k] - o->padfX[k - 1], o->padfY[k] - o->padfY[k - 1]);
            const char* oneway = DBFReadStringAttribute(dbf, i, 0);
            const int kind = oneway && oneway[0] == 'F' ? 2 : oneway && oneway[0] == 'T' ? 3 : 1;
            const int n = o->nVertices - 1;
            lines.push_back({o->padfX[0], o->padfY[0], o->padfX[n], o->padfY[n], int32_t(length * 10), kind});
            points.emplace_back(o->padfX[0], o->padfY[0]);
            points.emplace_back(o->padfX[n], o->padfY[n]);
        }
        SHPDestroyObject(o);
    }
    SHPClose(shp);
    DBFClose(dbf);
    std::sort(points.begin(), points.end());
    points.erase(std::unique(points.begin(), points.end()), points.end());
    auto node = [&](double x, double y) {
        return size_t(std::lower_bound(points.begin(), points.end(), std::make_pair(x, y)) - points.begin());
    };
    std::vector<std::pair<size_t, size_t>> edges;
    std::vector<int32_t> costs;
    edges.reserve(lines.size() * 2);
    costs.reserve(lines.size() * 2);
    for (const auto& l : lines) {
        const size_t a = node(l.x0, l.y0), b = node(l.x1, l.y1);
        if (l.kind != 3) edges.emplace_back(a, b), costs.push_back(l.cost);
        if (l.kind != 2) edges.emplace_back(b, a), costs.push_back(l.cost);
    }
    using Graph = boost::compressed_sparse_row_graph<boost::directedS, boost::no_property, int32_t>;
    Graph graph(boost::edges_are_unsorted_multi_pass, edges.begin(), edges.end(), costs.begin(), points.size());
    return boost::num_edges(graph) == edges.size();
}

void Report(const char* name, const Result& r, const Result& ours) {
    std::printf("%-14s %8.2f s  %8.1f MB peak  %s", name, r.seconds, r.peakMb, r.ok ? "" : "(failed) ");
    if (ours.seconds > 0 && r.ok) std::printf(" time x%.2f  memory x%.2f of ours", r.seconds / ours.seconds, r.peakMb / ours.peakMb);
    std::printf("\n");
}

}  // namespace

constexpr const char* kUsage =
    "usage: korvel_bench_network_build [SIZE [build]]\n"
    "  SIZE   nodes on each side of the street grid, 2 to 32768 (1000)\n"
    "  build  only build our network, in this process\n";

int main(int argc, char** argv) {
    bench::AnswerHelp(argc, argv, kUsage);
    // The grid's 2 x SIZE x (SIZE - 1) links must fit the network's link ids.
    const int size = bench::CountArgument(argc, argv, 1, "SIZE", 1000, 2, 32768, kUsage);
    bench::NoMoreArguments(argc, argv, argc > 2 && std::string(argv[2]) == "build" ? 2 : 1, kUsage);
    const fs::path folder = fs::temp_directory_path() / ("korvel-bench-grid-" + std::to_string(size));
    fs::create_directories(folder);
    const fs::path grid = folder / "grid.shp";
    if (!fs::exists(grid)) WriteGrid(folder / "grid", size);
    const fs::path network = folder / "grid.RTN";
    std::printf("grid %d x %d: %lld links\n", size, size, 2LL * size * (size - 1));
    // "build" alone runs only our build, in this process, for profiling.
    if (argc > 2 && std::string(argv[2]) == "build") return BuildOurs(grid, network) ? 0 : 1;

    const Result build = Measure([&] { return BuildOurs(grid, network); });
    Report("korvel build", build, build);
    const Result load = Measure([&] { return LoadOurs(network); });
    Report("korvel load", load, load);
    const Result boost = Measure([&] { return BuildBoost(grid); });
    Report("boost csr", boost, build);

    // GRASS runs in a throw-away location; the second run adds v.net.path,
    // which builds GRASS's DGL graph of the imported lines and searches it
    // once, corner to corner.
    const fs::path paths = folder / "paths.txt";
    if (FILE* f = std::fopen(paths.string().c_str(), "w")) {
        std::fprintf(f, "1 0 0 %d %d\n", (size - 1) * 100, (size - 1) * 100);
        std::fclose(f);
    }
    auto grass = [&](const std::string& more) {
        return "grass --tmp-location XY --exec bash -c 'v.in.ogr input=" + grid.string() +
               " output=grid -o --quiet" + more + "' >/dev/null 2>&1";
    };
    const std::string import = grass("");
    const std::string withPath =
        grass(" && v.net.path input=grid output=path file=" + paths.string() + " dmax=50 --quiet");
    const Result grassImport = Measure([&] { return std::system(import.c_str()) == 0; }, true);
    Report("grass import", grassImport, build);
    const Result grassPath = Measure([&] { return std::system(withPath.c_str()) == 0; }, true);
    Report("grass +v.net", grassPath, build);
    // Two separate runs: on a busy machine the import's own time varies by
    // more than the path step takes, and the difference means nothing.
    const double pathSeconds = grassPath.seconds - grassImport.seconds;
    if (pathSeconds >= 0) std::printf("grass v.net.path alone: %.2f s\n", pathSeconds);
    else std::printf("grass v.net.path alone: lost in the import's variation (%.2f s)\n", pathSeconds);
    return build.ok && load.ok ? 0 : 1;
}
