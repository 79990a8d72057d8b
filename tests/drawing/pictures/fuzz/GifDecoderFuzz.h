// One input through the GIF decoder, and every pixel of what it gives back
// read as a blit would read it.
#ifndef KORVEL_TESTS_DRAWING_PICTURES_FUZZ_GIFDECODERFUZZ_H
#define KORVEL_TESTS_DRAWING_PICTURES_FUZZ_GIFDECODERFUZZ_H

#include <cstddef>
#include <cstdint>

namespace korvel::testsupport {

// True when the decoder gave a picture; a picture that is not a complete
// DIB aborts.
bool ExerciseGifDecoder(const uint8_t* data, size_t size);

}  // namespace korvel::testsupport

#endif
