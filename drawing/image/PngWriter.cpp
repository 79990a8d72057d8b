#include "drawing/image/PngWriter.h"

#include "drawing/image/ColorQuantizer.h"
#include "drawing/image/SinkCallbacks.h"

#include <cmath>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include <libdeflate.h>

namespace korvel {

namespace {

struct CompressorDeleter {
    void operator()(libdeflate_compressor* c) const { libdeflate_free_compressor(c); }
};

// Level 6 of libdeflate makes map images a percent or two smaller than
// zlib's level 6 in about half the time, but only from the whole input at
// once. Each thread keeps its compressor and buffers from image to image:
// making a compressor costs more than compressing a small image, and
// buffers of a megabyte made afresh for every map come as new pages from
// the system each time. Buffers beyond a few megabytes (a large export)
// are let go after use.
class WholeImageCompressor {
public:
    // The zlib stream of the rows from the top, each after its filter byte
    // (0, none), valid until the next call; null when it cannot be made,
    // and the rows are then compressed as they are written.
    const std::vector<unsigned char>* Compress(const PaletteImage& image) {
        if (!m_compressor) m_compressor.reset(libdeflate_alloc_compressor(6));
        if (!m_compressor) return nullptr;
        const size_t rowBytes = static_cast<size_t>(image.width) + 1;
        m_filtered.resize(rowBytes * static_cast<size_t>(image.height));
        for (int y = 0; y < image.height; ++y) {
            unsigned char* row = m_filtered.data() + rowBytes * static_cast<size_t>(y);
            row[0] = 0;
            std::memcpy(row + 1, image.RowFromTop(y), rowBytes - 1);
        }
        m_packed.resize(libdeflate_zlib_compress_bound(m_compressor.get(), m_filtered.size()));
        const size_t size = libdeflate_zlib_compress(m_compressor.get(), m_filtered.data(), m_filtered.size(),
                                                     m_packed.data(), m_packed.size());
        m_packed.resize(size);
        return size ? &m_packed : nullptr;
    }
    // Lets go of buffers grown past the size kept between images.
    void Trim() {
        constexpr size_t kKept = size_t{4} << 20;
        if (m_filtered.capacity() > kKept) std::vector<unsigned char>().swap(m_filtered);
        if (m_packed.capacity() > kKept) std::vector<unsigned char>().swap(m_packed);
    }

private:
    std::unique_ptr<libdeflate_compressor, CompressorDeleter> m_compressor;
    std::vector<unsigned char> m_filtered;
    std::vector<unsigned char> m_packed;
};

WholeImageCompressor& ThreadCompressor() {
    thread_local WholeImageCompressor compressor;
    return compressor;
}

}  // namespace

int WritePng(ImagePixels& pixels, PaletteEncoderState& state, bool interlaced, bool writeResolution,
             IWriteImageData* out, size_t wholeImageBytes) {
    if (!pixels.Valid() || !out) return 0;
    try {
        PaletteImage image;
        int32_t transparent = state.opacity <= 1.0 ? state.transparentColour : -1;
        if (!QuantizeWithTransparentColour(pixels, transparent, &image, &state.transparentIndex)) return 0;

        unsigned char palette[256 * 3];
        for (int i = 0; i < 256; ++i)
            for (int c = 0; c < 3; ++c) palette[i * 3 + c] = image.palette[i][c];

        unsigned char alpha[256];
        bool withAlpha = state.transparentIndex >= 0 && state.opacity != 1.0;
        if (withAlpha) {
            unsigned char all = state.opacity == 0.0 ? 255 : static_cast<unsigned char>(state.opacity * 255);
            for (unsigned char& a : alpha) a = all;
            alpha[state.transparentIndex] = 0;
        }

        std::vector<const unsigned char*> rows(static_cast<size_t>(pixels.height));
        for (int y = 0; y < pixels.height; ++y) rows[y] = image.RowFromTop(y);

        korvel_png_params params{};
        params.width = pixels.width;
        params.height = pixels.height;
        params.interlaced = interlaced ? 1 : 0;
        params.palette = palette;
        params.alpha = withAlpha ? alpha : nullptr;
        // Resolution goes out in pixels per metre: the unit-less form would
        // give viewers an aspect ratio and no density.
        if (writeResolution && state.resolution > 0)
            params.pixels_per_metre = static_cast<unsigned long>(std::lround(state.resolution / 0.0254));
        params.rows = rows.data();
        const std::vector<unsigned char>* packed = nullptr;
        WholeImageCompressor& compressor = ThreadCompressor();
        const size_t dataBytes = (static_cast<size_t>(pixels.width) + 1) * static_cast<size_t>(pixels.height);
        if (!interlaced && dataBytes <= wholeImageBytes) {
            try {
                packed = compressor.Compress(image);
            } catch (const std::bad_alloc&) {
                packed = nullptr;
            }
        }
        params.image_data = packed ? packed->data() : nullptr;
        params.image_data_size = packed ? packed->size() : 0;
        params.output = SinkOutput(out);
        char message[200];
        const int written = korvel_png_write(&params, message, sizeof message);
        compressor.Trim();
        return written;
    } catch (const std::bad_alloc&) {
        return 0;
    }
}

}  // namespace korvel
