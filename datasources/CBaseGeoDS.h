// Common parts of the data sources: the reference count, the coordinate
// system and code page of CBaseGeoDS, and the read-only defaults of
// CBaseDirectAccess.
#ifndef KORVEL_DATASOURCES_CBASEGEODS_H
#define KORVEL_DATASOURCES_CBASEGEODS_H

#include "datasources/IGeoDS.h"
#include "platform/comrt/InternalObject.h"

namespace korvel {

// Starts with no reference, code page 0 and no coordinate system.
class CBaseGeoDS : public CInternalObject<IGeoDS> {
public:
    int SearchRectForDraw(const DRect& query, IRecset** result) override { return SearchRect(query, result); }
    int SetCoordSys(ICoordSys* system) override;
    ICoordSys* GetCoordSys() override { return coordSys_; }
    int GetCodePage() override { return codePage_; }
    void SetCodePage(int codePage) override {
        if (codePage >= 0) codePage_ = codePage;
    }
    int GetTableRecords(IRecset** result) override;
    IFieldDesc* GetFieldDesc() override { return this; }

protected:
    CBaseGeoDS() = default;
    ~CBaseGeoDS() override;
    CBaseGeoDS(const CBaseGeoDS&) = delete;
    CBaseGeoDS& operator=(const CBaseGeoDS&) = delete;

private:
    ICoordSys* coordSys_ = nullptr;  // counted
    int codePage_ = 0;
};

// The direct-access part of a source: its IUnknown operations go to the
// owning source, and the editing operations answer 0, so only sources that
// override them are editable.
class CBaseDirectAccess : public IDirectAccess {
public:
    explicit CBaseDirectAccess(IUnknown* owner) : owner_(owner) {}

    HRESULT QueryInterface(REFIID iid, void** object) override { return owner_->QueryInterface(iid, object); }
    ULONG AddRef() override { return owner_->AddRef(); }
    ULONG Release() override { return owner_->Release(); }

    int SetShape(int, IShape*) override { return 0; }
    int SetFieldValue(int, int, const VARIANT*) override { return 0; }
    int Update() override { return 0; }
    int Delete(int) override { return 0; }

protected:
    ~CBaseDirectAccess() = default;

private:
    IUnknown* owner_;
};

}  // namespace korvel

#endif
