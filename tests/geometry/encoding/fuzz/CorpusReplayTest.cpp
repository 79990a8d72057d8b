// The fuzzing corpus and the crashes it found, replayed on every run.
#include "ShapeReaderFuzz.h"

#include "geometry/support/ShapeTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

TEST(ShapeReaderCorpus, EveryInputIsReadOrRefusedSafely) {
    const std::filesystem::path corpus =
        std::filesystem::path(KORVEL_SOURCE_DIR) / "tests/geometry/encoding/fuzz/corpus";
    int inputs = 0;
    int accepted = 0;
    for (const auto& entry : std::filesystem::directory_iterator(corpus)) {
        const std::vector<uint8_t> bytes = korvel::testsupport::ReadFileBytes(entry.path());
        // An exact-size copy, so any read beyond the input leaves the allocation.
        std::unique_ptr<uint8_t[]> exact(new uint8_t[bytes.size() + (bytes.empty() ? 1 : 0)]);
        std::copy(bytes.begin(), bytes.end(), exact.get());
        accepted += korvel::testsupport::ExerciseShapeReaders(exact.get(), bytes.size());
        ++inputs;
    }
    EXPECT_GT(inputs, 10);
    EXPECT_GT(accepted, 0);
}

}  // namespace
