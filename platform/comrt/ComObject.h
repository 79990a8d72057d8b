// The base of every automation object: reference counting, QueryInterface
// from the object's interface list, and IDispatch from the generated tables.
//
//   class CPointObj final : public CDispatchObject<CPointObj, IPoint> {
//   public:
//       static constexpr const CLSID& kClassId = CLSID_Point;
//       // Optional: answer ISupportErrorInfo for IPoint.
//       static constexpr bool kSupportsErrorInfo = true;
//       // Optional: private interfaces handed out by QueryInterface.
//       bool QueryPrivateInterface(REFIID riid, void** object);
//       HRESULT get_X(double* pVal) override;
//       ...
//   };
//   IDispatch* p = NewObject<CPointObj>();  // one reference for the caller
//
// Objects are created with a count of 0 and destroyed by the Release that
// brings it back to 0. Classes deriving from it must be final: the base
// deletes through the derived type.
#ifndef KORVEL_PLATFORM_COMRT_COMOBJECT_H
#define KORVEL_PLATFORM_COMRT_COMOBJECT_H

#include <korvel/automation.h>

#include <atomic>
#include <new>
#include <utility>

#include "platform/comrt/Dispatch.h"
#include "platform/comrt/TypeInfo.h"

namespace korvel {

// ISupportErrorInfo as a separate small object, so that automation objects
// stay single-inheritance and keep the usual vtable.
class CSupportErrorInfoTearOff final : public ISupportErrorInfo {
public:
    CSupportErrorInfoTearOff(IUnknown* owner, const IID& iid) : owner_(owner), iid_(iid) { owner_->AddRef(); }

    HRESULT QueryInterface(REFIID riid, void** object) override {
        if (!object) return E_POINTER;
        if (riid == IID_ISupportErrorInfo) {
            *object = static_cast<ISupportErrorInfo*>(this);
            AddRef();
            return S_OK;
        }
        // Every other interface, IUnknown included, is the owner's.
        return owner_->QueryInterface(riid, object);
    }
    ULONG AddRef() override { return ++refs_; }
    ULONG Release() override {
        const ULONG n = --refs_;
        if (n == 0) {
            owner_->Release();
            delete this;
        }
        return n;
    }
    HRESULT InterfaceSupportsErrorInfo(REFIID riid) override { return riid == iid_ ? S_OK : S_FALSE; }

private:
    IUnknown* owner_;
    IID iid_;
    std::atomic<ULONG> refs_{0};
};

template <class Derived, class Interface>
class CDispatchObject : public Interface {
public:
    HRESULT QueryInterface(REFIID riid, void** object) override {
        if (!object) return E_POINTER;
        *object = nullptr;
        if (riid == IID_IUnknown || riid == IID_IDispatch || riid == *DispatchTableOf<Interface>().iid) {
            *object = static_cast<Interface*>(this);
            AddRef();
            return S_OK;
        }
        if constexpr (SupportsErrorInfo()) {
            if (riid == IID_ISupportErrorInfo) {
                auto* tearOff = new (std::nothrow)
                    CSupportErrorInfoTearOff(static_cast<Interface*>(this), *DispatchTableOf<Interface>().iid);
                if (!tearOff) return E_OUTOFMEMORY;
                tearOff->AddRef();
                *object = static_cast<ISupportErrorInfo*>(tearOff);
                return S_OK;
            }
        }
        if (static_cast<Derived*>(this)->QueryPrivateInterface(riid, object)) return S_OK;
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG AddRef() override { return ++refs_; }
    ULONG Release() override {
        const ULONG n = --refs_;
        if (n == 0) delete static_cast<Derived*>(this);
        return n;
    }

    HRESULT GetTypeInfoCount(UINT* count) override {
        if (!count) return E_POINTER;
        *count = 1;
        return S_OK;
    }
    HRESULT GetTypeInfo(UINT index, LCID, ITypeInfo** info) override {
        if (!info) return E_POINTER;
        *info = nullptr;
        if (index != 0) return DISP_E_BADINDEX;
        *info = CreateDispatchTypeInfo(DispatchTableOf<Interface>());
        return *info ? S_OK : E_OUTOFMEMORY;
    }
    HRESULT GetIDsOfNames(REFIID riid, LPOLESTR* names, UINT count, LCID, DISPID* ids) override {
        if (riid != IID_NULL) return DISP_E_UNKNOWNINTERFACE;
        return DispatchGetIDsOfNames(DispatchTableOf<Interface>(), names, count, ids);
    }
    HRESULT Invoke(DISPID id, REFIID riid, LCID, WORD flags, DISPPARAMS* params, VARIANT* result,
                   EXCEPINFO* excepinfo, UINT* argErr) override {
        if (riid != IID_NULL) return DISP_E_UNKNOWNINTERFACE;
        return DispatchInvoke(DispatchTableOf<Interface>(), static_cast<Interface*>(this), id, flags, params, result,
                              excepinfo, argErr);
    }

    // The number of references held now (for tests and diagnostics).
    ULONG RefCount() const { return refs_.load(); }

protected:
    CDispatchObject() = default;
    ~CDispatchObject() = default;
    CDispatchObject(const CDispatchObject&) = delete;
    CDispatchObject& operator=(const CDispatchObject&) = delete;

    // Derived classes hide this to hand out private interfaces; on success
    // they store an added reference in *object and return true.
    bool QueryPrivateInterface(REFIID, void**) { return false; }

private:
    static constexpr bool SupportsErrorInfo() {
        if constexpr (requires { Derived::kSupportsErrorInfo; })
            return Derived::kSupportsErrorInfo;
        else
            return false;
    }

    std::atomic<ULONG> refs_{0};
};

// A new object with one reference for the caller, or null when memory ran
// out.
template <class T, class... Args>
T* NewObject(Args&&... args) {
    try {
        T* object = new T(std::forward<Args>(args)...);
        object->AddRef();
        return object;
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

}  // namespace korvel

#endif
