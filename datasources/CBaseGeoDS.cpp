/*
 * Holds one counted coordinate system, replaced by the setter and released by the destructor.
 */
#include "datasources/CBaseGeoDS.h"

#include "geometry/coordsys/ICoordSys.h"

namespace korvel {

CBaseGeoDS::~CBaseGeoDS() {
    if (coordSys_) coordSys_->Release();
}

int CBaseGeoDS::SetCoordSys(ICoordSys* system) {
    // AddRef comes first so that setting the held system again cannot delete it.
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
