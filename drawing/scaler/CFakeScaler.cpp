/*
 * Turns coordinates that are already pixels into device integers without scale or offset, and
 * leaves the visible extent to the wrapped scaler.
 */
#include "drawing/scaler/CFakeScaler.h"

#include "drawing/scaler/DeviceCoordinate.h"

namespace korvel {

namespace {

// Drops the fraction towards zero, then clamps: 7.9 gives 7, -0.5 gives 0.
LONG ToPixel(double v) { return ClampDevice(TruncToInt64(v)); }

}  // namespace

void CFakeScaler::TransformRect(DRect* world, RECT* device, int toDevice) {
    if (toDevice) {
        // Item y runs downwards like the device's: y-min is the top.
        *device = {ToPixel(world->xmin), ToPixel(world->ymin), ToPixel(world->xmax), ToPixel(world->ymax)};
        return;
    }
    world->xmin = device->left;
    world->ymin = device->top;
    world->xmax = device->right;
    world->ymax = device->bottom;
}

void CFakeScaler::WorldToDevice(const CPointFloat64* world, POINT* device, int count) {
    for (int i = 0; i < count; ++i) device[i] = {ToPixel(world[i].x), ToPixel(world[i].y)};
}

void CFakeScaler::GetVisibleExtent(DRect* out) {
    // Without a wrapped scaler, `out` is still overwritten, with an empty extent.
    if (m_wrapped)
        m_wrapped->GetVisibleExtent(out);
    else
        out->SetEmpty();
}

}  // namespace korvel
