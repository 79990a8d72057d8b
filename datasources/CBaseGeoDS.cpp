#include "datasources/CBaseGeoDS.h"

#include "geometry/coordsys/ICoordSys.h"

namespace korvel {

HRESULT CBaseGeoDS::QueryInterface(REFIID, void** object) {
    if (object) *object = nullptr;
    return E_ABORT;
}

ULONG CBaseGeoDS::Release() {
    const ULONG n = --refs_;
    if (n == 0) delete this;
    return n;
}

CBaseGeoDS::~CBaseGeoDS() {
    if (coordSys_) coordSys_->Release();
}

int CBaseGeoDS::SetCoordSys(ICoordSys* system) {
    if (system) system->AddRef();
    if (coordSys_) coordSys_->Release();
    coordSys_ = system;
    return 1;
}

int CBaseGeoDS::GetTableRecords(IRecset** result) {
    if (result) *result = nullptr;
    return 0;
}

}  // namespace korvel
