/*
 * Checks the thin layer over operating system services: loading a shared library and finding its
 * functions, a lock one thread may take repeatedly, identifiers and error texts. The tests share
 * no state and call the real system, so they need a libm.so.6 the loader can find. Paths and texts
 * cross this layer as UTF-16, symbol names as plain char strings.
 */
#include "platform/kernel/CriticalSection.h"
#include "platform/kernel/DynamicModule.h"
#include "platform/kernel/SystemError.h"
#include "platform/kernel/Uuid.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <cmath>
#include <set>
#include <thread>

using namespace korvel::kernel;

namespace {

TEST(DynamicModule, LoadsLooksUpAndUnloads) {
    DynamicModule math(u"libm.so.6");
    ASSERT_TRUE(math.IsLoaded()) << math.Error();
    auto cosine = math.SymbolAs<double (*)(double)>("cos");
    ASSERT_NE(cosine, nullptr);
    EXPECT_DOUBLE_EQ(cosine(0.0), 1.0);
    EXPECT_EQ(math.Symbol("no_such_symbol_here"), nullptr);
    EXPECT_FALSE(math.Error().empty());

    // Moving hands the loaded library over: the source then reports itself as not loaded, and only
    // the new owner unloads it.
    DynamicModule moved(std::move(math));
    EXPECT_TRUE(moved.IsLoaded());
    EXPECT_FALSE(math.IsLoaded());
    moved.Unload();
    EXPECT_FALSE(moved.IsLoaded());
    EXPECT_EQ(moved.Symbol("cos"), nullptr);
}

TEST(DynamicModule, FailedLoadsSayWhy) {
    for (const char16_t* path : {u"/nonexistent/libnothing.so", u""}) {
        DynamicModule module(path);
        EXPECT_FALSE(module.IsLoaded());
        EXPECT_FALSE(module.Error().empty());
    }
}

// std::cos is overloaded, so the inner cast picks the double version before its address is taken.
TEST(DynamicModule, ModuleFileNameOfAnAddress) {
    // cos is not wrapped by the sanitizers, so it lies in libm itself.
    const std::u16string libm = ModuleFileName(reinterpret_cast<const void*>(static_cast<double (*)(double)>(&std::cos)));
    EXPECT_NE(libm.find(u"libm"), std::u16string::npos);
    ASSERT_FALSE(libm.empty());
    EXPECT_EQ(libm.front(), u'/') << "a full path";
    // This test program itself.
    static int local = 0;
    // A static variable lies in the program's own image, which a variable on the stack would not.
    const std::u16string self = ModuleFileName(&local);
    EXPECT_NE(self.find(u"korvel_tests_platform_kernel"), std::u16string::npos);
    EXPECT_TRUE(ModuleFileName(nullptr).empty());
}

TEST(CriticalSection, ReentersOnOneThreadAndExcludesOthers) {
    CriticalSection section;
    section.Lock();
    section.Lock();  // a holder may take it again
    // Starts as true, so a later false proves that the thread ran and was refused.
    std::atomic<bool> otherGotIt{true};
    std::thread([&] { otherGotIt = section.TryLock(); }).join();
    EXPECT_FALSE(otherGotIt);
    section.Unlock();
    std::thread([&] { otherGotIt = section.TryLock(); }).join();
    EXPECT_FALSE(otherGotIt) << "still held once";
    section.Unlock();
    // The thread that took the lock must also release it, hence the Unlock inside the lambda.
    std::thread([&] {
        otherGotIt = section.TryLock();
        if (otherGotIt) section.Unlock();
    }).join();
    EXPECT_TRUE(otherGotIt);
}

TEST(Uuid, RandomVersionFourInLowerCase) {
    std::set<std::u16string> seen;
    for (int i = 0; i < 100; ++i) {
        const std::u16string text = UuidToText(NewUuid());
        ASSERT_EQ(text.size(), 36u);
        for (size_t k = 0; k < text.size(); ++k) {
            if (k == 8 || k == 13 || k == 18 || k == 23)
                EXPECT_EQ(text[k], u'-');
            else
                EXPECT_TRUE((text[k] >= u'0' && text[k] <= u'9') || (text[k] >= u'a' && text[k] <= u'f'));
        }
        // Index 14 opens the third group (8 digits, dash, 4 digits, dash) and holds the version.
        EXPECT_EQ(text[14], u'4');
        seen.insert(text);
    }
    EXPECT_EQ(seen.size(), 100u);
}

TEST(Uuid, TextOfAKnownIdentifier) {
    // The first three fields print as numbers, the last eight bytes in array order, with a dash
    // after the second.
    const GUID id = {0x5C2EA2A0, 0x4F5D, 0x11D4, {0xA1, 0xCF, 0xC1, 0xBD, 0x8A, 0x54, 0x86, 0x0E}};
    EXPECT_EQ(UuidToText(id), u"5c2ea2a0-4f5d-11d4-a1cf-c1bd8a54860e");
}

TEST(SystemError, TextForKnownNumbersOnly) {
    EXPECT_EQ(SystemErrorText(ENOENT), u"No such file or directory");
    EXPECT_EQ(SystemErrorText(EACCES), u"Permission denied");
    EXPECT_TRUE(SystemErrorText(987654).empty());
    EXPECT_TRUE(SystemErrorText(-5).empty());
}

}  // namespace
