// One input read as a network file, and a graph it yields through the
// library's lookups and searches.
#ifndef KORVEL_TESTS_ROUTING_FUZZ_NETWORKFILEFUZZ_H
#define KORVEL_TESTS_ROUTING_FUZZ_NETWORKFILEFUZZ_H

#include <cstddef>
#include <cstdint>

namespace korvel::testsupport {

// 1 when the input was read as a network.
int ExerciseNetworkFile(const uint8_t* data, size_t size);

}  // namespace korvel::testsupport

#endif
