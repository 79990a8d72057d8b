// The GIF fuzzing corpus and the inputs it found, replayed on every run
// under the sanitizers. A name that states a fault ("truncated",
// "corrupt", "trailer", "no-colour-table") must be refused, every other
// one decoded.
#include "GifDecoderFuzz.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <vector>

namespace {

bool NamesAFault(const std::string& name) {
    for (const char* fault : {"truncated", "corrupt", "trailer", "no-colour-table"})
        if (name.find(fault) != std::string::npos) return true;
    return false;
}

TEST(GifDecoderCorpus, EveryInputIsDecodedOrRefusedSafely) {
    const std::filesystem::path corpus =
        std::filesystem::path(KORVEL_SOURCE_DIR) / "tests/drawing/pictures/fuzz/corpus";
    int inputs = 0;
    int refused = 0;
    for (const auto& entry : std::filesystem::directory_iterator(corpus)) {
        const std::string name = entry.path().filename().string();
        SCOPED_TRACE(name);
        std::ifstream in(entry.path(), std::ios::binary);
        const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        // An exact-size copy, so any read beyond the input leaves the allocation.
        std::unique_ptr<uint8_t[]> exact(new uint8_t[bytes.size() + (bytes.empty() ? 1 : 0)]);
        std::copy(bytes.begin(), bytes.end(), exact.get());
        const bool decoded = korvel::testsupport::ExerciseGifDecoder(exact.get(), bytes.size());
        EXPECT_EQ(decoded, !NamesAFault(name));
        refused += decoded ? 0 : 1;
        ++inputs;
    }
    EXPECT_GT(inputs, 10);
    EXPECT_GT(refused, 0);
    EXPECT_LT(refused, inputs);
}

}  // namespace
