// JPEG 2000 rasters through OpenJPEG: ".jp2" files, placed by their GeoJP2
// box (a small GeoTIFF inside a "uuid" box), and raw ".j2k"/".jpc" code
// streams (origin (0, 0), cells of 1). One or three components of up to 16
// bits, without subsampling. Each draw decodes only the window in view, at
// the reduced resolution whose pixels are at most as large as the device's.
// ECW files and "ecwp:" streams cannot be read here and do not open.
#ifndef KORVEL_DRAWING_RASTER_CECWFORMAT_H
#define KORVEL_DRAWING_RASTER_CECWFORMAT_H

#include "drawing/raster/CFileFormat.h"
#include "drawing/raster/WorldFile.h"

#include <memory>
#include <string>
#include <string_view>

namespace korvel {

struct Jp2Decoder;

class CECWFormat final : public CFileFormat {
public:
    // `refusal`, when given, tells why a path that names no regular file
    // was refused.
    bool Open(std::u16string_view path, std::u16string* refusal = nullptr);

    bool GetExtent(double* extent) override;
    bool Draw(RasterDrawRequest* request) override;
    int32_t GetPixelColor(double x, double y) override;
    void Close() override;

    // The resolution level (0 = full) the last draw decoded at, and whether
    // it reused the codec of the draw before.
    int LastReduction() const { return m_lastReduction; }
    bool LastReusedCodec() const { return m_reused; }

private:
    std::u16string m_path;
    bool m_codestream = false;  // a raw code stream, not a JP2 file
    Georeference m_georeference;
    int64_t m_x0 = 0;
    int64_t m_y0 = 0;
    int64_t m_width = 0;
    int64_t m_height = 0;
    int m_components = 0;
    int m_levels = 1;  // resolution levels in the code stream
    int m_lastReduction = -1;
    bool m_singleTile = false;
    // The codec kept open between draws (single-tile images only), at the
    // resolution level it was set to.
    std::shared_ptr<Jp2Decoder> m_kept;
    int m_keptReduction = -1;
    std::shared_ptr<Jp2Decoder> m_decoded;
    bool m_reused = false;
};

}  // namespace korvel

#endif
