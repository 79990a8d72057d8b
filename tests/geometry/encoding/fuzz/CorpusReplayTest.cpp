// The fuzzing corpus and the crashes it found, replayed on every run.
//
// Each file goes through both readers and everything the shapes they accept
// offer, under the sanitizers. Its name also says what its own reader makes
// of it: "wkb-..." files are WKB, "shapedata-..." files ShapeData, and a
// name that states a fault (a count or length beyond the blob, a negative
// count, a cut) must be refused by that reader; every other one read.
#include "ShapeReaderFuzz.h"

#include "geometry/encoding/ShapeData.h"
#include "geometry/encoding/WkbReader.h"

#include "geometry/support/ShapeTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

bool NamesAFault(const std::string& name) {
    for (const char* fault : {"beyond", "negative", "truncated", "one-word"})
        if (name.find(fault) != std::string::npos) return true;
    return false;
}

TEST(ShapeReaderCorpus, EveryInputIsReadOrRefusedSafely) {
    using namespace korvel;
    const std::filesystem::path corpus =
        std::filesystem::path(KORVEL_SOURCE_DIR) / "tests/geometry/encoding/fuzz/corpus";
    int inputs = 0;
    int refused = 0;
    for (const auto& entry : std::filesystem::directory_iterator(corpus)) {
        const std::string name = entry.path().filename().string();
        SCOPED_TRACE(name);
        const std::vector<uint8_t> bytes = testsupport::ReadFileBytes(entry.path());
        // An exact-size copy, so any read beyond the input leaves the allocation.
        std::unique_ptr<uint8_t[]> exact(new uint8_t[bytes.size() + (bytes.empty() ? 1 : 0)]);
        std::copy(bytes.begin(), bytes.end(), exact.get());
        testsupport::ExerciseShapeReaders(exact.get(), bytes.size());

        ComPtr<CShapeImpl> shape;
        int read = 0;
        if (name.rfind("wkb-", 0) == 0) {
            read = ParseWkbShape(exact.get(), bytes.size(), shape.put());
        } else if (name.rfind("shapedata-", 0) == 0) {
            read = ParseShapeData(exact.get(), bytes.size(), shape.put());
        } else {
            ADD_FAILURE() << "a corpus file is named after its reader";
            continue;
        }
        EXPECT_EQ(read, NamesAFault(name) ? 0 : 1);
        refused += read ? 0 : 1;
        ++inputs;
    }
    EXPECT_GT(inputs, 10);
    EXPECT_GT(refused, 0);
    EXPECT_LT(refused, inputs);
}

}  // namespace
