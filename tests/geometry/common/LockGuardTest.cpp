/*
 * Checks that CLockGuard holds a critical section for exactly its own scope, nested or left by an
 * exception. The probes run on another thread, because a thread that already owns the section can
 * enter it again.
 */
#include "geometry/common/LockGuard.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace korvel;

namespace {

TEST(CLockGuard, NestsOnOneThreadAndReleasesAtScopeEnd) {
    kernel::CriticalSection section;
    std::atomic<bool> otherGotIt{false};
    // Unlocks after a successful try, so probing leaves the section as it was. The join makes the
    // result final before it is read.
    auto tryFromAnotherThread = [&] {
        std::thread([&] {
            otherGotIt = section.TryLock();
            if (otherGotIt) section.Unlock();
        }).join();
        return otherGotIt.load();
    };
    {
        CLockGuard outer(section);
        {
            CLockGuard inner(section);  // must not deadlock
            EXPECT_FALSE(tryFromAnotherThread());
        }
        EXPECT_FALSE(tryFromAnotherThread()) << "the outer guard still holds it";
    }
    EXPECT_TRUE(tryFromAnotherThread());
}

TEST(CLockGuard, ReleasesWhenAnExceptionLeavesTheScope) {
    kernel::CriticalSection section;
    try {
        CLockGuard guard(section);
        throw 1;
    } catch (int) {
    }
    bool got = false;
    std::thread([&] {
        got = section.TryLock();
        if (got) section.Unlock();
    }).join();
    EXPECT_TRUE(got);
}

}  // namespace
