// GDAL as the independent reader of the rasters our readers draw: copies
// made with gdal_translate, their georeferencing and their pixels.
#ifndef KORVEL_TESTS_DRAWING_RASTER_RASTERORACLE_H
#define KORVEL_TESTS_DRAWING_RASTER_RASTERORACLE_H

#include <gdal.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace korvel::testsupport {

inline std::filesystem::path RasterData(const std::string& relative) {
    const char* root = std::getenv("KORVEL_TEST_DATA");
    if (!root || !*root) return {};
    std::filesystem::path path = std::filesystem::path(root) / relative;
    return std::filesystem::exists(path) ? path : std::filesystem::path();
}

inline bool Translate(const std::string& arguments) {
    return std::system(("gdal_translate -q " + arguments + " >/dev/null 2>&1").c_str()) == 0;
}

struct GdalRaster {
    int width = 0;
    int height = 0;
    double transform[6] = {0, 1, 0, 0, 0, 1};
    bool georeferenced = false;
    GDALDatasetH dataset = nullptr;

    explicit GdalRaster(const std::string& path) {
        GDALAllRegister();
        dataset = GDALOpen(path.c_str(), GA_ReadOnly);
        if (!dataset) return;
        width = GDALGetRasterXSize(dataset);
        height = GDALGetRasterYSize(dataset);
        georeferenced = GDALGetGeoTransform(dataset, transform) == CE_None;
    }
    ~GdalRaster() {
        if (dataset) GDALClose(dataset);
    }
    GdalRaster(const GdalRaster&) = delete;
    GdalRaster& operator=(const GdalRaster&) = delete;

    // xmin, ymax, xmax, ymin of the north-up extent.
    std::vector<double> Extent() const {
        return {transform[0], transform[3], transform[0] + width * transform[1], transform[3] + height * transform[5]};
    }
    // 0x00BBGGRR of each pixel of the source window read into a buffer of
    // the given size (nearest neighbour when they differ), rows from the
    // top; grey rasters repeat their one band.
    std::vector<uint32_t> Read(int x, int y, int w, int h, int bufferWidth, int bufferHeight) const {
        const int bands = GDALGetRasterCount(dataset) >= 3 ? 3 : 1;
        std::vector<uint8_t> samples(static_cast<size_t>(bufferWidth) * bufferHeight * 3);
        for (int b = 0; b < 3; ++b) {
            GDALRasterBandH band = GDALGetRasterBand(dataset, bands == 3 ? b + 1 : 1);
            if (GDALRasterIO(band, GF_Read, x, y, w, h, samples.data() + b, bufferWidth, bufferHeight, GDT_Byte, 3,
                             bufferWidth * 3) != CE_None)
                return {};
        }
        std::vector<uint32_t> colours;
        for (size_t i = 0; i < samples.size(); i += 3)
            colours.push_back(samples[i] | (samples[i + 1] << 8) | (samples[i + 2] << 16));
        return colours;
    }
};

}  // namespace korvel::testsupport

#endif
