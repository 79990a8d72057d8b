// Error information: one object that is written through ICreateErrorInfo and
// read through IErrorInfo, and one slot per thread holding the current one.
// The slot is thread_local, so an error reported on one thread is never seen
// by a call on another.
#include <korvel/automation.h>

#include <atomic>
#include <new>
#include <string>

#include "platform/comrt/BStr.h"

namespace {

// One heap object exposes its fields through both interfaces: the setters fill them in, the
// getters hand out copies. The single AddRef and Release override both bases, so a reference taken
// through either pointer counts on the same counter. The private destructor leaves Release as the
// way to destroy it.
class ErrorInfoObject final : public IErrorInfo, public ICreateErrorInfo {
public:
    // IUnknown, reached through either base.
    HRESULT QueryInterface(REFIID riid, void** object) override {
        if (!object) return E_POINTER;
        // IUnknown is answered through the IErrorInfo base every time, because each base has its
        // own IUnknown and callers compare that pointer to test identity.
        if (riid == IID_IUnknown || riid == IID_IErrorInfo) {
            *object = static_cast<IErrorInfo*>(this);
        } else if (riid == IID_ICreateErrorInfo) {
            *object = static_cast<ICreateErrorInfo*>(this);
        } else {
            *object = nullptr;
            return E_NOINTERFACE;
        }
        AddRef();
        return S_OK;
    }
    ULONG AddRef() override { return references_.fetch_add(1, std::memory_order_relaxed) + 1; }
    ULONG Release() override {
        // Acquire-release ordering makes writes done by other threads before their Release visible
        // to the thread that runs the destructor. AddRef can be relaxed since its caller already
        // holds a reference.
        const ULONG left = references_.fetch_sub(1, std::memory_order_acq_rel) - 1;
        if (left == 0) delete this;
        return left;
    }

    // IErrorInfo
    HRESULT GetGUID(GUID* guid) override {
        if (!guid) return E_INVALIDARG;
        *guid = guid_;
        return S_OK;
    }
    HRESULT GetSource(BSTR* source) override { return Hand(source_, source); }
    HRESULT GetDescription(BSTR* description) override { return Hand(description_, description); }
    HRESULT GetHelpFile(BSTR* helpFile) override { return Hand(helpFile_, helpFile); }
    HRESULT GetHelpContext(DWORD* helpContext) override {
        if (!helpContext) return E_INVALIDARG;
        *helpContext = helpContext_;
        return S_OK;
    }

    // ICreateErrorInfo
    HRESULT SetGUID(REFGUID guid) override {
        guid_ = guid;
        return S_OK;
    }
    HRESULT SetSource(LPOLESTR source) override { return Keep(source_, source); }
    HRESULT SetDescription(LPOLESTR description) override { return Keep(description_, description); }
    HRESULT SetHelpFile(LPOLESTR helpFile) override { return Keep(helpFile_, helpFile); }
    HRESULT SetHelpContext(DWORD helpContext) override {
        helpContext_ = helpContext;
        return S_OK;
    }

private:
    ~ErrorInfoObject() = default;

    // Gives the caller a copy of its own, so the text outlives this object. Running out of memory
    // becomes an HRESULT because no exception may cross the interface boundary.
    static HRESULT Hand(const korvel::BStr& field, BSTR* out) {
        if (!out) return E_INVALIDARG;
        try {
            *out = field.Copy();
        } catch (const std::bad_alloc&) {
            *out = nullptr;
            return E_OUTOFMEMORY;
        }
        return S_OK;
    }
    static HRESULT Keep(korvel::BStr& field, LPOLESTR text) {
        try {
            // The new string is built before the assignment, so if building it throws, the field
            // still holds its earlier text.
            field = korvel::BStr(text);
        } catch (const std::bad_alloc&) {
            return E_OUTOFMEMORY;
        }
        return S_OK;
    }

    // Starts at 1: that reference belongs to whoever called CreateErrorInfo.
    std::atomic<ULONG> references_{1};
    GUID guid_ = GUID_NULL;
    korvel::BStr source_;
    korvel::BStr description_;
    korvel::BStr helpFile_;
    DWORD helpContext_ = 0;
};

// Releases what a thread leaves in its slot when the thread ends.
struct ErrorSlot {
    // A counted reference, or null when the thread has no pending error.
    IErrorInfo* info = nullptr;
    ~ErrorSlot() {
        if (info) info->Release();
    }
};

thread_local ErrorSlot currentError;

}  // namespace

KORVEL_API HRESULT CreateErrorInfo(ICreateErrorInfo** info) {
    if (!info) return E_INVALIDARG;
    auto* object = new (std::nothrow) ErrorInfoObject();
    *info = object;
    return object ? S_OK : E_OUTOFMEMORY;
}

KORVEL_API HRESULT SetErrorInfo(ULONG reserved, IErrorInfo* info) {
    if (reserved != 0) return E_INVALIDARG;
    // Taking the new reference before dropping the old one keeps the object alive when the caller
    // sets the one already in the slot. A null `info` just clears the slot.
    if (info) info->AddRef();
    IErrorInfo* old = currentError.info;
    currentError.info = info;
    if (old) old->Release();
    return S_OK;
}

KORVEL_API HRESULT GetErrorInfo(ULONG reserved, IErrorInfo** info) {
    if (reserved != 0 || !info) return E_INVALIDARG;
    // The caller receives the slot's reference; the slot is left empty.
    *info = currentError.info;
    // Reading consumes the error: no Release happens here because the reference moved to the
    // caller, and a second call returns S_FALSE with null.
    currentError.info = nullptr;
    return *info ? S_OK : S_FALSE;
}
