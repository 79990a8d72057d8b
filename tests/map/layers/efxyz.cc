// A raster format module for the tests: it opens ".xyz" files that start
// with "XYZ", reports a fixed extent, answers pixel colours computed from
// the point, and records the draw requests it gets. Built as "EfXyz.so"
// next to the map tests, so its title differs from "efxyz" only in case.
#include <korvel/rasterformat.h>

#include <cstdio>
#include <string>

namespace {

RasterDrawRequest lastRequest{};
int draws = 0;
int closes = 0;

class DemoFormat final : public CFileFormat {
public:
    bool GetExtent(double* extent) override {
        extent[0] = 50;  // ymax
        extent[1] = 10;  // xmin
        extent[2] = 30;  // xmax
        extent[3] = 20;  // ymin
        return true;
    }
    bool Draw(RasterDrawRequest* request) override {
        lastRequest = *request;
        ++draws;
        return true;
    }
    int32_t GetPixelColor(double x, double y) override { return static_cast<int32_t>(x * 1000 + y); }
    void Close() override {
        ++closes;
        delete this;
    }
};

}  // namespace

extern "C" __attribute__((visibility("default"))) bool OpenFormat(const char16_t* path, CFileFormat** format) {
    std::string narrow;
    for (const char16_t* p = path; *p; ++p) narrow += static_cast<char>(*p);
    FILE* file = std::fopen(narrow.c_str(), "rb");
    if (!file) return false;
    char magic[3] = {};
    const bool ours = std::fread(magic, 1, 3, file) == 3 && std::string(magic, 3) == "XYZ";
    std::fclose(file);
    if (!ours) return false;
    *format = new DemoFormat();
    return true;
}

extern "C" __attribute__((visibility("default"))) const RasterDrawRequest* DemoLastRequest() { return &lastRequest; }
extern "C" __attribute__((visibility("default"))) int DemoDraws() { return draws; }
extern "C" __attribute__((visibility("default"))) int DemoCloses() { return closes; }
