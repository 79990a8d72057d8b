/*
 * Forwards a layer's calls to the Map while one is set; exceptions from the coordinate system
 * notice end here, unreported.
 */
#include "map/ICMapProxy.h"

#include "map/CGeoMap.h"

namespace korvel {

int CMapProxy::GetPixelSize(double* size) {
    if (!m_map || !size) return 0;
    double value = 0;
    if (FAILED(m_map->ToMapDistance(1, &value))) return 0;
    *size = value;
    return 1;
}

void CMapProxy::LayerCoordSysChanged() {
    if (!m_map) return;
    try {
        m_map->OnLayerCoordSysChanged();
    } catch (...) {
    }
}

}  // namespace korvel
