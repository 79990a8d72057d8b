// One input through both blob readers, and every shape they accept through
// the operations data sources and drawing use on it.
#ifndef KORVEL_TESTS_GEOMETRY_ENCODING_FUZZ_SHAPEREADERFUZZ_H
#define KORVEL_TESTS_GEOMETRY_ENCODING_FUZZ_SHAPEREADERFUZZ_H

#include <cstddef>
#include <cstdint>

namespace korvel::testsupport {

// Answers how many readers accepted the input (0 to 2).
int ExerciseShapeReaders(const uint8_t* data, size_t size);

}  // namespace korvel::testsupport

#endif
