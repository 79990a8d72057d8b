// What a test does when the real data sets of scripts/fetch-test-data are
// not there. A developer who runs the tests without them gets a skip; a run
// that promised the data (scripts/test sets KORVEL_REQUIRE_TEST_DATA=1) gets
// a failure, so that data lost on the way never turns into quiet skips.
#ifndef KORVEL_TESTS_SUPPORT_TESTDATA_H
#define KORVEL_TESTS_SUPPORT_TESTDATA_H

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

namespace korvel::testsupport {

inline bool TestDataRequired() {
    const char* value = std::getenv("KORVEL_REQUIRE_TEST_DATA");
    return value && *value && std::strcmp(value, "0") != 0;
}

inline const char* MissingTestDataText() {
    return TestDataRequired() ? "the real test data is missing, and this run requires it (KORVEL_REQUIRE_TEST_DATA)"
                              : "";
}

}  // namespace korvel::testsupport

// Stands where GTEST_SKIP() would, with the reason streamed in:
//   if (path.empty()) KORVEL_DATA_SKIP() << "nc.shp missing";
// It skips, or fails when the data is required, and returns from the
// function it stands in.
#define KORVEL_DATA_SKIP()                                                                               \
    return ::testing::internal::AssertHelper(::korvel::testsupport::TestDataRequired()                   \
                                                 ? ::testing::TestPartResult::kFatalFailure              \
                                                 : ::testing::TestPartResult::kSkip,                     \
                                             __FILE__, __LINE__, ::korvel::testsupport::MissingTestDataText()) = \
        ::testing::Message()

#endif
