// Built into the picture tests, which replay the corpus, and into the
// libFuzzer target by build-fuzzer.sh (with KORVEL_FUZZ defined).
#include "GifDecoderFuzz.h"

#include "drawing/pictures/GifDecoder.h"

#include <cstdlib>

namespace korvel::testsupport {

bool ExerciseGifDecoder(const uint8_t* data, size_t size) {
    PackedDib dib = DecodeGif(data, size);
    if (dib.empty()) return false;
    if (!IsCompleteDib(dib)) std::abort();
    // Every row as the header describes it; a row past the block is the
    // sanitizers' to find.
    const RECT bounds = DibRect(dib);
    const size_t rowBytes = DibRowBytes(bounds.right, DibBitCount(dib));
    const uint8_t* bits = DibBitsPointer(dib);
    unsigned sum = 0;
    for (size_t i = 0; i < rowBytes * static_cast<size_t>(bounds.bottom); ++i) sum += bits[i];
    return sum != 1u << 31;
}

}  // namespace korvel::testsupport

#if defined(KORVEL_FUZZ)
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    korvel::testsupport::ExerciseGifDecoder(data, size);
    return 0;
}
#endif
