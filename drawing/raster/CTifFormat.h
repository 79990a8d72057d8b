// TIFF and GeoTIFF rasters through libtiff's RGBA interface: CGTF reads the
// file (georeferencing, bands of strips or rows of tiles, pixels) and
// CTifFormat is its raster reader.
#ifndef KORVEL_DRAWING_RASTER_CTIFFORMAT_H
#define KORVEL_DRAWING_RASTER_CTIFFORMAT_H

#include "drawing/raster/CFileFormat.h"
#include "drawing/raster/TiffHandle.h"
#include "drawing/raster/WorldFile.h"
#include "geometry/DRect.h"

#include <string>
#include <string_view>
#include <vector>

namespace korvel {

class CGTF {
public:
    CGTF() = default;
    ~CGTF() { Close(); }
    CGTF(const CGTF&) = delete;
    CGTF& operator=(const CGTF&) = delete;

    // Opens a file libtiff can decode to RGBA. The georeferencing comes from
    // a ".tfw", ".jgw" or ".wld" world file, else the GeoTIFF tags, else
    // origin (0, 0) with cells of 1. A file whose samples the reader cannot
    // draw is refused, with the reason in `reason` when one is given.
    bool Open(std::u16string_view path, std::u16string* reason = nullptr);
    void Close();
    bool IsOpen() const { return m_tif != nullptr; }
    // In DRect order; false when nothing is open.
    bool GetExtent(DRect* extent) const;
    // Draws the world window into the device rectangle (x, y, width,
    // height) of the context; true when any image row fell inside it.
    bool Draw(const DRect& window, HDC hdc, int x, int y, int width, int height);
    // 0x00BBGGRR of the pixel under the point; -1 outside the image; 0 when
    // nothing is open or the pixel cannot be read.
    int32_t GetPixel(double x, double y);

    const Georeference& GetGeoreference() const { return m_georeference; }
    uint32_t GetWidth() const { return m_width; }
    uint32_t GetHeight() const { return m_height; }

private:
    bool BeginRead();
    void EndRead();
    // The RGBA pixels (libtiff's packing) of image row `row`.
    const uint32_t* FetchRow(uint32_t row);

    TiffHandle m_tif;
    Georeference m_georeference;
    uint32_t m_width = 0;
    uint32_t m_height = 0;
    uint32_t m_tileWidth = 0;
    uint32_t m_tileLength = 0;
    uint16_t m_bitsPerSample = 0;
    uint16_t m_samplesPerPixel = 0;
    bool m_tiled = false;
    uint32_t m_rowsPerStrip = 0;
    // One band of rows at full width, bottom row first.
    std::vector<uint32_t> m_band;
    uint32_t m_bandHeight = 0;
    uint32_t m_bandStart = 0;
    uint32_t m_rowsInBand = 0;
    int64_t m_bufferedBand = -1;
    TIFFRGBAImage m_image{};
    bool m_reading = false;
};

class CTifFormat final : public CFileFormat, public CGTF {
public:
    bool GetExtent(double* extent) override;
    bool Draw(RasterDrawRequest* request) override;
    int32_t GetPixelColor(double x, double y) override;
    void Close() override;
};

}  // namespace korvel

#endif
