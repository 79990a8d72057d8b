#include "map/CGeometryLayer.h"

namespace korvel {

void CGeometryLayer::Draw(SLayerDrawContext*, int) {
    // Nothing is queued until the drawing members add items.
    if (IsEmpty()) return;
}

}  // namespace korvel
