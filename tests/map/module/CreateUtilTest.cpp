// The factory knows the library's classes by identifier and nothing else.
#include <gtest/gtest.h>

#include <korvel/korvel.h>

#include "map/ClassTable.h"

namespace korvel {
namespace {

// Checks the two exported functions: CreateUtil returns 1 and hands out an object for a listed
// class, and 0 otherwise; InitUtil returns 1. The out-parameter starts as a made-up address that
// is compared but never used, so a refused call that wrote even null would be noticed.
TEST(CreateUtil, OnlyClassIdentifiersAreKnown) {
    struct Case {
        const char* what;
        const GUID* id;
    } cases[] = {
        {"library", &LIBID_Korvel},
        {"dispatch interface", &IID_ICMap},
        {"IDispatch", &IID_IDispatch},
        {"null GUID", &GUID_NULL},
    };
    for (const auto& c : cases) {
        IUnknown* sentinel = reinterpret_cast<IUnknown*>(0x1234);
        IUnknown* object = sentinel;
        EXPECT_EQ(CreateUtil(c.id, &object), 0) << c.what;
        EXPECT_EQ(object, sentinel) << c.what << ": the out-parameter must stay untouched";
    }
}

TEST(CreateUtil, NullArgumentsAreRefused) {
    IUnknown* object = nullptr;
    EXPECT_EQ(CreateUtil(nullptr, &object), 0);
    // Valid identifiers are used here, so the refusal can only be due to the missing
    // out-parameter.
    for (const ClassFactoryEntry& entry : ClassFactoryTable()) EXPECT_EQ(CreateUtil(entry.clsid, nullptr), 0);
    EXPECT_EQ(CreateUtil(&CLSID_Map, nullptr), 0);
}

TEST(CreateUtil, EveryListedClassIsCreatedWithOneReferenceAndAnswersItsInterface) {
    for (const ClassFactoryEntry& entry : ClassFactoryTable()) {
        IUnknown* object = nullptr;
        ASSERT_EQ(CreateUtil(entry.clsid, &object), 1);
        ASSERT_NE(object, nullptr);
        IDispatch* dispatch = nullptr;
        EXPECT_EQ(object->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&dispatch)), S_OK);
        // The pointers must be equal, not just belong to the same object.
        EXPECT_EQ(static_cast<IUnknown*>(dispatch), object) << "CreateUtil hands out the dispatch interface";
        dispatch->Release();
        // Release returns the remaining count. The reference from QueryInterface is given back
        // first, or this would be 1.
        EXPECT_EQ(object->Release(), 0u) << "the caller holds the only reference";
    }
}

TEST(InitUtil, AnswersOne) {
    // Called twice, because a repeated call must give the same answer.
    EXPECT_EQ(InitUtil(), 1);
    EXPECT_EQ(InitUtil(), 1);
}

}  // namespace
}  // namespace korvel
