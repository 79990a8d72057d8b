// A scaler for items whose coordinates are already pixels: coordinates pass
// through truncated, with y running downwards as on the device. Scale and
// visible extent are those of the wrapped scaler. Used on the stack for one
// drawing pass; it never owns the wrapped scaler.
#ifndef KORVEL_DRAWING_SCALER_CFAKESCALER_H
#define KORVEL_DRAWING_SCALER_CFAKESCALER_H

#include "drawing/IScaler.h"

namespace korvel {

class CFakeScaler final : public IScaler {
public:
    explicit CFakeScaler(IScaler* wrapped) : m_wrapped(wrapped) {}

    void TransformRect(DRect* world, RECT* device, int toDevice) override;
    void WorldToDevice(const CPointFloat64* world, POINT* device, int count) override;
    // Pixel items never ask for world positions: the output is left alone.
    void DeviceToWorld(const POINT*, CPointFloat64*, int) override {}
    double GetScale() override { return m_wrapped ? m_wrapped->GetScale() : 0.0; }
    BOOL IsRotated() override { return 0; }
    void GetVisibleExtent(DRect* out) override;
    double GetRotation() override { return 0.0; }

private:
    IScaler* m_wrapped;
};

}  // namespace korvel

#endif
