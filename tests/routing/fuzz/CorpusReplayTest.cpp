// The fuzzing corpus and the inputs it found, replayed on every run under
// the sanitizers. A name starting with "bad-" must be refused, every other
// one read.
#include "NetworkFileFuzz.h"

#include "routing/support/RoadLayer.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

namespace {

TEST(NetworkFileCorpus, EveryInputIsReadOrRefusedSafely) {
    const std::filesystem::path corpus = std::filesystem::path(KORVEL_SOURCE_DIR) / "tests/routing/fuzz/corpus";
    int inputs = 0, refused = 0;
    for (const auto& entry : std::filesystem::directory_iterator(corpus)) {
        const std::string name = entry.path().filename().string();
        SCOPED_TRACE(name);
        const auto bytes = korvel::testsupport::ReadBytes(entry.path());
        // An exact-size copy, so any read beyond the input leaves the allocation.
        std::unique_ptr<uint8_t[]> exact(new uint8_t[bytes.size() + (bytes.empty() ? 1 : 0)]);
        std::copy(bytes.begin(), bytes.end(), exact.get());
        const int read = korvel::testsupport::ExerciseNetworkFile(exact.get(), bytes.size());
        EXPECT_EQ(read, name.rfind("bad-", 0) == 0 ? 0 : 1);
        refused += read ? 0 : 1;
        ++inputs;
    }
    EXPECT_GE(inputs, 5);
    EXPECT_GT(refused, 0);
    EXPECT_LT(refused, inputs);
}

}  // namespace
