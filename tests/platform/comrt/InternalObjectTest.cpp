#include "platform/comrt/InternalObject.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace korvel {
namespace {

// Like most internal interfaces: no virtual destructor of its own.
struct IProbe : IUnknown {
    virtual int Value() = 0;
};

// A second, uncounted base, as drawers and fonts carry beside their interface.
struct ISideProbe {
    virtual int Side() = 0;

protected:
    ~ISideProbe() = default;
};

// Counts destructions, so a test sees when (and how often) Release deletes.
template <ULONG InitialReferences>
class Probe final : public CInternalObject<IProbe, InitialReferences>, public ISideProbe {
public:
    explicit Probe(int* destroyed) : destroyed_(destroyed) {}
    ~Probe() override { ++*destroyed_; }
    int Value() override { return 7; }
    int Side() override { return 8; }

private:
    int* destroyed_;
    std::vector<int> payload_ = std::vector<int>(64);  // ASan reports it if the delete misses the derived part
};

TEST(InternalObjectTest, QueryInterfaceRefusesEverythingAndNullsTheOutPointer) {
    int destroyed = 0;
    auto* probe = new Probe<0>(&destroyed);
    probe->AddRef();
    for (const IID* iid : {&IID_IUnknown, &IID_IDispatch, &IID_NULL}) {
        void* object = probe;
        EXPECT_EQ(probe->QueryInterface(*iid, &object), E_ABORT);
        EXPECT_EQ(object, nullptr);
    }
    EXPECT_EQ(probe->QueryInterface(IID_IUnknown, nullptr), E_ABORT);
    // A refusal takes no reference: one Release still deletes.
    EXPECT_EQ(probe->Release(), 0u);
    EXPECT_EQ(destroyed, 1);
}

TEST(InternalObjectTest, CountsFromZeroAndTheLastReleaseDeletes) {
    int destroyed = 0;
    IProbe* probe = new Probe<0>(&destroyed);
    EXPECT_EQ(probe->AddRef(), 1u);
    EXPECT_EQ(probe->AddRef(), 2u);
    EXPECT_EQ(probe->Release(), 1u);
    EXPECT_EQ(destroyed, 0);
    EXPECT_EQ(probe->Value(), 7);
    EXPECT_EQ(probe->Release(), 0u);
    EXPECT_EQ(destroyed, 1);
}

TEST(InternalObjectTest, CreatedWithOneReferenceNeedsOnlyOneRelease) {
    int destroyed = 0;
    auto* probe = new Probe<1>(&destroyed);
    EXPECT_EQ(probe->Side(), 8);
    EXPECT_EQ(probe->AddRef(), 2u);
    EXPECT_EQ(probe->Release(), 1u);
    EXPECT_EQ(destroyed, 0);
    EXPECT_EQ(static_cast<IUnknown*>(probe)->Release(), 0u);
    EXPECT_EQ(destroyed, 1);
}

// Shapes and records are counted from several drawing threads at once: no
// update may be lost, or the object goes early (ASan) or never (leak check).
TEST(InternalObjectTest, ConcurrentReferencesAreNotLost) {
    int destroyed = 0;
    // Read through a volatile pointer so the compiler cannot fold the
    // counting into one update per thread.
    IUnknown* volatile probe = new Probe<1>(&destroyed);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&probe] {
            for (int i = 0; i < 20000; ++i) {
                probe->AddRef();
                probe->AddRef();
                probe->Release();
                probe->Release();
            }
        });
    }
    for (std::thread& thread : threads) thread.join();
    EXPECT_EQ(destroyed, 0);
    EXPECT_EQ(probe->Release(), 0u);
    EXPECT_EQ(destroyed, 1);
}

}  // namespace
}  // namespace korvel
