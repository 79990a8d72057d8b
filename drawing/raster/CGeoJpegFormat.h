// JPEG rasters placed by a ".jgw" world file (else origin (0, 0), cells of
// 1). Every draw decodes from the start of the file, at 1/2, 1/4 or 1/8 of
// the size when the view is zoomed out that far, and only down to the last
// row the window needs. Grey-scale files keep all 256 levels.
#ifndef KORVEL_DRAWING_RASTER_CGEOJPEGFORMAT_H
#define KORVEL_DRAWING_RASTER_CGEOJPEGFORMAT_H

#include "drawing/pictures/JpegDecoder.h"
#include "drawing/raster/CFileFormat.h"
#include "drawing/raster/WorldFile.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace korvel {

class CGeoJpegFormat final : public CFileFormat {
public:
    // False when the file is no JPEG or its world file cannot place it
    // (then `refusal`, when given, names the world file).
    bool Open(std::u16string_view path, std::u16string* refusal = nullptr);

    bool GetExtent(double* extent) override;
    bool Draw(RasterDrawRequest* request) override;
    // The colour of the pixel under the point (B * 65536 + G * 256 + R),
    // -1 outside the image, 0 when the file cannot be decoded that far.
    // The image is decoded at full size down to the point's row; queries
    // on that row or further down go on from there.
    int32_t GetPixelColor(double x, double y) override;
    void Close() override;

    // The scale denominator libjpeg decodes with when each device pixel
    // covers `step` image pixels: 8, 4, 2 or 1.
    static int Denominator(double step);
    int LastDenominator() const { return m_lastDenominator; }

private:
    JpegDecoder m_decoder;
    Georeference m_georeference;
    int m_lastDenominator = 0;
    // The full-size decode that pixel queries go on with: the last row
    // read and its bytes; -1 when no such decode is under way (a draw
    // restarts the decoder).
    int64_t m_pixelRow = -1;
    std::vector<unsigned char> m_pixelRowBytes;
};

}  // namespace korvel

#endif
