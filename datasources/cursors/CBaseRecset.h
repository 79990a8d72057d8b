// The common base of the record cursors: the interlocked reference count and
// a QueryInterface that hands out nothing.
#ifndef KORVEL_DATASOURCES_CURSORS_CBASERECSET_H
#define KORVEL_DATASOURCES_CURSORS_CBASERECSET_H

#include "datasources/IRecset.h"

#include <atomic>

namespace korvel {

class CBaseRecset : public IRecset {
public:
    HRESULT QueryInterface(REFIID, void** object) override {
        if (object) *object = nullptr;
        return E_ABORT;
    }
    ULONG AddRef() override { return ++refs_; }
    ULONG Release() override {
        const ULONG n = --refs_;
        if (n == 0) delete this;
        return n;
    }

protected:
    CBaseRecset() = default;
    CBaseRecset(const CBaseRecset&) = delete;
    CBaseRecset& operator=(const CBaseRecset&) = delete;

private:
    std::atomic<ULONG> refs_{0};
};

// A feature id as a 32-bit record number, the way the cursors take it: the
// value converted to VT_I4. False when it does not convert.
bool FeatureIdToInt32(const VARIANT* featureId, int32_t* value);

}  // namespace korvel

#endif
