// The world-to-device transform of one render: map coordinates (y growing
// upwards) to device pixels (y growing downwards) and back.
//
// Every layer draw, drawer, the labeler and the callouts read a scaler; only
// the Map's view operations change it (through CScaler). The slot order is
// part of the contract: other parts of the library call through it.
#ifndef KORVEL_DRAWING_ISCALER_H
#define KORVEL_DRAWING_ISCALER_H

#include "geometry/CPointFloat64.h"
#include "geometry/DRect.h"
#include "platform/gdil/Gdi.h"

namespace korvel {

class IScaler {
public:
    // toDevice 1: `world` to `device` (the bounding box of the turned corners
    // when the view is rotated). toDevice 0: `device` to `world`; `device` is
    // only read.
    virtual void TransformRect(DRect* world, RECT* device, int toDevice) = 0;
    virtual void WorldToDevice(const CPointFloat64* world, POINT* device, int count) = 0;
    virtual void DeviceToWorld(const POINT* device, CPointFloat64* world, int count) = 0;
    // The map scale (1:n) of the current view; 0 without a view.
    virtual double GetScale() = 0;
    virtual BOOL IsRotated() = 0;
    // The world rectangle that the device shows: with a rotated view, the
    // bounding box of the turned visible extent.
    virtual void GetVisibleExtent(DRect* out) = 0;
    // Degrees; positive turns the map clockwise on screen.
    virtual double GetRotation() = 0;
    virtual ~IScaler() = default;
};

}  // namespace korvel

#endif
