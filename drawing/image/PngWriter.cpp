#include "drawing/image/PngWriter.h"

#include "drawing/image/ColorQuantizer.h"
#include "drawing/image/SinkCallbacks.h"

#include <cmath>
#include <new>
#include <vector>

namespace korvel {

int WritePng(ImagePixels& pixels, PaletteEncoderState& state, bool interlaced, bool writeResolution,
             IWriteImageData* out) {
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
        params.output = SinkOutput(out);
        char message[200];
        return korvel_png_write(&params, message, sizeof message);
    } catch (const std::bad_alloc&) {
        return 0;
    }
}

}  // namespace korvel
