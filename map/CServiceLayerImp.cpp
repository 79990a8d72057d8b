#include "map/CServiceLayerImp.h"

#include <cmath>

namespace korvel {

int CServiceLayerImp::GetExtent(DRect* extent) {
    if (!extent) return 0;
    DRect found;
    if (m_sourceType == LayerSourceType::Wms) {
        if (!m_extentObject) return 0;
        if (FAILED(m_extentObject->get_Left(&found.xmin)) || FAILED(m_extentObject->get_Top(&found.ymax)) ||
            FAILED(m_extentObject->get_Right(&found.xmax)) || FAILED(m_extentObject->get_Bottom(&found.ymin)))
            return 0;
    } else {
        found = m_nativeExtent;
        if (found.xmin == 0 && found.ymax == 0 && found.xmax == 0 && found.ymin == 0) return 0;
    }
    // A map's full extent is the union of its layers' extents: one of NaNs
    // or an inside-out box would spoil it.
    for (double v : {found.xmin, found.ymax, found.xmax, found.ymin})
        if (!std::isfinite(v)) return 0;
    if (found.IsEmpty()) return 0;
    *extent = found;
    return 1;
}

}  // namespace korvel
