/*
 * Quantises the image, then sends one block with screen size, palette, transparency and image
 * descriptor, followed by the LZW data row by row and the trailer byte. Quantising comes before
 * the first write, so its failure leaves the output untouched, while a later failure can leave a
 * partial GIF behind. The caller's state keeps the transparent index even then.
 */
#include "drawing/image/GifWriter.h"

#include "drawing/image/ColorQuantizer.h"
#include "drawing/image/GifLzwEncoder.h"
#include "drawing/image/PictureLimits.h"

#include <new>
#include <vector>

namespace korvel {

namespace {

// Low byte first, as GIF stores its words. Bits above the lowest 16 are dropped, so WriteGif
// checks the sides before using it.
void PutWord(std::vector<uint8_t>& bytes, int value) {
    bytes.push_back(static_cast<uint8_t>(value));
    bytes.push_back(static_cast<uint8_t>(value >> 8));
}

}  // namespace

int WriteGif(ImagePixels& pixels, GifState& state, bool interlaced, IWriteImageData* out) {
    if (!pixels.Valid() || !out) return 0;
    if (pixels.width > kLargestGifSide || pixels.height > kLargestGifSide) return 0;
    try {
        PaletteImage image;
        if (!QuantizeWithTransparentColour(pixels, state.transparentColour, &image, &state.transparentIndex))
            return 0;

        std::vector<uint8_t> head;
        // Screen part 13 bytes, palette 768, control extension 8, image descriptor 10: 799 in all.
        head.reserve(13 + 768 + 8 + 10);
        for (char c : {'G', 'I', 'F', '8', '9', 'a'}) head.push_back(static_cast<uint8_t>(c));
        PutWord(head, pixels.width);
        PutWord(head, pixels.height);
        head.push_back(0xF7);  // global table of 2^8 entries, 8-bit colour resolution
        head.push_back(0);     // background index
        head.push_back(0);     // aspect
        for (int i = 0; i < 256; ++i)
            for (int c = 0; c < 3; ++c) head.push_back(image.palette[i][c]);
        // The graphic control extension is always there; its flags say
        // whether the transparent index means anything.
        bool transparent = state.transparentIndex >= 0;
        head.push_back(0x21);
        head.push_back(0xF9);
        head.push_back(0x04);
        head.push_back(transparent ? 1 : 0);
        PutWord(head, 0);  // delay
        head.push_back(static_cast<uint8_t>(transparent ? state.transparentIndex : 0));
        head.push_back(0);
        head.push_back(0x2C);
        PutWord(head, 0);
        PutWord(head, 0);
        PutWord(head, pixels.width);
        PutWord(head, pixels.height);
        // Bit 7 stays clear, so there is no local palette and the global one applies; 0x40 marks
        // interlaced rows.
        head.push_back(static_cast<uint8_t>(0x07 | (interlaced ? 0x40 : 0)));
        if (!out->Write(head.data(), static_cast<uint32_t>(head.size()))) return 0;

        GifLzwEncoder coder(out, 8);
        auto feed = [&](int y) { coder.Add(image.RowFromTop(y), static_cast<size_t>(pixels.width)); };
        if (interlaced) {
            static constexpr int kStart[] = {0, 4, 2, 1};
            static constexpr int kStep[] = {8, 8, 4, 2};
            // With 10 rows the passes give 0, 8; then 4; then 2, 6; then 1, 3, 5, 7, 9, so each
            // row goes out once.
            for (int pass = 0; pass < 4; ++pass)
                for (int y = kStart[pass]; y < pixels.height; y += kStep[pass]) feed(y);
        } else {
            for (int y = 0; y < pixels.height; ++y) feed(y);
        }
        if (!coder.Finish()) return 0;
        uint8_t trailer = 0x3B;
        if (!out->Write(&trailer, 1)) return 0;
        return out->Flush() ? 1 : 0;
    } catch (const std::bad_alloc&) {
        return 0;
    }
}

}  // namespace korvel
