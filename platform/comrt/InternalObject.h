// The counting shared by the library's internal interfaces (automation
// objects use ComObject.h instead): QueryInterface hands out nothing, so it
// answers E_ABORT and nulls the out pointer; references are counted
// atomically; and the Release that brings the count to 0 deletes the object.
//
//   class CLayerImp final : public CInternalObject<ILayer> { ... };
//
// Objects start with InitialReferences: 0 for most, so the creator's first
// AddRef makes it 1; 1 for a class whose creator receives the reference with
// the new object. Objects must come from new; one embedded in another object
// or on the stack must hold a reference that it never gives back. Release
// returns the count it leaves, wrapping below 0 if a caller over-releases.
#ifndef KORVEL_PLATFORM_COMRT_INTERNALOBJECT_H
#define KORVEL_PLATFORM_COMRT_INTERNALOBJECT_H

#include <korvel/automation.h>

#include <atomic>

namespace korvel {

template <class Interface, ULONG InitialReferences = 0>
class CInternalObject : public Interface {
public:
    CInternalObject(const CInternalObject&) = delete;
    CInternalObject& operator=(const CInternalObject&) = delete;

    HRESULT QueryInterface(REFIID, void** object) override {
        if (object) *object = nullptr;
        return E_ABORT;
    }
    ULONG AddRef() override { return ++refs_; }
    ULONG Release() override {
        const ULONG left = --refs_;
        if (left == 0) delete this;
        return left;
    }

protected:
    CInternalObject() = default;
    // Virtual because Release deletes through this base, and not every
    // interface declares a virtual destructor of its own.
    virtual ~CInternalObject() = default;

private:
    std::atomic<ULONG> refs_{InitialReferences};
};

}  // namespace korvel

#endif
